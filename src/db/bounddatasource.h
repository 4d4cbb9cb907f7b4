#pragma once
// A database path and record source with widgets bound to columns of the
// current row. Arriving at a row loads the bound widgets; leaving it by any
// move or find, or an explicit save, writes back the ones that changed.

#include "db/database.h"
#include "db/recordset.h"

#include <QObject>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QComboBox;

class BoundDataSource : public QObject {
    Q_OBJECT
public:
    explicit BoundDataSource(QObject *parent = nullptr);
    ~BoundDataSource() override;

    void setDatabaseName(const QString &path) { m_path = path; }
    QString databaseName() const { return m_path; }
    void setRecordSource(const RecordSource &source) { m_source = source; }
    void setRecordSource(const QString &text) { m_source = RecordSource::parse(text); }
    const RecordSource &recordSource() const { return m_source; }

    // Opens (or reopens) the database and record set with the first row
    // current, and loads the bound widgets. Throws DbError.
    void refresh();
    bool isOpen() const { return bool(m_rs); }
    void close();

    RecordSet *recordset() { return m_rs.get(); }
    Database *database() { return m_db.get(); }

    // Binding. The widget shows the column of the current row.
    void bind(QLineEdit *w, const QString &column);
    void bind(QPlainTextEdit *w, const QString &column);
    void bind(QLabel *w, const QString &column);
    void bind(QComboBox *w, const QString &column);
    void bind(const QString &column, std::function<QString()> get,
              std::function<void(const QString &)> set);
    QStringList boundColumns() const;

    // True when a bound widget differs from what was loaded into it.
    bool isDirty() const;
    // Writes the changed bound widgets into the current row (or inserts the
    // row being added). Throws DbError; on failure the widgets keep the edits.
    void saveBoundFields();

    // Each saves first, then moves and loads the widgets.
    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();
    bool findFirst(const Criteria &c);
    bool findNext(const Criteria &c);
    bool findPrevious(const Criteria &c);
    bool moveToBookmark(qint64 key);

    bool bof() const { return !m_rs || m_rs->bof(); }
    bool eof() const { return !m_rs || m_rs->eof(); }
    int recordCount() const { return m_rs ? m_rs->recordCount() : 0; }

    // Starts a new row: the bound widgets are emptied; the row is inserted
    // by the next save, move or find, and stands last until refresh().
    void addNew();
    bool isAdding() const { return m_adding; }
    // Drops the row being added; the caller then moves to a real row.
    void cancelAdd();

    // Deletes the current row without saving its widgets; the caller moves next.
    void deleteCurrent();

    // Loads the bound widgets from the current row again.
    void reload();

signals:
    // The bound widgets now show another row (or were emptied for a new one).
    void rowLoaded();

private:
    struct Binding {
        QString column;
        std::function<QString()> get;
        std::function<void(const QString &)> set;
        QString loaded;
    };
    void load();
    // Saves, takes one step of the record set, and loads what it reached.
    void move(void (RecordSet::*step)());
    bool find(bool (RecordSet::*step)(const Criteria &), const Criteria &c);

    QString m_path;
    RecordSource m_source;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<RecordSet> m_rs;
    QList<Binding> m_bindings;
    bool m_rowValid = false;   // the widgets show a row that may be saved
    bool m_adding = false;
};
