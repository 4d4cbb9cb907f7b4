// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Statements run for many rows.
//
// RowAppender appends many rows to one table: one statement, prepared once
// where the engine profits from it, each row's values bound to it, and the
// sort keys the data layer keeps for the table's text columns written with
// each row, and its record in the history. The caller holds the transaction.

#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

class Database;
namespace History { class Chain; }

struct sqlite3;
struct sqlite3_stmt;

namespace SqliteValues {
// Binds values to a statement's marks, from the first, as Qt's SQLite
// driver binds them (a null text as NULL, a date and time as its ISO text),
// so that a row reads back the same whichever way it was written. texts
// keeps the values converted to text until the statement has run. False
// when SQLite refuses one (a value too large).
bool bind(sqlite3_stmt *statement, const QVariantList &values, QStringList &texts);
// A column's value of the current row as SQLite holds it: NULL as a null
// variant, an integer, a real, a text or bytes.
QVariant read(sqlite3_stmt *statement, int column);
} // namespace SqliteValues

// One statement run many times with other values: prepared once where the
// engine profits from it (parsed once, each value handed to the engine as
// it is, objects of many megabytes included), else sent whole each time.
class RepeatedStatement {
public:
    RepeatedStatement(Database &db, const QString &sql) : m_db(db), m_sql(sql) {}
    ~RepeatedStatement();
    RepeatedStatement(const RepeatedStatement &) = delete;
    RepeatedStatement &operator=(const RepeatedStatement &) = delete;

    // Runs the statement with these values, its rows read through the
    // query returned. Throws DbError.
    QSqlQuery &run(const QVariantList &values);

    // Runs a statement that changes rows (its RETURNING row, if any, read
    // for the key) and returns the key of the row it inserted. On a file the
    // values go to SQLite directly, without a copy through Qt's binding of
    // values by name: the rows of an import are written while colleagues
    // wait for the lock, and a row written this way takes a fraction of the
    // time. Throws DbError.
    qint64 write(const QVariantList &values);

private:

    Database &m_db;
    QString m_sql;
    QSqlQuery m_query;
    bool m_prepared = false;
    sqlite3 *m_handle = nullptr;
    sqlite3_stmt *m_direct = nullptr;
    QStringList m_texts;    // converted values, bound until the next run
};

class RowAppender {
public:
    // The columns are checked against the table. Throws DbError.
    RowAppender(Database &db, const QString &table, const QStringList &columns);
    ~RowAppender();

    // Inserts one row (one value for each column, in order) and returns its
    // key: the entry number of a numbered table. Throws DbError.
    qint64 append(const QVariantList &values);

private:
    Database &m_db;
    std::optional<RepeatedStatement> m_insert;
    QList<int> m_keyed;    // columns whose sort key follows the values
    QVariantList m_bound;
    // Each row added is recorded in the history of its database.
    QString m_table;
    QStringList m_columns;
    std::unique_ptr<History::Chain> m_history;
};
