// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The formula language of report selections and sort fields.
//
// A selection formula is a condition on one entry:
//
//   lowercase('Pump') In lowercase({Documents.Document_Title})
//       And lowercase('1998,01,31') < lowercase({Documents.Date_Issue_})
//
// Values: text literals in single quotes ('it''s': a doubled quote inside a
// literal stands for one quote; double quotes work the same way), fields
// {Documents.Column}, lowercase(value), uppercase(value) and today() (today's
// date as yyyy,mm,dd). Conditions: value = value, <>, <, >, <=, >=, and
// value In value (the left text occurs within the right one); joined by And,
// Or and Not, grouped with parentheses. Not binds tighter than And, And
// tighter than Or. Every comparison ignores letter case, for every alphabet;
// < and > compare texts character by character. Keywords and function names
// may be written in any letter case. An empty formula selects every entry.
//
// A sort field is "+{Documents.Column}" (ascending) or "-{Documents.Column}"
// (descending); without a sign it sorts ascending.
//
// Parsing is a pure function of the text: no global state, nesting bounded,
// every fault a FormulaError naming the character where it lies.

#include "data/reports/engine/reporterror.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace ReportFormula {

// The table every field of a formula belongs to: the register's, or the
// history of its changes for a layout that reads that table.
inline constexpr QLatin1StringView TableName{"Documents"};
inline constexpr QLatin1StringView HistoryTableName{"History"};

// Longest formula read and deepest nesting of parentheses, Not and functions.
inline constexpr qsizetype MaxLength = 64 * 1024;
inline constexpr int MaxDepth = 64;

struct FieldRef {
    QString column;      // as written
    qsizetype offset;    // of its opening brace
};

// What a formula is evaluated against: the values of one entry, looked up by
// the column index the formula was bound to, and today's date.
struct Context {
    const QString *values = nullptr;   // indexed by bound column
    QString today;                     // yyyy,mm,dd
};

class Formula {
public:
    Formula() = default;   // the empty formula: selects everything

    // Reads a selection formula. `what` names it in messages ("Selection
    // formula"). Throws FormulaError.
    static Formula parse(const QString &text, const QString &what = QStringLiteral("Selection formula"));

    bool isEmpty() const { return m_root < 0; }
    QString text() const { return m_text; }
    // Every field the formula names, in the order written.
    QVector<FieldRef> fields() const;

    // Ties each field to a value index; indexOf returns -1 for a column the
    // data source lacks, which throws FormulaError naming that field.
    void bind(const std::function<int(const QString &column)> &indexOf);

    // True when the entry meets the formula (always, for the empty formula).
    // Only after bind().
    bool matches(const Context &ctx) const;

    // A formula true exactly when both are (either may be empty).
    static Formula both(const Formula &a, const Formula &b);

    // A readable form of the syntax tree, for tests: (and (= 'a' {X}) ...).
    QString dump() const;

    enum class Kind : quint8 {
        Literal, Field, Lower, Upper, Today,           // values
        Eq, Ne, Lt, Gt, Le, Ge, In, And, Or, Not       // conditions
    };
    struct Node {
        explicit Node(Kind k = Kind::Literal) : kind(k) {}
        Kind kind;
        int a = -1, b = -1;        // children (comparisons, Not, functions)
        QVector<int> list;         // children of And / Or
        QString text;              // literal text, or field column as written
        QByteArray utf8;           // literal text as UTF-8
        qsizetype offset = 0;      // where it was written
        int index = -1;            // bound value index of a field
    };
    // The syntax tree, for those who read it (the report's words): the root
    // node (-1 for the empty formula) and a node by number.
    int root() const { return m_root; }
    const Node &node(int i) const { return m_nodes.at(i); }

private:
    friend class Parser;
    QString value(int node, const Context &ctx) const;
    bool test(int node, const Context &ctx) const;
    QString dumpNode(int node) const;

    QString m_text;
    QString m_what;
    QVector<Node> m_nodes;
    int m_root = -1;
};

struct SortField {
    bool present = false;    // false: no sort field was given
    QString column;          // as written
    bool descending = false;
    qsizetype offset = 0;    // of the opening brace

    // Reads "+{Documents.Column}" or "-{Documents.Column}"; empty or blank
    // text gives no sort field. Throws FormulaError.
    static SortField parse(const QString &text, const QString &what = QStringLiteral("Sort field"));
};

} // namespace ReportFormula
