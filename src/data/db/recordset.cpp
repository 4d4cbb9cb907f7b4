// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/db/recordset.h"
#include "data/history/history.h"
#include "data/db/database.h"

#include <QSqlError>
#include <algorithm>
#include <unordered_set>

bool sameValue(const QVariant &a, const QVariant &b)
{
    const bool aEmpty = a.isNull() || !a.isValid() || (a.typeId() != QMetaType::QByteArray && a.toString().isEmpty());
    const bool bEmpty = b.isNull() || !b.isValid() || (b.typeId() != QMetaType::QByteArray && b.toString().isEmpty());
    if (aEmpty || bEmpty) {
        const bool aBlobEmpty = a.typeId() == QMetaType::QByteArray && !a.isNull() && a.toByteArray().isEmpty();
        const bool bBlobEmpty = b.typeId() == QMetaType::QByteArray && !b.isNull() && b.toByteArray().isEmpty();
        return (aEmpty || aBlobEmpty) && (bEmpty || bBlobEmpty);
    }
    if (a.typeId() == QMetaType::QByteArray || b.typeId() == QMetaType::QByteArray)
        return a.toByteArray() == b.toByteArray();
    return a.toString() == b.toString();
}

RecordSet::RecordSet(Database &db, const RecordSource &source)
    : m_db(db), m_source(source)
{
    m_key = db.dialect().rowKey();
    m_table = db.tableName(source.table);
    if (m_table.isEmpty())
        throw DbError(QStringLiteral("The database %1 has no table %2.").arg(db.displayName(), source.table));
    m_columns = db.columns(m_table);
    for (int i = 0; i < m_columns.size(); ++i)
        m_columnIndex.insert(m_columns[i].toLower(), i);

    m_where = criteriaSql(db, m_table, source.where);
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(m_key, quoteIdent(m_table));
    if (!m_where.sql.isEmpty())
        sql += QStringLiteral(" WHERE ") + m_where.sql;
    if (!source.orderBy.isEmpty()) {
        const int idx = columnIndex(source.orderBy);
        if (idx < 0)
            throw DbError(QStringLiteral("The table %1 has no column %2.").arg(m_table, source.orderBy));
        // Ties keep key order in both directions. A column with sort keys
        // is ordered by them, through their index; a column of numbers by
        // its values.
        const QString sortKey = db.sortKeyColumn(m_table, m_columns[idx]);
        const bool numbers = db.columnDescs(m_table).value(idx).type.contains(QLatin1String("INT"));
        const QString term = !sortKey.isEmpty() ? db.dialect().keyOrderTerm(quoteIdent(sortKey), source.descending)
                             : numbers          ? db.dialect().keyOrderTerm(quoteIdent(m_columns[idx]), source.descending)
                                                : db.dialect().orderTerm(quoteIdent(m_columns[idx]), source.descending);
        sql += QStringLiteral(" ORDER BY %1, %2").arg(term, m_key);
    } else {
        sql += QStringLiteral(" ORDER BY ") + m_key;
    }
    m_keysSql = sql;
    m_keysValues = m_where.values;

    // Binary columns (objects of many megabytes) are read only when asked
    // for, not with every row a window passes on its way.
    QStringList read;
    const QList<ColumnDesc> descs = db.columnDescs(m_table);
    for (int i = 0; i < descs.size(); ++i) {
        if (descs[i].type.contains(QLatin1String("BLOB")))
            m_lazy.insert(i);
        else
            read << quoteIdent(descs[i].name);
    }
    if (read.isEmpty())
        read << m_key;
    const QString rowSql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                               .arg(read.join(QLatin1Char(',')), quoteIdent(m_table), m_key);
    if (db.dialect().reusesPrepared()) {
        m_rowQuery = QSqlQuery(db.sql());
        m_rowQuery.setForwardOnly(true);
        if (!m_rowQuery.prepare(rowSql))
            throw DbError(m_rowQuery.lastError().text());
    } else {
        m_rowSql = rowSql;
    }
    refresh();
}

void RecordSet::readKeys()
{
    m_keys = m_db.dialect().readKeys(m_db, m_keysSql, m_keysValues);
}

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

bool RecordSet::loadRow()
{
    m_rowLoaded = false;
    m_row.clear();
    if (m_pos < 0 || m_pos >= int(m_keys.size()))
        return false;
    if (!m_rowSql.isEmpty()) {
        m_rowQuery = m_db.exec(m_rowSql, {m_keys[size_t(m_pos)]});
    } else {
        m_rowQuery.bindValue(0, m_keys[size_t(m_pos)]);
        if (!m_rowQuery.exec())
            throw DbError(QStringLiteral("The table %1 cannot be read: %2")
                              .arg(m_table, m_rowQuery.lastError().text()));
    }
    if (!m_rowQuery.next()) {
        m_rowQuery.finish();
        return false;
    }
    for (int i = 0, read = 0; i < m_columns.size(); ++i)
        m_row << (m_lazy.contains(i) ? QVariant() : m_rowQuery.value(read++));
    m_rowQuery.finish();
    m_lazyRead.clear();
    m_rowLoaded = true;
    return true;
}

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
    if (!m_afterDelete)
        ++m_pos;
    m_afterDelete = false;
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

