/*
 * Wraps one database file in its own named Qt SQL connection, with its behaviour supplied by a
 * Dialect, and runs statements, scripts, nested transactions and column lookups on it. Opening the
 * file also starts a background damage check. That check is shared by every Database in the
 * process that has the same resolved path. The first statement that writes waits for the check's
 * result and refuses to write into a damaged file. Transactions nest: the outermost level is a
 * real transaction and inner levels are savepoints named by depth, so commits and rollbacks must
 * mirror the order of the begins.
 */
#include "db/database.h"
#include "db/catalog.h"
#include "db/paths.h"

#include <QAtomicInt>
#include <QDir>
#include <QMutex>
#include <future>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

// QSqlDatabase needs a distinct name for each connection. This counter is process-wide and atomic,
// so two connections never get the same name, even when opened from different threads.
static QAtomicInt connectionCounter;

namespace {

// The look for damage of each file, once a run: started when the file is
// first opened, waited for before its first write.
struct DamageChecks {
    QMutex mutex;
    // Holds one shared future per resolved path. An empty optional means the file could not be
    // examined; an empty string means no damage was found (see ensureSound).
    QHash<QString, std::shared_future<std::optional<QString>>> byPath;

    // Returns the stored check when the path already has one, so a path is examined at most once
    // until it is forgotten. Otherwise it launches checkForDamage on a new thread. The lambda
    // holds the dialect by reference, so the dialect must outlive the check.
    std::shared_future<std::optional<QString>> start(const QString &path, const Dialect &dialect)
    {
        QMutexLocker lock(&mutex);
        auto it = byPath.constFind(path);
        if (it != byPath.constEnd())
            return *it;
        // share() lets several Database objects wait on the same result.
        auto f = std::async(std::launch::async, [path, &dialect] { return dialect.checkForDamage(path); }).share();
        byPath.insert(path, f);
        return f;
    }
    void forget(const QString &path)
    {
        QMutexLocker lock(&mutex);
        // Once the entry is removed, the next start() runs a fresh check.
        byPath.remove(path);
    }
};

// A function-local static is built on first use and gives one registry for the whole process.
DamageChecks &damageChecks()
{
    static DamageChecks checks;
    return checks;
}

bool writes(const QString &sql)
{
    static const char *const verbs[] = {"INSERT", "UPDATE", "DELETE", "REPLACE", "CREATE", "DROP", "ALTER", "BEGIN"};
    const QString head = sql.trimmed().section(QLatin1Char(' '), 0, 0);
    for (const char *v : verbs)
        if (head.compare(QLatin1String(v), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

// Looks for a few fragments in the lower-cased engine text, in order, and the first hit decides
// the message. For example, "database is locked" gives the in-use message. Any other text gets the
// generic message with the engine text appended.
QString Database::describe(const QString &path, const QString &engineText)
{
    const QString t = engineText.toLower();
    if (t.contains(QLatin1String("locked")) || t.contains(QLatin1String("busy")))
        return QStringLiteral("The database %1 is in use by another program and cannot be used now.").arg(path);
    if (t.contains(QLatin1String("not a database")) || t.contains(QLatin1String("malformed")))
        return QStringLiteral("The file %1 is damaged or is not a Pellory database.").arg(path);
    if (t.contains(QLatin1String("readonly")) || t.contains(QLatin1String("read-only")))
        return QStringLiteral("The database %1 cannot be changed: the file or its folder is read-only.").arg(path);
    if (t.contains(QLatin1String("constraint failed")))
        return QStringLiteral("A value does not fit the database %1: %2").arg(path, engineText);
    return QStringLiteral("The database %1 cannot be used: %2").arg(path, engineText);
}

// Opens an existing file only, after resolving the path. If open() fails, the handle is reset
// before removeDatabase so that no live copy of the connection remains when it is removed.
Database::Database(const QString &path, const Dialect &dialect)
    : m_path(Paths::resolve(path)), m_dialect(dialect)
{
    QFileInfo fi(m_path);
    if (!fi.exists() || !fi.isFile())
        throw DbError(QStringLiteral("The database %1 cannot be found.").arg(m_path));
    m_connection = QStringLiteral("pellory-%1").arg(connectionCounter.fetchAndAddRelaxed(1));
    m_db = QSqlDatabase::addDatabase(m_dialect.driver(), m_connection);
    m_db.setDatabaseName(m_path);
    m_db.setConnectOptions(m_dialect.connectOptions());
    if (!m_db.open()) {
        const QString msg = describe(m_path, m_db.lastError().text());
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
        throw DbError(msg);
    }
    // configure() runs statements on this object. If it or the damage check throws, the connection
    // is closed and removed here, because a constructor that throws never reaches the destructor.
    try {
        m_dialect.configure(*this);
        damageChecks().start(m_path, m_dialect);
    } catch (...) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
        throw;
    }
}

// A transaction still open at destruction is rolled back. The result is not checked, so the
// destructor cannot throw.
Database::~Database()
{
    if (m_depth > 0) {
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("ROLLBACK"));
    }
    if (m_db.isValid())
        m_db.close();
    m_db = QSqlDatabase();
    if (!m_connection.isEmpty())
        QSqlDatabase::removeDatabase(m_connection);
}

// The path is resolved the same way as in the constructor, so the entry it forgets is the one that
// opening created.
void Database::forgetDamageCheck(const QString &path)
{
    damageChecks().forget(Paths::resolve(path));
}

// Replaces any file at the path with a fresh SQLite database. The cached check is forgotten first,
// so a later open does not reuse the old file's result. The inner block destroys db and q before
// removeDatabase runs.
void Database::create(const QString &path)
{
    damageChecks().forget(Paths::resolve(path));
    if (QFileInfo::exists(path) && !QFile::remove(path))
        throw DbError(QStringLiteral("The file %1 is in the way and cannot be removed.").arg(path));
    const QString conn = QStringLiteral("pellory-create-%1").arg(connectionCounter.fetchAndAddRelaxed(1));
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        db.setDatabaseName(path);
        if (!db.open()) {
            error = describe(path, db.lastError().text());
        } else {
            // Opening alone writes nothing: the journal setting makes the file.
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("PRAGMA journal_mode=DELETE")))
                error = describe(path, q.lastError().text());
            q.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(conn);
    if (!error.isEmpty())
        throw DbError(error);
}

// Runs before each writing statement and stops waiting once m_sound is set. There are three
// outcomes. No result (the file was busy) forgets the entry so the next write checks again. A
// non-empty text throws. An empty text marks this Database as sound.
void Database::ensureSound()
{
    if (m_sound)
        return;
    // start() hands back the stored future, or launches a new one if it was forgotten. get()
    // blocks until the check ends.
    const std::optional<QString> found = damageChecks().start(m_path, m_dialect).get();
    if (!found) {
        // Not looked at (the file was busy): look again before the next write.
        damageChecks().forget(m_path);
        return;
    }
    if (!found->isEmpty())
        throw DbError(QStringLiteral("The database %1 is damaged, so nothing is written into it (%2). "
                                     "It can still be read where it is whole. Restore it from a backup "
                                     "in the Backup folder of the data folder.")
                          .arg(QDir::toNativeSeparators(m_path), *found));
    m_sound = true;
}

// A forward-only query needs no row buffering. Values bind to the "?" marks in list order. Both
// prepare and execute failures are turned into messages by describe.
QSqlQuery Database::exec(const QString &sql, const QVariantList &values)
{
    if (writes(sql))
        ensureSound();
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw DbError(describe(m_path, q.lastError().text()));
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw DbError(describe(m_path, q.lastError().text()));
    return q;
}

// Collects lines until one ends with ";". Inside a CREATE TRIGGER, collection runs until a line
// that is exactly "END;". For example, a trigger body line "DELETE FROM a;" stays inside the
// trigger statement. "--" lines are dropped only between statements, and a semicolon in the middle
// of a line does not split.
void Database::execScript(const QString &script)
{
    QString statement;
    const QStringList lines = script.split(QLatin1Char('\n'));
    bool inTrigger = false;
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1String("--")) && statement.trimmed().isEmpty())
            continue;
        statement += line + QLatin1Char('\n');
        // A trigger's body holds statements of its own; it ends at END;.
        if (statement.trimmed().startsWith(QLatin1String("CREATE TRIGGER"), Qt::CaseInsensitive))
            inTrigger = true;
        const bool ends = inTrigger ? trimmed.compare(QLatin1String("END;"), Qt::CaseInsensitive) == 0
                                    : trimmed.endsWith(QLatin1Char(';'));
        if (ends) {
            if (!statement.trimmed().isEmpty())
                exec(statement.trimmed());
            statement.clear();
            inTrigger = false;
        }
    }
    // Text left without a closing ";" runs as a last statement.
    if (!statement.trimmed().isEmpty())
        exec(statement.trimmed());
}

