// SPDX-License-Identifier: GPL-3.0-or-later
// SQLite: every database is one file of the data folder, opened shared.
#include "data/db/sqlitedialect.h"
#include "data/db/stagedfolder.h"
#include "data/db/catalog.h"
#include "data/db/collation.h"
#include "data/db/database.h"
#include "data/db/query.h"
#include "data/db/dialect.h"
#include "data/db/textmatch.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlQuery>
#include <sqlite3.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

// Why a copy of the database from into the file to stopped, from the code
// its last step ended with: a full disk or a failing one in words, naming
// the folder the copy was going to, not a working folder.
[[noreturn]] void throwCopyFailure(int rc, const QString &from, const QString &to)
{
    QString folder = QFileInfo(to).absolutePath();
    if (StagedFolder::isWorkingName(QFileInfo(folder).fileName()))
        folder = QFileInfo(folder).absolutePath();
    folder = QDir::toNativeSeparators(folder);
    const QString name = QFileInfo(from).fileName();
    if ((rc & 0xff) == SQLITE_FULL)
        throw DbError(QStringLiteral("The disk holding %1 is full; nothing was changed (%2 could not be "
                                     "copied there).").arg(folder, name));
    if ((rc & 0xff) == SQLITE_IOERR)
        throw DbError(QStringLiteral("The disk holding %1 could not be read or written; nothing was changed "
                                     "(%2 could not be copied there).").arg(folder, name));
    throw DbError(QStringLiteral("The backup of %1 did not finish: %2").arg(from, QString::fromUtf8(sqlite3_errstr(rc))));
}

int collateNoCase(void *, int len1, const void *s1, int len2, const void *s2)
{
    return TextMatch::compareNoCase(static_cast<const char *>(s1), len1,
                                    static_cast<const char *>(s2), len2);
}

int collateAlphabetical(void *, int len1, const void *s1, int len2, const void *s2)
{
    return Collation::compareUtf8(static_cast<const char *>(s1), len1, static_cast<const char *>(s2), len2);
}

std::string_view argText(sqlite3_value *v)
{
    const unsigned char *t = sqlite3_value_text(v);
    return std::string_view(t ? reinterpret_cast<const char *>(t) : "", t ? size_t(sqlite3_value_bytes(v)) : 0);
}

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

class SqliteDialect final : public Dialect {
    static void prepareKeyColumn(Database &db, const QString &table, const QString &column, const QString &key);

public:
    QString name() const override { return QStringLiteral("SQLite"); }
    QString driver() const override { return QStringLiteral("QSQLITE"); }
    // A workstation waits this long for another one's write to finish.
    QString connectOptions() const override { return QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"); }

    void configure(Database &db) const override
    {
        if (sqlite3 *h = sqliteHandle(db))
            registerTextFunctions(h);
        // Rollback journal, not WAL: WAL needs shared memory, which network
        // folders do not offer.
        db.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        db.exec(QStringLiteral("PRAGMA synchronous=FULL"));
        // Proves that the file is a database at all.
        db.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    }

    QString rowKey() const override { return QStringLiteral("rowid"); }

    QString orderTerm(const QString &quotedColumn, bool descending) const override
    {
        return QStringLiteral("%1 COLLATE ALPHABETICAL%2").arg(quotedColumn, descending ? QStringLiteral(" DESC") : QString());
    }

    QString likeTerm(const QString &quotedColumn) const override
    {
        return QStringLiteral("pellory_like(?, coalesce(%1,''))").arg(quotedColumn);
    }

    QString compareTerm(const QString &quotedColumn, const QString &op) const override
    {
        return QStringLiteral("coalesce(%1,'') %2 ? COLLATE UNOCASE").arg(quotedColumn, op);
    }

    QString beginWrite() const override { return QStringLiteral("BEGIN IMMEDIATE"); }

    std::optional<QString> checkForDamage(const QString &path) const override
    {
        sqlite3 *db = nullptr;
        const QByteArray name = path.toUtf8();
        if (sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return std::nullopt;
        }
        sqlite3_busy_timeout(db, 5000);
        // The program's own collation, in case an index of an older layout
        // still names it.
        registerTextFunctions(db);
        sqlite3_stmt *stmt = nullptr;
        std::optional<QString> result;
        if (sqlite3_prepare_v2(db, "PRAGMA quick_check(20)", -1, &stmt, nullptr) == SQLITE_OK) {
            QStringList problems;
            int rc;
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
                const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
                const QString line = QString::fromUtf8(t ? t : "");
                if (line != QLatin1String("ok"))
                    problems << line;
            }
            if (rc == SQLITE_DONE)
                result = problems.join(QStringLiteral("; "));
            else if (rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB)
                result = QString::fromUtf8(sqlite3_errmsg(db));
        } else {
            const int rc = sqlite3_errcode(db);
            if (rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB)
                result = QString::fromUtf8(sqlite3_errmsg(db));
        }
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return result;
    }

