// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a report shows the register's values: dates in the form the layout
// chooses, and the names picked one after another into a field (the people
// of Distribution, the words of Keywords) as a list.

#include <QSet>
#include <QString>
#include <QStringList>

namespace ReportFormat {

// The columns that hold dates: the display columns (09,Oct,2000) and their
// sortable twins (2000,10,09), by their stored names.
bool isDateColumn(const QString &column);
// The display column of a date column: itself, or the one a twin belongs to.
QString dateDisplayColumn(const QString &column);

// What is wrong with a date form, or empty text when nothing is. A form is
// made of the pieces d, dd (day), ddd, dddd (weekday), M, MM, MMM, MMMM
// (month) and yy, yyyy (year); any other character but a letter stands for
// itself, and so does text between single quotes.
QString dateFormFault(const QString &form);
// A stored date, in either stored form, written in `form`; in the register's
// own form (09,Oct,2000) when form is empty. A text that is no date is
// returned as it is.
QString date(const QString &value, const QString &form);
// A stored date as yyyy-mm-dd, or empty text for a text that is no date.
QString isoDate(const QString &value);

// The lookup table whose values are picked one after another into a column
// (People for Distribution), or empty text.
QString pickedFrom(const QString &column);
// The items of a field filled by picks: each of its lines, split into the
// names it is made of where the line is nothing but names of `names` (in
// lower case) joined by single blanks, as picking joins them. Any other line
// is one item.
QStringList pickedItems(const QString &value, const QSet<QString> &names);

} // namespace ReportFormat
