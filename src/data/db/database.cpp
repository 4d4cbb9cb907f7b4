// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/db/database.h"
#include "data/db/importnotice.h"
#include "data/db/catalog.h"
#include "data/db/paths.h"
#include "data/db/stagedfolder.h"
#include "data/db/upgrade.h"

#include <QAtomicInt>
#include <QDir>
#include <QMutex>
#include <future>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QThread>
#include <QSqlQuery>

// Numbers the Qt connection names made in any thread, so each opening and each create gets a name
// of its own.
static QAtomicInt connectionCounter;

namespace {

// The look for damage of each file, once a run: started when the file is
// first opened, waited for before its first write.
struct DamageChecks {
    QMutex mutex;
    // Keyed by resolved path; the result is nullopt when the file could not be looked at, an empty
    // text when it is whole, otherwise what was found.
    QHash<QString, std::shared_future<std::optional<QString>>> byPath;

    // Only the first call for a path starts a check; later calls, from any thread, share the
    // running or finished one under the mutex.
    std::shared_future<std::optional<QString>> start(const QString &path, const Dialect &dialect)
    {
        QMutexLocker lock(&mutex);
        auto it = byPath.constFind(path);
        if (it != byPath.constEnd())
            return *it;
        // The dialect is captured by reference, so it has to outlive the check.
        auto f = std::async(std::launch::async, [path, &dialect] { return dialect.checkForDamage(path); }).share();
        byPath.insert(path, f);
        return f;
    }
    // The next start for the path then runs a fresh check, as needed after the file is replaced or
    // when the check could not look.
    void forget(const QString &path)
    {
        QMutexLocker lock(&mutex);
        byPath.remove(path);
    }
};

DamageChecks &damageChecks()
{
    static DamageChecks checks;
    return checks;
}

// Decides by the statement's first word alone, case ignored: "  update T set …" counts as a write,
// "SELECT …" does not and so never waits for the damage check.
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

namespace {

// The folder the user knows a database file by: its own, or, for a file
// being made in a working folder, the folder the work is for.
QString usersFolder(const QString &path)
{
    // A file in a working folder is reported by that folder's parent: the folder the user chose.
    QString folder = QFileInfo(path).absolutePath();
    if (StagedFolder::isWorkingName(QFileInfo(folder).fileName()))
        folder = QFileInfo(folder).absolutePath();
    return QDir::toNativeSeparators(folder);
}

} // namespace

// Matches lower-cased engine text by substring, and the first match in this order wins; a path
// that is not absolute is a server database, so disk messages then name the server.
QString Database::describe(const QString &path, const QString &engineText)
{
    const QString t = engineText.toLower();
    const bool file = QFileInfo(path).isAbsolute();
    if (t.contains(QLatin1String("database or disk is full")) || t.contains(QLatin1String("no space left on device")))
        return file ? QStringLiteral("The disk holding %1 is full; nothing was changed.").arg(usersFolder(path))
                    : QStringLiteral("The disk of the database server holding %1 is full; nothing was changed.").arg(path);
    if (file && t.contains(QLatin1String("disk i/o error")))
        return QStringLiteral("The disk holding %1 could not be read or written; nothing was changed.")
            .arg(usersFolder(path));
    if (t.contains(QLatin1String("server closed the connection")) || t.contains(QLatin1String("no connection to the server"))
        || t.contains(QLatin1String("could not connect")) || t.contains(QLatin1String("connection to server")))
        return QStringLiteral("The database %1 cannot be reached now: %2").arg(path, engineText.trimmed());
    if (t.contains(QLatin1String("locked")) || t.contains(QLatin1String("busy")) || t.contains(QLatin1String("lock timeout")))
    {
        // A colleague's import holds the register: say so, and when to try
        // again.
        const QString import = ImportNotice::running(path);
        // ImportNotice::running gives a non-empty text when a colleague's import holds this
        // register; it then replaces the generic in-use message.
        if (!import.isEmpty())
            return QStringLiteral("The database %1 cannot be changed now. %2").arg(path, import);
        return QStringLiteral("The database %1 is in use by another program and cannot be used now.").arg(path);
    }
    if (t.contains(QLatin1String("not a database")) || t.contains(QLatin1String("malformed")))
        return QStringLiteral("The file %1 is damaged or is not a Pellory database.").arg(path);
    // Tested before the readonly test below, which "read-only transaction" would also match and
    // report as a read-only file.
    if (t.contains(QLatin1String("read-only transaction")))
        return QStringLiteral("The database %1 cannot be changed: the server allows reading only.").arg(path);
    if (t.contains(QLatin1String("readonly")) || t.contains(QLatin1String("read-only")))
        return QStringLiteral("The database %1 cannot be changed: the file or its folder is read-only.").arg(path);
    if (t.contains(QLatin1String("constraint failed")) || t.contains(QLatin1String("violates check constraint"))
        || t.contains(QLatin1String("violates not-null constraint")))
        return QStringLiteral("A value does not fit the database %1: %2").arg(path, engineText);
    return QStringLiteral("The database %1 cannot be used: %2").arg(path, engineText);
}

// The path is resolved first because m_server is derived from it; a server path swaps the given
// dialect for the PostgreSQL one and skips the file damage check.
Database::Database(const QString &path, const Dialect &dialect)
    : m_path(Paths::resolve(path)), m_server(ServerAddress::ofDatabasePath(m_path)),
      m_dialect(m_server ? postgresDialect() : dialect)
{
    if (m_server) {
        openServer();
        Upgrade::apply(*this);
        return;
    }
    QFileInfo fi(m_path);
    // A missing file is refused here rather than opened, since SQLite would make an empty one on
    // open.
    if (!fi.exists() || !fi.isFile())
        throw DbError(QStringLiteral("The database %1 cannot be found.").arg(m_path));
    m_connection = QStringLiteral("pellory-%1").arg(connectionCounter.fetchAndAddRelaxed(1));
    m_db = QSqlDatabase::addDatabase(m_dialect.driver(), m_connection);
    m_db.setDatabaseName(m_path);
    m_db.setConnectOptions(m_dialect.connectOptions());
    // The handle is dropped before removeDatabase so no copy still uses the named connection when
    // it is removed.
    if (!m_db.open()) {
        const QString msg = describe(m_path, m_db.lastError().text());
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
        throw DbError(msg);
    }
    try {
        m_dialect.configure(*this);
        // The check runs in the background and is not waited for here; ensureSound waits for it
        // before the first write.
        damageChecks().start(m_path, m_dialect);
        Upgrade::apply(*this);
    } catch (...) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
        throw;
    }
}

