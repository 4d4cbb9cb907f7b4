// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A session with a PostgreSQL server that the server dropped (it restarted,
// or the network failed) is made again on the same connection object, with
// the session's settings, before the next statement goes out; a statement
// that met the broken connection is sent again only when it changes nothing.

#include <QByteArray>
#include <QString>
#include <libpq-fe.h>

class Database;

namespace PgSession {

// The settings every session of the program runs with: its schema first on
// the search path, objects sent as hex, and how long a workstation waits for
// another one's write to finish.
QByteArray settings(const QString &schema);

// A statement that changes nothing, so that it may be sent again when the
// connection broke under it: a read, a setting, or the start of a
// transaction.
bool changesNothing(const QString &sql);

// Makes the session again, with its settings; its prepared statements are
// forgotten. False when the server cannot be reached yet: an attempt holds
// the caller (the window's thread) for about a second at most, and the next
// statement tries again.
bool reconnect(Database &db, PGconn *conn);

// Throws DbUnreachable, with why or else the connection's own words.
[[noreturn]] void throwUnreachable(Database &db, PGconn *conn, const QString &why);

} // namespace PgSession
