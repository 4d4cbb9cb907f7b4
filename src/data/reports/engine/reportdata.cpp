// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/reports/engine/reportdata.h"
#include "data/reports/engine/reportformat.h"
#include "data/reports/engine/reportwords.h"
#include "data/db/catalog.h"
#include "data/db/textmatch.h"
#include "data/db/collation.h"

#include <algorithm>

// Turns a register and a layout into the ordered, grouped entries a report prints. load() binds
// the layout's field names, parses the selection and sort handed in and the layout's own, gathers
// each needed column once and reads them through RegisterSource. It keeps the rows the combined
// selection matches, sorts those row indexes and marks where each group begins. groupOf and
// groupSize answer questions about positions from groupStarts, and columnLabel supplies the words
// that describe the selection. Faults in the layout's own formula or sort become LayoutError on
// its line, while faults in what was handed in stay FormulaError.
int ReportData::groupOf(int position) const
{
    // upper_bound finds the first group starting after the position, so the group is the one
    // before it: with starts {0,3,7}, position 5 gives index 2 minus 1, group 1. With no starts
    // every position gives -1.
    auto it = std::upper_bound(groupStarts.begin(), groupStarts.end(), position);
    return int(it - groupStarts.begin()) - 1;
}

int ReportData::groupSize(int group) const
{
    const int start = groupStarts.at(group);
    // The last group runs to the end of the entries: starts {0,3,7} with 10 entries give group 2 a
    // size of 3.
    const int end = group + 1 < groupStarts.size() ? groupStarts.at(group + 1) : entryCount();
    return end - start;
}

