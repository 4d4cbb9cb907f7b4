/*
 * Implements a keyset cursor. The constructor resolves the table and its columns, builds the
 * ordered key query from the source, prepares a one-row read by rowid, and reads the keys. m_pos
 * indexes m_keys: -1 is before the first key and the key count is past the last. Each move reads
 * its row, and keys whose rows were deleted elsewhere are dropped as they are met. Edits collect
 * by column index in m_buffer until update() issues one INSERT or UPDATE, and new rows are
 * appended to the keys. After deleteCurrent, m_afterDelete marks that m_pos already names the row
 * that followed the deleted one.
 */
#include "db/recordset.h"
#include "db/database.h"

#include <QSqlDriver>
#include <QSqlError>
#include <sqlite3.h>
#include <unordered_set>

// The stored table name is used everywhere, and the column index is keyed by lower-cased names.
// For example, orderBy "Name" descending gives "... ORDER BY <Name> COLLATE UNOCASE DESC, rowid".
// The final refresh() makes the first row current on return.
RecordSet::RecordSet(Database &db, const RecordSource &source)
    : m_db(db), m_source(source)
{
    m_table = db.tableName(source.table);
    if (m_table.isEmpty())
        throw DbError(QStringLiteral("The database %1 has no table %2.").arg(db.path(), source.table));
    m_columns = db.columns(m_table);
    for (int i = 0; i < m_columns.size(); ++i)
        m_columnIndex.insert(m_columns[i].toLower(), i);

    m_where = criteriaSql(db, m_table, source.where);
    QString sql = QStringLiteral("SELECT rowid FROM %1").arg(quoteIdent(m_table));
    if (!m_where.sql.isEmpty())
        sql += QStringLiteral(" WHERE ") + m_where.sql;
    if (!source.orderBy.isEmpty()) {
        const int idx = columnIndex(source.orderBy);
        if (idx < 0)
            throw DbError(QStringLiteral("The table %1 has no column %2.").arg(m_table, source.orderBy));
        const QString dir = source.descending ? QStringLiteral(" DESC") : QString();
        // Ties keep key order in both directions.
        sql += QStringLiteral(" ORDER BY %1 COLLATE UNOCASE%2, rowid").arg(quoteIdent(m_columns[idx]), dir);
    } else {
        sql += QStringLiteral(" ORDER BY rowid");
    }
    m_keysSql = sql;
    m_keysValues = m_where.values;

    // Prepared once and reused by each loadRow.
    m_rowQuery = QSqlQuery(db.sql());
    m_rowQuery.setForwardOnly(true);
    if (!m_rowQuery.prepare(QStringLiteral("SELECT * FROM %1 WHERE rowid = ?").arg(quoteIdent(m_table))))
        throw DbError(m_rowQuery.lastError().text());
    refresh();
}

