#include "data/db/rowappender.h"
#include "data/db/database.h"
#include "data/db/dialect.h"
#include "data/db/query.h"

#include <QSqlError>

RowAppender::RowAppender(Database &db, const QString &table, const QStringList &columns) : m_db(db)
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
    m_sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(quoteIdent(stored), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))
        + db.dialect().insertReturning();
}

qint64 RowAppender::append(const QVariantList &values)
{
    if (!m_db.dialect().reusesPrepared()) {
        m_bound = values;
        for (int i : m_keyed)
            m_bound << sortKeyOf(values.value(i).toString());
        QSqlQuery q = m_db.exec(m_sql, m_bound);
        return m_db.dialect().insertedKey(q);
    }
    if (!m_prepared) {
        m_db.ensureSound();
        m_query = QSqlQuery(m_db.sql());
        if (!m_query.prepare(m_sql))
            throw DbError(Database::describe(m_db.displayName(), m_query.lastError().text()));
        m_prepared = true;
    }
    int at = 0;
    for (const QVariant &v : values)
        m_query.bindValue(at++, v);
    for (int i : m_keyed)
        m_query.bindValue(at++, sortKeyOf(values.value(i).toString()));
    if (!m_query.exec())
        throw DbError(Database::describe(m_db.displayName(), m_query.lastError().text()));
    return m_db.dialect().insertedKey(m_query);
}
