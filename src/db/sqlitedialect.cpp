// SQLite: every database is one file of the data folder, opened shared.
#include "db/sqlitedialect.h"
#include "db/database.h"
#include "db/dialect.h"
#include "db/textmatch.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <sqlite3.h>

namespace {

// SQLite gives lengths rather than NUL-terminated text, so both lengths are passed on. The sign of
// the result gives the order.
int collateNoCase(void *, int len1, const void *s1, int len2, const void *s2)
{
    return TextMatch::compareNoCase(static_cast<const char *>(s1), len1,
                                    static_cast<const char *>(s2), len2);
}

// A NULL argument gives an empty view. The byte count is taken after the text conversion, so it
// counts UTF-8 bytes.
std::string_view argText(sqlite3_value *v)
{
    const unsigned char *t = sqlite3_value_text(v);
    return std::string_view(t ? reinterpret_cast<const char *>(t) : "", t ? size_t(sqlite3_value_bytes(v)) : 0);
}

// Returns 1 or 0, or NULL when not given exactly two arguments.
void likeFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc != 2) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto pattern = argText(argv[0]);
    const auto value = argText(argv[1]);
    // The compiled pattern is kept with the statement while the pattern
    // argument stays the same.
    auto *compiled = static_cast<TextMatch::Pattern *>(sqlite3_get_auxdata(ctx, 0));
    // Ownership of a new compiled pattern passes to SQLite along with a deleter. SQLite may
    // discard it at once, so it is read back. If it is gone, a local pattern serves this call
    // only.
    if (!compiled) {
        compiled = new TextMatch::Pattern(pattern);
        sqlite3_set_auxdata(ctx, 0, compiled, [](void *p) { delete static_cast<TextMatch::Pattern *>(p); });
        compiled = static_cast<TextMatch::Pattern *>(sqlite3_get_auxdata(ctx, 0));
        if (!compiled) {
            TextMatch::Pattern once(pattern);
            sqlite3_result_int(ctx, once.matches(value) ? 1 : 0);
            return;
        }
    }
    sqlite3_result_int(ctx, compiled->matches(value) ? 1 : 0);
}

// Returns nullptr unless the driver reports a handle of type sqlite3*. Callers then skip
// registration or fall back to Qt queries.
sqlite3 *handleOf(Database &db)
{
    const QVariant h = db.sql().driver()->handle();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3 *const *>(h.data());
    return nullptr;
}

class SqliteDialect final : public Dialect {
public:
    QString name() const override { return QStringLiteral("SQLite"); }
    QString driver() const override { return QStringLiteral("QSQLITE"); }
    // A workstation waits this long for another one's write to finish.
    QString connectOptions() const override { return QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"); }

    // Functions are registered on each connection before any statement runs, because order and
    // find terms use UNOCASE and pellory_like. Registration is skipped when no raw handle is
    // available.
    void configure(Database &db) const override
    {
        if (sqlite3 *h = handleOf(db))
            registerTextFunctions(h);
        // Rollback journal, not WAL: WAL needs shared memory, which network
        // folders do not offer.
        db.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        // FULL syncs at each commit, so a committed write is on disk before the next workstation
        // reads it.
        db.exec(QStringLiteral("PRAGMA synchronous=FULL"));
        // Proves that the file is a database at all.
        db.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    }

    QString rowKey() const override { return QStringLiteral("rowid"); }

    // For example, orderTerm("x", true) gives "x COLLATE UNOCASE DESC".
    QString orderTerm(const QString &quotedColumn, bool descending) const override
    {
        return QStringLiteral("%1 COLLATE UNOCASE%2").arg(quotedColumn, descending ? QStringLiteral(" DESC") : QString());
    }

    QString likeTerm(const QString &quotedColumn) const override
    {
        // coalesce turns NULL into '', so empty columns are tested against the pattern instead of
        // yielding NULL.
        return QStringLiteral("pellory_like(?, coalesce(%1,''))").arg(quotedColumn);
    }

    // For example, with op "=" this gives "coalesce(c,'') = ? COLLATE UNOCASE", so NULL compares
    // as "".
    QString compareTerm(const QString &quotedColumn, const QString &op) const override
    {
        return QStringLiteral("coalesce(%1,'') %2 ? COLLATE UNOCASE").arg(quotedColumn, op);
    }

    // IMMEDIATE takes the write lock at the start, so a conflict shows up at the begin, after the
    // busy timeout, rather than halfway through.
    QString beginWrite() const override { return QStringLiteral("BEGIN IMMEDIATE"); }

    // Views also count. The first name that matches, ignoring case, is returned.
    QString tableName(Database &db, const QString &table) const override
    {
        QSqlQuery q = db.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table','view') "
                                             "AND lower(name) = lower(?)"),
                              {table});
        return q.next() ? q.value(0).toString() : QString();
    }

    // Types are upper-cased. An unknown table gives an empty list.
    QList<ColumnDesc> columns(Database &db, const QString &storedTable) const override
    {
        QList<ColumnDesc> out;
        QSqlQuery q = db.exec(QStringLiteral("SELECT name, type FROM pragma_table_info(?)"), {storedTable});
        while (q.next())
            out.append({q.value(0).toString(), q.value(1).toString().toUpper()});
        return out;
    }

    std::vector<qint64> readKeys(Database &db, const QString &sql, const QVariantList &values) const override
    {
        // The keys are read straight from SQLite: a register of many
        // thousand entries opens in a few milliseconds this way.
        sqlite3 *handle = handleOf(db);
        // Without a raw handle, the default reader is used instead.
        if (!handle)
            return Dialect::readKeys(db, sql, values);
        std::vector<qint64> keys;
        const QByteArray utf8 = sql.toUtf8();
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(handle, utf8.constData(), int(utf8.size()), &stmt, nullptr) != SQLITE_OK)
            throw DbError(QStringLiteral("The database %1 cannot be read: %2")
                              .arg(db.path(), QString::fromUtf8(sqlite3_errmsg(handle))));
        int n = 1;
        for (const QVariant &v : values) {
            if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
                sqlite3_bind_int64(stmt, n++, v.toLongLong());
            else {
                const QByteArray b = v.toString().toUtf8();
                sqlite3_bind_text(stmt, n++, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            }
        }
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            keys.push_back(sqlite3_column_int64(stmt, 0));
        const QString err = QString::fromUtf8(sqlite3_errmsg(handle));
        sqlite3_finalize(stmt);
        // If the step fails, the keys read so far are discarded and describe words the message.
        if (rc != SQLITE_DONE)
            throw DbError(Database::describe(db.path(), err));
        return keys;
    }
};

} // namespace

// Both the collation and the function belong to this connection only, so each new connection needs
// its own call. SQLITE_DETERMINISTIC marks the function's result as depending only on its
// arguments.
void registerTextFunctions(sqlite3 *handle)
{
    sqlite3_create_collation(handle, "UNOCASE", SQLITE_UTF8, nullptr, collateNoCase);
    sqlite3_create_function(handle, "pellory_like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                            nullptr, likeFunction, nullptr, nullptr);
}

// A single static instance lives for the whole program, so references to it held by Database and
// by the damage check stay valid.
const Dialect &sqliteDialect()
{
    static const SqliteDialect dialect;
    return dialect;
}