    void copyDatabase(const QString &from, const QString &to, const std::function<bool()> &stop) const override
    {
        sqlite3 *src = nullptr;
        sqlite3 *dst = nullptr;
        sqlite3_backup *backup = nullptr;
        bool snapshot = false;
        const QByteArray fromName = from.toUtf8();
        const QByteArray toName = to.toUtf8();
        auto close = [&] {
            if (backup)
                sqlite3_backup_finish(backup);
            if (snapshot)
                sqlite3_exec(src, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(src);
            sqlite3_close(dst);
        };
        auto fail = [&](const QString &what, sqlite3 *db) {
            const QString why = QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
            close();
            throw DbError(QStringLiteral("%1: %2").arg(what, why));
        };
        auto stopHere = [&] {
            if (!stop || !stop())
                return false;
            close();
            throw DbStopped(QStringLiteral("The copy of %1 was stopped.").arg(from));
        };
        if (sqlite3_open_v2(fromName.constData(), &src, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            fail(QStringLiteral("The database %1 cannot be read for the backup").arg(from), src);
        // Short waits, so that a stop is heard soon; the loop below waits on.
        sqlite3_busy_timeout(src, 200);
        registerTextFunctions(src);
        if (sqlite3_open_v2(toName.constData(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            fail(QStringLiteral("The backup %1 cannot be written").arg(to), dst);
        backup = sqlite3_backup_init(dst, "main", src, "main");
        if (!backup)
            fail(QStringLiteral("The backup of %1 cannot start").arg(from), dst);
        // First a few pages at a time, with the source free for everybody
        // between the steps. A write by anyone else starts such a copy over,
        // so once that has happened twice (or it takes long) the rest is
        // copied from one read snapshot: others' saves then wait for it a
        // moment, and can no longer keep the copy from ending.
        QElapsedTimer clock;
        clock.start();
        int restarts = 0;
        int lastRemaining = -1;
        int rc = SQLITE_OK;
        while (true) {
            stopHere();
            if (!snapshot && (restarts >= 2 || clock.elapsed() > 2000)) {
                if (sqlite3_exec(src, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
                    fail(QStringLiteral("The backup of %1 cannot start").arg(from), src);
                snapshot = true;
                // The snapshot holds once a read has begun; while a writer
                // is committing, that read waits and tries again.
                while ((rc = sqlite3_exec(src, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr))
                       != SQLITE_OK) {
                    if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
                        fail(QStringLiteral("The database %1 cannot be read for the backup").arg(from), src);
                    stopHere();
                    sqlite3_sleep(20);
                }
            }
            rc = sqlite3_backup_step(backup, snapshot ? 4096 : 1024);
            if (rc == SQLITE_DONE)
                break;
            if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
                sqlite3_sleep(20);
                continue;
            }
            if (rc != SQLITE_OK)
                break;
            const int remaining = sqlite3_backup_remaining(backup);
            if (lastRemaining >= 0 && remaining > lastRemaining)
                ++restarts;
            lastRemaining = remaining;
            if (!snapshot)
                sqlite3_sleep(1);
        }
        // The step's own code says why a copy stopped (the handles' last
        // errors do not): a full disk or a failing one is told in words,
        // naming the folder the copy was going to, not a working folder.
        const int finished = sqlite3_backup_finish(backup);
        backup = nullptr;
        if (rc == SQLITE_DONE)
            rc = finished == SQLITE_OK ? sqlite3_errcode(dst) : finished;
        if (rc != SQLITE_DONE && rc != SQLITE_OK) {
            close();
            throwCopyFailure(rc, from, to);
        }
        // The copy is a plain rollback-journal file like the original.
        sqlite3_exec(dst, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
        close();
    }

    QHash<QString, QString> keepSortKeys(Database &db, const Catalog::Table &t) const override
    {
        QHash<QString, QString> usable;
        const QString table = db.tableName(t.nameText());
        if (table.isEmpty())
            return usable;
        try {
            for (const Catalog::Column &c : t.columns) {
                if (!c.sortKey)
                    continue;
                const QString column = QString::fromLatin1(c.name);
                const QString key = QString::fromLatin1(c.sortKey);
                prepareKeyColumn(db, table, column, key);
                fillSortKeys(db, table, column, key);
                usable.insert(column.toLower(), key);
            }
        } catch (const DbError &) {
            // Keys that cannot be kept are not used: the order falls back
            // to comparing the texts themselves.
            return {};
        }
        return usable;
    }

    qint64 lastNumber(Database &db, const QString &storedTable) const override
    {
        qint64 last = 0;
        QSqlQuery top = db.exec(QStringLiteral("SELECT max(rowid) FROM %1").arg(quoteIdent(storedTable)));
        if (top.next())
            last = top.value(0).toLongLong();
        top.finish();
        if (!db.tableName(QStringLiteral("sqlite_sequence")).isEmpty()) {
            QSqlQuery q = db.exec(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), {storedTable});
            if (q.next())
                last = std::max(last, q.value(0).toLongLong());
        }
        return last;
    }

    void setLastNumber(Database &db, const QString &storedTable, qint64 number) const override
    {
        QSqlQuery own = db.exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? "
                                               "AND sql LIKE '%AUTOINCREMENT%'"),
                                {storedTable});
        if (!own.next() || db.tableName(QStringLiteral("sqlite_sequence")).isEmpty())
            return;   // the table hands out no numbers of its own
        own.finish();
        inTransaction(db, [&] {
            if (db.exec(QStringLiteral("UPDATE sqlite_sequence SET seq = ? WHERE name = ?"), {number, storedTable})
                    .numRowsAffected() == 0)
                db.exec(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"), {storedTable, number});
        });
    }

    QString tableName(Database &db, const QString &table) const override
    {
        QSqlQuery q = db.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table','view') "
                                             "AND lower(name) = lower(?)"),
                              {table});
        return q.next() ? q.value(0).toString() : QString();
    }

    QList<ColumnDesc> columns(Database &db, const QString &storedTable) const override
    {
        QList<ColumnDesc> out;
        // A table's own row key, rowid, is the row's number (as on a server),
        // not one of its columns.
        QSqlQuery q = db.exec(QStringLiteral("SELECT name, type FROM pragma_table_info(?) WHERE lower(name) <> 'rowid'"),
                              {storedTable});
        while (q.next())
            out.append({q.value(0).toString(), q.value(1).toString().toUpper()});
        return out;
    }

    std::vector<qint64> readKeys(Database &db, const QString &sql, const QVariantList &values) const override
    {
        // The keys are read straight from SQLite: a register of many
        // thousand entries opens in a few milliseconds this way.
        sqlite3 *handle = sqliteHandle(db);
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
        if (rc != SQLITE_DONE)
            throw DbError(Database::describe(db.path(), err));
        return keys;
    }
};

void SqliteDialect::prepareKeyColumn(Database &db, const QString &table, const QString &column, const QString &key)
{
    const QString index = table + QLatin1Char('_') + key;
    const QString trigger = index + QStringLiteral("_Reset");
    bool hasKey = false;
    for (const ColumnDesc &c : db.columnDescs(table))
        hasKey = hasKey || c.name.compare(key, Qt::CaseInsensitive) == 0;
    auto exists = [&](const char *type, const QString &name) {
        QSqlQuery q = db.exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = ? AND name = ?"),
                              {QString::fromLatin1(type), name});
        return q.next();
    };
    QStringList collated;
    QSqlQuery q = db.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ? "
                                         "AND sql LIKE '%UNOCASE%'"),
                          {table});
    while (q.next())
        collated << q.value(0).toString();
    q.finish();
    if (hasKey && collated.isEmpty() && exists("index", index) && exists("trigger", trigger))
        return;
    // A register laid out by an older version: its title index needed the
    // program's own collation, which other tools lack. The key column and a
    // plain index take its place.
    const QString t = quoteIdent(table), k = quoteIdent(key), c = quoteIdent(column);
    inTransaction(db, [&] {
        for (const QString &name : collated)
            db.exec(QStringLiteral("DROP INDEX %1").arg(quoteIdent(name)));
        if (!hasKey)
            db.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 TEXT").arg(t, k));
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)").arg(quoteIdent(index), t, k));
        db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER UPDATE OF %2 ON %3 BEGIN "
                               "UPDATE %3 SET %4 = NULL WHERE rowid = new.rowid; END")
                    .arg(quoteIdent(trigger), c, t, k));
    });
}

} // namespace

