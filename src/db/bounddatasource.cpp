/*
 * Ties widgets, or getter and setter pairs, to columns of one record set and keeps them in step
 * with its current row. Every navigation, search or add first writes back the bound values that
 * differ from the baseline taken at the last load, then moves and loads the new row into the
 * widgets. m_rowValid guards writing: while it is false (past either end, after a delete or a
 * cancelled add) nothing is saved. An add is a pending state: addNew() blanks the widgets, and the
 * row is only inserted by the next save. refresh() must run before navigation does anything, since
 * every call returns early without a record set.
 */
#include "db/bounddatasource.h"
#include "app/paths.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

BoundDataSource::BoundDataSource(QObject *parent) : QObject(parent) {}

BoundDataSource::~BoundDataSource()
{
    close();
}

void BoundDataSource::close()
{
    m_rs.reset();
    m_db.reset();
    m_rowValid = false;
    m_adding = false;
}

void BoundDataSource::refresh()
{
    // The database is reopened only when missing or when m_path now resolves to another file;
    // otherwise the open connection is kept.
    if (!m_db || m_db->path() != Paths::resolve(m_path)) {
        // The record set is dropped before its database because it was built on a reference to
        // *m_db.
        m_rs.reset();
        m_db.reset();
        m_db = std::make_unique<Database>(m_path);
    }
    // A fresh record set on every refresh drops a pending add; widget edits not yet saved are not
    // written.
    m_rs.reset();
    m_rs = std::make_unique<RecordSet>(*m_db, m_source);
    m_adding = false;
    load();
}

void BoundDataSource::bind(const QString &column, std::function<QString()> get,
                           std::function<void(const QString &)> set)
{
    // loaded starts empty and is filled by the next load().
    m_bindings.append(Binding{column, std::move(get), std::move(set), QString()});
}

void BoundDataSource::bind(QLineEdit *w, const QString &column)
{
    bind(column, [w] { return w->text(); }, [w](const QString &t) { w->setText(t); });
}

void BoundDataSource::bind(QPlainTextEdit *w, const QString &column)
{
    bind(column, [w] { return w->toPlainText(); }, [w](const QString &t) { w->setPlainText(t); });
}

void BoundDataSource::bind(QLabel *w, const QString &column)
{
    bind(column, [w] { return w->text(); }, [w](const QString &t) { w->setText(t); });
}

void BoundDataSource::bind(QComboBox *w, const QString &column)
{
    // For a combo box that is not editable, setCurrentText only picks a matching item; with no
    // match the text shown stays, which is why load() takes the baseline from get().
    bind(column, [w] { return w->currentText(); }, [w](const QString &t) { w->setCurrentText(t); });
}

QStringList BoundDataSource::boundColumns() const
{
    QStringList out;
    for (const Binding &b : m_bindings)
        out << b.column;
    return out;
}

void BoundDataSource::load()
{
    if (!m_rs)
        return;
    const bool have = m_adding || m_rs->hasCurrent();
    // An empty record set falls through: the widgets are blanked and m_rowValid stays false.
    if (!have && m_rs->recordCount() > 0) {
        // Past either end, or just after a delete: the widgets keep the last
        // row until the caller moves again, and nothing is saved meanwhile.
        m_rowValid = false;
        return;
    }
    for (Binding &b : m_bindings) {
        // During an add the widgets are blanked instead of showing a row.
        b.set(have && !m_adding ? m_rs->value(b.column) : QString());
        // The baseline is what the widget holds now, so a widget that cannot
        // show the stored text in full does not count as an edit.
        b.loaded = b.get();
    }
    m_rowValid = have;
    emit rowLoaded();
}

void BoundDataSource::reload()
{
    load();
}

bool BoundDataSource::isDirty() const
{
    if (!m_rowValid)
        return false;
    // A pending add counts as a change even with every widget blank, since saving it inserts a
    // row.
    if (m_adding)
        return true;
    for (const Binding &b : m_bindings) {
        if (b.get() != b.loaded)
            return true;
    }
    return false;
}

void BoundDataSource::saveBoundFields()
{
    if (!m_rs || !m_rowValid)
        return;
    if (m_adding) {
        // An add writes every bound column, not just the changed ones, so blank widgets become
        // empty texts.
        m_rs->addNew();
        for (const Binding &b : m_bindings)
            m_rs->setValue(b.column, b.get());
        m_rs->update();
        m_adding = false;
        // The new row becomes the current one, so that later edits reach it.
        m_rs->moveToBookmark(m_rs->lastModified());
        for (Binding &b : m_bindings)
            b.loaded = b.get();
        return;
    }
    QList<Binding *> changed;
    for (Binding &b : m_bindings) {
        // Only columns whose text differs from the baseline are written, so a value another
        // workstation changed in an untouched column is kept.
        if (b.get() != b.loaded)
            changed << &b;
    }
    if (changed.isEmpty())
        return;
    m_rs->edit();
    for (Binding *b : changed)
        m_rs->setValue(b->column, b->get());
    try {
        m_rs->update();   // false: the row was deleted elsewhere; nothing to keep it in
    } catch (...) {
        // Leaves edit mode; the baselines were not updated, so the values stay dirty and a later
        // save tries again.
        m_rs->cancelUpdate();
        throw;
    }
    for (Binding *b : changed)
        b->loaded = b->get();
}

void BoundDataSource::move(void (RecordSet::*step)())
{
    if (!m_rs)
        return;
    // Saving before the step puts the edits on the row they were made on; a throw from the save
    // stops the move.
    saveBoundFields();
    ((*m_rs).*step)();
    load();
}

bool BoundDataSource::find(bool (RecordSet::*step)(const Criteria &), const Criteria &c)
{
    if (!m_rs)
        return false;
    saveBoundFields();
    const bool found = ((*m_rs).*step)(c);
    // When nothing is found, the widgets and baselines are left as they were.
    if (found)
        load();
    return found;
}

void BoundDataSource::moveFirst() { move(&RecordSet::moveFirst); }
void BoundDataSource::moveLast() { move(&RecordSet::moveLast); }
void BoundDataSource::moveNext() { move(&RecordSet::moveNext); }
void BoundDataSource::movePrevious() { move(&RecordSet::movePrevious); }
bool BoundDataSource::findFirst(const Criteria &c) { return find(&RecordSet::findFirst, c); }
bool BoundDataSource::findNext(const Criteria &c) { return find(&RecordSet::findNext, c); }
bool BoundDataSource::findPrevious(const Criteria &c) { return find(&RecordSet::findPrevious, c); }

bool BoundDataSource::moveToBookmark(qint64 key)
{
    if (!m_rs)
        return false;
    saveBoundFields();
    const bool ok = m_rs->moveToBookmark(key);
    if (ok)
        load();
    return ok;
}

void BoundDataSource::addNew()
{
    if (!m_rs)
        return;
    saveBoundFields();
    // Set after saving, so the save above writes the row being left, not a blank new one.
    m_adding = true;
    load();
}

void BoundDataSource::cancelAdd()
{
    if (!m_adding)
        return;
    m_adding = false;
    // With m_rowValid false the blank widgets are neither dirty nor saved until a move loads a
    // row.
    m_rowValid = false;
}

void BoundDataSource::deleteCurrent()
{
    if (!m_rs)
        return;
    // A pending add has no stored row, so deleting it only drops the add.
    if (m_adding) {
        cancelAdd();
        return;
    }
    m_rs->deleteCurrent();
    // The widgets still show the deleted row; clearing m_rowValid keeps a later move from saving
    // them back.
    m_rowValid = false;
}
