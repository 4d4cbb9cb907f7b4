// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/reports/engine/reportwords.h"

namespace ReportWords {

namespace {

using ReportFormula::Formula;
using Kind = Formula::Kind;

// Writer renders a parsed formula in words by walking its nodes from the root. It holds references
// to the formula and the vocabulary, so it must not outlive either. condition is its only public
// entry; the private helpers supply comparisons, plain values and the field-facing wording.
class Writer {
public:
    Writer(const Formula &f, const Vocabulary &w) : m_f(f), m_w(w) {}

    // Only the root call passes top as true, and every recursive call passes false. So only a root
    // And becomes a comma list, and only a root Or goes without brackets. For And(a, And(b, c)) at
    // the root the result is "a, b, c". Under a Not the same node reads "not (a and (b and c))".
    QString condition(int node, bool top) const
    {
        const Formula::Node &n = m_f.node(node);
        switch (n.kind) {
        case Kind::And:
        case Kind::Or: {
            QStringList parts;
            if (n.kind == Kind::And && top) {
                // conjuncts flattens directly nested Ands, so And(a, And(b, c)) yields three list
                // items rather than a bracketed pair.
                for (int c : conjuncts(node))
                    parts << condition(c, false);
            } else {
                for (int c : n.list)
                    parts << condition(c, false);
            }
            // The conditions an entry must meet all, at the top, read as a
            // list; anything nested is grouped.
            if (n.kind == Kind::And && top)
                return parts.join(QStringLiteral(", "));
            const QString joined = parts.join(n.kind == Kind::And ? QStringLiteral(" and ") : QStringLiteral(" or "));
            return top ? joined : QLatin1Char('(') + joined + QLatin1Char(')');
        }
        case Kind::Not:
            // The operand is rendered with top false, so a compound operand is bracketed.
            return QStringLiteral("not ") + condition(n.a, false);
        case Kind::Eq: case Kind::Ne: case Kind::Lt: case Kind::Gt: case Kind::Le: case Kind::Ge: case Kind::In:
            return comparison(n);
        default:
            // Literals, fields, today, case functions and any other kind are written as plain
            // values.
            return value(node);
        }
    }

private:
    // The conditions of an And, with those of the Ands inside it.
    QVector<int> conjuncts(int node) const
    {
        const Formula::Node &n = m_f.node(node);
        if (n.kind != Kind::And)
            return {node};
        QVector<int> out;
        for (int c : n.list)
            out << conjuncts(c);
        return out;
    }

    // A value without the case functions around it: comparisons ignore
    // letter case anyway.
    int bare(int node) const
    {
        // Strips any depth of Lower and Upper nesting by following operand a. Lower(Upper(x))
        // returns x.
        while (m_f.node(node).kind == Kind::Lower || m_f.node(node).kind == Kind::Upper)
            node = m_f.node(node).a;
        return node;
    }

    QString quoted(const QString &text) const
    {
        return QChar(0x201C) + text + QChar(0x201D);
    }

    // Without a label function the raw column name is shown.
    QString label(const QString &column) const { return m_w.label ? m_w.label(column) : column; }

    // A value where the field it is compared with is unknown.
    QString value(int node) const
    {
        // Case functions are stripped first. A literal is quoted, a field shows its label, and
        // anything else goes back to condition without top. A nested comparison or And/Or inside a
        // value therefore still reads in words, bracketed.
        const Formula::Node &n = m_f.node(bare(node));
        switch (n.kind) {
        case Kind::Literal: return quoted(n.text);
        case Kind::Field: return label(n.text);
        case Kind::Today: return QStringLiteral("today");
        default: return condition(bare(node), false);
        }
    }

    // The other side of a comparison with a field.
    QString valueOf(const QString &column, int node) const
    {
        // Today always reads "today", and other non-literals fall back to value. A literal passes
        // through the vocabulary's value function for that column. If that function rewrites the
        // text, the rewritten form is shown bare. If it leaves the text unchanged, or there is no
        // such function, the text is quoted.
        const Formula::Node &n = m_f.node(node);
        if (n.kind == Kind::Today)
            return QStringLiteral("today");
        if (n.kind != Kind::Literal)
            return value(node);
        const QString shown = m_w.value ? m_w.value(column, n.text) : n.text;
        // A date written as the report writes dates needs no quotes.
        return shown != n.text ? shown : quoted(n.text);
    }

