// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/reports/reportstore.h"
#include "data/settings/messages.h"
#include "data/settings/runstate.h"
#include "data/db/catalog.h"
#include "data/db/datafolder.h"
#include "data/users/gates.h"

// Save conflicts are routed to resolve. Each loaded row takes m_new from whether the source is
// adding, then emits shown.
ReportStore::ReportStore(RunState &state, Messages &messages, QObject *parent)
    : QObject(parent), m_state(state), m_messages(messages)
{
    m_source.setConflictResolver([this](const BoundDataSource::Conflict &c) { return resolve(c); });
    connect(&m_source, &BoundDataSource::rowLoaded, this, [this] {
        m_new = m_source.isAdding();
        emit shown();
    });
}

const QStringList &ReportStore::columns()
{
    // These are the columns readDefinition returns texts for: the two titles, four search rows of
    // Field, Option and Find, then order, direction and output.
    static const QStringList cols = {
        QStringLiteral("Report_Type"), QStringLiteral("Report_Title"),
        QStringLiteral("Field01"), QStringLiteral("Option01"), QStringLiteral("Find01"),
        QStringLiteral("Field02"), QStringLiteral("Option02"), QStringLiteral("Find02"),
        QStringLiteral("Field03"), QStringLiteral("Option03"), QStringLiteral("Find03"),
        QStringLiteral("Field04"), QStringLiteral("Option04"), QStringLiteral("Find04"),
        QStringLiteral("FieldOrder"), QStringLiteral("Ass_Des"), QStringLiteral("Output"),
    };
    return cols;
}

const QList<QPair<QString, QString>> &ReportStore::newDefinition()
{
    // Built once, on first use. Each of the four search rows defaults to Document_Code_ISBN with
    // Like and empty search text. The order field is that same column, sorted ascending, and
    // output goes to Screen.
    static const QList<QPair<QString, QString>> values = [] {
        const QString code = QStringLiteral("Document_Code_ISBN");
        const QString like = QStringLiteral("Like");
        QList<QPair<QString, QString>> v;
        // Empty fields are stored as empty text, never as no value.
        const QString empty = QStringLiteral("");
        v << qMakePair(QStringLiteral("Report_Type"), empty) << qMakePair(QStringLiteral("Report_Title"), empty);
        for (int row = 1; row <= 4; ++row) {
            const QString n = QStringLiteral("0%1").arg(row);
            v << qMakePair(QStringLiteral("Field") + n, code) << qMakePair(QStringLiteral("Option") + n, like)
              << qMakePair(QStringLiteral("Find") + n, empty);
        }
        v << qMakePair(QStringLiteral("FieldOrder"), code)
          << qMakePair(QStringLiteral("Ass_Des"), QStringLiteral("Ascending  1-9 A-Z"))
          << qMakePair(QStringLiteral("Output"), QStringLiteral("Screen"));
        return v;
    }();
    return values;
}

void ReportStore::open()
{
    // The other calls that read m_source expect it to have been opened here first: the Reports
    // database of the data folder, its table as the record source, and the rows read in.
    m_source.setDatabaseName(m_state.dataFolder().path(Catalog::DatabaseId::Reports));
    m_source.setRecordSource(RecordSource::ofTable(table()));
    m_source.refresh();
}

bool ReportStore::hasDefinition() const
{
    return m_source.isOpen() && m_source.hasRow();
}

QString ReportStore::numberText() const
{
    // Shows "New" for a definition just added. Otherwise it shows its ID, or empty text when
    // currentId gives none.
    if (m_new)
        return QStringLiteral("New");
    const qint64 id = currentId();
    return id > 0 ? QString::number(id) : QString();
}

qint64 ReportStore::currentId() const
{
    const RecordSet *rs = m_source.recordset();
    // Returns 0 when there is no recordset, no current row, or an add is in progress. goTo treats
    // 0 as no target.
    if (!rs || m_source.isAdding() || !rs->hasCurrent())
        return 0;
    return rs->value(Catalog::Col::id()).toLongLong();
}

qint64 ReportStore::currentKey() const
{
    const RecordSet *rs = m_source.recordset();
    // Returns -1 without a recordset. Callers move back only to a key of 0 or more.
    return rs ? rs->currentKey() : -1;
}

QString ReportStore::text(const QString &column) const
{
    const QVariant v = m_source.fieldValue(column);
    // A null field value reads as empty text.
    return v.isNull() ? QString() : v.toString();
}

void ReportStore::loadDefinition()
{
    m_source.reload();
}

