// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The values shared by every window for the length of one run. One object is
// made at start-up and handed to each window that needs it; tests make their own.

#include "data/db/datafolder.h"

#include <QString>
#include <QStringList>
#include <array>

struct EntryClipboard {
    QString marker;          // the copied entry's Vorne text
    QStringList details;     // the Details section texts, in copy order
    QStringList loan;        // the Loan section texts, in copy order
};

struct RunState {
    // Folder of the program's own files: the help and the header picture
    // (beside the program, or the share folder of an installed one).
    QString programDir;
    // Folder of the settings files (Document.dat, user.dat, WebB.dat,
    // auto.dat); empty: the program folder.
    QString settingsDir;

    QString DataPath;        // data folder text, normally ending with a separator
    QString UsePasswords;    // "Yes" or "No" (anything else: no sign-in, no level)
    QString CurrentLevel;    // access level of the run
    QString CurrentUser;     // signed-in user's name, empty when passwords are off
    QString OrderField;      // Documents column by which entries are visited
    int PickMaxLength = 0;   // longest value allowed in the lookup table shown
    EntryClipboard Clipboard;            // EntryClipboard
    std::array<QString, 5> AddMemory;    // remembered Add Entry texts
    // The field a pick list fills (PickTarget), the date pair the calendar
    // fills (DateTarget) and the definition chosen from the list of
    // definitions (PickedReportId) are not kept here: the window is given
    // the key when it opens, and hands its choice back when it closes.

    // First item of user.dat, kept for the run and written back by setup.
    QString UserDatFirstItem;

    // Path of a file in the program folder.
    QString programFile(const QString &name) const;
    // Path of a settings file.
    QString settingsFile(const QString &name) const;
    QString settingsFolder() const { return settingsDir.isEmpty() ? programDir : settingsDir; }
    // The data folder DataPath names: its marker and its four databases.
    DataFolder dataFolder() const { return DataFolder(DataPath); }
    // Path of another file of the data folder: DataPath followed by text
    // (see db/paths.h).
    QString dataFile(const QString &text) const;
};
