// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A database path and record source with fields bound to columns of the
// current row. Arriving at a row loads the bound fields; leaving it by any
// move or find, or an explicit save, writes back the ones that changed.
//
// A save first checks that the row still holds what was read (another
// workstation may have changed or deleted it meanwhile): a field changed
// only elsewhere takes the other workstation's value, a field changed only
// here is written, and a field changed on both sides, or a row deleted
// elsewhere, is put to the conflict resolver. Nothing typed is dropped
// without the resolver's say.
//
// A field is anything with a value getter and setter; binding widgets is
// the windows' business (gui/common/widgetbinding.h).

#include "data/db/database.h"
#include "data/db/recordset.h"

#include <QObject>
#include <functional>
#include <memory>

class BoundDataSource : public QObject {
    Q_OBJECT
public:
    struct Conflict {
        enum class Kind { Deleted, Changed };
        struct Field {
            QString column;
            QVariant original;   // as read when the row was loaded
            QVariant theirs;     // as stored now by the other workstation
            QVariant mine;       // as typed here
        };
        Kind kind = Kind::Changed;
        QList<Field> fields;     // Changed: the fields changed on both sides
    };
    enum class Choice {
        KeepTheirs,   // Changed: the other workstation's values win those fields
        WriteMine,    // Changed: the typed values are written over them
        KeepAsNew,    // Deleted: the typed entry is stored as a new row
        Drop,         // Deleted: the typed entry is given up
    };
    using Resolver = std::function<Choice(const Conflict &)>;

    explicit BoundDataSource(QObject *parent = nullptr);
    ~BoundDataSource() override;

    void setDatabaseName(const QString &path) { m_path = path; }
    QString databaseName() const { return m_path; }
    void setRecordSource(const RecordSource &source) { m_source = source; }
    void setRecordSource(const QString &text) { m_source = RecordSource::parse(text); }
    const RecordSource &recordSource() const { return m_source; }

    // Opens (or reopens) the database and record set with the first row
    // current, and loads the bound fields. Throws DbError.
    void refresh();
    bool isOpen() const { return bool(m_rs); }
    void close();

    RecordSet *recordset() { return m_rs.get(); }
    const RecordSet *recordset() const { return m_rs.get(); }
    Database *database() { return m_db.get(); }

    // Binding: the field shows the column of the current row.
    void bind(const QString &column, std::function<QVariant()> get, std::function<void(const QVariant &)> set);
    QStringList boundColumns() const;
    // What the field bound to a column holds now (edits included), and
    // writing into it as a user would. An unbound column throws DbError.
    QVariant fieldValue(const QString &column) const;
    void setFieldValue(const QString &column, const QVariant &value);

    // Decides conflicts found by a save. Without one, a conflict is an
    // error (DbError) and the fields keep what was typed.
    void setConflictResolver(Resolver r) { m_resolver = std::move(r); }

    // True when a bound field differs from what was loaded into it.
    bool isDirty() const;
    // True when the field bound to the column differs from what was loaded
    // into it (typed or written since).
    bool isEdited(const QString &column) const;
    // Runs before every save of the fields (and the insert of a row being
    // added): it may put the fields' texts in their stored form, or refuse
    // the save by throwing DbError, which leaves the edits in the fields.
    void setBeforeSave(std::function<void()> check) { m_beforeSave = std::move(check); }
    // Writes the changed bound fields into the current row (or inserts the
    // row being added). Throws DbError; on failure the fields keep the edits.
    // A save started while another is running (from a window the first one
    // opened) does nothing.
    void saveBoundFields();
    bool isSaving() const { return m_saving; }

    // Each saves first, then moves and loads the fields.
    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();
    // One row on (or back); past the last (or first) row it stays on that
    // row and returns false, for the caller to say there is no further one.
    bool stepNext();
    bool stepPrevious();
    bool findFirst(const Criteria &c);
    bool findNext(const Criteria &c);
    bool findPrevious(const Criteria &c);
    bool moveToBookmark(qint64 key);

    bool bof() const { return !m_rs || m_rs->bof(); }
    bool eof() const { return !m_rs || m_rs->eof(); }
    int recordCount() const { return m_rs ? m_rs->recordCount() : 0; }
    // The widgets show a row that may be saved (or one being added).
    bool hasRow() const { return m_rowValid; }

    // Starts a new row: the bound fields are emptied; the row is inserted
    // by the next save, move or find, and stands last until refresh().
    void addNew();
    bool isAdding() const { return m_adding; }
    // Drops the row being added; the caller then moves to a real row.
    void cancelAdd();

    // Deletes the current row without saving its fields; the caller moves next.
    void deleteCurrent();

    // Loads the bound fields from the current row again.
    void reload();

signals:
    // The bound fields now show another row (or were emptied for a new one).
    void rowLoaded();

private:
    struct Binding {
        QString column;
        std::function<QVariant()> get;
        std::function<void(const QVariant &)> set;
        QVariant loaded;     // what the field held after loading: the baseline of an edit
        QVariant original;   // the stored value as read: the baseline of the save's check
    };
    const Binding &binding(const QString &column) const;
    void load();
    void saveEdits();
    void insertRow();
    void checkLimits(const QList<const Binding *> &written) const;
    // Settles a conflict found by the save's check; returns false when the
    // typed row was given up.
    bool resolveChanged(const QHash<QString, QVariant> &stored, QList<Binding *> &changed);
    bool resolveDeleted();
    void takeValue(Binding &b, const QVariant &v);
    // Saves, takes one step of the record set, and loads what it reached.
    void move(void (RecordSet::*step)());
    bool find(bool (RecordSet::*step)(const Criteria &), const Criteria &c);

    QString m_path;
    RecordSource m_source;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<RecordSet> m_rs;
    QList<Binding> m_bindings;
    Resolver m_resolver;
    std::function<void()> m_beforeSave;
    bool m_rowValid = false;   // the fields show a row that may be saved
    bool m_adding = false;
    bool m_saving = false;
    bool m_moving = false;
};
