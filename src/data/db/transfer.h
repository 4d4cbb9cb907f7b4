// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Moving a register between back ends: the four databases of one data
// folder copied into another data folder, from SQLite files onto a database
// server or back (whichever side holds the connection file is the server).

#include <QList>
#include <QString>
#include <functional>

class DataFolder;

namespace Transfer {

struct TableCount {
    QString database;   // the database's file name
    QString table;
    qint64 rows = 0;
};

// Copies every row of every table, with its number, then reads both sides
// again and compares row counts and every value, binary objects included.
// Each database is copied and compared as it stood at the moment its copy
// began: saves that other workstations make meanwhile are not in the copy
// (on files they wait until that database has been copied).
//
// The target must not hold a register yet: a server database without the
// four schemas, or a folder without the four database files. The copy is
// written so that an unfinished one is never taken for a register, and the
// next copy replaces it: into files, in a working folder whose databases
// are put in place only once checked (the marker last); onto a server, in
// schemas marked unfinished until all four are checked. The marker and the
// report layouts go along when the target lacks them.
//
// stop is asked between steps; when it answers true the copy ends by
// throwing DbStopped. Throws DbError when the copy is refused, fails or does
// not match. Either way what the copy had made in the target is removed.
QList<TableCount> copyRegister(const DataFolder &from, const DataFolder &to,
                               const std::function<void(const QString &)> &progress = {},
                               const std::function<bool()> &stop = {});

// Compares two registers table by table: row counts, row numbers and every
// value. Throws DbError naming the first difference.
void compareRegisters(const DataFolder &from, const DataFolder &to);

} // namespace Transfer