// m_path is a label ("server/schema") for messages only; with requireTables false the schema is
// opened without being upgraded.
Database::Database(const ServerAddress &address, bool requireTables)
    : m_path(address.label() + QLatin1Char('/') + address.schema), m_server(address),
      m_requireTables(requireTables), m_dialect(postgresDialect())
{
    openServer();
    if (m_requireTables)
        Upgrade::apply(*this);
}

namespace {

// The server's own text is preferred over Qt's wrapper text.
QString serverOpenError(const ServerAddress &a, const QSqlError &error)
{
    const QString text = error.databaseText().trimmed().isEmpty() ? error.text().trimmed()
                                                                   : error.databaseText().trimmed();
    const QString t = text.toLower();
    if (t.contains(QLatin1String("no password supplied")))
        return QStringLiteral("The database server %1 asks for the password of %2, and none was given. Put it in "
                              "the PostgreSQL password file (~/.pgpass) or enter it when Pellory starts.")
            .arg(a.label(), a.user);
    // A missing role is tested before a missing database, so "role … does not exist" is not
    // reported as a missing database.
    if (t.contains(QLatin1String("authentication failed")) || t.contains(QLatin1String("pg_hba.conf"))
        || (t.contains(QLatin1String("role")) && t.contains(QLatin1String("does not exist")))
        || t.contains(QLatin1String("permission denied")))
        return QStringLiteral("The database server %1 refused the login of %2: %3").arg(a.label(), a.user, text);
    if (t.contains(QLatin1String("database")) && t.contains(QLatin1String("does not exist")))
        return QStringLiteral("The database server %1 has no database %2.").arg(a.label(), a.database);
    return QStringLiteral("The database server %1 cannot be reached: %2").arg(a.label(), text);
}

// Connections to a database server that no Database uses any more, kept
// for the next opening in the same thread: each new connection costs the
// server a process and a login. A connection is only ever used by one
// Database at a time, so each workstation's connections stay apart.
struct IdleConnections {
    struct Idle {
        QString key;    // the server, database and user
        QString name;   // Qt's name of the connection
    };
    // put appends and take searches from the end, so the connection most recently given back for a
    // key is reused first.
    QList<Idle> idle;   // the longest unused first
    // Per thread: a fifth connection put back closes the longest unused one.
    static constexpr int kMost = 4;

