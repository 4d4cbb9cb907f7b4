// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/register/registersession.h"
#include "data/calendar/datecodec.h"
#include "data/settings/messages.h"
#include "data/settings/runstate.h"
#include "data/db/catalog.h"
#include "data/db/datafolder.h"
#include "data/db/query.h"
#include "data/register/loanstatus.h"
#include "data/users/gates.h"

namespace {

QString shown(const QVariant &v)
{
    const QString t = v.isNull() ? QString() : v.toString();
    if (t.isEmpty())
        return QStringLiteral("(empty)");
    const QString line = t.simplified();
    return QStringLiteral("\"%1\"").arg(line.size() > 60 ? line.left(57) + QStringLiteral("...") : line);
}

QString labelOf(const QString &column)
{
    const Catalog::Column *c = Catalog::documents().column(column);
    return c && *c->label ? QString::fromLatin1(c->label) : column;
}

// The sortable twin a display text stands for, written in SQL that both
// engines read (another text for a display text that is no date).
QString twinOf(const QString &display)
{
    QString months;
    for (int m = 1; m <= 12; ++m)
        months += QStringLiteral(" WHEN '%1' THEN '%2'").arg(DateCodec::monthAbbreviation(m)).arg(m, 2, 10, QLatin1Char('0'));
    const QString d = quoteIdent(display);
    return QStringLiteral("substr(%1, 8) || ',' || CASE substr(%1, 4, 3)%2 ELSE '?' END || ',' || substr(%1, 1, 2)")
        .arg(d, months);
}

// Entries whose Return Date twin does not stand for the date shown: a date
// typed by an older version, which kept only the display text (the twin
// stayed empty, or kept the date last picked with the calendar). The twin
// is made again from the display text, which is put in its usual form.
// Display texts that are no date are left as they are, to be mended by
// hand, and so is a twin whose display text is empty. The other dates were
// only ever written by the calendar. Nothing happens when the register
// cannot be written.
void repairTypedDates(Database &db)
{
    struct Fix {
        qint64 row;
        QString display;
        QString twin;
    };
    QList<Fix> fixes;
    try {
        // Only the Return Date could be typed before; the other dates were
        // written by the calendar alone.
        for (const QString &key : {QStringLiteral("DATE3")}) {
            const DateTargetColumns c = dateTargetColumns(key);
            const QString shown = quoteIdent(c.display), twin = quoteIdent(c.twin);
            QSqlQuery q = db.exec(QStringLiteral("SELECT rowid, %1, %2 FROM %3 WHERE coalesce(%1,'') <> '' "
                                                 "AND coalesce(%2,'') <> %4")
                                      .arg(shown, twin, quoteIdent(Catalog::documentsTable()), twinOf(c.display)));
            while (q.next()) {
                int day = 0, month = 0, year = 0;
                if (DateCodec::parseTyped(q.value(1).toString(), day, month, year))
                    fixes.append({q.value(0).toLongLong(), DateCodec::display(day, month, year),
                                  DateCodec::sortable(day, month, year)});
            }
            q.finish();
            if (fixes.isEmpty())
                continue;
            inTransaction(db, [&] {
                for (const Fix &f : fixes)
                    db.exec(QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ? WHERE rowid = ?")
                                .arg(quoteIdent(Catalog::documentsTable()), shown, twin),
                            {f.display, f.twin, f.row});
            });
            fixes.clear();
        }
    } catch (const DbError &) {
        // A register that cannot be written now is mended another time.
    }
}

} // namespace

RegisterSession::RegisterSession(RunState &state, Messages &messages, QObject *parent)
    : QObject(parent), m_state(state), m_messages(messages)
{
    m_source.setConflictResolver([this](const BoundDataSource::Conflict &c) { return resolve(c); });
    m_source.setBeforeSave([this] { settleTypedDates(); });
}

QStringList RegisterSession::typedDateKeys()
{
    return {QStringLiteral("DATE1"), QStringLiteral("DATE2"), QStringLiteral("DATE3")};
}

QString RegisterSession::typedDateHint()
{
    return QStringLiteral("Type the date as day, month and year, like 05,Mar,1998, 5 Mar 1998 or 05/03/1998, "
                          "or year first, like 1998-03-05; or choose it with the calendar button (Alt+Down)");
}