// Reads through the raw SQLite handle when the driver exposes one, and otherwise through
// Database::exec. Int and LongLong values bind as 64-bit integers; anything else binds as UTF-8
// text. SQLITE_TRANSIENT makes SQLite copy the bytes before b goes away. If a step fails, the keys
// read so far remain and the call throws.
void RecordSet::readKeys()
{
    m_keys.clear();
    // The keys are read straight from SQLite: a register of many thousand
    // entries opens in a few milliseconds this way.
    QVariant h = m_db.sql().driver()->handle();
    sqlite3 *handle = (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
                          ? *static_cast<sqlite3 *const *>(h.data()) : nullptr;
    if (!handle) {
        QSqlQuery q = m_db.exec(m_keysSql, m_keysValues);
        while (q.next())
            m_keys.push_back(q.value(0).toLongLong());
        return;
    }
    const QByteArray utf8 = m_keysSql.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(handle, utf8.constData(), int(utf8.size()), &stmt, nullptr) != SQLITE_OK)
        throw DbError(QStringLiteral("The table %1 cannot be read: %2")
                          .arg(m_table, QString::fromUtf8(sqlite3_errmsg(handle))));
    int n = 1;
    for (const QVariant &v : m_keysValues) {
        if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
            sqlite3_bind_int64(stmt, n++, v.toLongLong());
        else {
            const QByteArray b = v.toString().toUtf8();
            sqlite3_bind_text(stmt, n++, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        }
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        m_keys.push_back(sqlite3_column_int64(stmt, 0));
    // Read before finalize, so the message describes the failed step.
    const QString err = QString::fromUtf8(sqlite3_errmsg(handle));
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        throw DbError(QStringLiteral("The table %1 cannot be read: %2").arg(m_table, err));
}

// Discards any pending edit and reads the keys again. Rows that update() appended at the end then
// take their sorted place.
void RecordSet::refresh()
{
    m_mode = EditMode::None;
    m_buffer.clear();
    readKeys();
    moveFirst();
}

int RecordSet::columnIndex(const QString &column) const
{
    return m_columnIndex.value(column.toLower(), -1);
}

bool RecordSet::hasColumn(const QString &column) const
{
    return columnIndex(column) >= 0;
}

// Returns false when m_pos is outside the keys or the row is gone. m_row holds values in m_columns
// order. finish() releases the statement so it can run again.
bool RecordSet::loadRow()
{
    m_rowLoaded = false;
    m_row.clear();
    if (m_pos < 0 || m_pos >= int(m_keys.size()))
        return false;
    m_rowQuery.bindValue(0, m_keys[size_t(m_pos)]);
    if (!m_rowQuery.exec())
        throw DbError(QStringLiteral("The table %1 cannot be read: %2")
                          .arg(m_table, m_rowQuery.lastError().text()));
    if (!m_rowQuery.next()) {
        m_rowQuery.finish();
        return false;
    }
    for (int i = 0; i < m_columns.size(); ++i)
        m_row << m_rowQuery.value(i);
    m_rowQuery.finish();
    m_rowLoaded = true;
    return true;
}

// Going forward, erasing a key slides the next one into m_pos, so no step is taken. Going back,
// the position steps down. For example, with keys [5,7,9] at position 2 going back, if 9 is gone
// the keys become [5,7] at position 1 and 7 loads. If it runs off either end, no row is loaded.
void RecordSet::settle(int direction)
{
    // Rows deleted by another workstation since the keys were read drop out
    // of the set as they are met.
    while (m_pos >= 0 && m_pos < int(m_keys.size())) {
        if (loadRow())
            return;
        m_keys.erase(m_keys.begin() + m_pos);
        if (direction < 0)
            --m_pos;
    }
    m_rowLoaded = false;
    m_row.clear();
}

void RecordSet::moveFirst()
{
    m_afterDelete = false;
    m_pos = 0;
    settle(+1);
    // The set may have emptied while settling; position 0 then reads as both bof and eof.
    if (m_keys.empty())
        m_pos = 0;
}

void RecordSet::moveLast()
{
    m_afterDelete = false;
    m_pos = int(m_keys.size()) - 1;
    settle(-1);
}

void RecordSet::moveNext()
{
    if (m_keys.empty()) {
        m_pos = 0;
        return;
    }
    // After a delete, the following row already sits at m_pos.
    if (!m_afterDelete)
        ++m_pos;
    m_afterDelete = false;
    // Clamped to the past-end slot, so repeated moves at eof stay there.
    if (m_pos > int(m_keys.size()))
        m_pos = int(m_keys.size());
    settle(+1);
}

void RecordSet::movePrevious()
{
    if (m_keys.empty()) {
        m_pos = -1;
        return;
    }
    m_afterDelete = false;
    --m_pos;
    // Clamped to -1, so repeated moves at bof stay there.
    if (m_pos < -1)
        m_pos = -1;
    settle(-1);
}

bool RecordSet::bof() const
{
    return m_keys.empty() || m_pos < 0;
}

bool RecordSet::eof() const
{
    return m_keys.empty() || m_pos >= int(m_keys.size());
}

// Right after a delete nothing is current, even though m_pos names a row.
bool RecordSet::hasCurrent() const
{
    return m_rowLoaded && !m_afterDelete;
}

// A null or unknown value gives "". A byte array is decoded as UTF-8.
QString RecordSet::value(const QString &column) const
{
    const QVariant v = rawValue(column);
    if (!v.isValid() || v.isNull())
        return QString();
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

// Buffered values win during an edit, so callers see what they set. While adding, unset columns
// read as null rather than the shown row's values.
QVariant RecordSet::rawValue(const QString &column) const
{
    const int idx = columnIndex(column);
    if (idx < 0)
        throw DbError(QStringLiteral("The table %1 has no column %2.").arg(m_table, column));
    if (m_mode != EditMode::None && m_buffer.contains(idx))
        return m_buffer.value(idx);
    if (m_mode == EditMode::Adding || !hasCurrent())
        return QVariant();
    return m_row.value(idx);
}

// Leaves the position and the loaded row as they are.
void RecordSet::addNew()
{
    m_mode = EditMode::Adding;
    m_buffer.clear();
    m_editKey = -1;
}

// Records the key so update() targets this row even if the cursor moves first.
void RecordSet::edit()
{
    if (!hasCurrent())
        throw DbError(QStringLiteral("There is no current entry to edit."));
    m_mode = EditMode::Editing;
    m_buffer.clear();
    m_editKey = currentKey();
}

void RecordSet::setValue(const QString &column, const QVariant &value)
{
    const int idx = columnIndex(column);
    if (idx < 0)
        throw DbError(QStringLiteral("The table %1 has no column %2.").arg(m_table, column));
    if (m_mode == EditMode::None)
        throw DbError(QStringLiteral("Edit or AddNew must come before a value is set."));
    // Setting a column again keeps the last value.
    m_buffer.insert(idx, value);
}

void RecordSet::cancelUpdate()
{
    m_mode = EditMode::None;
    m_buffer.clear();
}

// Builds columns and values in one pass, so the marks line up. With an empty buffer, adding uses
// DEFAULT VALUES, while editing sends nothing and reports true. The new key from lastInsertId is
// appended last until refresh. The buffer is cleared only after exec succeeds, so a DbError leaves
// the edit pending.
bool RecordSet::update()
{
    const EditMode mode = m_mode;
    if (mode == EditMode::None)
        return true;
    QStringList cols;
    QVariantList values;
    for (auto it = m_buffer.constBegin(); it != m_buffer.constEnd(); ++it) {
        cols << quoteIdent(m_columns[it.key()]);
        values << it.value();
    }
    if (mode == EditMode::Adding) {
        QString sql;
        if (cols.isEmpty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteIdent(m_table));
        } else {
            QStringList marks;
            for (int i = 0; i < cols.size(); ++i)
                marks << QStringLiteral("?");
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(quoteIdent(m_table), cols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        }
        QSqlQuery q = m_db.exec(sql, values);
        const qint64 key = q.lastInsertId().toLongLong();
        m_keys.push_back(key);
        m_lastModified = key;
        m_mode = EditMode::None;
        m_buffer.clear();
        // Adding does not move the cursor, so the row on show is read again.
        if (m_rowLoaded && !m_afterDelete)
            loadRow();
        return true;
    }
    bool exists = true;
    if (!cols.isEmpty()) {
        QStringList sets;
        for (const QString &c : cols)
            sets << c + QStringLiteral(" = ?");
        // The key goes last, to match the final "rowid = ?".
        values << m_editKey;
        QSqlQuery q = m_db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                                    .arg(quoteIdent(m_table), sets.join(QLatin1Char(','))), values);
        exists = q.numRowsAffected() > 0;
    }
    m_lastModified = m_editKey;
    m_mode = EditMode::None;
    m_buffer.clear();
    // Reloads only when the cursor still sits on the edited key.
    if (m_pos >= 0 && m_pos < int(m_keys.size()) && m_keys[size_t(m_pos)] == m_editKey)
        loadRow();
    return exists;
}

// Erasing the key shifts later keys down, so m_pos now names the next row. Any pending edit is
// dropped.
void RecordSet::deleteCurrent()
{
    if (!hasCurrent())
        throw DbError(QStringLiteral("There is no current entry to delete."));
    const qint64 key = currentKey();
    m_db.exec(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quoteIdent(m_table)), {key});
    m_keys.erase(m_keys.begin() + m_pos);
    m_afterDelete = true;
    m_rowLoaded = false;
    m_row.clear();
    m_mode = EditMode::None;
    m_buffer.clear();
}

qint64 RecordSet::currentKey() const
{
    if (m_afterDelete || m_pos < 0 || m_pos >= int(m_keys.size()))
        return -1;
    return m_keys[size_t(m_pos)];
}

// A linear search. If the bookmarked row was deleted elsewhere, settle moves on to the next
// surviving row and false is returned. A key not in the set leaves the cursor untouched.
bool RecordSet::moveToBookmark(qint64 key)
{
    for (size_t i = 0; i < m_keys.size(); ++i) {
        if (m_keys[i] == key) {
            m_afterDelete = false;
            m_pos = int(i);
            settle(+1);
            return hasCurrent() && currentKey() == key;
        }
    }
    return false;
}

// Criteria with no SQL become "1", so every row in the set matches. Values follow placeholder
// order, with the source's values first.
bool RecordSet::find(const Criteria &c, int from, int step)
{
    // One scan of the table for the matching keys, then a walk of the
    // set's order from the starting place.
    SqlPart part = criteriaSql(m_db, m_table, c);
    QString sql = QStringLiteral("SELECT rowid FROM %1 WHERE ").arg(quoteIdent(m_table));
    QVariantList values;
    if (!m_where.sql.isEmpty()) {
        sql += QStringLiteral("(%1) AND ").arg(m_where.sql);
        values = m_where.values;
    }
    sql += part.sql.isEmpty() ? QStringLiteral("1") : QStringLiteral("(%1)").arg(part.sql);
    values += part.values;
    std::unordered_set<qint64> matches;
    QSqlQuery q = m_db.exec(sql, values);
    while (q.next())
        matches.insert(q.value(0).toLongLong());
    // A match whose row has vanished is skipped, and the earlier position is restored.
    for (int i = from; i >= 0 && i < int(m_keys.size()); i += step) {
        if (matches.count(m_keys[size_t(i)])) {
            const int saved = m_pos;
            const bool savedDelete = m_afterDelete;
            m_pos = i;
            m_afterDelete = false;
            if (loadRow()) {
                m_noMatch = false;
                return true;
            }
            m_pos = saved;
            m_afterDelete = savedDelete;
        }
    }
    m_noMatch = true;
    // A failed loadRow during the walk cleared m_row, so the row is read again.
    if (!m_afterDelete)
        loadRow();
    return false;
}

bool RecordSet::findFirst(const Criteria &c)
{
    return find(c, 0, +1);
}

bool RecordSet::findNext(const Criteria &c)
{
    // After a delete, m_pos already names the next row, so the search starts there.
    return find(c, m_afterDelete ? m_pos : m_pos + 1, +1);
}

bool RecordSet::findPrevious(const Criteria &c)
{
    // After a delete this starts at the row before the deleted one. For example, deleting b from
    // [a,b,c] at position 1 leaves [a,c], and the search starts at a.
    return find(c, m_pos - 1, -1);
}
