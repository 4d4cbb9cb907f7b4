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

// One statement run many times with other values: prepared once where the
// engine profits from it (parsed once, each value handed to the engine as
// it is, objects of many megabytes included), else sent whole each time.
class RepeatedStatement {
public:
    RepeatedStatement(Database &db, const QString &sql) : m_db(db), m_sql(sql) {}

    // Runs the statement with these values. Throws DbError.
    QSqlQuery &run(const QVariantList &values);

private:
    Database &m_db;
    QString m_sql;
    QSqlQuery m_query;
    bool m_prepared = false;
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