QString Database::tableName(const QString &table)
{
    return m_dialect.tableName(*this, table);
}

// Cached by lower-cased name, so "Items" and "items" share one entry. A table that does not exist
// is not cached under its own name and is looked up again on each call. The returned reference
// points into the cache, which sortKeyColumn can change.
const QList<ColumnDesc> &Database::columnDescs(const QString &table)
{
    const QString key = table.toLower();
    auto it = m_columnCache.constFind(key);
    if (it != m_columnCache.constEnd())
        return *it;
    const QString name = tableName(table);
    QList<ColumnDesc> cols;
    if (!name.isEmpty())
        cols = m_dialect.columns(*this, name);
    else
        return *m_columnCache.insert(QStringLiteral("\x01missing"), {});
    return *m_columnCache.insert(key, cols);
}

// Worked out once per table and Database. Only catalog tables with at least one sortKey column are
// passed to the dialect. Every other table caches an empty map, so any column then yields an empty
// string.
QString Database::sortKeyColumn(const QString &table, const QString &column)
{
    const QString key = table.toLower();
    auto it = m_sortKeys.constFind(key);
    if (it == m_sortKeys.constEnd()) {
        QHash<QString, QString> keys;
        if (const Catalog::Table *t = Catalog::table(table)) {
            bool any = false;
            for (const Catalog::Column &c : t->columns)
                any = any || c.sortKey;
            if (any)
                keys = m_dialect.keepSortKeys(*this, *t);
        }
        it = m_sortKeys.insert(key, keys);
        m_columnCache.remove(key);   // the keeping may have added a column
    }
    return it->value(column.toLower());
}

