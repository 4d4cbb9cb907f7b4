// SPDX-License-Identifier: GPL-3.0-or-later
// PostgreSQL: the four databases are schemas of one server database. Qt's
// driver opens the connection; statements go straight through the client
// library on it, one round trip each, with every value sent apart from the
// statement text.
#include "data/db/catalog.h"
#include "data/db/database.h"
#include "data/db/dialect.h"
#include "data/db/query.h"
#include "data/db/serversql.h"

#include <QHash>
#include <QSet>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <libpq-fe.h>

#include <QDeadlineTimer>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <poll.h>

namespace {

// Type numbers of the server's built-in types.
constexpr Oid kBool = 16;
constexpr Oid kBytea = 17;
constexpr Oid kInt8 = 20;
constexpr Oid kInt2 = 21;
constexpr Oid kInt4 = 23;
constexpr Oid kOid = 26;
constexpr Oid kFloat4 = 700;
constexpr Oid kFloat8 = 701;
constexpr Oid kNumeric = 1700;
constexpr Oid kName = 19;
constexpr Oid kText = 25;
constexpr Oid kBpchar = 1042;
constexpr Oid kVarchar = 1043;

PGconn *connectionOf(Database &db)
{
    const QVariant h = db.sql().driver()->handle();
    // Qt's driver hands out its connection as "PGconn*" or, spelt out,
    // "pg_conn*".
    if (h.isValid() && (qstrcmp(h.typeName(), "PGconn*") == 0 || qstrcmp(h.typeName(), "pg_conn*") == 0))
        return *static_cast<PGconn *const *>(h.data());
    return nullptr;
}

QMetaType typeOf(Oid oid)
{
    switch (oid) {
    case kBool: return QMetaType(QMetaType::Bool);
    case kInt8:
    case kInt2:
    case kInt4:
    case kOid: return QMetaType(QMetaType::LongLong);
    case kFloat4:
    case kFloat8:
    case kNumeric: return QMetaType(QMetaType::Double);
    case kBytea: return QMetaType(QMetaType::QByteArray);
    default: return QMetaType(QMetaType::QString);
    }
}

// The types whose values a result may carry in the server's binary form:
// those of the program's own tables and of the counts and numbers it asks
// for. Only a statement that reads objects (bytea) takes its result that
// way, and only when every column of it is of these types.
bool binaryReadable(Oid oid)
{
    switch (oid) {
    case kBool:
    case kBytea:
    case kInt8:
    case kInt2:
    case kInt4:
    case kOid:
    case kFloat4:
    case kFloat8:
    case kText:
    case kName:
    case kBpchar:
    case kVarchar: return true;
    default: return false;
    }
}

template <typename T>
T bigEndian(const char *v)
{
    T out = 0;
    for (size_t k = 0; k < sizeof(T); ++k)
        out = T((out << 8) | T(static_cast<unsigned char>(v[k])));
    return out;
}

QVariant binaryValue(Oid oid, const char *v, int length)
{
    switch (oid) {
    case kBool: return length > 0 && v[0] != 0;
    case kInt8: return qlonglong(bigEndian<quint64>(v));
    case kInt4: return qlonglong(qint32(bigEndian<quint32>(v)));
    case kInt2: return qlonglong(qint16(bigEndian<quint16>(v)));
    case kOid: return qlonglong(bigEndian<quint32>(v));
    case kFloat4: {
        const quint32 bits = bigEndian<quint32>(v);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return double(f);
    }
    case kFloat8: {
        const quint64 bits = bigEndian<quint64>(v);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    // An object comes as its bytes, copied once out of the result.
    case kBytea: return QByteArray(v, length);
    default: return QString::fromUtf8(v, length);
    }
}

// A whole result of one statement, read through QSqlQuery as usual.
class PgResult final : public QSqlResult {
public:
    PgResult(const QSqlDriver *driver, PGresult *result)
        : QSqlResult(driver), m_result(result), m_rows(PQntuples(result))
    {
        setSelect(PQresultStatus(result) == PGRES_TUPLES_OK);
        setActive(true);
        setAt(QSql::BeforeFirstRow);
        setForwardOnly(false);
    }
    ~PgResult() override { PQclear(m_result); }

protected:
    QVariant data(int i) override
    {
        const int row = at();
        if (row < 0 || row >= m_rows || i < 0 || i >= PQnfields(m_result))
            return {};
        const QMetaType type = typeOf(PQftype(m_result, i));
        if (PQgetisnull(m_result, row, i))
            return QVariant(type, nullptr);
        const char *v = PQgetvalue(m_result, row, i);
        if (PQfformat(m_result, i) == 1)
            return binaryValue(PQftype(m_result, i), v, PQgetlength(m_result, row, i));
        switch (type.id()) {
        case QMetaType::Bool: return v[0] == 't';
        case QMetaType::LongLong: return qlonglong(std::strtoll(v, nullptr, 10));
        case QMetaType::Double: return std::strtod(v, nullptr);
        case QMetaType::QByteArray: {
            size_t n = 0;
            unsigned char *raw = PQunescapeBytea(reinterpret_cast<const unsigned char *>(v), &n);
            if (!raw)
                return QVariant(type, nullptr);
            QByteArray out(reinterpret_cast<const char *>(raw), qsizetype(n));
            PQfreemem(raw);
            return out;
        }
        default: return QString::fromUtf8(v, PQgetlength(m_result, row, i));
        }
    }
    bool isNull(int i) override
    {
        const int row = at();
        return row < 0 || row >= m_rows || PQgetisnull(m_result, row, i);
    }
    bool reset(const QString &) override { return false; }
    bool fetch(int i) override
    {
        if (i < 0 || i >= m_rows)
            return false;
        setAt(i);
        return true;
    }
    bool fetchFirst() override { return fetch(0); }
    bool fetchLast() override { return fetch(m_rows - 1); }
    int size() override { return isSelect() ? m_rows : -1; }
    int numRowsAffected() override { return std::atoi(PQcmdTuples(m_result)); }
    QSqlRecord record() const override
    {
        QSqlRecord r;
        for (int i = 0; i < PQnfields(m_result); ++i)
            r.append(QSqlField(QString::fromUtf8(PQfname(m_result, i)), typeOf(PQftype(m_result, i))));
        return r;
    }

private:
    PGresult *m_result;
    int m_rows;
};

// The statements prepared on each connection (a server process of its own,
// told apart by its process number), by their text: a statement run again,
// such as the reading of a row by its key, is parsed and planned by the
// server once. Ending a session forgets them (the server drops them).
struct PreparedStatement {
    QByteArray name;
    bool binary = false;   // its result is taken in the binary form (it reads objects)
};
struct Prepared {
    int backend = 0;
    QHash<QByteArray, PreparedStatement> names;
};
thread_local QHash<const PGconn *, Prepared> preparedStatements;
constexpr int kMostPrepared = 200;

void forgetPrepared(const PGconn *conn)
{
    preparedStatements.remove(conn);
}

// Whether the result of a prepared statement is best taken in the binary
// form: it holds an object, and nothing the binary reading does not know.
bool readsObjects(PGconn *conn, const QByteArray &name)
{
    PGresult *d = PQdescribePrepared(conn, name.constData());
    bool objects = false, known = d && PQresultStatus(d) == PGRES_COMMAND_OK;
    for (int i = 0; known && i < PQnfields(d); ++i) {
        objects = objects || PQftype(d, i) == kBytea;
        known = binaryReadable(PQftype(d, i));
    }
    PQclear(d);
    return objects && known;
}

// The statement prepared for the text on this connection, preparing it now
// if need be; without a name when it is not to be prepared, or when the
// server refused it (failed then holds its answer).
PreparedStatement prepared(PGconn *conn, const QByteArray &text, int marks, PGresult *&failed)
{
    Prepared &p = preparedStatements[conn];
    const int backend = PQbackendPID(conn);
    if (p.backend != backend) {
        p.backend = backend;
        p.names.clear();
    }
    auto it = p.names.constFind(text);
    if (it != p.names.constEnd())
        return *it;
    if (p.names.size() >= kMostPrepared || PQtransactionStatus(conn) == PQTRANS_INERROR)
        return {};
    PreparedStatement st;
    st.name = "pellory_" + QByteArray::number(p.names.size() + 1);
    PGresult *r = PQprepare(conn, st.name.constData(), text.constData(), marks, nullptr);
    if (!r || PQresultStatus(r) != PGRES_COMMAND_OK) {
        failed = r;
        return {};
    }
    PQclear(r);
    st.binary = readsObjects(conn, st.name);
    p.names.insert(text, st);
    return st;
}

// The settings every session of the program runs with: its schema first on
// the search path, objects sent as hex, and how long a workstation waits for
// another one's write to finish.
QByteArray sessionSettings(const QString &schema)
{
    return QStringLiteral("SET search_path TO %1; SET bytea_output = 'hex'; SET lock_timeout = '5s'; "
                          "SET client_min_messages = warning")
        .arg(quoteIdent(schema))
        .toUtf8();
}

// A statement that changes nothing, so that it may be sent again when the
// connection broke under it: a read, a setting, or the start of a
// transaction.
bool changesNothing(const QString &sql)
{
    const QString head = sql.trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
    return head == QLatin1String("SELECT") || head == QLatin1String("SET") || head == QLatin1String("SHOW")
           || head == QLatin1String("BEGIN") || head == QLatin1String("BEGIN;");
}

// The connection to the server was lost (the server restarted, or the
// network failed): made again on the same connection object, with the
// session's settings. False when the server cannot be reached yet.
//
// An attempt holds the caller (the window's thread) for about a second at
// most: a server that has not taken the connection by then counts as away
// for this statement, and the next statement tries again.
constexpr int kReconnectMs = 1000;

bool resetWithin(PGconn *conn, int ms)
{
    if (!PQresetStart(conn))
        return false;
    const QDeadlineTimer deadline(ms);
    for (;;) {
        const PostgresPollingStatusType state = PQresetPoll(conn);
        if (state == PGRES_POLLING_OK)
            return PQstatus(conn) == CONNECTION_OK;
        if (state == PGRES_POLLING_FAILED)
            return false;
        pollfd wait{PQsocket(conn), short(state == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        const qint64 left = deadline.remainingTime();
        if (wait.fd < 0 || left <= 0)
            return false;
        const int n = ::poll(&wait, 1, int(left));
        if (n == 0 || (n < 0 && errno != EINTR))
            return false;
    }
}

bool reconnect(Database &db, PGconn *conn)
{
    forgetPrepared(conn);
    if (!resetWithin(conn, kReconnectMs))
        return false;
    PQsetClientEncoding(conn, "UTF8");
    PGresult *r = PQexec(conn, sessionSettings(db.server() ? db.server()->schema : QString()).constData());
    const bool ok = r && PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    return ok;
}

[[noreturn]] void throwUnreachable(Database &db, PGconn *conn, const QString &why)
{
    throw DbUnreachable(QStringLiteral("The database server %1 cannot be reached now (%2).")
                            .arg(db.server() ? db.server()->label() : db.displayName(),
                                 !why.isEmpty() ? why
                                 : *PQerrorMessage(conn) ? QString::fromUtf8(PQerrorMessage(conn)).trimmed()
                                                         : QStringLiteral("it does not answer")));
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
            types[size_t(k)] = kBytea;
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
    const PreparedStatement ready = n == st.marks ? prepared(conn, st.text, n, failed) : PreparedStatement();
    if (failed)
        return failed;
    if (!ready.name.isEmpty())
        return PQexecPrepared(conn, ready.name.constData(), n, pointers.data(), lengths.data(), formats.data(),
                              ready.binary ? 1 : 0);
    return PQexecParams(conn, st.text.constData(), n, types.data(), pointers.data(), lengths.data(), formats.data(), 0);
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
            throwUnreachable(db, conn, {});
        if (!reconnect(db, conn))
            throwUnreachable(db, conn, {});
    }
    PGresult *r = send(conn, st, values);
    ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && PQstatus(conn) != CONNECTION_OK) {
        const QString why = QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(conn)).trimmed();
        PQclear(r);
        if (db.inTransaction() || !changesNothing(sql) || !reconnect(db, conn))
            throwUnreachable(db, conn, why);
        r = send(conn, st, values);
        status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    }
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        const QString why = QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(conn)).trimmed();
        PQclear(r);
        if (PQstatus(conn) != CONNECTION_OK)
            throwUnreachable(db, conn, why);
        // A transaction that failed as it began (its lock not had in time,
        // say) is not the caller's to end: end it here, so the connection
        // stays usable.
        if (!db.inTransaction() && PQtransactionStatus(conn) == PQTRANS_INERROR)
            PQclear(PQexec(conn, "ROLLBACK"));
        throw DbError(Database::describe(db.displayName(), why.isEmpty() ? QString::fromUtf8(PQerrorMessage(conn)) : why));
    }
    return r;
}

