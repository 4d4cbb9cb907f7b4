// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Rows appended to a server's table in one stream (COPY ... FROM STDIN, in
// the server's text form): a register of 100,000 entries goes onto a server
// in seconds, where a statement a row takes a round trip each.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <libpq-fe.h>

class Database;
struct ServerAddress;

namespace PgCopy {

// Appends the rows next hands out (see Dialect::appendRows) to the table of
// the database's schema. A row that next throws for, or that the server
// refuses, ends the stream: nothing of it is appended, and the exception
// (DbError with the server's words for a refusal) goes on to the caller.
bool append(Database &db, PGconn *conn, const ServerAddress &where, const QString &storedTable,
            const QStringList &columns, const std::function<bool(QVariantList &row)> &next);

// One value in the text form of COPY, appended to a line: \N for nothing,
// bytes as \\x and their hexadecimal digits, a text with its backslashes,
// tabs and line breaks escaped.
void appendValue(QByteArray &line, const QVariant &value);

} // namespace PgCopy
