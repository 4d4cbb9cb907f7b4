// SPDX-License-Identifier: GPL-3.0-or-later
// PostgreSQL: the four databases are schemas of one server database. Qt's
// driver opens the connection; statements go straight through the client
// library on it, one round trip each, with every value sent apart from the
// statement text. What the client library hands back (PgResult), the
// statements kept prepared (PgStatements), a session made again after the
// server dropped it (PgSession) and Like patterns as the server's regular
// expressions (LikeExpression) are units of their own.
#include "data/db/catalog.h"
#include "data/db/database.h"
#include "data/db/dialect.h"
#include "data/db/importnotice.h"
#include "data/db/likeexpression.h"
#include "data/db/postgrescopy.h"
#include "data/db/postgresreconnect.h"
#include "data/db/postgresresult.h"
#include "data/db/postgresstatements.h"
#include "data/db/query.h"
#include "data/db/serversql.h"

#include <QSet>
#include <QSqlDriver>
#include <libpq-fe.h>
#include <cstdlib>

namespace {

PGconn *connectionOf(Database &db)
{
    const QVariant h = db.sql().driver()->handle();
    // Qt's driver hands out its connection as "PGconn*" or, spelt out,
    // "pg_conn*".
    if (h.isValid() && (qstrcmp(h.typeName(), "PGconn*") == 0 || qstrcmp(h.typeName(), "pg_conn*") == 0))
        return *static_cast<PGconn *const *>(h.data());
    return nullptr;
}

// Sends one statement and waits for its whole result (null when nothing
// came back).
PGresult *send(PGconn *conn, const ServerSql::Statement &st, const QVariantList &values)
{
    // Whatever another reader left unread on the connection goes first.
    while (PGresult *left = PQgetResult(conn))
        PQclear(left);
    if (values.isEmpty() && st.marks == 0)
        return PQexec(conn, st.text.constData());
    const int n = int(values.size());
    std::vector<QByteArray> data(static_cast<size_t>(n));
    std::vector<const char *> pointers(size_t(n), nullptr);
    std::vector<int> lengths(size_t(n), 0);
    std::vector<int> formats(size_t(n), 0);
    std::vector<Oid> types(size_t(n), 0);
    for (int k = 0; k < n; ++k) {
        const QVariant &v = values[k];
        if (v.isNull() || !v.isValid())
            continue;
        switch (v.typeId()) {
        case QMetaType::QByteArray:
            // Shared with the caller's value, not copied: an object of many
            // megabytes goes to the server as it is.
            data[size_t(k)] = v.toByteArray();
            formats[size_t(k)] = 1;
            types[size_t(k)] = PgType::kBytea;
            break;
        case QMetaType::Bool:
            data[size_t(k)] = v.toBool() ? "true" : "false";
            break;
        default:
            data[size_t(k)] = v.toString().toUtf8();
            break;
        }
        pointers[size_t(k)] = data[size_t(k)].constData();
        lengths[size_t(k)] = int(data[size_t(k)].size());
    }
    // Prepared with the types the server infers; a binary value is sent as
    // such either way.
    PGresult *failed = nullptr;
    const PgStatements::Prepared ready =
        n == st.marks ? PgStatements::prepared(conn, st.text, n, failed) : PgStatements::Prepared();
    if (failed)
        return failed;
    if (!ready.name.isEmpty())
        return PQexecPrepared(conn, ready.name.constData(), n, pointers.data(), lengths.data(), formats.data(),
                              ready.binary ? 1 : 0);
    return PQexecParams(conn, st.text.constData(), n, types.data(), pointers.data(), lengths.data(), formats.data(), 0);
}

// What to tell of a write refused while an import holds the register: the
// name its session goes by while it writes (see ImportNotice).
QString runningImport(PGconn *conn)
{
    PGresult *r = PQexec(conn, "SELECT application_name FROM pg_stat_activity WHERE datname = current_database() "
                               "AND application_name LIKE 'pellory-import|%' LIMIT 1");
    QString name;
    if (r && PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0)
        name = QString::fromUtf8(PQgetvalue(r, 0, 0));
    PQclear(r);
    return ImportNotice::fromSessionName(name);
}

// Runs a statement straight through the client library. The result is
// whole when it returns; the caller clears it.
//
// A connection that the server dropped (a restart, say) is made again
// before the next statement goes out, outside a transaction: the statement
// that met the broken connection fails, and is sent again at once only when
// it changes nothing; work of a transaction that was under way is lost with
// it and fails.
PGresult *execute(Database &db, PGconn *conn, const QString &sql, const QVariantList &values)
{
    const QString schema = db.server() ? db.server()->schema : QString();
    const ServerSql::Statement &st = ServerSql::forSchema(schema, sql);
    if (PQstatus(conn) != CONNECTION_OK) {
        if (db.inTransaction())
            PgSession::throwUnreachable(db, conn, {});
        if (!PgSession::reconnect(db, conn))
            PgSession::throwUnreachable(db, conn, {});
    }
    PGresult *r = send(conn, st, values);
    ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && PQstatus(conn) != CONNECTION_OK) {
        const QString why = QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(conn)).trimmed();
        PQclear(r);
        if (db.inTransaction() || !PgSession::changesNothing(sql) || !PgSession::reconnect(db, conn))
            PgSession::throwUnreachable(db, conn, why);
        r = send(conn, st, values);
        status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    }
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        const QString why = QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(conn)).trimmed();
        const char *state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        const bool lockNotHad = state && qstrcmp(state, "55P03") == 0;
        PQclear(r);
        if (PQstatus(conn) != CONNECTION_OK)
            PgSession::throwUnreachable(db, conn, why);
        // A transaction that failed as it began (its lock not had in time,
        // say) is not the caller's to end: end it here, so the connection
        // stays usable.
        if (!db.inTransaction() && PQtransactionStatus(conn) == PQTRANS_INERROR)
            PQclear(PQexec(conn, "ROLLBACK"));
        // A write that waited in vain for a colleague's import says so.
        if (lockNotHad && PQtransactionStatus(conn) == PQTRANS_IDLE) {
            const QString import = runningImport(conn);
            if (!import.isEmpty())
                throw DbError(QStringLiteral("The database %1 cannot be changed now. %2").arg(db.displayName(), import));
        }
        throw DbError(Database::describe(db.displayName(), why.isEmpty() ? QString::fromUtf8(PQerrorMessage(conn)) : why));
    }
    return r;
}

