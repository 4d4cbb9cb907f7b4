// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The start-up sequence, from reading the settings files to the register
// open on its first entry.

#include "gui/import/conversiondialog.h"

#include <QString>
#include <functional>
#include <optional>

class QWidget;
class Messages;
struct RunState;

class Startup {
public:
    enum class Result { Continue, EndProgram };

    Startup(RunState &state, Messages &messages, QWidget *parent = nullptr);

    // Opens the sign-in window; returns false when the program must end.
    // Replaceable so that tests can sign in without a window.
    std::function<bool()> signIn;
    // Shows the data path editor; it always ends the program afterwards.
    std::function<void()> showPathEditor;

    // With each user's own settings (an installed program): the data folder
    // the site names for users whose settings name none, and the first
    // start's windows, for when no data folder is named anywhere; false
    // when the program must end. Both unset for settings beside the program.
    std::optional<QString> siteDataFolder;
    std::function<bool()> firstStart;
    // Meets a data folder whose databases are the older program's Access
    // files: offers to convert it and, when converted, makes the new folder
    // the data folder. False when the folder cannot be used.
    std::function<bool()> convertOlderFolder;
    // How an older folder's databases are read (its Access files, unless a
    // test gives its own).
    ConversionDialog::Databases olderDatabases;
    // The site requires a sign-in for every register.
    bool siteRequiresSignIn = false;
    // Milliseconds the splash window stays before its step runs.
    static constexpr int SplashDelay = 3000;
    int splashDelay = SplashDelay;
    // Whether to show the splash window at all (tests run the step directly).
    bool showSplash = true;

    // Steps 1 and 2: user.dat and the level of a run without passwords.
    void readUserSettings();
    // The splash window's step: the data folder, its marker and the sign-in.
    Result splashStep();
    // Steps 1 to 3 in order, with the splash window.
    Result run();

private:
    // The data folder the settings name: Document.dat's, or else the site's.
    std::optional<QString> namedDataFolder() const;
    // DataPath becomes the folder; false when it holds no marker.
    bool useDataFolder(const QString &folder);
    bool useConvertedFolder();
    // Whether this run asks for a sign-in: the workstation, the site or the
    // register asks for it.
    bool signInRequired();
    RunState &m_state;
    Messages &m_messages;
    QWidget *m_parent;
};