bool RecordSet::hasCurrent() const
{
    return m_rowLoaded && !m_afterDelete;
}

int RecordSet::checkedIndex(const QString &column) const
{
    const int idx = columnIndex(column);
    if (idx < 0)
        throw DbError(QStringLiteral("The table %1 has no column %2.").arg(m_table, column));
    return idx;
}

QVariant RecordSet::value(const QString &column) const
{
    const int idx = checkedIndex(column);
    if (m_mode != EditMode::None && m_buffer.contains(idx))
        return m_buffer.value(idx);
    if (m_mode == EditMode::Adding || !hasCurrent())
        return QVariant();
    if (m_lazy.contains(idx) && !m_lazyRead.contains(idx)) {
        QSqlQuery q = m_db.exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                    .arg(quoteIdent(m_columns[idx]), quoteIdent(m_table), m_key),
                                {m_keys[size_t(m_pos)]});
        m_row[idx] = q.next() ? q.value(0) : QVariant();
        m_lazyRead.insert(idx);
    }
    return m_row.value(idx);
}

QString RecordSet::text(const QString &column) const
{
    const QVariant v = value(column);
    if (!v.isValid() || v.isNull())
        return QString();
    return v.toString();
}

void RecordSet::addNew()
{
    m_mode = EditMode::Adding;
    m_buffer.clear();
    m_editKey = -1;
}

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
    const int idx = checkedIndex(column);
    if (m_mode == EditMode::None)
        throw DbError(QStringLiteral("Edit or AddNew must come before a value is set."));
    m_buffer.insert(idx, value);
}

void RecordSet::cancelUpdate()
{
    m_mode = EditMode::None;
    m_buffer.clear();
}

namespace {

// The edit buffer by column name, as the history records it.
QHash<QString, QVariant> byName(const QHash<int, QVariant> &buffer, const QStringList &columns)
{
    QHash<QString, QVariant> out;
    for (auto it = buffer.constBegin(); it != buffer.constEnd(); ++it)
        out.insert(columns[it.key()], it.value());
    return out;
}

} // namespace

bool RecordSet::writeBuffer()
{
    const bool recorded = History::records(m_table);
    QStringList cols;
    QVariantList values;
    QList<QPair<QString, QString>> keys;   // sort key columns to write, with their texts
    for (auto it = m_buffer.constBegin(); it != m_buffer.constEnd(); ++it) {
        cols << quoteIdent(m_columns[it.key()]);
        values << it.value();
        const QString key = m_db.sortKeyColumn(m_table, m_columns[it.key()]);
        if (!key.isEmpty())
            keys.append({key, it.value().toString()});
    }
    auto writeKeys = [&](qint64 row) {
        for (const auto &[key, text] : keys)
            m_db.exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(quoteIdent(m_table), quoteIdent(key), m_key),
                      {sortKeyOf(text), row});
    };
    if (m_mode == EditMode::Adding) {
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
        sql += m_db.dialect().insertReturning();
        const qint64 key = inTransaction(m_db, [&] {
            QSqlQuery q = m_db.exec(sql, values);
            const qint64 row = m_db.dialect().insertedKey(q);
            writeKeys(row);
            if (recorded)
                History::rowAdded(m_db, m_table, row, byName(m_buffer, m_columns));
            return row;
        });
        m_keys.push_back(key);
        m_lastModified = key;
        return true;
    }
    if (cols.isEmpty())
        return true;
    QStringList sets;
    for (const QString &c : cols)
        sets << c + QStringLiteral(" = ?");
    values << m_editKey;
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                            .arg(quoteIdent(m_table), sets.join(QLatin1Char(',')), m_key);
    if (keys.isEmpty() && !recorded)
        return m_db.exec(sql, values).numRowsAffected() > 0;
    // The title and its key change together (the schema's trigger empties
    // the key whenever the title changes; the key is written after it), and
    // the history records what the row held before.
    return inTransaction(m_db, [&] {
        std::optional<QHash<QString, QVariant>> before;
        if (recorded) {
            QStringList read;
            for (auto it = m_buffer.constBegin(); it != m_buffer.constEnd(); ++it)
                read << m_columns[it.key()];
            const QString title = History::titleColumn(m_table);
            if (hasColumn(title) && !read.contains(title, Qt::CaseInsensitive))
                read << title;
            before = readStored(read, true);
            if (!before)
                return false;
        }
        const bool found = m_db.exec(sql, values).numRowsAffected() > 0;
        if (found) {
            writeKeys(m_editKey);
            if (recorded)
                History::rowChanged(m_db, m_table, m_editKey, *before, byName(m_buffer, m_columns));
        }
        return found;
    });
}

