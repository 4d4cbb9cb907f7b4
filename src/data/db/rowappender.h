#pragma once
// Appends many rows to one table: one statement, prepared once where the
// engine profits from it, each row's values bound to it, and the sort keys
// the data layer keeps for the table's text columns written with each row.
// The caller holds the transaction.

#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

class Database;

class RowAppender {
public:
    // The columns are checked against the table. Throws DbError.
    RowAppender(Database &db, const QString &table, const QStringList &columns);

    // Inserts one row (one value for each column, in order) and returns its
    // key: the entry number of a numbered table. Throws DbError.
    qint64 append(const QVariantList &values);

private:
    Database &m_db;
    QString m_sql;
    QList<int> m_keyed;    // columns whose sort key follows the values
    QVariantList m_bound;
    QSqlQuery m_query;
    bool m_prepared = false;
};
