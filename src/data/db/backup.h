#pragma once
// Backups of a data folder: its four databases copied, while others go on
// working, into a dated folder under Backup/ in the data folder, each copy
// checked; the newest fourteen are kept. A register on a database server is
// copied into files the same way.

#include <QDateTime>
#include <QStringList>

class DataFolder;

namespace Backup {

constexpr int Kept = 14;

// The folder that holds the backups, and the backups in it, newest first
// (folder names "yyyy-MM-dd hh.mm.ss").
QString root(const DataFolder &folder);
QStringList list(const DataFolder &folder);
// True when there is no backup, or the newest is more than a day old.
bool isDue(const DataFolder &folder, const QDateTime &now);

struct Result {
    QString folder;         // the backup's folder
    QStringList problems;   // what went wrong; empty when every copy is sound
    bool ok() const { return problems.isEmpty(); }
};

// Takes a backup. A database that cannot be copied, or whose copy is not
// sound, is named in the problems; the backups are pruned to the newest
// Kept only when the new one is whole.
Result run(const DataFolder &folder, const QDateTime &now);

} // namespace Backup
