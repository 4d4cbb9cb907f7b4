// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every row of a query read as texts, in one pass: straight from SQLite on
// a file (a register of 100,000 entries is read this way in a fraction of
// the time a value-by-value read through Qt's driver takes), through the
// engine's own reading on a server.

#include <QString>
#include <QVector>

class Database;

namespace TextRows {

// Appends the values of every row of a query that yields `width` columns,
// row after row: a NULL as a null text, an object as "[object, N bytes]",
// a number as its digits. Returns the number of rows. Throws DbError.
int read(Database &db, const QString &sql, int width, QVector<QString> &values);

} // namespace TextRows