sqlite3 *sqliteHandle(Database &db)
{
    if (db.server())
        return nullptr;
    const QVariant h = db.sql().driver()->handle();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3 *const *>(h.data());
    return nullptr;
}

void fillSortKeys(Database &db, const QString &table, const QString &column, const QString &key)
{
    // Rows whose key is missing (added or retitled by another program) or
    // was made by an earlier version of the program (one that took its
    // order from the Unicode library of its workstation). Keys of a later
    // form of the key, which only a later version makes, are left alone: no
    // two workstations ever make each other's keys again back and forth.
    QList<QPair<qint64, QString>> missing;
    QSqlQuery q = db.exec(QStringLiteral("SELECT rowid, %1 FROM %2 WHERE %3 IS NULL OR ((%3 < ? OR %3 >= ?) AND %3 "
                                         "NOT GLOB 'u[2-9]:*')")
                              .arg(quoteIdent(column), quoteIdent(table), quoteIdent(key)),
                          {Collation::versionTag(), Collation::versionTagEnd()});
    while (q.next())
        missing.append({q.value(0).toLongLong(), q.value(1).toString()});
    q.finish();
    if (missing.isEmpty())
        return;
    inTransaction(db, [&] {
        for (const auto &[rowid, text] : missing)
            db.exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?").arg(quoteIdent(table), quoteIdent(key)),
                    {sortKeyOf(text), rowid});
    });
}

