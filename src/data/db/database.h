// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One open database, shared with every other program and workstation that
// uses it. What differs between engines sits in its Dialect.

#include "data/db/dberror.h"
#include "data/db/dialect.h"
#include "data/db/serveraddress.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

class Database {
public:
    // Opens an existing database file (the name is matched without regard to
    // letter case). Throws DbError when the file is missing, locked or not a
    // database; never creates a file.
    //
    // A path into a data folder that holds a connection file opens that
    // database's schema on the server instead (see ServerAddress): the
    // server must be reachable, accept the login and hold the tables.
    explicit Database(const QString &path, const Dialect &dialect = sqliteDialect());
    // Opens a schema of a server database; with requireTables false, one
    // that may be empty or missing (to lay it out).
    explicit Database(const ServerAddress &address, bool requireTables = true);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Creates a new, empty database file (used only to lay out a data folder).
    static void create(const QString &path);
    // The file has been laid out anew: its next opening looks it over again.
    static void forgetDamageCheck(const QString &path);

    QString path() const { return m_path; }
    // How messages name the database: its file, or its schema on the server.
    QString displayName() const;
    const std::optional<ServerAddress> &server() const { return m_server; }
    bool requiresTables() const { return m_requireTables; }
    const Dialect &dialect() const { return m_dialect; }
    QSqlDatabase &sql() { return m_db; }

    // Runs one statement with bound values; throws DbError on failure.
    QSqlQuery exec(const QString &sql, const QVariantList &values = {});
    // Runs a script of statements separated by ";" at line ends.
    void execScript(const QString &script);

    // Column names of a table as stored, or an empty list when there is no
    // such table. Table names match without regard to letter case.
    QStringList columns(const QString &table);
    // Column names and declared types.
    const QList<ColumnDesc> &columnDescs(const QString &table);
    // The table's name as stored, or empty when it does not exist.
    QString tableName(const QString &table);
    // The column that holds the sort keys of a text column, when the order
    // by that column can use them (kept up to date on first use; see
    // Dialect::keepSortKeys); empty otherwise.
    QString sortKeyColumn(const QString &table, const QString &column);

    // Transactions. beginTrans takes the write lock at once; nested calls
    // become savepoints, so a service may wrap work that wraps its own.
    void beginTrans();
    void commitTrans();
    void rollback();
    bool inTransaction() const { return m_depth > 0; }
    // How many times work on this connection was rolled back (whole or to a
    // savepoint): what was read of rows written before may be gone.
    quint64 rollbacks() const { return m_rollbacks; }
    // A pause between two transactions of the same work, long enough for
    // another workstation's save that waits for this file's write lock to
    // have it: SQLite's wait for a lock tries again every 100 ms at most,
    // and a write that takes the lock again at once would keep it from the
    // waiting save until the work ends. Returns at once on a server, whose
    // writers wait in turn.
    void letWaitingWritersIn();

    // Closes the connections to database servers that this thread keeps
    // for reuse (a server database that is to be copied must have none).
    static void closeIdleConnections();

    // A readable message for an engine's error text about a file.
    static QString describe(const QString &path, const QString &engineText);

    // Waits for the look for damage that opening the file started (once a
    // run for each file), and throws DbError when the file is damaged.
    // Every statement that writes calls it first.
    void ensureSound();

private:
    void openServer();

    QString m_path;
    std::optional<ServerAddress> m_server;
    bool m_requireTables = true;
    const Dialect &m_dialect;
    QString m_connection;
    QSqlDatabase m_db;
    QHash<QString, QList<ColumnDesc>> m_columnCache;
    QHash<QString, QHash<QString, QString>> m_sortKeys;   // by lower-case table
    int m_depth = 0;
    quint64 m_rollbacks = 0;
    bool m_sound = false;
};

// Runs work inside a transaction: committed when work returns, rolled back
// when it throws (the exception then goes on to the caller).
template <typename F>
auto inTransaction(Database &db, F &&work)
{
    db.beginTrans();
    try {
        if constexpr (std::is_void_v<decltype(work())>) {
            work();
            db.commitTrans();
        } else {
            auto result = work();
            db.commitTrans();
            return result;
        }
    } catch (...) {
        db.rollback();
        throw;
    }
}
