// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/lookup/lookupeditorsession.h"
#include "data/settings/messages.h"
#include "data/settings/runstate.h"
#include "data/db/catalog.h"
#include "data/users/gates.h"

LookupEditorSession::LookupEditorSession(RunState &state, Messages &messages, QObject *parent)
    : QObject(parent), m_state(state), m_messages(messages)
{
    // Whenever saving meets another workstation's change, the data source asks resolve() what to
    // do. The lambda holds this, which stays valid because m_source is a member and dies with the
    // session.
    m_source.setConflictResolver([this](const BoundDataSource::Conflict &c) { return resolve(c); });
}

void LookupEditorSession::open(const RecordSource &source)
{
    // The database path must be set before the record source, and refresh() runs last so that the
    // first load already uses both.
    m_source.setDatabaseName(m_state.dataFolder().path(Catalog::DatabaseId::Lookup));
    m_source.setRecordSource(source);
    m_source.refresh();
}

void LookupEditorSession::first()
{
    m_source.moveFirst();
}

void LookupEditorSession::last()
{
    m_source.moveLast();
}

void LookupEditorSession::next()
{
    // stepNext() returns false when there is nothing to move to; the current entry then stays
    // shown and the user is told.
    if (!m_source.stepNext())
        m_messages.inform(QStringLiteral("No Further Entries"), Title::information(), m_parent);
}

void LookupEditorSession::previous()
{
    if (!m_source.stepPrevious())
        m_messages.inform(QStringLiteral("No Previous Entries"), Title::information(), m_parent);
}

bool LookupEditorSession::add()
{
    // Leaving the shown entry saves its edits first, so the count below includes them. The check
    // lets 600 entries grow to 601, but refuses at 601.
    m_source.moveLast();
    if (m_source.recordCount() > MaxEntries) {
        m_messages.inform(QStringLiteral("Maximum Number of Entries of 600 Exceeded"), Title::manager(), m_parent);
        return false;
    }
    m_source.addNew();
    try {
        // The "Add" marker gives the new row a value, and moveLast() then shows it as the current
        // entry.
        m_source.setFieldValue(Catalog::Col::marker(), QStringLiteral("Add"));
        m_source.moveLast();
    } catch (...) {
        // Nothing was added: drop the half-made entry and show a real one.
        m_source.cancelAdd();
        try {
            m_source.moveLast();
        } catch (const DbError &) {
        }
        // The original failure is rethrown after cleanup. A DbError from the recovery move is
        // swallowed so that it does not hide the first one.
        throw;
    }
    return true;
}

void LookupEditorSession::deleteEntry()
{
    // The permission gate comes before every other check, so a user without the right sees only
    // the gate's answer.
    if (!Gates::pass(m_state, m_messages, Gates::Command::LookupDelete, m_parent))
        return;
    if (!hasEntry())
        return;     // an empty list: nothing is shown, nothing to delete
    // A list of one entry refuses the delete, because the editor always needs an entry to show.
    if (m_source.recordCount() == 1) {
        // A box without a standard button set: a query icon and OK.
        m_messages.show({QStringLiteral("LAST RECORD CAN NOT BE DELETED"), Title::information(),
                         Messages::Icon::Query, Messages::Buttons::Ok, {}},
                        m_parent);
        return;
    }
    if (m_messages.show({QStringLiteral("Delete Current Record"), Title::warning(), Messages::Icon::Stop,
                         Messages::Buttons::OkCancel, {}},
                        m_parent)
        == Messages::Answer::Cancel)
        return;
    // Saving may find the entry deleted by another workstation; whatever the
    // user then decides, another entry must not be deleted in its place.
    const qint64 key = m_source.recordset()->currentKey();
    m_source.saveBoundFields();
    // The conflict dialog may drop the entry or keep it as a new one, which changes the current
    // key. Deleting after that would remove a different row, so the command stops instead.
    if (m_source.recordset()->currentKey() != key)
        return;
    m_source.deleteCurrent();
    // Moves to the first entry so that the fields show a real row after the delete.
    m_source.moveFirst();
}

void LookupEditorSession::close()
{
    m_source.moveFirst();
}

void LookupEditorSession::recover()
{
    // This applies only to an open source that has rows but no current one. In any other state,
    // moving would fail or change nothing.
    if (m_source.isOpen() && !m_source.hasRow() && m_source.recordCount() > 0)
        m_source.moveFirst();
}

bool LookupEditorSession::hasEntry() const
{
    const RecordSet *rs = m_source.recordset();
    // An entry being added counts as shown even though the record set has no current row yet.
    return m_source.isAdding() || (rs && rs->hasCurrent());
}

BoundDataSource::Choice LookupEditorSession::resolve(const BoundDataSource::Conflict &conflict)
{
    using Choice = BoundDataSource::Choice;
    // A deleted row has no fields to compare, so the user only chooses between keeping the screen
    // contents as a new entry and dropping them.
    if (conflict.kind == BoundDataSource::Conflict::Kind::Deleted) {
        const bool keep = m_messages.choose(
            QStringLiteral("Another workstation has deleted this entry of the list since it was shown here.\n\n"
                           "Keep what is on screen as a new entry, or drop it?"),
            Title::manager(), QStringLiteral("Keep as &New Entry"), QStringLiteral("&Drop It"), m_parent);
        return keep ? Choice::KeepAsNew : Choice::Drop;
    }
    QString text = QStringLiteral("Another workstation has changed this entry of the list since it was shown here:\n");
    for (const auto &f : conflict.fields) {
        const Catalog::Column *c = Catalog::column(m_source.recordSource().table, f.column);
        // Each field is captioned by its catalog label, or by the column name when it has none.
        const QString label = c && *c->label ? QString::fromLatin1(c->label) : f.column;
        auto shown = [](const QVariant &v) {
            // A null value or one of only whitespace shows as (empty). Anything else is collapsed
            // and quoted, e.g. "  a  b " shows as "a b".
            const QString t = v.isNull() ? QString() : v.toString().simplified();
            return t.isEmpty() ? QStringLiteral("(empty)") : QStringLiteral("\"%1\"").arg(t);
        };
        text += QStringLiteral("\n%1: theirs %2, yours %3").arg(label, shown(f.theirs), shown(f.mine));
    }
    text += QStringLiteral("\n\nKeep their values for these fields, or write yours over them? "
                           "Your other changes are saved either way.");
    const bool theirs = m_messages.choose(text, Title::manager(), QStringLiteral("Keep &Theirs"),
                                          QStringLiteral("Write &Mine"), m_parent);
    return theirs ? Choice::KeepTheirs : Choice::WriteMine;
}