QString sortKeyOf(const QString &text)
{
    return Collation::storedKey(text);
}

void registerTextFunctions(sqlite3 *handle)
{
    sqlite3_create_collation(handle, "UNOCASE", SQLITE_UTF8, nullptr, collateNoCase);
    sqlite3_create_collation(handle, "ALPHABETICAL", SQLITE_UTF8, nullptr, collateAlphabetical);
    sqlite3_create_function(handle, "pellory_like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                            nullptr, likeFunction, nullptr, nullptr);
}

const Dialect &sqliteDialect()
{
    // Never destroyed: a look for damage still running on another thread
    // when the program ends uses it until the end.
    static const SqliteDialect &dialect = *new SqliteDialect;
    return dialect;
}

namespace {

// One connection to several databases, the first opened and the others
// attached to it: it tells whether anyone else has committed to one of them
// since it last asked, and holds read locks on all of them at once (while
// held, no one can commit to any).
class Sources {
public:
    Sources(const QStringList &paths, const std::function<bool()> &stop) : m_paths(paths), m_stop(stop)
    {
        if (sqlite3_open_v2(paths.first().toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            fail(QStringLiteral("The database %1 cannot be read for the backup").arg(paths.first()));
        // No waiting inside SQLite: a lock that cannot be had is let go of
        // here and tried again (see hold), and a stop is heard at once.
        sqlite3_busy_timeout(m_db, 0);
        m_schemas << QStringLiteral("main");
        for (int i = 1; i < paths.size(); ++i)
            m_schemas << QString();   // attached when first needed
    }
    ~Sources()
    {
        release();
        sqlite3_close(m_db);
    }
    Sources(const Sources &) = delete;
    Sources &operator=(const Sources &) = delete;

    // The version of database i: it changes with every commit another
    // connection makes to it. Waits while a writer is committing.
    qint64 version(qsizetype i)
    {
        const QByteArray sql = QStringLiteral("PRAGMA %1.data_version").arg(schema(i)).toUtf8();
        while (true) {
            sqlite3_stmt *stmt = nullptr;
            int rc = sqlite3_prepare_v2(m_db, sql.constData(), -1, &stmt, nullptr);
            qint64 v = -1;
            if (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW)
                v = sqlite3_column_int64(stmt, 0);
            sqlite3_finalize(stmt);
            if (v >= 0)
                return v;
            if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
                fail(QStringLiteral("The database %1 cannot be read for the backup").arg(m_paths[i]));
            waitAMoment();
        }
    }

    // Takes a read lock on every database. While a writer commits to
    // several of them, the locks already taken could keep it from finishing
    // while it keeps the next one from being taken: so when one cannot be
    // had, all are let go and taken again, the writer first.
    void hold()
    {
        for (qsizetype i = 0; i < m_paths.size(); ++i)
            schema(i);
        while (true) {
            if (sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
                fail(QStringLiteral("The backup cannot start"));
            m_held = true;
            int rc = SQLITE_OK;
            for (const QString &schema : std::as_const(m_schemas)) {
                const QByteArray sql = QStringLiteral("SELECT count(*) FROM %1.sqlite_master").arg(schema).toUtf8();
                if ((rc = sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, nullptr)) != SQLITE_OK)
                    break;
            }
            if (rc == SQLITE_OK)
                return;
            release();
            if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
                fail(QStringLiteral("The databases cannot be read for the backup"));
            waitAMoment();
        }
    }
    void release()
    {
        if (m_held)
            sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        m_held = false;
    }

    // Copies database i into the file to from the state the locks hold
    // (hold first): writers wait meanwhile.
    void copyInto(qsizetype i, const QString &to)
    {
        sqlite3 *dst = nullptr;
        const int opened = sqlite3_open_v2(to.toUtf8().constData(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_backup *backup = opened == SQLITE_OK
            ? sqlite3_backup_init(dst, "main", m_db, schema(i).toUtf8().constData())
            : nullptr;
        int rc = backup ? sqlite3_backup_step(backup, -1) : (dst ? sqlite3_errcode(dst) : SQLITE_NOMEM);
        if (backup) {
            const int finished = sqlite3_backup_finish(backup);
            if (rc == SQLITE_DONE)
                rc = finished == SQLITE_OK ? SQLITE_DONE : finished;
        }
        if (rc == SQLITE_DONE)
            sqlite3_exec(dst, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
        sqlite3_close(dst);
        if (rc != SQLITE_DONE)
            throwCopyFailure(rc, m_paths[i], to);
    }

private:
    // The schema database i is attached as; it is attached when first asked
    // for (a database a writer holds is waited for then).
    QString schema(qsizetype i)
    {
        if (!m_schemas[i].isEmpty())
            return m_schemas[i];
        const QString name = QStringLiteral("s%1").arg(i);
        const QByteArray sql = QStringLiteral("ATTACH DATABASE ? AS %1").arg(name).toUtf8();
        const QByteArray path = m_paths[i].toUtf8();
        int rc;
        while (true) {
            sqlite3_stmt *stmt = nullptr;
            rc = sqlite3_prepare_v2(m_db, sql.constData(), -1, &stmt, nullptr);
            if (rc == SQLITE_OK)
                rc = sqlite3_bind_text(stmt, 1, path.constData(), -1, SQLITE_TRANSIENT);
            if (rc == SQLITE_OK)
                rc = sqlite3_step(stmt);
            sqlite3_finalize(stmt);
            if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
                break;
            waitAMoment();
        }
        if (rc != SQLITE_DONE)
            fail(QStringLiteral("The database %1 cannot be read for the backup").arg(m_paths[i]));
        m_schemas[i] = name;
        return name;
    }

    [[noreturn]] void fail(const QString &what)
    {
        const QString why = QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : "out of memory");
        release();
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DbError(QStringLiteral("%1: %2").arg(what, why));
    }
    void waitAMoment()
    {
        if (m_stop && m_stop())
            throw DbStopped(QStringLiteral("The backup was stopped."));
        sqlite3_sleep(5);
    }

    QStringList m_paths;
    std::function<bool()> m_stop;
    sqlite3 *m_db = nullptr;
    QStringList m_schemas;
    bool m_held = false;
};

} // namespace

void copyDatabasesTogether(const QStringList &from, const QStringList &to, const std::function<bool()> &stop)
{
    // Each database is copied as the backup of one file is, with the others
    // free to go on writing; the copies are kept only once, with all of them
    // read-locked together for an instant, none has had a commit since its
    // copy began. One that has is copied again; after a few rounds the
    // remaining copies are made while the locks are held, so that busy
    // colleagues can no longer keep the backup from being one moment.
    const Dialect &dialect = sqliteDialect();
    Sources sources(from, stop);
    QList<qint64> copiedAt(from.size(), -1);   // the version each copy holds; -1: none yet
    QList<qsizetype> toCopy;
    for (qsizetype i = 0; i < from.size(); ++i)
        toCopy << i;
    constexpr int kRounds = 2;
    for (int round = 0; !toCopy.isEmpty(); ++round) {
        const bool held = round >= kRounds;
        if (held)
            sources.hold();
        for (const qsizetype i : std::as_const(toCopy)) {
            const qint64 before = sources.version(i);
            QFile::remove(to[i]);
            if (held)
                sources.copyInto(i, to[i]);
            else
                dialect.copyDatabase(from[i], to[i], stop);
            const qint64 after = sources.version(i);
            copiedAt[i] = before == after ? after : -1;
        }
        if (!held)
            sources.hold();
        toCopy.clear();
        for (qsizetype i = 0; i < from.size(); ++i) {
            if (copiedAt[i] < 0 || sources.version(i) != copiedAt[i])
                toCopy << i;
        }
        sources.release();
        if (held && !toCopy.isEmpty())
            throw DbError(QStringLiteral("The databases kept changing while they were copied, so the backup could "
                                         "not be taken as one moment."));
    }
}