class PostgresDialect final : public Dialect {
public:
    QString name() const override { return QStringLiteral("PostgreSQL"); }
    QString driver() const override { return QStringLiteral("QPSQL"); }
    // A server that does not answer is given up after two seconds when a
    // database is opened (the client library's shortest wait; a server on
    // the office's network answers within milliseconds, one across the
    // country within a second), so that a command meeting a server that is
    // away holds the window no longer than that; a statement whose data
    // the server has stopped acknowledging (the network gone under it) is
    // given up after five, so that the window is not held for the system's
    // minutes of retries, and the next command connects again.
    QString connectOptions() const override
    {
        return QStringLiteral("connect_timeout=2;application_name=Pellory;tcp_user_timeout=5000;keepalives=1;"
                              "keepalives_idle=60;keepalives_interval=10;keepalives_count=3");
    }

    void configure(Database &db) const override
    {
        PGconn *conn = connectionOf(db);
        if (!conn)
            throw DbError(QStringLiteral("The database server %1 cannot be used through this driver.")
                              .arg(db.server()->label()));
        const ServerAddress &a = *db.server();
        db.exec(QString::fromUtf8(PgSession::settings(a.schema)));
        if (!db.requiresTables())
            return;
        const auto id = ServerSql::databaseOfSchema(a.schema);
        QSet<QString> present;
        bool unfinished = false;
        QSqlQuery q = db.exec(QStringLiteral("SELECT lower(c.relname), obj_description(n.oid, 'pg_namespace') "
                                             "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                             "WHERE n.nspname = ? AND c.relkind IN ('r', 'v', 'p')"),
                              {a.schema});
        while (q.next()) {
            present.insert(q.value(0).toString());
            unfinished = unfinished || q.value(1).toString() == QLatin1String("pellory: unfinished copy");
        }
        if (unfinished)
            throw DbError(QStringLiteral("The register on the database server %1 is not whole: copying it onto the "
                                         "server did not finish (schema %2). Run pellory-move again to copy it.")
                              .arg(a.label(), a.schema));
        QStringList missing;
        for (const Catalog::Table &t : Catalog::tables()) {
            if (id && t.database == *id && !present.contains(t.nameText().toLower()))
                missing << t.nameText();
        }
        if (!missing.isEmpty())
            throw DbError(QStringLiteral("The database server %1 does not hold the tables of the %2 database "
                                         "(schema %3; missing: %4). Copy a register onto the server with "
                                         "pellory-move first.")
                              .arg(a.label(), Catalog::fileName(id.value_or(Catalog::DatabaseId::Register)), a.schema,
                                   missing.join(QStringLiteral(", "))));
    }

    bool endSession(Database &db) const override
    {
        PGconn *conn = connectionOf(db);
        if (!conn || PQstatus(conn) != CONNECTION_OK)
            return false;
        while (PGresult *left = PQgetResult(conn))
            PQclear(left);
        PgStatements::forget(conn);
        if (PQtransactionStatus(conn) != PQTRANS_IDLE)
            return false;
        // Settings, locks held for the session and prepared statements go.
        PGresult *r = PQexec(conn, "DISCARD ALL");
        const bool ok = r && PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        return ok;
    }

    QSqlQuery run(Database &db, const QString &sql, const QVariantList &values) const override
    {
        PGconn *conn = connectionOf(db);
        if (!conn)
            return Dialect::run(db, sql, values);
        PGresult *r = execute(db, conn, sql, values);
        return QSqlQuery(new PgResult(db.sql().driver(), r));
    }

    bool reusesPrepared() const override { return false; }

    QString rowKey() const override { return QStringLiteral("rowid"); }

    QString orderTerm(const QString &quotedColumn, bool descending) const override
    {
        return QStringLiteral("%1 COLLATE pellory_nocase%2")
            .arg(quotedColumn, descending ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" NULLS FIRST"));
    }

