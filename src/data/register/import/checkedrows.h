// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The rows an import has checked, kept until they are written (the write
// lock is taken only once every row is checked), and the keys of the rows
// met, for the rows that repeat one: in memory up to a bound, and beyond it
// in a private temporary database of their own, so that a list of any
// length is checked in memory of a bounded size.

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class QTemporaryDir;
struct sqlite3;
struct sqlite3_stmt;

namespace Import {

class CheckedRows {
public:
    // What the rows and keys may take in memory before they go to the
    // temporary database.
    static constexpr qint64 kMemoryBytes = 64 * 1024 * 1024;

    explicit CheckedRows(qint64 memoryBytes = kMemoryBytes);
    ~CheckedRows();
    CheckedRows(const CheckedRows &) = delete;
    CheckedRows &operator=(const CheckedRows &) = delete;

    // Keeps a row (every row has as many values as the first). Throws
    // DbError when the temporary database cannot be written.
    void append(const QVariantList &values);
    qint64 size() const { return m_count; }
    // Hands each row to work in the order they were kept; work may throw,
    // which ends the reading.
    void forEach(const std::function<void(const QVariantList &)> &work);

    // The row that first had this key, or 0 when none had: the key is then
    // kept with this row. Throws DbError.
    qint64 firstWith(const QString &key, qint64 row);

    // The rows and keys went to the temporary database.
    bool spilled() const { return m_db != nullptr; }

private:
    void grow(qint64 bytes);
    void spill();
    void insertRow(const QVariantList &values);
    sqlite3_stmt *prepare(const char *sql);
    void check(int rc, const char *what);

    qint64 m_memoryBytes;
    qint64 m_used = 0;
    qint64 m_count = 0;
    int m_width = -1;
    QList<QVariantList> m_rows;
    QHash<QString, qint64> m_keys;
    std::unique_ptr<QTemporaryDir> m_dir;
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_insertRow = nullptr;
    sqlite3_stmt *m_insertKey = nullptr;
    sqlite3_stmt *m_findKey = nullptr;
    QStringList m_texts;
};

} // namespace Import
