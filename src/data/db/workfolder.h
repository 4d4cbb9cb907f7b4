#pragma once
// A folder that is written under a name marking it unfinished, and renamed
// to its own name in one step once everything in it is whole: a reader
// never takes a half-written one for the real thing. The working name ends
// with the workstation and process that write it, so that a later run can
// tell a folder still being written from one left by a run that was killed.

#include <QString>

class WorkFolder {
public:
    // prefix: the working folder's path without the workstation and process.
    explicit WorkFolder(const QString &prefix);
    ~WorkFolder();   // an unfinished folder is removed
    WorkFolder(const WorkFolder &) = delete;
    WorkFolder &operator=(const WorkFolder &) = delete;

    QString path() const { return m_path; }
    // Makes the working folder (and the folders above it); false on failure.
    bool make();
    // Renames the working folder to target in one step; false when that
    // fails (target taken, say), the working folder then staying as it was.
    bool finishAs(const QString &target);
    // Removes the working folder and everything in it.
    void discard();

    // True when the working folder at path is no longer being written: its
    // process on this workstation has ended, or (written elsewhere, or not
    // telling by whom) it was last changed more than maxAgeSeconds ago.
    static bool abandoned(const QString &path, int maxAgeSeconds);

    // Makes a rename or a new file in the folder survive a power cut.
    static void syncFolder(const QString &folder);

private:
    QString m_path;
    bool m_done = false;
};
