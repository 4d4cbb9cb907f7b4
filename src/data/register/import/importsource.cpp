// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/register/import/importsource.h"

#include <QSet>

namespace Import {

// Each heading is simplified (blanks trimmed and collapsed), and an empty one is named by its
// place counted from 1. A name already seen, compared in lower case, gets " (2)", " (3)" and so on
// after its base until it is new: "Title", "title", "Title" become "Title", "title (2)", "Title
// (3)".
QStringList uniqueColumnNames(const QStringList &headings)
{
    QStringList names;
    QSet<QString> seen;
    for (int i = 0; i < headings.size(); ++i) {
        QString n = headings[i].simplified();
        if (n.isEmpty())
            n = QStringLiteral("Column %1").arg(i + 1);
        const QString base = n;
        for (int k = 2; seen.contains(n.toLower()); ++k)
            n = QStringLiteral("%1 (%2)").arg(base).arg(k);
        seen.insert(n.toLower());
        names.append(n);
    }
    return names;
}

MemorySource::MemorySource(QString name, QList<SourceColumn> columns, QList<QVariantList> rows)
    : m_name(std::move(name)), m_columns(std::move(columns)), m_rows(std::move(rows))
{
}

// Row numbers count from 1. A row shorter than the columns is padded with null values so that
// every value can be found by its column index. The fault is cleared because the caller may pass
// the same row again.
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
    // An empty source counts as fully read, which also avoids dividing by zero.
    return m_rows.isEmpty() ? 1.0 : double(m_next) / double(m_rows.size());
}

} // namespace Import