bool RecordSet::update()
{
    if (m_mode == EditMode::None)
        return true;
    const EditMode mode = m_mode;
    const bool exists = writeBuffer();
    if (mode == EditMode::Editing)
        m_lastModified = m_editKey;
    m_mode = EditMode::None;
    m_buffer.clear();
    if (mode == EditMode::Adding) {
        if (m_rowLoaded && !m_afterDelete)
            loadRow();
    } else if (m_pos >= 0 && m_pos < int(m_keys.size()) && m_keys[size_t(m_pos)] == m_editKey) {
        loadRow();
    }
    return exists;
}

std::optional<QHash<QString, QVariant>> RecordSet::storedValues(const QStringList &columns)
{
    return readStored(columns, false);
}

std::optional<QHash<QString, QVariant>> RecordSet::readStored(const QStringList &columns, bool forWrite)
{
    const qint64 key = m_mode == EditMode::Editing ? m_editKey : currentKey();
    if (key < 0)
        return std::nullopt;
    QStringList cols;
    for (const QString &c : columns)
        cols << quoteIdent(m_columns[checkedIndex(c)]);
    if (cols.isEmpty())
        cols << m_key;
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?%4")
                                .arg(cols.join(QLatin1Char(',')), quoteIdent(m_table), m_key,
                                     forWrite ? m_db.dialect().lockRows() : QString()),
                            {key});
    if (!q.next())
        return std::nullopt;
    QHash<QString, QVariant> out;
    for (int i = 0; i < columns.size(); ++i)
        out.insert(columns[i], q.value(i));
    return out;
}

RecordSet::Checked RecordSet::updateIfUnchanged(const QHash<QString, QVariant> &expected)
{
    Checked out;
    if (m_mode != EditMode::Editing) {
        update();
        return out;
    }
    // The check and the write share one write lock: no other workstation
    // can change the row in between.
    inTransaction(m_db, [&] {
        {
            // Let go before the write: an object read for the check may be large.
            const auto now = readStored(expected.keys(), true);
            if (!now) {
                out.result = Checked::Result::Gone;
                return;
            }
            for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
                if (!sameValue(it.value(), now->value(it.key()))) {
                    out.result = Checked::Result::Changed;
                    out.stored = *now;
                    return;
                }
            }
        }
        if (!writeBuffer())
            out.result = Checked::Result::Gone;
    });
    if (out.result != Checked::Result::Written)
        return out;     // the edit buffer stays for the caller to decide
    m_lastModified = m_editKey;
    m_mode = EditMode::None;
    m_buffer.clear();
    if (m_pos >= 0 && m_pos < int(m_keys.size()) && m_keys[size_t(m_pos)] == m_editKey)
        loadRow();
    return out;
}

