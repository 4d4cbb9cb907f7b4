#pragma once
// A keyset cursor over one table: opening or Refresh reads the ordered keys
// (rowids) of the query once; the current row is read when it is reached.

#include "db/query.h"
#include <QHash>
#include <QSqlQuery>
#include <QVariant>
#include <vector>

class Database;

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

    // Value of a column of the current row as text ("" when empty or when
    // there is no current row). Column names ignore letter case.
    QString value(const QString &column) const;
    QVariant rawValue(const QString &column) const;
    bool hasColumn(const QString &column) const;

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

    // Deletes the current row; the caller then moves (normally MoveFirst).
    void deleteCurrent();

    // Finds in the set's order; the current row stays where it was on no match.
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
    bool loadRow();                    // false when the current key's row is gone
    void settle(int direction);        // skip rows deleted elsewhere
    bool find(const Criteria &c, int from, int step);
    void readKeys();

    Database &m_db;
    RecordSource m_source;
    QString m_table;
    QStringList m_columns;
    QHash<QString, int> m_columnIndex;
    QString m_keysSql;
    QVariantList m_keysValues;
    SqlPart m_where;

    std::vector<qint64> m_keys;
    int m_pos = -1;
    bool m_afterDelete = false;
    QVariantList m_row;
    bool m_rowLoaded = false;
    QSqlQuery m_rowQuery;

    EditMode m_mode = EditMode::None;
    QHash<int, QVariant> m_buffer;
    qint64 m_editKey = -1;
    qint64 m_lastModified = -1;
    bool m_noMatch = false;
};
