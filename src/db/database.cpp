#include "db/database.h"
#include "db/textmatch.h"
#include "app/paths.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <sqlite3.h>

static QAtomicInt connectionCounter;

static int collateNoCase(void *, int len1, const void *s1, int len2, const void *s2)
{
    return TextMatch::compareNoCase(static_cast<const char *>(s1), len1,
                                    static_cast<const char *>(s2), len2);
}

static void likeFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc != 2) {
        sqlite3_result_null(ctx);
        return;
    }
    auto text = [](sqlite3_value *v) {
        const unsigned char *t = sqlite3_value_text(v);
        return std::string_view(t ? reinterpret_cast<const char *>(t) : "",
                                t ? size_t(sqlite3_value_bytes(v)) : 0);
    };
    const auto pattern = text(argv[0]);
    const auto value = text(argv[1]);
    // The compiled pattern is kept with the statement while the pattern
    // argument stays the same.
    auto *compiled = static_cast<TextMatch::Pattern *>(sqlite3_get_auxdata(ctx, 0));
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

void registerTextFunctions(sqlite3 *handle)
{
    sqlite3_create_collation(handle, "UNOCASE", SQLITE_UTF8, nullptr, collateNoCase);
    sqlite3_create_function(handle, "pellory_like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                            nullptr, likeFunction, nullptr, nullptr);
}

static QString describe(const QString &path, const QSqlError &e)
{
    const QString t = e.text().toLower();
    if (t.contains(QLatin1String("locked")) || t.contains(QLatin1String("busy")))
        return QStringLiteral("The database %1 is in use by another program and cannot be opened now.").arg(path);
    if (t.contains(QLatin1String("not a database")) || t.contains(QLatin1String("malformed")))
        return QStringLiteral("The file %1 is damaged or is not a Pellory database.").arg(path);
    return QStringLiteral("The database %1 cannot be used: %2").arg(path, e.text());
}

Database::Database(const QString &path)
    : m_path(Paths::resolve(path))
{
    QFileInfo fi(m_path);
    if (!fi.exists() || !fi.isFile())
        throw DbError(QStringLiteral("The database %1 cannot be found.").arg(m_path));
    m_connection = QStringLiteral("pellory-%1").arg(connectionCounter.fetchAndAddRelaxed(1));
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    m_db.setDatabaseName(m_path);
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!m_db.open()) {
        const QString msg = describe(m_path, m_db.lastError());
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
        throw DbError(msg);
    }
    try {
        configure();
    } catch (...) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
        throw;
    }
}

Database::~Database()
{
    if (m_db.isValid())
        m_db.close();
    m_db = QSqlDatabase();
    if (!m_connection.isEmpty())
        QSqlDatabase::removeDatabase(m_connection);
}

void Database::configure()
{
    QVariant v = m_db.driver()->handle();
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0) {
        sqlite3 *handle = *static_cast<sqlite3 *const *>(v.data());
        if (handle)
            registerTextFunctions(handle);
    }
    // Rollback journal, not WAL: WAL needs shared memory, which network
    // folders do not offer.
    exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    exec(QStringLiteral("PRAGMA synchronous=FULL"));
    // Proves that the file is a database at all.
    exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
}

void Database::create(const QString &path)
{
    QFile::remove(path);
    const QString conn = QStringLiteral("pellory-create-%1").arg(connectionCounter.fetchAndAddRelaxed(1));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        db.setDatabaseName(path);
        if (!db.open())
            throw DbError(describe(path, db.lastError()));
        QSqlQuery q(db);
        q.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        db.close();
    }
    QSqlDatabase::removeDatabase(conn);
}

QSqlQuery Database::exec(const QString &sql, const QVariantList &values)
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw DbError(describe(m_path, q.lastError()));
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw DbError(describe(m_path, q.lastError()));
    return q;
}

void Database::execScript(const QString &script)
{
    QString statement;
    const QStringList lines = script.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1String("--")) && statement.trimmed().isEmpty())
            continue;
        statement += line + QLatin1Char('\n');
        if (trimmed.endsWith(QLatin1Char(';'))) {
            if (!statement.trimmed().isEmpty())
                exec(statement.trimmed());
            statement.clear();
        }
    }
    if (!statement.trimmed().isEmpty())
        exec(statement.trimmed());
}

QString Database::tableName(const QString &table)
{
    QSqlQuery q = exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table','view') "
                                      "AND lower(name) = lower(?)"), {table});
    return q.next() ? q.value(0).toString() : QString();
}

QStringList Database::columns(const QString &table)
{
    const QString key = table.toLower();
    auto it = m_columnCache.constFind(key);
    if (it != m_columnCache.constEnd())
        return *it;
    const QString name = tableName(table);
    QStringList cols;
    if (!name.isEmpty()) {
        QString quoted = name;
        quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
        QSqlQuery q = exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(quoted));
        while (q.next())
            cols << q.value(1).toString();
        m_columnCache.insert(key, cols);
    }
    return cols;
}

void Database::beginTrans()
{
    if (!m_db.transaction())
        throw DbError(describe(m_path, m_db.lastError()));
}

void Database::commitTrans()
{
    if (!m_db.commit())
        throw DbError(describe(m_path, m_db.lastError()));
}

void Database::rollback()
{
    m_db.rollback();
}
