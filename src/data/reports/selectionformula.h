// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The selection formula and the sort field of a report definition, in the
// report engine's formula language, built from the texts the Print
// Supervisor shows when a report is run:
//
//   lowercase('Pump') In lowercase({Documents.Document_Title})
//       And lowercase('1998,01,31') < lowercase({Documents.Date_Issue_})
//   +{Documents.Author}
//
// The user's value stands on the left of each comparison and the column on
// the right, so "<" and ">" are mirrored. Values go in as typed, blanks and
// letter case included, with each apostrophe doubled so that the engine
// reads it as part of the text (K. O'Donnell is written 'K. O''Donnell');
// the stored definition keeps the text as typed. The engine reads the
// formula itself and never turns it into SQL. Only the leading run of
// filled value boxes takes part.

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

// What the window shows when a report is run.
struct CriteriaTexts {
    std::array<QString, 5> fields;      // rows 1 to 4, then "Order By Field"
    std::array<QString, 4> operators;   // as shown: "Like", "=", "<" or ">"
    std::array<QString, 4> values;      // the four value boxes
    QString direction;                  // "Order Direction"
};

class SelectionFormula {
public:
    // The Documents columns offered for criteria and sorting, in the order
    // they are added to the field lists (which then sort them).
    static const QStringList &fieldNames();
    // The fixed items of the operator and direction lists.
    static const QStringList &operatorItems();
    static QString ascending() { return QStringLiteral("Ascending  1-9 A-Z"); }
    static QString descending() { return QStringLiteral("Descending  9-1 Z-A"); }

    // How many criteria take part: the leading run of filled value boxes (a
    // box holding only blanks counts as filled).
    static int criteriaCount(const std::array<QString, 4> &values);
    // The formula operator of an operator shown in the window, or nothing
    // for a text that is none of the four.
    static std::optional<QString> formulaOperator(const QString &shown);
    // The table of every position: "Documents".
    static QString tableOf(int position);  // Set_Tables
    // A value as it stands between the single quotes of a formula text.
    static QString quotedText(const QString &value);

    // The working values of a run: field names of positions 1 to 5, their
    // tables, and the formula operators of positions 1 to 4.
    void setFields(const CriteriaTexts &texts);  // Set_Fields
    void setFiveTables();  // Set_Five_Tables
    // Translates the four operators. A text that is none of the four leaves
    // its position as it was; the rows (1 to 4) holding such a text are
    // returned.
    QList<int> setOperators(const CriteriaTexts &texts);  // Set_Operators

    // The selection formula from the working values and the value boxes:
    // empty when no criterion takes part.
    QString selectionFormula(const std::array<QString, 4> &values) const;  // Set_Selection_Formula
    // The sort field: "+{" for "Ascending  1-9 A-Z" exactly, "-{" for any
    // other direction, then the table, ".", the field of position 5 and "}".
    QString ordering(const QString &direction) const;  // Set_Ordering

    QString field(int position) const { return m_fields.at(size_t(position - 1)); }
    QString table(int position) const { return m_tables.at(size_t(position - 1)); }
    QString formulaOperatorAt(int position) const { return m_operators.at(size_t(position - 1)); }

private:
    std::array<QString, 5> m_fields;
    std::array<QString, 5> m_tables;
    std::array<QString, 4> m_operators;
};
