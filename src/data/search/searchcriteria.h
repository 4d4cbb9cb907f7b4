// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The search's two conditions and their joining word, as the search window
// holds them, and the criteria they stand for. A value is never part of a
// query text: the criteria carry it, and the database layer binds it.

#include "data/db/query.h"

#include <QStringList>

struct SearchConditions {
    struct Row {
        QString field = QStringLiteral("Document_Code_ISBN");
        Term::Op op = Term::Op::Like;   // Like, =, < or >
        QString value;
    };
    Row top;
    Criteria::Join join = Criteria::Join::And;
    Row bottom;

    // The columns a condition may name, in alphabetical order.
    static QStringList columns();
    // The longest value a condition takes.
    static int maxValueLength() { return 30; }

    // Why the conditions cannot be searched with, if they cannot.
    enum class Problem {
        None,
        NoValue,          // both values empty
        NoTopValue,       // a bottom value, but no top one
        UnknownColumn,    // a field outside the column list
        UnknownOperator,  // an operator other than Like, =, < and >
        ValueTooLong,     // a value longer than maxValueLength()
        UnclosedClass,    // a Like value with a "[" never closed by "]"
    };
    Problem problem() const;
    // The row the problem lies in (the top one when both do).
    const Row &problemRow() const;

    // The bottom row counts only when it holds a value.
    bool usesBottom() const { return !bottom.value.isEmpty(); }
    // Like finds the value anywhere in the column's text; the other
    // operators compare with the whole text. Call only when problem() is None.
    Criteria criteria() const;
    // The criteria in their text form, e.g. "Author Like '*smith*'".
    QString text() const { return criteria().toText(); }
};