    // The QSqlDatabase copy lives in its own block so it is gone before removeDatabase.
    static void close(const QString &name)
    {
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    QString take(const QString &key)
    {
        for (qsizetype i = idle.size() - 1; i >= 0; --i) {
            if (idle[i].key == key)
                return idle.takeAt(i).name;
        }
        return {};
    }
    void put(const QString &key, const QString &name)
    {
        idle.append({key, name});
        while (idle.size() > kMost)
            close(idle.takeFirst().name);
    }
    void clear()
    {
        while (!idle.isEmpty())
            close(idle.takeFirst().name);
    }
    ~IdleConnections() { clear(); }
};

// Per thread because a Qt SQL connection may be used only in the thread that made it; each
// thread's idle ones close when it ends.
thread_local IdleConnections idleConnections;

// The schema is not part of the key, so Databases on different schemas of one server and user
// share idle connections.
QString connectionKey(const ServerAddress &a)
{
    return QStringLiteral("%1\n%2\n%3\n%4\n%5").arg(a.host).arg(a.port).arg(a.database, a.user, a.sslmode);
}

} // namespace

void Database::closeIdleConnections()
{
    idleConnections.clear();
}

// Idle connections for the key are tried newest first; one that is closed, or whose configure
// throws DbError, is closed and the next one tried before a new connection is made.
void Database::openServer()
{
    const ServerAddress &a = *m_server;
    // One left by an earlier Database, when it still answers.
    for (QString name = idleConnections.take(connectionKey(a)); !name.isEmpty();
         name = idleConnections.take(connectionKey(a))) {
        m_connection = name;
        m_db = QSqlDatabase::database(name, false);
        try {
            if (m_db.isOpen()) {
                m_dialect.configure(*this);
                m_sound = true;
                return;
            }
        } catch (const DbError &) {
        }
        m_db = QSqlDatabase();
        IdleConnections::close(name);
        m_connection.clear();
    }
    m_connection = QStringLiteral("pellory-%1").arg(connectionCounter.fetchAndAddRelaxed(1));
    m_db = QSqlDatabase::addDatabase(m_dialect.driver(), m_connection);
    // Undoes everything done to m_db and m_connection, so after a failure the destructor has no
    // connection to remove.
    auto drop = [&] {
        if (m_db.isOpen())
            m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
        m_connection.clear();
    };
    // The connection is invalid when Qt cannot load the driver named by the dialect.
    if (!m_db.isValid()) {
        drop();
        throw DbError(QStringLiteral("The database server %1 cannot be reached: the PostgreSQL driver of Qt "
                                     "(package libqt6sql6-psql) is not installed.").arg(a.label()));
    }
    m_db.setHostName(a.host);
    m_db.setPort(a.port);
    m_db.setDatabaseName(a.database);
    m_db.setUserName(a.user);
    QString options = m_dialect.connectOptions();
    if (!a.sslmode.isEmpty())
        options += QStringLiteral(";sslmode=") + a.sslmode;
    m_db.setConnectOptions(options);
    const auto known = ServerLogin::password(a);
    if (known)
        m_db.setPassword(*known);
    bool open = m_db.open();
    // A password that neither the password file nor the environment holds
    // is asked for, and asked again when the server refuses it: a typing
    // slip does not end the run. The one accepted serves the whole run.
    if (!open && known && ServerLogin::wantsPassword(m_db.lastError().databaseText()))
        ServerLogin::refused(a);   // changed on the server meanwhile
    // Asks at most ServerLogin::Tries times, only while the server says it wants a password; a
    // cancelled ask (nullopt) stops at once, and the last refusal is marked final.
    for (int tries = 1; !open && tries <= ServerLogin::Tries && ServerLogin::wantsPassword(m_db.lastError().databaseText());
         ++tries) {
        const auto given = ServerLogin::ask(a);
        if (!given)
            break;
        m_db.setPassword(*given);
        open = m_db.open();
        if (open)
            ServerLogin::accepted(a, *given);
        else
            ServerLogin::refused(a, tries == ServerLogin::Tries);
    }
    if (!open) {
        // The message is built before drop, which resets m_db and with it lastError.
        const QString msg = serverOpenError(a, m_db.lastError());
        drop();
        throw DbError(msg);
    }
    try {
        m_dialect.configure(*this);
    } catch (...) {
        drop();
        throw;
    }
    m_sound = true;   // the server looks after its own pages
}

QString Database::displayName() const
{
    if (m_server)
        return QStringLiteral("%1 on the server %2").arg(m_server->schema, m_server->label());
    return m_path;
}

// An open transaction is rolled back first, so a connection given back to the pool or closed
// carries no half-made change.
Database::~Database()
{
    if (m_depth > 0) {
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("ROLLBACK"));
    }
    // A server connection is kept for reuse only when endSession succeeds; m_db is reset first so
    // the pool holds the connection's only user.
    if (m_server && m_db.isOpen() && !m_connection.isEmpty() && m_dialect.endSession(*this)) {
        m_db = QSqlDatabase();
        idleConnections.put(connectionKey(*m_server), m_connection);
        return;
    }
    if (m_db.isValid())
        m_db.close();
    m_db = QSqlDatabase();
    if (!m_connection.isEmpty())
        QSqlDatabase::removeDatabase(m_connection);
}