    QString comparison(const Formula::Node &n) const
    {
        // Field wording is used only when exactly one side, after stripping case functions, is a
        // field. Two fields or no field fall back to the symbolic form, for example "Issued ≤
        // today".
        const int left = bare(n.a), right = bare(n.b);
        const Formula::Node &l = m_f.node(left), &r = m_f.node(right);
        const bool fieldLeft = l.kind == Kind::Field && r.kind != Kind::Field;
        const bool fieldRight = r.kind == Kind::Field && l.kind != Kind::Field;
        if (!fieldLeft && !fieldRight)
            return QStringLiteral("%1 %2 %3").arg(value(n.a), symbol(n.kind), value(n.b));
        const Formula::Node &field = fieldLeft ? l : r;
        const int other = fieldLeft ? right : left;
        const QString name = label(field.text);
        // The side the field stands on picks the word. With text In field the result is
        // "contains"; with field In text it is "is part of".
        if (n.kind == Kind::In) {
            // Text In field: the field contains the text; field In text: the
            // field is found within it.
            return fieldRight ? QStringLiteral("%1 contains %2").arg(name, valueOf(field.text, other))
                              : QStringLiteral("%1 is part of %2").arg(name, valueOf(field.text, other));
        }
        Kind k = n.kind;
        // The operator is mirrored so the field can lead. For example "today < Issued" has the
        // field on the right, so Lt becomes Gt and the text reads "Issued after today". Eq and Ne
        // need no change.
        if (fieldRight) {   // value op field: turned round, the field first
            switch (k) {
            case Kind::Lt: k = Kind::Gt; break;
            case Kind::Gt: k = Kind::Lt; break;
            case Kind::Le: k = Kind::Ge; break;
            case Kind::Ge: k = Kind::Le; break;
            default: break;
            }
        }
        const Formula::Node &o = m_f.node(other);
        // An equality test against an empty literal reads "is empty" or "is not empty" instead of
        // showing empty quotes.
        if (o.kind == Kind::Literal && o.text.isEmpty() && (k == Kind::Eq || k == Kind::Ne))
            return name + (k == Kind::Eq ? QStringLiteral(" is empty") : QStringLiteral(" is not empty"));
        const QString v = valueOf(field.text, other);
        switch (k) {
        case Kind::Eq: return QStringLiteral("%1 is %2").arg(name, v);
        case Kind::Ne: return QStringLiteral("%1 is not %2").arg(name, v);
        case Kind::Lt: return QStringLiteral("%1 before %2").arg(name, v);
        case Kind::Gt: return QStringLiteral("%1 after %2").arg(name, v);
        case Kind::Le: return QStringLiteral("%1 up to %2").arg(name, v);
        case Kind::Ge: return QStringLiteral("%1 from %2").arg(name, v);
        default: return {};
        }
    }

    // Used only when neither side, or both sides, is a field.
    static QString symbol(Kind k)
    {
        switch (k) {
        case Kind::Eq: return QStringLiteral("=");
        case Kind::Ne: return QStringLiteral("\u2260");
        case Kind::Lt: return QStringLiteral("<");
        case Kind::Gt: return QStringLiteral(">");
        case Kind::Le: return QStringLiteral("\u2264");
        case Kind::Ge: return QStringLiteral("\u2265");
        case Kind::In: return QStringLiteral("within");
        default: return {};
        }
    }

    const Formula &m_f;
    const Vocabulary &m_w;
};

} // namespace

// The empty formula gives empty text, which line replaces with its every-entry wording.
QString selection(const ReportFormula::Formula &formula, const Vocabulary &words)
{
    if (formula.isEmpty())
        return {};
    return Writer(formula, words).condition(formula.root(), true);
}

QString order(const QString &groupColumn, const ReportFormula::SortField &sort, const Vocabulary &words)
{
    // With group column G and a descending sort on S, the result is "grouped by G, each group by
    // S, descending" (labels from the vocabulary). With no sort field, the order is by entry
    // number.
    auto label = [&](const QString &c) { return words.label ? words.label(c) : c; };
    const QString by = sort.present
                           ? QStringLiteral("by %1, %2").arg(label(sort.column),
                                                             sort.descending ? QStringLiteral("descending")
                                                                             : QStringLiteral("ascending"))
                           : QStringLiteral("in entry-number order");
    if (groupColumn.isEmpty())
        return by;
    return QStringLiteral("grouped by %1, each group %2").arg(label(groupColumn), by);
}

QString line(const ReportFormula::Formula &formula, const QString &groupColumn,
             const ReportFormula::SortField &sort, const Vocabulary &words)
{
    // Only the first character is raised to upper case. Labels and quoted values keep their own
    // case.
    QString what = selection(formula, words);
    if (what.isEmpty())
        what = QStringLiteral("Every entry of the register");
    else
        what[0] = what.at(0).toUpper();
    return what + QStringLiteral("; ") + order(groupColumn, sort, words);
}

} // namespace ReportWords
