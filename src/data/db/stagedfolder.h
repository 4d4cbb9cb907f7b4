// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A folder's new content built in a working folder beside it and moved into
// place at the end, so that the folder gets all of it or none of it: a new
// register, a copy of one, a register moved out of a server, a backup.
//
// The working folder's name (".<target>.new-<workstation>-<process>-<n>")
// tells it apart from anything finished. Its writer holds a lock on a file
// inside it that the system lets go when the writer ends: one whose writer
// has gone (killed, or its machine switched off) is removed by the next
// working folder made for the same target, whatever workstation made it.

#include <QString>
#include <QStringList>

class StagedFolder {
public:
    // Makes a hidden working folder beside target; target's parent folders
    // are made when missing. Throws DbError naming the folder that cannot
    // be written.
    explicit StagedFolder(const QString &target);
    // Removes the working folder, and the parent folders it made, unless
    // the content has been moved into place.
    ~StagedFolder();
    StagedFolder(const StagedFolder &) = delete;
    StagedFolder &operator=(const StagedFolder &) = delete;

    // Where to build the content.
    QString path() const { return m_work; }
    QString target() const { return m_target; }

    // Moves the content into the target. A target that does not exist or
    // is empty is replaced by the working folder in one rename; otherwise
    // each file is moved in on its own, the data folder's marker last, and
    // none may take the place of a file already there. On failure the files
    // moved are taken out again and DbError is thrown.
    void commit();

    // Whether a name is that of a working folder.
    static bool isWorkingName(const QString &name);
    // True when the working folder at path is no longer being written: no
    // process holds its lock, or (a folder without a lock, from an older
    // version or on a file system without locks) it was last changed more
    // than maxAgeSeconds ago.
    static bool abandoned(const QString &path, int maxAgeSeconds);
    // Removes the abandoned working folders in folder: all of them, or
    // those for the target named targetName.
    static void removeAbandoned(const QString &folder, int maxAgeSeconds, const QString &targetName = {});

private:
    void moveEach();

    QString m_target;
    QString m_work;
    QStringList m_madeParents;   // outermost last
    bool m_committed = false;
    int m_lock = -1;   // the writer's lock, held for the object's life
};

namespace StagedCopy {

// Copies the files of a data folder (the marker, the databases, the report
// layouts; no subfolders, no journals) into target, all or none.
// Throws DbError.
void copyDataFolder(const QString &from, const QString &target);

} // namespace StagedCopy
