// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a run finds its settings files and the program's own files.
//
// Settings files beside the program (a program folder built from source, a
// copy on a USB stick) are used there, with the help and header picture
// beside them. Otherwise the program is an installed one: each user's
// settings live in $XDG_CONFIG_HOME/Pellory, first written from the defaults
// of the share folder (<bin>/../share/pellory, which also holds the help,
// the header picture and the sample register), and the site may name a data
// folder for everyone in /etc/pellory/Document.dat.

#include <QString>
#include <optional>

struct RunState;

class SettingsLocation {
public:
    // Where the settings of the program in programDir lie. The user's
    // folder and the site's folder are found as a run finds them
    // (QStandardPaths; PELLORY_SITE_CONFIG in place of /etc/pellory).
    static SettingsLocation find(const QString &programDir);
    // The same with every folder given (tests).
    static SettingsLocation make(const QString &programDir, const QString &userDir, const QString &siteDir);

    // The settings files lie beside the program.
    bool besideProgram() const { return m_beside; }
    QString programDir() const { return m_programDir; }
    QString settingsDir() const { return m_beside ? m_programDir : m_userDir; }
    QString shareDir() const { return m_shareDir; }
    QString siteDir() const { return m_siteDir; }
    // The user's own settings folder, also when the settings files lie
    // beside the program.
    QString userDir() const { return m_userDir; }
    // The sample register kept in the share folder.
    QString sampleDir() const;

    // Makes the user's settings folder and writes into it each default
    // settings file it lacks. Nothing to do beside the program. Returns
    // false, with a message naming the folder, when it cannot be written.
    bool prepare(QString *message) const;

    // The data folder the site names for users who have not named one.
    std::optional<QString> siteDataFolder() const;

    // Points the run at these folders.
    void apply(RunState &state) const;

private:
    QString m_programDir;
    QString m_userDir;
    QString m_siteDir;
    QString m_shareDir;
    bool m_beside = true;
};
