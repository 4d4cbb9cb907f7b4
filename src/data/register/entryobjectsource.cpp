// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/register/entryobjectsource.h"
#include "data/settings/runstate.h"
#include "data/db/catalog.h"
#include "data/db/database.h"
#include "data/db/datafolder.h"
#include "data/db/recordset.h"
#include "data/register/storedobject.h"

namespace {
const QString kColumn = QStringLiteral("OLE_Picture");
}

EntryObjectSource::EntryObjectSource(const RunState &state)
    : m_db(state.dataFolder().open(Catalog::DatabaseId::Register))
{
    // The record set over the Documents table lives as long as this object: find moves its current
    // row and store writes through it. The column check here lets later value(kColumn) calls
    // assume the column exists.
    m_rs = std::make_unique<RecordSet>(*m_db, RecordSource::ofTable(QStringLiteral("Documents")));
    if (!m_rs->hasColumn(kColumn))
        throw DbError(QStringLiteral("The register has no column %1.").arg(kColumn));
}

EntryObjectSource::~EntryObjectSource() = default;

bool EntryObjectSource::find(const QString &entryNumber)
{
    bool ok = false;
    // The text is trimmed first, so " 42 " finds entry 42. An empty or non-numeric text fails the
    // conversion, and find returns false without querying.
    const qlonglong id = entryNumber.trimmed().toLongLong(&ok);
    if (!ok)
        return false;
    const bool found = m_rs->findFirst(Criteria::where(QStringLiteral("ID"), Term::Op::Equal, id));
    // The value as read becomes the baseline that store compares against. A failed find clears it.
    m_found = found ? m_rs->value(kColumn) : QVariant();
    return found;
}

std::optional<QByteArray> EntryObjectSource::storedValue() const
{
    if (!m_rs->hasCurrent())
        return std::nullopt;
    return StoredObjects::columnBytes(m_rs->value(kColumn));
}

void EntryObjectSource::store(const std::optional<QByteArray> &value)
{
    m_rs->edit();
    // No object: the column holds NULL.
    m_rs->setValue(kColumn, value ? QVariant(*value) : QVariant());
    RecordSet::Checked checked;
    try {
        // The write happens only if the column still holds m_found. If it throws, the pending edit
        // is cancelled so the record set does not stay in edit mode before the exception is
        // rethrown.
        checked = m_rs->updateIfUnchanged({{kColumn, m_found}});
    } catch (...) {
        m_rs->cancelUpdate();
        throw;
    }
    // Any result other than Written cancels the edit first, so the record set has left edit mode
    // before either exception below is thrown.
    if (checked.result != RecordSet::Checked::Result::Written)
        m_rs->cancelUpdate();
    if (checked.result == RecordSet::Checked::Result::Gone)
        throw DbError(QStringLiteral("The entry has been deleted meanwhile, so its object cannot be stored."));
    if (checked.result == RecordSet::Checked::Result::Changed)
        throw DbError(QStringLiteral("Another workstation has changed this entry's object since this window "
                                     "opened, so this one has not been stored over it."));
    // After a write, the new value becomes the baseline, so a second store from the same window is
    // checked against what this one wrote.
    m_found = value ? QVariant(*value) : QVariant();
    m_rs->moveFirst();
}