void Database::forgetDamageCheck(const QString &path)
{
    // Resolved like the constructor's path, so the key matches the one the check was stored under.
    damageChecks().forget(Paths::resolve(path));
}

// Removes any file in the way, then makes an empty SQLite file through a throwaway connection
// whose handle is scoped so removeDatabase comes after it.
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

void Database::ensureSound()
{
    if (m_sound)
        return;
    // Waits for the check, starting one if it was forgotten; a damaged file throws on every write
    // until the run ends, since m_sound then stays false.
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

QSqlQuery Database::exec(const QString &sql, const QVariantList &values)
{
    // Only a statement judged a write waits, and only until the file is found sound.
    if (!m_sound && writes(sql))
        ensureSound();
    return m_dialect.run(*this, sql, values);
}

// Forward-only; values are bound by position in list order, and any prepare or run error goes
// through describe with the display name.
QSqlQuery Dialect::run(Database &db, const QString &sql, const QVariantList &values) const
{
    QSqlQuery q(db.sql());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw DbError(Database::describe(db.displayName(), q.lastError().text()));
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw DbError(Database::describe(db.displayName(), q.lastError().text()));
    return q;
}

// Splits on lines, skips comment lines before a statement and runs each statement when a line ends
// in ';'; a $$ function body or trigger body is held whole until it closes.
void Database::execScript(const QString &script)
{
    QString statement;
    const QStringList lines = script.split(QLatin1Char('\n'));
    bool inTrigger = false;
    bool inBody = false;   // a function body between $$ marks holds statements of its own
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1String("--")) && statement.trimmed().isEmpty())
            continue;
        statement += line + QLatin1Char('\n');
        // An odd count toggles: a line with "$$ … $$" holds two marks and leaves the state as it
        // was.
        if (line.count(QLatin1String("$$")) % 2)
            inBody = !inBody;
        if (inBody)
            continue;
        // A trigger's body holds statements of its own; it ends at END;.
        if (statement.trimmed().startsWith(QLatin1String("CREATE TRIGGER"), Qt::CaseInsensitive))
            inTrigger = true;
        // A trigger ends only at a line that is exactly END;, so the ';' inside its body does not
        // split it.
        const bool ends = inTrigger ? trimmed.compare(QLatin1String("END;"), Qt::CaseInsensitive) == 0
                                    : trimmed.endsWith(QLatin1Char(';'));
        if (ends) {
            if (!statement.trimmed().isEmpty())
                exec(statement.trimmed());
            statement.clear();
            inTrigger = false;
        }
    }
    // A last statement without ';' is still run.
    if (!statement.trimmed().isEmpty())
        exec(statement.trimmed());
}

