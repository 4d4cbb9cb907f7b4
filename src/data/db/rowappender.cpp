// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/db/rowappender.h"
#include "data/db/database.h"
#include "data/db/dialect.h"
#include "data/db/query.h"
#include "data/db/sqlitedialect.h"
#include "data/history/history.h"

#include <QDateTime>
#include <QSqlError>
#include <sqlite3.h>

RowAppender::RowAppender(Database &db, const QString &table, const QStringList &columns)
    : m_db(db), m_table(table), m_columns(columns)
{
    // tableName gives the table's stored spelling; empty text means the database lacks the table.
    const QString stored = db.tableName(table);
    if (stored.isEmpty())
        throw DbError(QStringLiteral("The database %1 has no table %2.").arg(db.displayName(), table));
    const QStringList have = db.columns(stored);
    QStringList names;
    for (int i = 0; i < columns.size(); ++i) {
        QString found;
        for (const QString &h : have) {
            // Names are matched ignoring letter case; if several match, the last one wins. The
            // stored spelling is what goes, quoted, into the statement.
            if (h.compare(columns[i], Qt::CaseInsensitive) == 0)
                found = h;
        }
        if (found.isEmpty())
            throw DbError(QStringLiteral("The table %1 of %2 has no column %3.").arg(stored, db.displayName(), columns[i]));
        names << quoteIdent(found);
    }
    // Sort-key columns follow all value columns, in column order, and m_keyed keeps the index each
    // key is derived from. Example: columns (name, born, town) with keys for name and town give
    // name,born,town,nameKey,townKey and m_keyed {0,2}.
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
    // One mark per named column, with the dialect's returning clause appended so write can read
    // the new row's key.
    m_insert.emplace(db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                             .arg(quoteIdent(stored), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))
                         + db.dialect().insertReturning());
}

qint64 RowAppender::append(const QVariantList &values)
{
    m_bound = values;
    // Sort keys are appended after the values in m_keyed order, matching the column list built in
    // the constructor.
    for (int i : m_keyed)
        m_bound << sortKeyOf(values.value(i).toString());
    const qint64 key = m_insert->write(m_bound);
    // Only tables that History::records accepts get a history record. The chain is made on the
    // first such row and reused for later ones, and it receives the caller's columns and values
    // without the sort keys.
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
    // On engines that gain nothing from reuse, the whole statement is sent through Database::exec
    // each time, replacing m_query.
    if (!m_db.dialect().reusesPrepared()) {
        m_query = m_db.exec(m_sql, values);
        return m_query;
    }
    // Prepared once, on the first run; later runs only rebind values by position.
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

RepeatedStatement::~RepeatedStatement()
{
    if (m_direct)
        sqlite3_finalize(m_direct);
}

bool SqliteValues::bind(sqlite3_stmt *statement, const QVariantList &values, QStringList &texts)
{
    texts.clear();
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &v = values[i];
        const int at = i + 1;
        int rc = SQLITE_OK;
        const int type = v.typeId();
        // Invalid or null variants, null text or bytes, and invalid dates and times all bind as
        // NULL. Empty but non-null text binds as empty text.
        const bool null = !v.isValid() || v.isNull() || (type == QMetaType::QString && v.toString().isNull())
                          || (type == QMetaType::QByteArray && v.toByteArray().isNull())
                          || (type == QMetaType::QDateTime && !v.toDateTime().isValid())
                          || (type == QMetaType::QDate && !v.toDate().isValid())
                          || (type == QMetaType::QTime && !v.toTime().isValid());
        if (null) {
            rc = sqlite3_bind_null(statement, at);
        } else {
            switch (type) {
            case QMetaType::QByteArray: {
                const QByteArray *bytes = static_cast<const QByteArray *>(v.constData());
                // SQLITE_STATIC means SQLite keeps the pointer without copying, so the values must
                // outlive the statement's run.
                rc = sqlite3_bind_blob64(statement, at, bytes->constData(), sqlite3_uint64(bytes->size()), SQLITE_STATIC);
                break;
            }
            case QMetaType::Int:
            case QMetaType::Bool:
                rc = sqlite3_bind_int(statement, at, v.toInt());
                break;
            case QMetaType::Double:
                rc = sqlite3_bind_double(statement, at, v.toDouble());
                break;
            // UInt goes through the 64-bit bind so values above the int range keep their value.
            case QMetaType::UInt:
            case QMetaType::LongLong:
                rc = sqlite3_bind_int64(statement, at, v.toLongLong());
                break;
            case QMetaType::QString: {
                const QString *text = static_cast<const QString *>(v.constData());
                // The length is in bytes: each UTF-16 unit takes two.
                rc = sqlite3_bind_text16(statement, at, text->utf16(), int(text->size() * sizeof(QChar)), SQLITE_STATIC);
                break;
            }
            default: {
                if (type == QMetaType::QDateTime)
                    texts << v.toDateTime().toString(Qt::ISODateWithMs);
                else if (type == QMetaType::QTime)
                    texts << v.toTime().toString(QStringLiteral("hh:mm:ss.zzz"));
                else
                    texts << v.toString();
                // The converted text is kept in texts because SQLITE_STATIC does not copy it.
                const QString &text = texts.constLast();
                rc = sqlite3_bind_text16(statement, at, text.utf16(), int(text.size() * sizeof(QChar)), SQLITE_STATIC);
            }
            }
        }
        // The first refused value stops binding and returns false.
        if (rc != SQLITE_OK)
            return false;
    }
    return true;
}

