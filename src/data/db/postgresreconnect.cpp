// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/db/postgresreconnect.h"
#include "data/db/database.h"
#include "data/db/postgresstatements.h"
#include "data/db/query.h"

#include <QDeadlineTimer>
#include <cerrno>
#include <poll.h>

namespace PgSession {

QByteArray settings(const QString &schema)
{
    // One PQexec runs all four statements. With lock_timeout at 5s, a write that waits that long
    // for a lock fails with SQLSTATE 55P03, which the dialect reports as a running import.
    return QStringLiteral("SET search_path TO %1; SET bytea_output = 'hex'; SET lock_timeout = '5s'; "
                          "SET client_min_messages = warning")
        .arg(quoteIdent(schema))
        .toUtf8();
}

bool changesNothing(const QString &sql)
{
    // Takes the first word up to a space, in upper case: " select 1" gives SELECT. The dialect's
    // write start "BEGIN; SELECT ..." gives "BEGIN;", which is why that form is listed as well.
    const QString head = sql.trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
    return head == QLatin1String("SELECT") || head == QLatin1String("SET") || head == QLatin1String("SHOW")
           || head == QLatin1String("BEGIN") || head == QLatin1String("BEGIN;");
}

namespace {

// A server that has not taken the connection by then counts as away for
// this statement.
constexpr int kReconnectMs = 1000;

bool resetWithin(PGconn *conn, int ms)
{
    if (!PQresetStart(conn))
        return false;
    // The deadline is set once, so all the polls together stay within ms.
    const QDeadlineTimer deadline(ms);
    for (;;) {
        const PostgresPollingStatusType state = PQresetPoll(conn);
        if (state == PGRES_POLLING_OK)
            return PQstatus(conn) == CONNECTION_OK;
        if (state == PGRES_POLLING_FAILED)
            return false;
        // Waits on the socket in whichever direction libpq asked for; an interrupted poll goes
        // round the loop again.
        pollfd wait{PQsocket(conn), short(state == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        const qint64 left = deadline.remainingTime();
        if (wait.fd < 0 || left <= 0)
            return false;
        const int n = ::poll(&wait, 1, int(left));
        if (n == 0 || (n < 0 && errno != EINTR))
            return false;
    }
}

} // namespace

bool reconnect(Database &db, PGconn *conn)
{
    // Prepared statements are forgotten before the reset, because a new server session holds none
    // of them.
    PgStatements::forget(conn);
    if (!resetWithin(conn, kReconnectMs))
        return false;
    // A reset session starts with server defaults, so the encoding and the settings are applied
    // again.
    PQsetClientEncoding(conn, "UTF8");
    PGresult *r = PQexec(conn, settings(db.server() ? db.server()->schema : QString()).constData());
    const bool ok = r && PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    return ok;
}

void throwUnreachable(Database &db, PGconn *conn, const QString &why)
{
    // The message comes from why when given, otherwise from the connection's message if it is not
    // empty, otherwise from the fixed words.
    throw DbUnreachable(QStringLiteral("The database server %1 cannot be reached now (%2).")
                            .arg(db.server() ? db.server()->label() : db.displayName(),
                                 !why.isEmpty() ? why
                                 : *PQerrorMessage(conn) ? QString::fromUtf8(PQerrorMessage(conn)).trimmed()
                                                         : QStringLiteral("it does not answer")));
}

} // namespace PgSession
