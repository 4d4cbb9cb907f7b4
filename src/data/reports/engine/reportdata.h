// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The entries of one report: the register rows a layout needs, the ones the
// selection keeps, in the order the sort asks for, cut into groups.

#include "data/reports/engine/formula.h"
#include "data/reports/engine/layout.h"
#include "data/reports/engine/registersource.h"

#include <QDate>
#include <QHash>
#include <QSet>

struct ReportData {
    RegisterRows rows;           // every entry read
    QVector<int> order;          // the selected entries, sorted
    int groupColumn = -1;        // value index of the group field, or -1
    QVector<int> groupStarts;    // positions in order where a group begins
    QString organisation;        // organisation name for the report header
    QDate printDate;
    QString printedBy;           // who printed it (the signed-in user), or empty
    QString heading;             // a definition's title to head the report with, or empty
    QString words;               // the selection and the order in words
    int idColumn = -1;           // value index of the entry number, or -1
    // By stored column filled by picks (Distribution): the names of its
    // lookup table, in lower case.
    QHash<QString, QSet<QString>> pickedNames;

    int entryCount() const { return int(order.size()); }
    const QString *entry(int position) const { return rows.row(order.at(position)); }
    // The group holding the entry at position (groupStarts index).
    int groupOf(int position) const;
    int groupSize(int group) const;
};

namespace ReportSelection {

// Sorts order (indexes into rows) by the values at the given value indexes,
// each ascending or descending, in the program's alphabetical order (see
// Collation): empty text first, equal entries in entry-number order (order
// must come in that order).
struct SortKey {
    int column;
    bool descending;
    // The column that holds the register's stored sort keys of this one
    // (see Collation::storedKey), or -1: a stored key of the present form
    // is taken as it is, the others are made.
    int storedKeys = -1;
};
void sort(const RegisterRows &rows, QVector<int> &order, const QVector<SortKey> &keys);

// Reads the entries of a report: checks the layout's fields, the selection
// formula (the layout's own one joined by And with the one handed in) and
// the sort field against the register, then reads, selects and sorts, and
// puts the selection and the order into words. Throws ReportError
// (LayoutError, FormulaError).
ReportData load(RegisterSource &source, ReportLayout &layout, const QString &selectionFormula,
                const QString &sortField, const QDate &today);

// A column as the report's readers know it: its heading or label in the
// layout (a date's sortable twin goes by its display column's; the group
// field by the word before ": {value}" in its heading), else its label in the
// register's windows, else its name with blanks for "_".
QString columnLabel(const ReportLayout &layout, const QString &column);

} // namespace ReportSelection
