/*
 * Reads and writes the OLE_Picture column of one register entry: find moves a record set on the
 * Documents table to the entry with that ID, storedValue returns the column's bytes there and
 * store writes new ones.
 */
#include "register/objects/entryobjectsource.h"
#include "app/runstate.h"
#include "db/database.h"
#include "db/recordset.h"
#include "register/objects/storedobject.h"

namespace {
const QString kColumn = QStringLiteral("OLE_Picture");
}

EntryObjectSource::EntryObjectSource(const RunState &state)
    : m_db(std::make_unique<Database>(state.dataFile(QStringLiteral("\\Document.MDB"))))
{
    m_rs = std::make_unique<RecordSet>(*m_db, RecordSource::ofTable(QStringLiteral("Documents")));
    if (!m_rs->hasColumn(kColumn))
        throw DbError(QStringLiteral("The register has no column %1.").arg(kColumn));
}

EntryObjectSource::~EntryObjectSource() = default;

bool EntryObjectSource::find(const QString &entryNumber)
{
    bool ok = false;
    // Spaces around the number are ignored; text that is not a whole number, such as "42a",
    // returns false without searching.
    const qlonglong id = entryNumber.trimmed().toLongLong(&ok);
    if (!ok)
        return false;
    return m_rs->findFirst(Criteria::where(QStringLiteral("ID"), Term::Op::Equal, id));
}

std::optional<QByteArray> EntryObjectSource::storedValue() const
{
    if (!m_rs->hasCurrent())
        return std::nullopt;
    return StoredObjects::columnBytes(m_rs->rawValue(kColumn));
}

void EntryObjectSource::store(const std::optional<QByteArray> &value)
{
    m_rs->edit();
    // No object: the column holds NULL.
    m_rs->setValue(kColumn, value ? QVariant(*value) : QVariant());
    bool exists = false;
    try {
        exists = m_rs->update();
    } catch (...) {
        // Cancelling first takes the record set out of edit mode before the error goes on to the
        // caller.
        m_rs->cancelUpdate();
        throw;
    }
    if (!exists)
        throw DbError(QStringLiteral("The entry has been deleted meanwhile, so its object cannot be stored."));
    m_rs->moveFirst();
}
