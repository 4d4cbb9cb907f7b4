// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The statements prepared on each connection to a PostgreSQL server (a
// server process of its own, told apart by its process number), by their
// text: a statement run again, such as the reading of a row by its key, is
// parsed and planned by the server once. A connection made again is served
// by a new process, which knows none of them; ending a session forgets them
// (the server drops them).

#include <QByteArray>
#include <QHash>
#include <libpq-fe.h>

namespace PgStatements {

struct Prepared {
    QByteArray name;       // empty when the statement is not prepared
    bool binary = false;   // its result is taken in the binary form (it reads objects)
};

// The bookkeeping of one connection.
class Cache {
public:
    // No more are prepared on one connection; the others go with their text.
    static constexpr int kMost = 200;

    // The server process that now serves the connection: another one than
    // before knows none of the statements, which are forgotten.
    void servedBy(int backend);
    // The statement prepared for the text, or null.
    const Prepared *find(const QByteArray &text) const;
    bool full() const { return m_names.size() >= kMost; }
    // The name under which the next statement is prepared (unique on the
    // connection until it is served by another process).
    QByteArray nextName() const;
    void add(const QByteArray &text, const Prepared &statement);
    int size() const { return int(m_names.size()); }

private:
    int m_backend = 0;
    QHash<QByteArray, Prepared> m_names;
};

// The statement prepared for the text on this connection, preparing it now
// if need be; without a name when it is not to be prepared (the cache is
// full, or the transaction failed), or when the server refused it (failed
// then holds its answer, for the caller to clear).
Prepared prepared(PGconn *conn, const QByteArray &text, int marks, PGresult *&failed);
// Forgets what was prepared on the connection (its session ends, or it is
// made again).
void forget(const PGconn *conn);

} // namespace PgStatements
