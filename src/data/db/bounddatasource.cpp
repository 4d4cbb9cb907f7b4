// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/db/bounddatasource.h"
#include "data/db/catalog.h"
#include "data/db/paths.h"

namespace {

// Raises a flag for as long as it lives.
class ScopedFlag {
public:
    // Keeps a reference, so the flag must outlive the guard. The destructor sets the flag to false
    // rather than back to its earlier value, so a guard always lowers it when it ends.
    explicit ScopedFlag(bool &flag) : m_flag(flag) { m_flag = true; }
    ~ScopedFlag() { m_flag = false; }
    ScopedFlag(const ScopedFlag &) = delete;
    ScopedFlag &operator=(const ScopedFlag &) = delete;
private:
    bool &m_flag;
};

} // namespace

BoundDataSource::BoundDataSource(QObject *parent) : QObject(parent) {}

BoundDataSource::~BoundDataSource()
{
    close();
}

void BoundDataSource::close()
{
    // The record set was built on the database, so it is released first.
    m_rs.reset();
    m_db.reset();
    // With no record set left, saveBoundFields and the moves return at once, and no row counts as
    // valid.
    m_rowValid = false;
    m_adding = false;
}

void BoundDataSource::refresh()
{
    // The new set is read before the old one goes, so a failure leaves the
    // fields on the set they showed.
    std::unique_ptr<Database> db;
    // The open database is kept when its path equals m_path as resolved. A changed path, or no
    // database yet, opens a new one.
    if (!m_db || m_db->path() != Paths::resolve(m_path))
        db = std::make_unique<Database>(m_path);
    // Built on the newly opened database if there is one, otherwise on the kept one.
    auto rs = std::make_unique<RecordSet>(db ? *db : *m_db, m_source);
    // The old set goes before m_db may be replaced, because it was built on the old database.
    m_rs.reset();
    if (db)
        m_db = std::move(db);
    m_rs = std::move(rs);
    // A row started by addNew is dropped here without being inserted.
    m_adding = false;
    load();
}

void BoundDataSource::bind(const QString &column, std::function<QVariant()> get,
                           std::function<void(const QVariant &)> set)
{
    // Duplicates are not refused. binding() only ever finds the first match for a column, but load
    // and save go through every binding. Both baselines stay null until the first load.
    m_bindings.append(Binding{column, std::move(get), std::move(set), {}, {}});
}

QStringList BoundDataSource::boundColumns() const
{
    QStringList out;
    for (const Binding &b : m_bindings)
        out << b.column;
    return out;
}

const BoundDataSource::Binding &BoundDataSource::binding(const QString &column) const
{
    for (const Binding &b : m_bindings) {
        // Column names match without regard to case, so "title" finds a field bound to "Title".
        if (b.column.compare(column, Qt::CaseInsensitive) == 0)
            return b;
    }
    throw DbError(QStringLiteral("No field shows the column %1.").arg(column));
}

QVariant BoundDataSource::fieldValue(const QString &column) const
{
    return binding(column).get();
}

void BoundDataSource::setFieldValue(const QString &column, const QVariant &value)
{
    binding(column).set(value);
}

