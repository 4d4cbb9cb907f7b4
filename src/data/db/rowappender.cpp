// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/db/rowappender.h"
#include "data/db/database.h"
#include "data/db/dialect.h"
#include "data/db/query.h"
#include "data/history/history.h"

#include <QSqlError>

RowAppender::RowAppender(Database &db, const QString &table, const QStringList &columns)
    : m_db(db), m_table(table), m_columns(columns)
{
    const QString stored = db.tableName(table);
    if (stored.isEmpty())
        throw DbError(QStringLiteral("The database %1 has no table %2.").arg(db.displayName(), table));
    const QStringList have = db.columns(stored);
    QStringList names;
    for (int i = 0; i < columns.size(); ++i) {
        QString found;
        for (const QString &h : have) {
            if (h.compare(columns[i], Qt::CaseInsensitive) == 0)
                found = h;
        }
        if (found.isEmpty())
            throw DbError(QStringLiteral("The table %1 of %2 has no column %3.").arg(stored, db.displayName(), columns[i]));
        names << quoteIdent(found);
    }
    for (int i = 0; i < columns.size(); ++i) {
        const QString key = db.sortKeyColumn(stored, columns[i]);
        if (!key.isEmpty()) {
            names << quoteIdent(key);
            m_keyed << i;
        }
    }
    QStringList marks;
    for (int i = 0; i < names.size(); ++i)
        marks << QStringLiteral("?");
    m_insert.emplace(db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                             .arg(quoteIdent(stored), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))
                         + db.dialect().insertReturning());
}

qint64 RowAppender::append(const QVariantList &values)
{
    m_bound = values;
    for (int i : m_keyed)
        m_bound << sortKeyOf(values.value(i).toString());
    const qint64 key = m_db.dialect().insertedKey(m_insert->run(m_bound));
    if (History::records(m_table)) {
        if (!m_history)
            m_history = std::make_unique<History::Chain>(m_db);
        QHash<QString, QVariant> row;
        for (int i = 0; i < m_columns.size(); ++i)
            row.insert(m_columns[i], values.value(i));
        m_history->rowAdded(m_table, key, row);
    }
    return key;
}

RowAppender::~RowAppender() = default;

QSqlQuery &RepeatedStatement::run(const QVariantList &values)
{
    if (!m_db.dialect().reusesPrepared()) {
        m_query = m_db.exec(m_sql, values);
        return m_query;
    }
    if (!m_prepared) {
        m_db.ensureSound();
        m_query = QSqlQuery(m_db.sql());
        if (!m_query.prepare(m_sql))
            throw DbError(Database::describe(m_db.displayName(), m_query.lastError().text()));
        m_prepared = true;
    }
    for (int i = 0; i < values.size(); ++i)
        m_query.bindValue(i, values[i]);
    if (!m_query.exec())
        throw DbError(Database::describe(m_db.displayName(), m_query.lastError().text()));
    return m_query;
}