    QString keyOrderTerm(const QString &quotedColumn, bool descending) const override
    {
        return quotedColumn + (descending ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" NULLS FIRST"));
    }

    QString likeTerm(const QString &quotedColumn) const override
    {
        return QStringLiteral("coalesce(%1,'') COLLATE \"und-x-icu\" ~* ?").arg(quotedColumn);
    }

    QVariant likeValue(const QString &pattern) const override { return LikeExpression::fromPattern(pattern); }

    QString compareTerm(const QString &quotedColumn, const QString &op) const override
    {
        return QStringLiteral("coalesce(%1,'') COLLATE pellory_nocase %2 ?").arg(quotedColumn, op);
    }

    QString lockRows() const override { return QStringLiteral(" FOR UPDATE"); }

    // Writers of one database take turns, as they do on a shared file.
    QString beginWrite() const override
    {
        return QStringLiteral("BEGIN; SELECT pg_advisory_xact_lock(hashtext('pellory.' || current_schema()))");
    }

    QString insertReturning() const override { return QStringLiteral(" RETURNING rowid"); }

    qint64 insertedKey(QSqlQuery &query) const override
    {
        return query.next() ? query.value(0).toLongLong() : -1;
    }

    bool appendRows(Database &db, const QString &storedTable, const QStringList &columns,
                    const std::function<bool(QVariantList &row)> &next) const override
    {
        PGconn *conn = connectionOf(db);
        if (!conn || !db.server())
            return false;
        return PgCopy::append(db, conn, *db.server(), storedTable, columns, next);
    }

    // The numbers come from the table's identity column: ID where the table
    // is numbered, rowid otherwise.
    static QString identitySequence()
    {
        return QStringLiteral("(SELECT pg_get_serial_sequence(?, a.attname) FROM pg_attribute a "
                              "WHERE a.attrelid = ?::regclass AND a.attidentity <> '' LIMIT 1)");
    }

    qint64 lastNumber(Database &db, const QString &storedTable) const override
    {
        const QString qualified = quoteIdent(db.server()->schema) + QLatin1Char('.') + quoteIdent(storedTable);
        QSqlQuery q = db.exec(QStringLiteral("SELECT (SELECT max(rowid) FROM %1), pg_sequence_last_value(%2::regclass)")
                                  .arg(qualified, identitySequence()),
                              {qualified, qualified});
        if (!q.next())
            return 0;
        return std::max(q.value(0).toLongLong(), q.value(1).toLongLong());
    }

    void setLastNumber(Database &db, const QString &storedTable, qint64 number) const override
    {
        const QString qualified = quoteIdent(db.server()->schema) + QLatin1Char('.') + quoteIdent(storedTable);
        db.exec(QStringLiteral("SELECT setval(%1, ?, ?)").arg(identitySequence()),
                {qualified, qualified, std::max<qint64>(number, 1), number > 0});
    }

    // No sort keys here: the collation orders titles through an index of
    // its own (see the register's schema), so keepSortKeys keeps the
    // default.

    QString tableName(Database &db, const QString &table) const override
    {
        QSqlQuery q = db.exec(QStringLiteral("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                             "WHERE n.nspname = ? AND c.relkind IN ('r', 'v', 'p') "
                                             "AND lower(c.relname) = lower(?) ORDER BY c.relname LIMIT 1"),
                              {db.server()->schema, table});
        return q.next() ? q.value(0).toString() : QString();
    }

    QList<ColumnDesc> columns(Database &db, const QString &storedTable) const override
    {
        QList<ColumnDesc> out;
        QSqlQuery q = db.exec(QStringLiteral("SELECT a.attname, format_type(a.atttypid, a.atttypmod) FROM pg_attribute a "
                                             "JOIN pg_class c ON c.oid = a.attrelid JOIN pg_namespace n ON n.oid = c.relnamespace "
                                             "WHERE n.nspname = ? AND c.relname = ? AND a.attnum > 0 AND NOT a.attisdropped "
                                             "AND a.attname <> 'rowid' ORDER BY a.attnum"),
                              {db.server()->schema, storedTable});
        while (q.next()) {
            const QString type = q.value(1).toString();
            QString declared = type.toUpper();
            if (type == QLatin1String("text") || type.startsWith(QLatin1String("character")))
                declared = QStringLiteral("TEXT");
            else if (type == QLatin1String("bigint") || type == QLatin1String("integer") || type == QLatin1String("smallint"))
                declared = QStringLiteral("INTEGER");
            else if (type == QLatin1String("bytea"))
                declared = QStringLiteral("BLOB");
            out.append({q.value(0).toString(), declared});
        }
        return out;
    }

    std::vector<qint64> readKeys(Database &db, const QString &sql, const QVariantList &values) const override
    {
        PGconn *conn = connectionOf(db);
        if (!conn)
            return Dialect::readKeys(db, sql, values);
        PGresult *r = execute(db, conn, sql, values);
        const int rows = PQntuples(r);
        std::vector<qint64> keys;
        keys.reserve(size_t(rows));
        for (int i = 0; i < rows; ++i)
            keys.push_back(std::strtoll(PQgetvalue(r, i, 0), nullptr, 10));
        PQclear(r);
        return keys;
    }

    void copyDatabase(const QString &from, const QString &, const std::function<bool()> &) const override
    {
        throw DbError(QStringLiteral("The database %1 is on a server: it is copied by pellory-move, "
                                     "not as a file.").arg(from));
    }
};

} // namespace

const Dialect &postgresDialect()
{
    // Never destroyed: a look for damage still running on another thread
    // when the program ends uses it until the end.
    static const PostgresDialect &dialect = *new PostgresDialect;
    return dialect;
}