void ReportStore::saveDefinition()
{
    // Reset before each save, so it reflects only this save. resolve sets it when the user drops a
    // definition deleted elsewhere.
    m_dropped = false;
    m_source.saveBoundFields();
}

void ReportStore::nextDefinition()
{
    m_dropped = false;
    if (!m_source.stepNext())
        m_messages.inform(userText(m_state, QStringLiteral(" - No Further Print Entries")), Title::manager(), m_parent);
}

void ReportStore::previousDefinition()
{
    m_dropped = false;
    if (!m_source.stepPrevious())
        m_messages.inform(userText(m_state, QStringLiteral(" - No Previous Print Entries")), Title::manager(),
                          m_parent);
}

void ReportStore::addDefinition()
{
    // The definition being left is saved on its own first, so that a failed
    // add cannot take its edits with it.
    saveDefinition();
    // The key of the definition being left is remembered so that a failed add can return to it.
    const qint64 left = currentKey();
    Database &db = *m_source.database();
    try {
        inTransaction(db, [this] {
            m_source.addNew();
            for (const auto &[column, value] : newDefinition())
                m_source.setFieldValue(column, value);
            // Inserts the row and makes it the current one; the second save
            // finds nothing changed.
            saveDefinition();
            saveDefinition();
        });
    } catch (...) {
        // Nothing was added: show the definition that was left.
        m_source.cancelAdd();
        try {
            m_source.refresh();
            if (left >= 0)
                m_source.moveToBookmark(left);
        } catch (const DbError &) {
        }
        throw;
    }
    // Set after the transaction has returned, as well as by the rowLoaded handler. A completed add
    // is therefore always shown as new.
    m_new = true;
    emit shown();
}

bool ReportStore::deleteEntry()
{
    // The permission gate is here only; deleteDefinition does not check it.
    if (!Gates::pass(m_state, m_messages, Gates::Command::ReportDelete, m_parent))
        return false;
    return deleteDefinition();
}

bool ReportStore::deleteDefinition()
{
    if (!hasDefinition())
        return false;
    auto refuseLast = [this] {
        m_messages.stop(userText(m_state, QStringLiteral(" - Last record cannot be deleted - change details")),
                        Title::manager(), m_parent);
    };
    // Deletion is refused when one definition or none remains. The count is checked again inside
    // the transaction.
    if (definitionCount() <= 1) {
        refuseLast();
        return false;
    }
    if (!m_messages.confirmDestructive(userText(m_state, QStringLiteral(" - Delete Entry")), Title::manager(), m_parent))
        return false;
    // Counted again under the write lock: another workstation may have
    // deleted the others meanwhile.
    Database &db = *m_source.database();
    const bool deleted = inTransaction(db, [this] {
        if (definitionCount() <= 1)
            return false;
        m_source.deleteCurrent();
        return true;
    });
    if (!deleted) {
        refuseLast();
        return false;
    }
    // After a delete, the first definition is shown.
    m_source.moveFirst();
    return true;
}

bool ReportStore::findId(qint64 id)
{
    return m_source.findFirst(Criteria::where(Catalog::Col::id(), Term::Op::Equal, id));
}

bool ReportStore::goTo(qint64 id)
{
    // 0 is what currentId gives for no definition, so it is never looked up.
    if (id == 0)
        return false;
    // The shown definition is saved before leaving it. If that save dropped it, the move stops
    // there.
    saveDefinition();
    if (m_dropped)
        return false;
    // The current key is remembered so that, if a refresh finds nothing, the view returns to where
    // it was.
    const qint64 here = currentKey();
    if (findId(id))
        return true;
    // A definition added at another workstation since the store was opened
    // is not among the rows read then: read them again.
    QSqlQuery q = m_source.database()->exec(
        QStringLiteral("SELECT count(*) FROM %1 WHERE ID = ?").arg(quoteIdent(table())), {id});
    // The source is reread only when the ID exists in the table. When the count is 0, the user is
    // told without a refresh.
    if (q.next() && q.value(0).toLongLong() > 0) {
        m_source.refresh();
        if (findId(id))
            return true;
        if (here >= 0)
            m_source.moveToBookmark(here);
    }
    m_messages.inform(userText(m_state, QStringLiteral(" - Report %1 no longer exists - it may have been deleted "
                                                       "at another workstation")
                                            .arg(id)),
                      Title::manager(), m_parent);
    return false;
}

void ReportStore::close()
{
    // Edits are saved before the source closes.
    saveDefinition();
    m_source.close();
}