void RegisterSession::settleTypedDates()
{
    for (const QString &key : typedDateKeys()) {
        const DateTargetColumns c = dateTargetColumns(key);
        if (!m_source.boundColumns().contains(c.display) || !m_source.isEdited(c.display))
            continue;
        const QString typed = field(c.display).toString();
        if (typed.trimmed().isEmpty()) {
            setField(c.display, QString());
            setField(c.twin, QString());
            continue;
        }
        int day = 0, month = 0, year = 0;
        if (!DateCodec::parseTyped(typed, day, month, year))
            throw DbError(QStringLiteral("The %1 \"%2\" is not a date. Type it as day, month and year, like "
                                         "05,Mar,1998 or 05/03/1998, or year first, like 1998-03-05; or choose "
                                         "it with the calendar button beside the field; or empty the field.")
                              .arg(labelOf(c.display), typed));
        setField(c.display, DateCodec::display(day, month, year));
        setField(c.twin, DateCodec::sortable(day, month, year));
    }
}

QString RegisterSession::orderQuery(const QString &column)
{
    return QStringLiteral("select * from Documents order by ") + column;
}

void RegisterSession::open()
{
    m_source.setDatabaseName(m_state.dataFolder().path(Catalog::DatabaseId::Register));
    m_source.setRecordSource(orderQuery(titleOrder()));
    m_source.refresh();
    repairTypedDates(*m_source.database());
    m_source.moveFirst();
    m_state.OrderField = titleOrder();
}

QStringList RegisterSession::orderColumns()
{
    return {QStringLiteral("Author"), QStringLiteral("Document_Code_ISBN"), QStringLiteral("Document_Title"),
            QStringLiteral("Document_Type"), QStringLiteral("Issuing_Authority"), QStringLiteral("Location_Building"),
            QStringLiteral("Office_Department"), QStringLiteral("On_Loan"), QStringLiteral("On_Loan_To_Company"),
            QStringLiteral("On_Loan_To_Name")};
}

void RegisterSession::readInOrder(const QString &column)
{
    m_source.saveBoundFields();
    m_source.moveFirst();
    const RecordSource before = m_source.recordSource();
    m_source.setRecordSource(orderQuery(column));
    try {
        m_source.refresh();
    } catch (const DbError &) {
        // Back to the order the register had, if it can still be read.
        m_source.setRecordSource(before);
        try {
            m_source.refresh();
        } catch (const DbError &) {
        }
        throw;
    }
    m_source.moveFirst();
    m_state.OrderField = column;
}

void RegisterSession::reorder(const QString &column)
{
    if (!orderColumns().contains(column))
        throw DbError(QStringLiteral("The register cannot be ordered by %1.").arg(column));
    readInOrder(column);
}

void RegisterSession::updateOrder()
{
    readInOrder(m_source.recordSource().orderBy.isEmpty() ? titleOrder() : m_source.recordSource().orderBy);
}

void RegisterSession::first()
{
    m_source.moveFirst();
}

void RegisterSession::last()
{
    m_source.moveLast();
}

void RegisterSession::next()
{
    if (!m_source.stepNext())
        m_messages.inform(QStringLiteral("No Further Entries"), Title::manager(), m_parent);
}

void RegisterSession::previous()
{
    if (!m_source.stepPrevious())
        m_messages.inform(QStringLiteral("No Previous Entries"), Title::manager(), m_parent);
}

void RegisterSession::countEntries()
{
    m_source.moveLast();
    m_messages.inform(QStringLiteral("Number of entries  ") + QString::number(m_source.recordCount()),
                      Title::manager(), m_parent);
    m_source.moveFirst();
}

void RegisterSession::save()
{
    m_source.saveBoundFields();
}

QStringList RegisterSession::addColumns()
{
    return {QStringLiteral("Document_Title"), QStringLiteral("Document_Type"), QStringLiteral("Document_File_Number"),
            QStringLiteral("Database_Reference_Number"), QStringLiteral("Document_Criticality")};
}

void RegisterSession::addEntry(const QStringList &texts)
{
    // The row goes in whole: the marker and the five texts are written by
    // one insert (in one transaction with the title's sort key), so that a
    // program stopped at any moment leaves the whole entry or none of it.
    const QStringList columns = addColumns();
    bool started = false;
    try {
        m_source.moveLast();
        m_source.addNew();
        started = true;
        setField(Catalog::Col::marker(), LoanStatus::addedMarker());
        for (int i = 0; i < columns.size() && i < texts.size(); ++i)
            setField(columns[i], texts[i]);
        m_source.moveLast();
    } catch (...) {
        // Nothing was added: drop the half-made entry and show a real one.
        if (started) {
            m_source.cancelAdd();
            try {
                m_source.moveLast();
            } catch (const DbError &) {
            }
        }
        throw;
    }
}

