// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A keyset cursor over one table: opening or Refresh reads the ordered keys
// of the query once; the current row is read when it is reached. Values are
// typed: text, whole numbers and binary values come back as they were stored.

#include "data/db/query.h"
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QVariant>
#include <optional>
#include <vector>

class Database;

// Two stored values are the same: a missing value counts as empty text,
// binary values compare byte for byte, others by their text.
bool sameValue(const QVariant &a, const QVariant &b);

class RecordSet {
public:
    enum class EditMode { None, Editing, Adding };

    // Opens the record set with its first row current. Throws DbError.
    RecordSet(Database &db, const RecordSource &source);

    Database &database() { return m_db; }
    const RecordSource &source() const { return m_source; }
    QString table() const { return m_table; }
    QStringList columns() const { return m_columns; }

    // Reads the keys again (a new row then takes its place in the order).
    void refresh();

    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();
    bool bof() const;
    bool eof() const;
    bool hasCurrent() const;
    int recordCount() const { return int(m_keys.size()); }
    int position() const { return m_pos; }

    // A column of the current row (or of the edit buffer while editing):
    // a null value when the column holds none or there is no current row.
    // Column names ignore letter case; an unknown one throws DbError.
    QVariant value(const QString &column) const;
    // The same as text; a missing value is empty text.
    QString text(const QString &column) const;
    bool hasColumn(const QString &column) const;
    // One column of a run of rows by position, read without moving the
    // cursor (a list shows rows this way). A row deleted elsewhere since the
    // keys were read gives a null value; the set keeps its count.
    QVariantList valuesAt(int first, int count, const QString &column);

    // Editing: Edit or AddNew, then setValue, then Update (or CancelUpdate).
    void addNew();
    void edit();
    void setValue(const QString &column, const QVariant &value);
    // Writes the edit buffer. Returns false when the row being edited no
    // longer exists (deleted by another workstation); throws DbError on
    // other failures. A new row stands after the last one until refresh().
    bool update();
    void cancelUpdate();
    EditMode editMode() const { return m_mode; }

    // Writes the edit buffer only if the row still holds the expected values
    // (by column), checking and writing under one write lock.
    struct Checked {
        enum class Result { Written, Gone, Changed };
        Result result = Result::Written;
        QHash<QString, QVariant> stored;   // the expected columns as stored now (Changed)
    };
    Checked updateIfUnchanged(const QHash<QString, QVariant> &expected);

    // The current row's values as stored now, read again from the database
    // (nothing when the row is gone).
    std::optional<QHash<QString, QVariant>> storedValues(const QStringList &columns);

    // Deletes the current row; the caller then moves (normally MoveFirst).
    void deleteCurrent();

    // Finds in the set's order; the current row stays where it was on no match.
    // Next and Previous walk on from the current row and stop at the first
    // match, reading only the rows they pass while the match is near.
    bool findFirst(const Criteria &c);
    bool findNext(const Criteria &c);
    bool findPrevious(const Criteria &c);
    bool noMatch() const { return m_noMatch; }

    // Bookmarks are row keys.
    qint64 currentKey() const;
    qint64 lastModified() const { return m_lastModified; }
    bool moveToBookmark(qint64 key);

private:
    int columnIndex(const QString &column) const;
    int checkedIndex(const QString &column) const;
    bool loadRow();                    // false when the current key's row is gone
    void settle(int direction);        // skip rows deleted elsewhere
    bool find(const Criteria &c, int from, int step);
    bool landOn(int pos);              // makes pos current unless its row is gone
    void readKeys();
    bool writeBuffer();                // the UPDATE or INSERT of the edit buffer
    std::optional<QHash<QString, QVariant>> readStored(const QStringList &columns, bool forWrite);

    Database &m_db;
    RecordSource m_source;
    QString m_table;
    QString m_key;                     // the dialect's row key column
    QStringList m_columns;
    QHash<QString, int> m_columnIndex;
    QString m_keysSql;
    QVariantList m_keysValues;
    SqlPart m_where;

    std::vector<qint64> m_keys;
    int m_pos = -1;
    bool m_afterDelete = false;
    mutable QVariantList m_row;
    QSet<int> m_lazy;                  // binary columns, read when asked for
    mutable QSet<int> m_lazyRead;      // of those, the ones read for this row
    bool m_rowLoaded = false;
    QSqlQuery m_rowQuery;
    QString m_rowSql;                  // read through Database::exec where the engine prefers it

    EditMode m_mode = EditMode::None;
    QHash<int, QVariant> m_buffer;
    qint64 m_editKey = -1;
    qint64 m_lastModified = -1;
    bool m_noMatch = false;
};
