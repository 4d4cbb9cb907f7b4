// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/register/import/importsource.h"

namespace Import {

MemorySource::MemorySource(QString name, QList<SourceColumn> columns, QList<QVariantList> rows)
    : m_name(std::move(name)), m_columns(std::move(columns)), m_rows(std::move(rows))
{
}

bool MemorySource::next(SourceRow &row)
{
    if (m_next >= m_rows.size())
        return false;
    row.number = m_next + 1;
    row.values = m_rows[m_next++];
    while (row.values.size() < m_columns.size())
        row.values.append(QVariant());
    row.fault.clear();
    return true;
}

double MemorySource::progress() const
{
    return m_rows.isEmpty() ? 1.0 : double(m_next) / double(m_rows.size());
}

} // namespace Import
