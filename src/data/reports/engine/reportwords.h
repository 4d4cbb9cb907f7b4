// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A report's selection and order in words, for the line under its heading:
//
//   Location is "Laboratory 2", Document Type contains "Proc"; by Issued, ascending
//
// Conditions that compare a field with a text (the form the Print
// Supervisor's criteria take, whichever side the field stands on, letter
// case ignored) read as the field, a word for the comparison and the text;
// a date is written as the report writes dates. Any other condition is
// written out with the fields' labels.

#include "data/reports/engine/formula.h"

#include <functional>

namespace ReportWords {

struct Vocabulary {
    // A column as people read it: "Issued" for Date_Issue_.
    std::function<QString(const QString &column)> label;
    // A value of a column as the report shows it (a date in the report's
    // form); the value as it is by default.
    std::function<QString(const QString &column, const QString &value)> value;
};

// The conditions of a selection formula, or empty text for the empty one.
QString selection(const ReportFormula::Formula &formula, const Vocabulary &words);

// The order of the entries: by the group field, then by the sort field or
// in entry-number order.
QString order(const QString &groupColumn, const ReportFormula::SortField &sort, const Vocabulary &words);

// The whole line: the conditions (or "Every entry of the register") and
// the order, joined by a semicolon.
QString line(const ReportFormula::Formula &formula, const QString &groupColumn,
             const ReportFormula::SortField &sort, const Vocabulary &words);

} // namespace ReportWords