namespace ReportSelection {

QString columnLabel(const ReportLayout &layout, const QString &column)
{
    const QString display = ReportFormat::dateDisplayColumn(column);
    // When dateDisplayColumn names a column, that name is the one labelled.
    const QString name = display.isEmpty() ? column : display;
    auto same = [&](const QString &field) { return field.compare(name, Qt::CaseInsensitive) == 0; };
    // A label is found in this order: table heading, card field label, group field label, group
    // header prefix, catalog label, and last the name with underscores as spaces.
    for (const LayoutColumn &c : layout.columns)
        if (same(c.field) && !c.heading.trimmed().isEmpty())
            return c.heading.trimmed();
    for (const QVector<LayoutField> *fields : {&layout.cardFields, &layout.groupFields})
        for (const LayoutField &f : *fields)
            if (same(f.field) && !f.label.trimmed().isEmpty())
                return f.label.trimmed();
    // A group headed "Borrower: {value}" goes by Borrower.
    if (same(layout.groupField)) {
        const qsizetype colon = layout.groupHeader.indexOf(QLatin1String(": {value}"));
        // The prefix must be real text without placeholders: "{value}" alone has no colon before
        // it, and "{count}: {value}" has a brace in it, so neither gives a label.
        if (colon > 0 && !layout.groupHeader.left(colon).contains(QLatin1Char('{')))
            return layout.groupHeader.left(colon).trimmed();
    }
    if (const Catalog::Column *c = Catalog::column(Catalog::documentsTable(), name); c && *c->label)
        return QString::fromLatin1(c->label).simplified();
    return QString(name).replace(QLatin1Char('_'), QLatin1Char(' ')).trimmed();
}

void sort(const RegisterRows &rows, QVector<int> &order, const QVector<SortKey> &keys)
{
    if (keys.isEmpty() || order.size() < 2)
        return;
    // The sort keys of the values, made once, in their stored form (whose
    // plain order is the alphabetical one): a key the register keeps is
    // taken as it is.
    const int width = int(rows.columns.size());
    // Keys are indexed by row number and sized for all rows, but only rows in order are filled.
    QVector<QVector<QString>> sortKeys(keys.size());
    const QString tag = Collation::versionTag();
    for (int k = 0; k < keys.size(); ++k) {
        sortKeys[k].resize(rows.count);
        const int stored = keys[k].storedKeys;
        for (int r : order) {
            if (stored >= 0) {
                const QString &key = rows.values.at(qsizetype(r) * width + stored);
                // A stored key is reused only when it carries the current collation tag; any other
                // key is rebuilt from the value.
                if (key.startsWith(tag)) {
                    sortKeys[k][r] = key;
                    continue;
                }
            }
            sortKeys[k][r] = Collation::storedKey(rows.values.at(qsizetype(r) * width + keys[k].column));
        }
    }
    // The first key that differs decides, and descending flips it. Entries equal on every key
    // compare false, so stable_sort keeps their read order, which is entry number.
    const auto before = [&](int a, int b) {
        for (int k = 0; k < keys.size(); ++k) {
            const int c = QStringView(sortKeys[k][a]).compare(QStringView(sortKeys[k][b]));
            if (c != 0)
                return keys[k].descending ? c > 0 : c < 0;
        }
        return false;
    };
    // Entries read in their order already need no sorting.
    if (std::is_sorted(order.begin(), order.end(), before))
        return;
    std::stable_sort(order.begin(), order.end(), before);
}

ReportData load(RegisterSource &source, ReportLayout &layout, const QString &selectionFormula,
                const QString &sortField, const QDate &today)
{
    using namespace ReportFormula;
    // Binding comes first so that every later lookup and the read use stored names.
    LayoutReader::bindFields(layout, [&](const QString &f) { return source.column(f); });

    // A fault in the handed-in formula propagates unchanged; only the layout's own is rewrapped
    // with its line.
    Formula handed = Formula::parse(selectionFormula, QStringLiteral("Selection formula"));
    Formula own;
    try {
        own = Formula::parse(layout.selection, QStringLiteral("selection"));
    } catch (const FormulaError &e) {
        throw LayoutError(layout.fileName, layout.selectionLine, e.message());
    }
    SortField sortBy = SortField::parse(sortField, QStringLiteral("Sort field"));
    SortField ownSort;
    try {
        ownSort = SortField::parse(layout.sort, QStringLiteral("sort"));
    } catch (const FormulaError &e) {
        throw LayoutError(layout.fileName, layout.sortLine, e.message());
    }

    // Every column the report needs, each read once.
    QStringList needed;
    // Empty names (no group field, no card title) are skipped and repeats are read once.
    auto need = [&](const QString &stored) {
        if (!stored.isEmpty() && !needed.contains(stored))
            needed << stored;
    };
    need(layout.groupField);
    for (const LayoutField &f : layout.groupFields) need(f.field);
    for (const LayoutColumn &c : layout.columns) need(c.field);
    need(layout.cardTitle);
    for (const LayoutField &f : layout.cardFields) need(f.field);
    // The entry number, for the CSV export.
    need(source.column(QStringLiteral("ID")));

    auto lookup = [&](const QString &column) { return source.column(column); };
    // Every field a formula names must exist in the register before the read, or its rows could
    // not be tested.
    for (const FieldRef &f : handed.fields()) {
        const QString stored = lookup(f.column);
        if (stored.isEmpty())
            throw FormulaError(QStringLiteral("Selection formula"), selectionFormula, f.offset,
                               QStringLiteral("the register has no field {%1.%2}").arg(TableName, f.column));
        need(stored);
    }
    for (const FieldRef &f : own.fields()) {
        const QString stored = lookup(f.column);
        if (stored.isEmpty())
            throw LayoutError(layout.fileName, layout.selectionLine,
                              QStringLiteral("selection: at character %1: the register has no field {%2.%3}")
                                  .arg(f.offset + 1).arg(TableName, f.column));
        need(stored);
    }
    QString sortColumn, ownSortColumn;
    if (sortBy.present) {
        sortColumn = lookup(sortBy.column);
        if (sortColumn.isEmpty())
            throw FormulaError(QStringLiteral("Sort field"), sortField, sortBy.offset,
                               QStringLiteral("the register has no field {%1.%2}").arg(TableName, sortBy.column));
        need(sortColumn);
    }
    if (ownSort.present) {
        ownSortColumn = lookup(ownSort.column);
        if (ownSortColumn.isEmpty())
            throw LayoutError(layout.fileName, layout.sortLine,
                              QStringLiteral("sort: the register has no field {%1.%2}").arg(TableName, ownSort.column));
        need(ownSortColumn);
    }

    // The register keeps the sort keys of some columns (the title's): read
    // with them, they need not be made again.
    auto storedKeysOf = [&](const QString &column) {
        const Catalog::Column *c = Catalog::column(Catalog::documentsTable(), column);
        return c && c->sortKey ? source.column(QString::fromLatin1(c->sortKey)) : QString();
    };
    // The layout's own sort is included only when none is handed in, matching the keys built
    // below.
    for (const QString &column : {layout.groupField, sortColumn, ownSort.present && !sortBy.present ? ownSortColumn : QString()})
        if (!column.isEmpty())
            need(storedKeysOf(column));

    ReportData data;
    data.printDate = today;
    data.rows = source.read(needed);
    const RegisterRows &rows = data.rows;
    // Stays -1 when the register has no ID column.
    data.idColumn = rows.indexOf(source.column(QStringLiteral("ID")));
    auto indexOf = [&](const QString &column) { return rows.indexOf(lookup(column)); };
    // The layout's selection and the handed-in one must both hold for an entry to be kept.
    Formula selection = Formula::both(own, handed);
    selection.bind(indexOf);

    Context ctx;
    // Today is written as a four-digit year, two-digit month and two-digit day, separated by
    // commas.
    ctx.today = QStringLiteral("%1,%2,%3").arg(today.year(), 4, 10, QLatin1Char('0'))
                    .arg(today.month(), 2, 10, QLatin1Char('0')).arg(today.day(), 2, 10, QLatin1Char('0'));
    data.order.reserve(rows.count);
    for (int r = 0; r < rows.count; ++r) {
        // The context points straight into the read values, so it holds only while data.rows is
        // unchanged.
        ctx.values = rows.row(r);
        if (selection.matches(ctx))
            data.order.push_back(r);
    }

    // The group field first, then the sort field handed in, then the
    // layout's own; entry number settles the rest.
    QVector<SortKey> keys;
    auto storedIndex = [&](const QString &column) {
        const QString stored = storedKeysOf(column);
        return stored.isEmpty() ? -1 : rows.indexOf(stored);
    };
    if (layout.grouped()) {
        data.groupColumn = rows.indexOf(layout.groupField);
        // The group key comes first and always ascends, so each group's entries lie together.
        keys.push_back({data.groupColumn, false, storedIndex(layout.groupField)});
    }
    // A handed-in sort replaces the layout's own rather than adding to it.
    if (sortBy.present)
        keys.push_back({rows.indexOf(sortColumn), sortBy.descending, storedIndex(sortColumn)});
    else if (ownSort.present)
        keys.push_back({rows.indexOf(ownSortColumn), ownSort.descending, storedIndex(ownSortColumn)});
    sort(rows, data.order, keys);

    ReportWords::Vocabulary words;
    words.label = [&](const QString &column) { return columnLabel(layout, column); };
    words.value = [&](const QString &column, const QString &value) {
        return ReportFormat::isDateColumn(column) ? ReportFormat::date(value, layout.dateForm) : value;
    };
    // The words describe the selection, the grouping and whichever sort is in effect.
    data.words = ReportWords::line(selection, layout.groupField, sortBy.present ? sortBy : ownSort, words);

    if (data.groupColumn >= 0) {
        // A group holds the entries its sort puts together.
        for (int i = 0; i < data.order.size(); ++i) {
            // This relies on the order being sorted by the group key first: group values A, A, B
            // give starts {0, 2}.
            if (i == 0 || Collation::compare(data.entry(i)[data.groupColumn], data.entry(i - 1)[data.groupColumn]) != 0)
                data.groupStarts.push_back(i);
        }
    }
    return data;
}

} // namespace ReportSelection
