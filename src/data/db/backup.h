// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Backups of a data folder: its four databases copied, while others go on
// working, as they all stood at one moment, into a dated folder under
// Backup/ in the data folder, each copy checked and its SHA-256 sum listed;
// the newest fourteen are kept. A register on a database server is
// copied into files the same way.
//
// A backup is whole or it is not there: it is written into a hidden working
// folder beside the finished ones (see StagedFolder), and renamed to its
// date only once every copy has been checked. A backup that was stopped,
// failed or killed never counts as one, and its working folder is removed
// by the next backup.

#include <QDateTime>
#include <QStringList>
#include <atomic>

class DataFolder;

namespace Backup {

constexpr int Kept = 14;
// A backup that has not finished by then gives up, and is tried again later.
constexpr int TimeLimitSeconds = 10 * 60;

// The folder that holds the backups, and the finished backups in it, newest
// first (folder names "yyyy-MM-dd hh.mm.ss").
QString root(const DataFolder &folder);
QStringList list(const DataFolder &folder);
// The working folders of backups being written now or abandoned earlier.
QStringList unfinished(const DataFolder &folder);
// True when no finished backup is dated within the day before now. A
// backup dated after now (written by a workstation whose clock is ahead)
// does not count.
bool isDue(const DataFolder &folder, const QDateTime &now);

struct Options {
    int timeLimitSeconds = TimeLimitSeconds;
    // Set by another thread to stop the backup; nothing is then kept.
    const std::atomic_bool *cancel = nullptr;
};

struct Result {
    QString folder;         // the finished backup's folder (empty when none was made)
    QStringList problems;   // what went wrong; empty when every copy is sound
    bool cancelled = false; // stopped on request: nothing was kept
    // The newest earlier backup, checked against its sums before this one
    // was taken, and what no longer matches in it.
    QString newestChecked;
    QStringList newestMismatches;
    bool ok() const { return problems.isEmpty() && !cancelled; }
};

// Each backup holds, beside its databases, the list of their SHA-256 sums
// under this name, in the form sha256sum writes ("sha256sum -c SHA256SUMS"
// in the backup's folder checks it as well).
QString sumsFileName();
// What in a backup no longer matches its list of sums: a file changed or
// missing, or no list at all; empty when every file matches.
QStringList verify(const QString &backupFolder);

// Takes a backup dated now, after checking the newest earlier one against
// its sums. A database that cannot be copied, or whose copy
// is not sound, is named in the problems and nothing is kept; the backups
// are pruned to the newest Kept only when the new one is whole. Working
// folders left by earlier backups that can no longer be running are
// removed first.
Result run(const DataFolder &folder, const QDateTime &now, const Options &options = {});

} // namespace Backup