void RecordSet::deleteCurrent()
{
    if (!hasCurrent())
        throw DbError(QStringLiteral("There is no current entry to delete."));
    const qint64 key = currentKey();
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(quoteIdent(m_table), m_key);
    if (History::records(m_table)) {
        // The history keeps the row's last values whole.
        inTransaction(m_db, [&] {
            QStringList read;
            for (const QString &c : History::recordedColumns(m_table)) {
                if (hasColumn(c))
                    read << c;
            }
            const auto before = readStored(read, true);
            if (m_db.exec(sql, {key}).numRowsAffected() > 0 && before)
                History::rowDeleted(m_db, m_table, key, *before);
        });
    } else {
        m_db.exec(sql, {key});
    }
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

namespace {

// A find tests the entries ahead of it a batch at a time, the batches
// growing as it walks on, so that a match close by costs a few row reads.
constexpr int kFirstBatch = 16;
constexpr int kLargestBatch = 128;
// Reading rows one by one by their keys costs some twenty times what one
// pass over the table costs a row. So once this many entries ahead have
// been tested without a match, the rest is tested by one pass over the
// table, and the walk goes on through the keys in memory.
constexpr int kNearEntries = 240;   // 16 + 32 + 64 + 128

} // namespace

bool RecordSet::landOn(int pos)
{
    const int saved = m_pos;
    const bool savedDelete = m_afterDelete;
    m_pos = pos;
    m_afterDelete = false;
    if (loadRow()) {
        m_noMatch = false;
        return true;
    }
    // Deleted elsewhere since it matched: the walk goes on.
    m_pos = saved;
    m_afterDelete = savedDelete;
    return false;
}

bool RecordSet::find(const Criteria &c, int from, int step)
{
    // Walks the set's order from the starting place and stops at the first
    // entry that meets the criteria. The test reads the rows as stored now,
    // so an entry changed since the keys were read is judged by what it
    // holds, at the place it had when they were read.
    // The entries near by are read by their keys, the criteria tested on
    // them alone; the pass over the whole table is narrowed by the index of
    // text pieces where it can be.
    auto conditionOf = [&](bool useIndex, QVariantList &values) {
        const SqlPart part = criteriaSql(m_db, m_table, c, useIndex);
        QString condition;
        if (!m_where.sql.isEmpty()) {
            condition += QStringLiteral(" AND (%1)").arg(m_where.sql);
            values = m_where.values;
        }
        if (!part.sql.isEmpty()) {
            condition += QStringLiteral(" AND (%1)").arg(part.sql);
            values += part.values;
        }
        return condition;
    };
    QVariantList conditionValues;
    const QString condition = conditionOf(false, conditionValues);
    const int count = int(m_keys.size());
    auto inSet = [count](int i) { return i >= 0 && i < count; };
    auto remaining = [&](int i) { return step > 0 ? count - i : i + 1; };

    int i = from;
    int batch = kFirstBatch;
    int tested = 0;
    while (inSet(i) && (tested < kNearEntries || remaining(i) <= kLargestBatch)) {
        const int n = std::min(batch, remaining(i));
        QVariantList values;
        values.reserve(n + conditionValues.size());
        QString marks;
        marks.reserve(2 * n);
        for (int k = 0; k < n; ++k) {
            values << m_keys[size_t(i + k * step)];
            marks += k ? QStringLiteral(",?") : QStringLiteral("?");
        }
        values += conditionValues;
        const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %1 IN (%3)%4")
                                .arg(m_key, quoteIdent(m_table), marks, condition);
        const std::vector<qint64> found = m_db.dialect().readKeys(m_db, sql, values);
        if (!found.empty()) {
            const std::unordered_set<qint64> matches(found.begin(), found.end());
            for (int k = 0; k < n; ++k) {
                const int pos = i + k * step;
                if (matches.count(m_keys[size_t(pos)]) && landOn(pos))
                    return true;
            }
        }
        i += n * step;
        tested += n;
        batch = std::min(2 * batch, kLargestBatch);
    }
    if (inSet(i)) {
        // Far from here: one pass over the table names the matches, and the
        // walk goes on through the keys in memory.
        QVariantList indexedValues;
        const QString indexed = conditionOf(true, indexedValues);
        const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE 1 = 1%3").arg(m_key, quoteIdent(m_table), indexed);
        const std::vector<qint64> found = m_db.dialect().readKeys(m_db, sql, indexedValues);
        if (!found.empty()) {
            // Few matches (the index of text pieces names them) are told
            // apart from the rest by their range before the set is asked.
            const std::unordered_set<qint64> matches(found.begin(), found.end());
            const auto [lowest, highest] = std::minmax_element(found.begin(), found.end());
            const qint64 low = *lowest, high = *highest;
            for (; inSet(i); i += step) {
                const qint64 key = m_keys[size_t(i)];
                if (key >= low && key <= high && matches.count(key) && landOn(i))
                    return true;
            }
        }
    }
    m_noMatch = true;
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
    return find(c, m_afterDelete ? m_pos : m_pos + 1, +1);
}

bool RecordSet::findPrevious(const Criteria &c)
{
    return find(c, m_pos - 1, -1);
}

QVariantList RecordSet::valuesAt(int first, int count, const QString &column)
{
    const int idx = checkedIndex(column);
    first = std::max(first, 0);
    const int end = std::min(first + std::max(count, 0), int(m_keys.size()));
    QVariantList out;
    if (first >= end)
        return out;
    QStringList marks;
    QVariantList keys;
    for (int i = first; i < end; ++i) {
        marks << QStringLiteral("?");
        keys << m_keys[size_t(i)];
    }
    QHash<qint64, QVariant> byKey;
    {
        QSqlQuery q = m_db.exec(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 IN (%4)")
                                    .arg(m_key, quoteIdent(m_columns[idx]), quoteIdent(m_table),
                                         marks.join(QLatin1Char(','))),
                                keys);
        while (q.next())
            byKey.insert(q.value(0).toLongLong(), q.value(1));
        q.finish();
    }
    out.reserve(end - first);
    for (int i = first; i < end; ++i)
        out << byKey.value(m_keys[size_t(i)]);
    return out;
}
