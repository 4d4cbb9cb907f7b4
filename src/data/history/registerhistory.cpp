// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/history/registerhistory.h"
#include "data/db/database.h"

#include <algorithm>

namespace RegisterHistory {

// Reads only the Register database, where the documents table holds the entries; number picks the
// row whose history History::rowHistory returns.
QList<History::Record> entry(const DataFolder &folder, qint64 number)
{
    const auto db = folder.open(Catalog::DatabaseId::Register);
    return History::rowHistory(*db, Catalog::documentsTable(), number);
}

// Gathers each database in Catalog::databases() in turn under the same filter. Each opened handle
// lasts only for its own turn of the loop.
QList<History::Record> changes(const DataFolder &folder, const History::Filter &filter)
{
    QList<History::Record> out;
    for (Catalog::DatabaseId id : Catalog::databases()) {
        const auto db = folder.open(id);
        out += History::changes(*db, filter);
    }
    // Each database's records are in their own order already; together, by time.
    std::stable_sort(out.begin(), out.end(), [](const History::Record &a, const History::Record &b) {
        // Newest first by changedAt. Because the sort is stable, records with equal times keep the
        // order of the databases and, within one database, their own order.
        return a.changedAt > b.changedAt;
    });
    return out;
}

QStringList users(const DataFolder &folder)
{
    QStringList out;
    for (Catalog::DatabaseId id : Catalog::databases()) {
        const auto db = folder.open(id);
        for (const QString &u : History::users(*db)) {
            // A name found in several databases is kept once. The test is case sensitive, so "ann"
            // and "Ann" both stay, and the case-insensitive sort leaves their relative order
            // unspecified.
            if (!out.contains(u))
                out << u;
        }
    }
    std::sort(out.begin(), out.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    return out;
}

QList<Checked> check(const DataFolder &folder)
{
    QList<Checked> out;
    for (Catalog::DatabaseId id : Catalog::databases()) {
        const auto db = folder.open(id);
        out.append({Catalog::fileName(id), History::check(*db)});
    }
    return out;
}

QString describe(const QList<Checked> &checked)
{
    QStringList lines;
    for (const Checked &c : checked) {
        // A sound chain reports its record count and any other reports only its problem. The lines
        // are joined without a trailing newline, so an empty list gives an empty string.
        if (c.result.sound)
            lines << QStringLiteral("%1: %2 records, the chain is whole.").arg(c.database).arg(c.result.records);
        else
            lines << QStringLiteral("%1: %2").arg(c.database, c.result.problem);
    }
    return lines.join(QLatin1Char('\n'));
}

QList<History::DeletedRow> deletedEntries(const DataFolder &folder)
{
    const auto db = folder.open(Catalog::DatabaseId::Register);
    return History::deletedRows(*db, Catalog::documentsTable());
}

qint64 restore(const DataFolder &folder, qint64 number)
{
    const auto db = folder.open(Catalog::DatabaseId::Register);
    return History::restore(*db, Catalog::documentsTable(), number);
}

void settingChanged(const DataFolder &folder, const QString &setting, const QString &before, const QString &after)
{
    // Equal values record nothing, so saving unchanged settings leaves no history.
    if (before == after)
        return;
    const auto db = folder.open(Catalog::DatabaseId::Users);
    History::settingChanged(*db, setting, before, after);
}

QString fieldLabel(const QString &table, const QString &column)
{
    const Catalog::Column *c = Catalog::column(table, column);
    // An unknown column or an empty label falls back to the column name. A label has its
    // whitespace collapsed, e.g. "Job  Title\n" becomes "Job Title".
    if (!c || !*c->label)
        return column;
    return QString::fromLatin1(c->label).simplified();
}

} // namespace RegisterHistory
