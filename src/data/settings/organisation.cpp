// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/settings/organisation.h"
#include "data/db/catalog.h"
#include "data/db/datafolder.h"

namespace {
// The one name serves both for the column list from the catalog and for the record source.
const QString kTable = QStringLiteral("User");
}

QStringList OrganisationDetails::columns()
{
    QStringList out;
    // The column names come in the catalog's order.
    for (const Catalog::Column &c : Catalog::table(kTable)->columns)
        out << QString::fromLatin1(c.name);
    return out;
}

void OrganisationDetails::open(const DataFolder &folder)
{
    // The flag is cleared first, so if any step below throws, the details stay closed and save
    // does nothing.
    m_open = false;
    // The fields are bound only on the first open; a reopen finds columns already bound and does
    // not bind them twice. Each getter reads m_values, and each setter stores a Null as empty
    // text.
    if (m_source.boundColumns().isEmpty()) {
        for (const QString &column : columns()) {
            m_source.bind(column, [this, column] { return QVariant(m_values.value(column)); },
                          [this, column](const QVariant &v) {
                              m_values.insert(column, v.isNull() ? QString() : v.toString());
                          });
        }
    }
    m_source.setDatabaseName(folder.path(Catalog::DatabaseId::Users));
    m_source.setRecordSource(RecordSource::ofTable(kTable));
    m_source.refresh();
    m_source.moveFirst();
    // An empty table counts as a failure: DbError is thrown and the details stay closed.
    if (m_source.recordCount() == 0)
        throw DbError(QStringLiteral("the table User holds no row"));
    m_open = true;
}

void OrganisationDetails::save()
{
    // Before a successful open nothing is written.
    if (!m_open)
        return;
    m_source.saveBoundFields();
}