QString Database::tableName(const QString &table)
{
    return m_dialect.tableName(*this, table);
}

// Cached by lower-cased name; a missing table is answered from a shared empty entry instead of its
// own name, so a later call looks it up again.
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

// Once per table, asks the dialect to keep the key columns only when the catalogue gives some
// column a sortKey; the result maps a lower-cased column to its key column, or empty.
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

// The outermost level opens the dialect's write transaction; nested ones take savepoints named by
// the depth before it rises: depth 1 makes pellory_1, depth 2 pellory_2.
void Database::beginTrans()
{
    if (m_depth == 0)
        exec(m_dialect.beginWrite());
    else
        exec(QStringLiteral("SAVEPOINT pellory_%1").arg(m_depth));
    ++m_depth;
}

// Only for a local file outside any transaction: a 110 ms pause lets other writers waiting on the
// file's lock get in.
void Database::letWaitingWritersIn()
{
    if (!server() && !inTransaction())
        QThread::msleep(110);
}

void Database::commitTrans()
{
    if (m_depth <= 0)
        return;
    // Matches beginTrans's naming: at depth 2 this releases pellory_1; at depth 0 nothing is done.
    if (m_depth == 1)
        exec(QStringLiteral("COMMIT"));
    else
        exec(QStringLiteral("RELEASE pellory_%1").arg(m_depth - 1));
    --m_depth;
}

// Undoes only the innermost level, using QSqlQuery directly so no error is thrown and no damage
// check runs; ROLLBACK TO keeps the savepoint, so RELEASE removes it.
void Database::rollback()
{
    if (m_depth <= 0)
        return;
    ++m_rollbacks;
    QSqlQuery q(m_db);
    if (m_depth == 1) {
        q.exec(QStringLiteral("ROLLBACK"));
    } else {
        q.exec(QStringLiteral("ROLLBACK TO pellory_%1").arg(m_depth - 1));
        q.exec(QStringLiteral("RELEASE pellory_%1").arg(m_depth - 1));
    }
    --m_depth;
}

// Reads the first column of each row as a 64-bit integer, through Database::exec so a writing
// statement still waits for the damage check.
std::vector<qint64> Dialect::readKeys(Database &db, const QString &sql, const QVariantList &values) const
{
    std::vector<qint64> keys;
    QSqlQuery q = db.exec(sql, values);
    while (q.next())
        keys.push_back(q.value(0).toLongLong());
    return keys;
}
