// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// While an import writes a register kept in files, a notice in its data
// folder says so: a colleague whose save meets the import's write lock is
// told what is imported, by whom and since when, and when to try again,
// rather than only that the database is busy. The import holds the notice
// locked (flock) while it writes; one left behind by an import that ended
// without removing it is not held, and is not believed.

#include <QString>

class DataFolder;

class ImportNotice {
public:
    // Puts up the notice for an import of what ("the file office-list.csv").
    // Throws nothing: an import whose notice cannot be written goes on
    // without one.
    ImportNotice(const DataFolder &folder, const QString &what);
    ~ImportNotice();
    ImportNotice(const ImportNotice &) = delete;
    ImportNotice &operator=(const ImportNotice &) = delete;

    // What to tell of a save refused in the folder holding databasePath
    // while an import there writes; empty when no import holds a notice.
    static QString running(const QString &databasePath);

    // The notice's file name in a data folder.
    static QString fileName();

    // On a server the notice is the name the import's session goes by
    // (its application_name, which every session of the database can read
    // beside the locks): what the import names itself while it writes, at
    // most 63 bytes, as the server keeps it.
    static QString sessionName(const QString &what);
    // What to tell of a save refused while a session of that name holds
    // the register; empty for a name that is no import's.
    static QString fromSessionName(const QString &name);

private:
    QString m_path;
    int m_fd = -1;
};
