// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The history of a whole register, as the windows and tools read it: the
// four databases' records together, their chains checked, deleted entries
// brought back. Each function opens the databases it needs through the data
// folder and throws DbError when one cannot be read.

#include "data/db/datafolder.h"
#include "data/history/history.h"

namespace RegisterHistory {

// The records of one entry, newest first.
QList<History::Record> entry(const DataFolder &folder, qint64 number);
// The records of all four databases in a time range, by a user, newest first.
QList<History::Record> changes(const DataFolder &folder, const History::Filter &filter);
// Everyone who made a record, in alphabetical order.
QStringList users(const DataFolder &folder);

struct Checked {
    QString database;            // file name
    History::CheckResult result;
};
QList<Checked> check(const DataFolder &folder);
// The result in a few lines, one for each database.
QString describe(const QList<Checked> &checked);

QList<History::DeletedRow> deletedEntries(const DataFolder &folder);
qint64 restore(const DataFolder &folder, qint64 number);

// A setting of the register kept in a settings file changed (sign-in on or
// off, the data folder): recorded in the roster's database.
void settingChanged(const DataFolder &folder, const QString &setting, const QString &before, const QString &after);

// The caption a field is shown under (its column name where it has none).
QString fieldLabel(const QString &table, const QString &column);

} // namespace RegisterHistory