void BoundDataSource::load()
{
    if (!m_rs)
        return;
    // With no current row and no records at all, the loop below still runs: the fields are
    // emptied, hasRow becomes false, and rowLoaded is emitted.
    const bool have = m_adding || m_rs->hasCurrent();
    if (!have && m_rs->recordCount() > 0) {
        // Past either end, or just after a delete: the fields keep the last
        // row until the caller moves again, and nothing is saved meanwhile.
        m_rowValid = false;
        return;
    }
    for (Binding &b : m_bindings) {
        // A row being added has nothing stored yet, so its baseline is null.
        b.original = have && !m_adding ? m_rs->value(b.column) : QVariant();
        b.set(b.original);
        // The edit baseline is read back from the field, not taken from the stored value. A field
        // that keeps a value in another form therefore does not count as edited just by being
        // loaded.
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
    // A row being added counts as dirty even with nothing typed, so the next move or save inserts
    // it.
    if (m_adding)
        return true;
    for (const Binding &b : m_bindings) {
        if (!sameValue(b.get(), b.loaded))
            return true;
    }
    return false;
}

bool BoundDataSource::isEdited(const QString &column) const
{
    const Binding &b = binding(column);
    return m_rowValid && (m_adding || !sameValue(b.get(), b.loaded));
}

void BoundDataSource::takeValue(Binding &b, const QVariant &v)
{
    // Makes v the baseline for both the edit and the save's check, so the field no longer counts
    // as changed.
    b.set(v);
    b.loaded = b.get();
    b.original = v;
}

void BoundDataSource::checkLimits(const QList<const Binding *> &written) const
{
    // A clear word before the database's own refusal: a text longer than its
    // column takes (one shown whole because it was stored so, then changed).
    for (const Binding *b : written) {
        const Catalog::Column *c = Catalog::column(m_rs->table(), b->column);
        // Columns missing from the catalog, non-text columns and limits of zero or less are not
        // checked.
        if (!c || c->limit <= 0 || c->type != Catalog::Type::Text)
            continue;
        const QVariant v = b->get();
        // Counts QString::size, that is UTF-16 units. For example, Revision takes 5, so "ABCDEF"
        // gives "Revision holds 6 characters, more than the 5 it takes."
        const qsizetype length = v.isNull() ? 0 : v.toString().size();
        if (length > c->limit)
            throw DbError(QStringLiteral("%1 holds %2 characters, more than the %3 it takes. "
                                         "Shorten it to save this entry.")
                              .arg(*c->label ? QString::fromLatin1(c->label) : b->column)
                              .arg(length)
                              .arg(c->limit));
    }
}

void BoundDataSource::insertRow()
{
    QList<const Binding *> all;
    for (const Binding &b : m_bindings)
        all << &b;
    // A new row writes every bound field, so every one is checked.
    checkLimits(all);
    m_rs->addNew();
    try {
        for (const Binding &b : m_bindings)
            m_rs->setValue(b.column, b.get());
        m_rs->update();
    } catch (...) {
        // Any failure takes the record set out of adding, and the fields keep what was typed.
        m_rs->cancelUpdate();
        throw;
    }
    // The new row becomes the current one, so that later edits reach it.
    m_rs->moveToBookmark(m_rs->lastModified());
    for (Binding &b : m_bindings) {
        b.loaded = b.get();
        // The check baseline becomes each value as read back from the stored row. The typed value
        // is used only when no row is current.
        b.original = m_rs->hasCurrent() ? m_rs->value(b.column) : b.get();
    }
}

bool BoundDataSource::resolveDeleted()
{
    Conflict conflict;
    conflict.kind = Conflict::Kind::Deleted;
    // Without a resolver, the row stays valid and the fields keep the edits.
    if (!m_resolver)
        throw DbError(QStringLiteral("This entry has been deleted by another workstation; "
                                     "its changes have not been saved."));
    if (m_resolver(conflict) == Choice::KeepAsNew) {
        insertRow();
        return true;
    }
    // Any choice other than KeepAsNew gives the entry up. saveBoundFields then shows the first row
    // unless a move is already under way.
    m_rowValid = false;
    return false;
}

bool BoundDataSource::resolveChanged(const QHash<QString, QVariant> &stored, QList<Binding *> &changed)
{
    Conflict conflict;
    QList<Binding *> both;
    for (Binding &b : m_bindings) {
        const QVariant theirs = stored.value(b.column);
        // Example: if the value read was "A" and the stored value is still "A", the field was not
        // touched elsewhere.
        if (sameValue(theirs, b.original))
            continue;                          // not touched elsewhere
        const bool mine = changed.contains(&b);
        if (!mine) {
            takeValue(b, theirs);              // changed elsewhere only: theirs
        } else if (sameValue(theirs, b.get())) {
            b.original = theirs;               // the same change on both sides
        } else {
            // Stored "B", typed "C", read "A": this is a real conflict. Fields and both are
            // appended together, so index i refers to the same field in each.
            conflict.fields.append({b.column, b.original, theirs, b.get()});
            both << &b;
        }
    }
    if (both.isEmpty())
        return true;
    if (!m_resolver) {
        QStringList names;
        for (const auto &f : conflict.fields)
            names << f.column;
        throw DbError(QStringLiteral("Another workstation has changed this entry since it was shown "
                                     "(%1); the changes made here have not been saved.")
                          .arg(names.join(QStringLiteral(", "))));
    }
    const Choice choice = m_resolver(conflict);
    for (int i = 0; i < both.size(); ++i) {
        if (choice == Choice::KeepTheirs) {
            takeValue(*both[i], conflict.fields[i].theirs);
            changed.removeAll(both[i]);
        } else {
            // WriteMine, or any choice other than KeepTheirs: the check baseline becomes their
            // value, so the next attempt expects what is stored now and writes over it.
            both[i]->original = conflict.fields[i].theirs;
        }
    }
    return true;
}

void BoundDataSource::saveEdits()
{
    // Each round that finds a change elsewhere settles it and tries again. After 100 such rounds
    // in a row the save gives up, and the fields keep the edits.
    for (int attempt = 0; attempt < 100; ++attempt) {
        QList<Binding *> changed;
        for (Binding &b : m_bindings) {
            if (!sameValue(b.get(), b.loaded))
                changed << &b;
        }
        if (changed.isEmpty())
            return;
        checkLimits({changed.begin(), changed.end()});
        QHash<QString, QVariant> expected;
        // Every bound column is expected, not only the changed ones, so a change elsewhere to any
        // field is caught.
        for (const Binding &b : m_bindings)
            expected.insert(b.column, b.original);
        m_rs->edit();
        RecordSet::Checked checked;
        try {
            for (Binding *b : changed)
                m_rs->setValue(b->column, b->get());
            checked = m_rs->updateIfUnchanged(expected);
        } catch (...) {
            m_rs->cancelUpdate();
            throw;
        }
        switch (checked.result) {
        case RecordSet::Checked::Result::Written:
            for (Binding *b : changed) {
                b->loaded = b->get();
                // Baselines become the typed values, not values read back as in insertRow.
                b->original = b->get();
            }
            return;
        case RecordSet::Checked::Result::Gone:
            m_rs->cancelUpdate();
            // The return value is not needed: a dropped entry shows as m_rowValid being false.
            resolveDeleted();
            return;
        case RecordSet::Checked::Result::Changed:
            m_rs->cancelUpdate();
            resolveChanged(checked.stored, changed);
            break;   // and check again with what is now known
        }
    }
    throw DbError(QStringLiteral("This entry keeps being changed by another workstation; "
                                 "the changes made here have not been saved yet."));
}

void BoundDataSource::saveBoundFields()
{
    // A save started from inside another one, such as from the before-save check or a resolver's
    // window, does nothing.
    if (!m_rs || !m_rowValid || m_saving)
        return;
    ScopedFlag saving(m_saving);
    if (m_beforeSave)
        m_beforeSave();
    if (m_adding) {
        insertRow();
        // Cleared only after the insert succeeds, so after a failure the next save tries the
        // insert again.
        m_adding = false;
        return;
    }
    saveEdits();
    if (!m_rowValid && !m_moving) {
        // The typed entry was given up: show a real one again.
        m_rs->moveFirst();
        load();
    }
}

void BoundDataSource::move(void (RecordSet::*step)())
{
    if (!m_rs)
        return;
    {
        // The flag is raised only for the save, so a given-up entry is not moved to the first row
        // here. The step and load below replace it. If the save throws, the move never happens.
        ScopedFlag moving(m_moving);
        saveBoundFields();
    }
    ((*m_rs).*step)();
    load();
}

bool BoundDataSource::find(bool (RecordSet::*step)(const Criteria &), const Criteria &c)
{
    if (!m_rs)
        return false;
    {
        ScopedFlag moving(m_moving);
        saveBoundFields();
    }
    const bool found = ((*m_rs).*step)(c);
    // When nothing is found and the row still stands, the fields are not reloaded.
    if (!found && !m_rowValid)
        m_rs->moveFirst();   // the typed entry was given up: show a real one
    if (found || !m_rowValid)
        load();
    return found;
}

void BoundDataSource::moveFirst() { move(&RecordSet::moveFirst); }
void BoundDataSource::moveLast() { move(&RecordSet::moveLast); }
void BoundDataSource::moveNext() { move(&RecordSet::moveNext); }
void BoundDataSource::movePrevious() { move(&RecordSet::movePrevious); }

bool BoundDataSource::stepNext()
{
    moveNext();
    // At the end, load leaves the fields on the last row with no valid row. movePrevious's save
    // then does nothing and the last row is reloaded.
    if (!eof())
        return true;
    movePrevious();
    return false;
}

bool BoundDataSource::stepPrevious()
{
    movePrevious();
    if (!bof())
        return true;
    moveNext();
    return false;
}
bool BoundDataSource::findFirst(const Criteria &c) { return find(&RecordSet::findFirst, c); }
bool BoundDataSource::findNext(const Criteria &c) { return find(&RecordSet::findNext, c); }
bool BoundDataSource::findPrevious(const Criteria &c) { return find(&RecordSet::findPrevious, c); }

bool BoundDataSource::moveToBookmark(qint64 key)
{
    if (!m_rs)
        return false;
    // Unlike move, this save is not under m_moving, so a given-up entry is replaced by the first
    // row before the jump. If the bookmark is not found, that first row stays shown.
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
    // A save that throws stops adding from starting.
    saveBoundFields();
    m_adding = true;
    load();
}

void BoundDataSource::cancelAdd()
{
    if (!m_adding)
        return;
    // Nothing was inserted, so nothing is undone. The fields keep their emptied values but are no
    // longer saved.
    m_adding = false;
    m_rowValid = false;
}

void BoundDataSource::deleteCurrent()
{
    if (!m_rs)
        return;
    if (m_adding) {
        cancelAdd();
        return;
    }
    // The fields are not saved. Because no row is valid afterwards, the caller's next move skips
    // its save.
    m_rs->deleteCurrent();
    m_rowValid = false;
}