void RegisterSession::deleteEntry()
{
    if (!Gates::pass(m_state, m_messages, Gates::Command::DeleteEntry, m_parent) || !entryToActOn())
        return;
    if (m_source.recordCount() <= 1) {
        m_messages.inform(QStringLiteral("Last record cannot be deleted - change details"), Title::manager(), m_parent);
        return;
    }
    // The question names the entry, so that the user sees which one goes.
    const RecordSet *rs = m_source.recordset();
    const QString question = QStringLiteral("Delete current entry\n\nEntry %1: %2")
                                 .arg(rs->text(Catalog::Col::id()), rs->text(Catalog::Col::title()));
    if (!m_messages.confirmDestructive(question, Title::manager(), m_parent))
        return;
    const qint64 entry = m_source.recordset()->currentKey();
    m_source.saveBoundFields();
    // The save may have found the entry deleted elsewhere, and the user
    // given it up: nothing else is deleted in its place.
    if (!m_source.hasRow() || m_source.recordset()->currentKey() != entry)
        return;
    m_source.deleteCurrent();
    m_source.moveFirst();
    m_source.saveBoundFields();
}

bool RegisterSession::confirmExit()
{
    return m_messages.confirm(QStringLiteral("Exit Pellory"), Title::manager(), m_parent);
}

void RegisterSession::leave()
{
    m_source.saveBoundFields();
    m_source.moveFirst();
}

void RegisterSession::recover()
{
    if (m_source.isOpen() && !m_source.hasRow() && m_source.recordCount() > 0)
        m_source.moveFirst();
}

QVariant RegisterSession::field(const QString &column) const
{
    return m_source.fieldValue(column);
}

void RegisterSession::setField(const QString &column, const QVariant &value)
{
    m_source.setFieldValue(column, value);
}

void RegisterSession::writeDate(const QString &key, const QDate &date)
{
    const DateTargetColumns target = dateTargetColumns(key);
    if (!target.isValid())
        return;
    const bool erase = !date.isValid();
    setField(target.display, erase ? QString() : DateCodec::display(date.day(), date.month(), date.year()));
    setField(target.twin, erase ? QString() : DateCodec::sortable(date.day(), date.month(), date.year()));
}

bool RegisterSession::hasEntry() const
{
    const RecordSet *rs = m_source.recordset();
    return m_source.isAdding() || (rs && rs->hasCurrent());
}

bool RegisterSession::isEmpty() const
{
    return m_source.isOpen() && !m_source.isAdding() && m_source.recordCount() == 0;
}

bool RegisterSession::entryToActOn()
{
    if (!isEmpty())
        return true;
    m_messages.inform(QStringLiteral("The register has no entries yet. Add the first one with Controls, "
                                     "Add entry (Ctrl+A), or click Add at the top of the window."),
                      Title::manager(), m_parent);
    return false;
}

QString RegisterSession::entryNumber() const
{
    const RecordSet *rs = m_source.recordset();
    if (m_source.isAdding() || !rs || !rs->hasCurrent())
        return QString();
    return rs->text(Catalog::Col::id());
}

BoundDataSource::Choice RegisterSession::resolve(const BoundDataSource::Conflict &conflict)
{
    using Choice = BoundDataSource::Choice;
    if (conflict.kind == BoundDataSource::Conflict::Kind::Deleted) {
        const bool keep = m_messages.choose(
            QStringLiteral("Another workstation has deleted this entry since it was shown here.\n\n"
                           "Keep what is on screen as a new entry, or drop it?"),
            Title::manager(), QStringLiteral("Keep as &New Entry"), QStringLiteral("&Drop It"), m_parent);
        return keep ? Choice::KeepAsNew : Choice::Drop;
    }
    QString text = QStringLiteral("Another workstation has changed this entry since it was shown here:\n");
    for (const auto &f : conflict.fields) {
        text += QStringLiteral("\n%1: theirs %2, yours %3")
                    .arg(labelOf(f.column), shown(f.theirs), shown(f.mine));
    }
    text += QStringLiteral("\n\nKeep their values for these fields, or write yours over them? "
                           "Your other changes are saved either way.");
    const bool theirs = m_messages.choose(text, Title::manager(), QStringLiteral("Keep &Theirs"),
                                          QStringLiteral("Write &Mine"), m_parent);
    return theirs ? Choice::KeepTheirs : Choice::WriteMine;
}