void ReportStore::recover()
{
    // Acts only when the source is open but has no row, for example after a failed add. It cancels
    // any add and rereads the rows.
    if (!m_source.isOpen() || m_source.hasRow())
        return;
    m_source.cancelAdd();
    m_source.refresh();
}

int ReportStore::definitionCount()
{
    // Counted by a fresh query rather than from the loaded rows, so definitions added or deleted
    // at other workstations are included. Returns 0 when the query yields no row.
    QSqlQuery q = m_source.database()->exec(QStringLiteral("SELECT count(*) FROM %1").arg(quoteIdent(table())));
    return q.next() ? q.value(0).toInt() : 0;
}

QList<ReportStore::Listed> ReportStore::listDefinitions(const DataFolder &folder)
{
    // Opens a connection of its own to the Reports database, apart from m_source. IDs and titles
    // are read by position over the same count.
    std::unique_ptr<Database> db = folder.open(Catalog::DatabaseId::Reports);
    RecordSet rs(*db, RecordSource::ofTable(table(), QStringLiteral("Report_Title")));
    const int count = rs.recordCount();
    const QVariantList ids = rs.valuesAt(0, count, Catalog::Col::id());
    const QVariantList titles = rs.valuesAt(0, count, QStringLiteral("Report_Title"));
    QList<Listed> out;
    for (int i = 0; i < count && i < ids.size(); ++i) {
        if (ids[i].isNull())
            continue;   // deleted meanwhile
        // A missing or null title becomes empty text.
        out.append({ids[i].toLongLong(), i < titles.size() && !titles[i].isNull() ? titles[i].toString() : QString()});
    }
    return out;
}

std::optional<QHash<QString, QString>> ReportStore::readDefinition(const DataFolder &folder, qint64 id)
{
    // Uses its own connection, filtered by ID. Returns nullopt when no row is found or none
    // becomes current, and otherwise one text per entry of columns().
    std::unique_ptr<Database> db = folder.open(Catalog::DatabaseId::Reports);
    RecordSource source = RecordSource::ofTable(table());
    source.where = Criteria::where(Catalog::Col::id(), Term::Op::Equal, id);
    RecordSet rs(*db, source);
    if (rs.recordCount() == 0)
        return std::nullopt;
    rs.moveFirst();
    if (!rs.hasCurrent())
        return std::nullopt;
    QHash<QString, QString> texts;
    for (const QString &column : columns())
        texts.insert(column, rs.text(column));
    return texts;
}

BoundDataSource::Choice ReportStore::resolve(const BoundDataSource::Conflict &conflict)
{
    using Choice = BoundDataSource::Choice;
    // For a deletion elsewhere, keeping saves the shown values as a new definition. Dropping also
    // sets m_dropped, which goTo checks after its save.
    if (conflict.kind == BoundDataSource::Conflict::Kind::Deleted) {
        const bool keep = m_messages.choose(
            QStringLiteral("Another workstation has deleted this report definition since it was shown here.\n\n"
                           "Keep what is on screen as a new definition, or drop it?"),
            Title::manager(), QStringLiteral("Keep as &New Definition"), QStringLiteral("&Drop It"), m_parent);
        if (!keep)
            m_dropped = true;
        return keep ? Choice::KeepAsNew : Choice::Drop;
    }
    QString text = QStringLiteral("Another workstation has changed this report definition since it was shown here:\n");
    // Each differing field is listed with its catalog label, or its column name when the label is
    // empty. Both values are simplified and quoted, and an empty value shows as "(empty)".
    for (const auto &f : conflict.fields) {
        const Catalog::Column *c = Catalog::column(table(), f.column);
        const QString label = c && *c->label ? QString::fromLatin1(c->label) : f.column;
        auto shownText = [](const QVariant &v) {
            const QString t = v.isNull() ? QString() : v.toString().simplified();
            return t.isEmpty() ? QStringLiteral("(empty)") : QStringLiteral("\"%1\"").arg(t);
        };
        text += QStringLiteral("\n%1 (%2): theirs %3, yours %4")
                    .arg(label, f.column, shownText(f.theirs), shownText(f.mine));
    }
    text += QStringLiteral("\n\nKeep their values for these fields, or write yours over them? "
                           "Your other changes are saved either way.");
    // One answer covers every listed field: their values kept, or these ones written over them.
    const bool theirs = m_messages.choose(text, Title::manager(), QStringLiteral("Keep &Theirs"),
                                          QStringLiteral("Write &Mine"), m_parent);
    return theirs ? Choice::KeepTheirs : Choice::WriteMine;
}