QVariant SqliteValues::read(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        // Every integer comes back as qint64, whatever its size.
        return QVariant(qint64(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, column));
    case SQLITE_BLOB: {
        // No bytes are still a value, not nothing.
        const void *data = sqlite3_column_blob(statement, column);
        const int size = sqlite3_column_bytes(statement, column);
        return QVariant(size > 0 ? QByteArray(static_cast<const char *>(data), size) : QByteArray(""));
    }
    default: {
        const void *text = sqlite3_column_text16(statement, column);
        // The byte count is halved to give the number of QChar units.
        return QVariant(QString(static_cast<const QChar *>(text), sqlite3_column_bytes16(statement, column) / 2));
    }
    }
}

qint64 RepeatedStatement::write(const QVariantList &values)
{
    sqlite3 *handle = sqliteHandle(m_db);
    // Without an SQLite handle (a server engine), the statement runs through Qt and the dialect
    // extracts the inserted key.
    if (!handle)
        return m_db.dialect().insertedKey(run(values));
    // A changed handle means the connection was opened again, so the old statement is finalized
    // and prepared anew on the current connection.
    if (handle != m_handle) {
        // Prepared on the connection as it is now (a connection opened
        // again gets its statement again).
        if (m_direct)
            sqlite3_finalize(m_direct);
        m_direct = nullptr;
        m_handle = nullptr;
        m_db.ensureSound();
        const QByteArray text = m_sql.toUtf8();
        if (sqlite3_prepare_v3(handle, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &m_direct,
                               nullptr)
            != SQLITE_OK) {
            const QString why = QString::fromUtf8(sqlite3_errmsg(handle));
            sqlite3_finalize(m_direct);
            m_direct = nullptr;
            throw DbError(Database::describe(m_db.displayName(), why));
        }
        m_handle = handle;
    }
    qint64 key = 0;
    // A failed bind becomes SQLITE_MISUSE, so it takes the same error path, including the reset.
    int rc = SqliteValues::bind(m_direct, values, m_texts) ? sqlite3_step(m_direct) : SQLITE_MISUSE;
    // With a RETURNING clause, the first row's first column is the key. The remaining steps run
    // until SQLite reports done or an error.
    if (rc == SQLITE_ROW) {
        key = sqlite3_column_int64(m_direct, 0);
        while ((rc = sqlite3_step(m_direct)) == SQLITE_ROW) {
        }
    } else if (rc == SQLITE_DONE) {
        // Without a returned row, the key is the connection's last inserted rowid.
        key = sqlite3_last_insert_rowid(handle);
    }
    const QString why = rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(handle));
    // Reset and clearing happen on success and failure alike, so the statement can run again. The
    // converted texts are released only after their bindings are cleared.
    sqlite3_reset(m_direct);
    sqlite3_clear_bindings(m_direct);
    m_texts.clear();
    // The error text was taken before the reset, which could replace the handle's message.
    if (rc != SQLITE_DONE)
        throw DbError(Database::describe(m_db.displayName(), why));
    return key;
}