QStringList Database::columns(const QString &table)
{
    QStringList out;
    for (const ColumnDesc &c : columnDescs(table))
        out << c.name;
    return out;
}

// At depth 0 this begins with the dialect's statement; deeper levels open a savepoint named by the
// current depth. For example, a second begin creates pellory_1. Depth rises only after exec
// succeeds.
void Database::beginTrans()
{
    if (m_depth == 0)
        exec(m_dialect.beginWrite());
    else
        exec(QStringLiteral("SAVEPOINT pellory_%1").arg(m_depth));
    ++m_depth;
}

// Mirrors beginTrans. At depth 2 it releases pellory_1, the savepoint the matching begin made, and
// at depth 1 it commits. At depth 0 it does nothing. If the statement throws, the depth stays.
void Database::commitTrans()
{
    if (m_depth <= 0)
        return;
    if (m_depth == 1)
        exec(QStringLiteral("COMMIT"));
    else
        exec(QStringLiteral("RELEASE pellory_%1").arg(m_depth - 1));
    --m_depth;
}

// Uses a plain QSqlQuery rather than exec, so it never throws and never waits for the damage
// check. Depth drops whatever the outcome. ROLLBACK TO leaves the savepoint open, so RELEASE
// follows.
void Database::rollback()
{
    if (m_depth <= 0)
        return;
    QSqlQuery q(m_db);
    if (m_depth == 1) {
        q.exec(QStringLiteral("ROLLBACK"));
    } else {
        q.exec(QStringLiteral("ROLLBACK TO pellory_%1").arg(m_depth - 1));
        q.exec(QStringLiteral("RELEASE pellory_%1").arg(m_depth - 1));
    }
    --m_depth;
}

// The fallback key reader. Column 0 of each row becomes a 64-bit key, kept in query order.
std::vector<qint64> Dialect::readKeys(Database &db, const QString &sql, const QVariantList &values) const
{
    std::vector<qint64> keys;
    QSqlQuery q = db.exec(sql, values);
    while (q.next())
        keys.push_back(q.value(0).toLongLong());
    return keys;
}