// The regular expression, ignoring letter case, that a pattern of the
// program's pattern language stands for: * ? # [..] [!..], the whole text.
QString likeExpression(const QString &pattern)
{
    auto literal = [](char32_t c) {
        if (c < 0x80 && (std::isalnum(int(c)) != 0))
            return QString(QChar(char16_t(c)));
        if (c <= 0xFFFF)
            return QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
        return QStringLiteral("\\U%1").arg(uint(c), 8, 16, QLatin1Char('0'));
    };
    std::u32string p = pattern.toStdU32String();
    for (char32_t &c : p)
        c = QChar::toCaseFolded(c);
    QString re = QStringLiteral("^");
    for (size_t i = 0; i < p.size(); ++i) {
        const char32_t c = p[i];
        if (c == U'*') {
            re += QStringLiteral(".*");
        } else if (c == U'?') {
            re += QLatin1Char('.');
        } else if (c == U'#') {
            re += QStringLiteral("[0-9]");
        } else if (c == U'[') {
            const size_t close = p.find(U']', i + 1);
            if (close == std::u32string::npos)
                return QStringLiteral("^(?!)");   // an unclosed class: matches nothing
            size_t k = i + 1;
            bool negate = false;
            if (k < close && p[k] == U'!') {
                negate = true;
                ++k;
            }
            QString items;
            for (; k < close; ++k) {
                if (k + 2 < close && p[k + 1] == U'-') {
                    if (p[k] <= p[k + 2])
                        items += literal(p[k]) + QLatin1Char('-') + literal(p[k + 2]);
                    k += 2;
                } else {
                    items += literal(p[k]);
                }
            }
            if (items.isEmpty())
                re += negate ? QStringLiteral(".") : QStringLiteral("(?!)");
            else
                re += (negate ? QStringLiteral("[^") : QStringLiteral("[")) + items + QLatin1Char(']');
            i = close;
        } else {
            re += literal(c);
        }
    }
    return re + QLatin1Char('$');
}

class PostgresDialect final : public Dialect {
public:
    QString name() const override { return QStringLiteral("PostgreSQL"); }
    QString driver() const override { return QStringLiteral("QPSQL"); }
    // A server that does not answer is given up after ten seconds when a
    // database is opened; a statement whose data the server has stopped
    // acknowledging (the network gone under it) is given up after five, so
    // that the window is not held for the system's minutes of retries, and
    // the next command connects again.
    QString connectOptions() const override
    {
        return QStringLiteral("connect_timeout=10;application_name=Pellory;tcp_user_timeout=5000;keepalives=1;"
                              "keepalives_idle=60;keepalives_interval=10;keepalives_count=3");
    }

    void configure(Database &db) const override
    {
        PGconn *conn = connectionOf(db);
        if (!conn)
            throw DbError(QStringLiteral("The database server %1 cannot be used through this driver.")
                              .arg(db.server()->label()));
        const ServerAddress &a = *db.server();
        db.exec(QString::fromUtf8(sessionSettings(a.schema)));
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
        forgetPrepared(conn);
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

    QVariant likeValue(const QString &pattern) const override { return likeExpression(pattern); }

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
