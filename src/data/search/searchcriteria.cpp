// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/search/searchcriteria.h"
#include "data/db/textindex.h"
#include "data/db/textmatch.h"

#include <algorithm>

QStringList SearchConditions::columns()
{
    // The lambda runs once, on the first call; later calls copy the sorted list.
    static const QStringList sorted = [] {
        // The text columns the index of text pieces covers, so that every
        // condition of the search window can be served by it.
        QStringList c = TextIndex::columns();
        // Comparing without regard to case keeps the order stable for names that differ only in
        // capitals, so KeyWords falls between Job_Title and Location_Building.
        std::sort(c.begin(), c.end(), [](const QString &a, const QString &b) {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        });
        return c;
    }();
    return sorted;
}

namespace {

SearchConditions::Problem rowProblem(const SearchConditions::Row &r)
{
    using P = SearchConditions::Problem;
    // The checks run in this order and the first failure is the answer: column, operator, length,
    // then the Like pattern.
    if (!SearchConditions::columns().contains(r.field))
        return P::UnknownColumn;
    if (r.op != Term::Op::Like && r.op != Term::Op::Equal && r.op != Term::Op::Less && r.op != Term::Op::Greater)
        return P::UnknownOperator;
    // The length counts the QString's UTF-16 units.
    if (r.value.size() > SearchConditions::maxValueLength())
        return P::ValueTooLong;
    if (r.op == Term::Op::Like) {
        // TextMatch works on UTF-8 bytes, so the value is converted before its pattern is checked.
        const QByteArray pattern = r.value.toUtf8();
        if (!TextMatch::Pattern(std::string_view(pattern.constData(), size_t(pattern.size()))).isValid())
            return P::UnclosedClass;
    }
    return P::None;
}

} // namespace

SearchConditions::Problem SearchConditions::problem() const
{
    // An empty top value decides the answer before any row check: NoValue when both rows are
    // empty, otherwise NoTopValue.
    if (top.value.isEmpty())
        return bottom.value.isEmpty() ? Problem::NoValue : Problem::NoTopValue;
    if (const Problem p = rowProblem(top); p != Problem::None)
        return p;
    // The bottom row is checked only once the top one passes, and only when it holds a value.
    return usesBottom() ? rowProblem(bottom) : Problem::None;
}

const SearchConditions::Row &SearchConditions::problemRow() const
{
    // Mirrors problem(): the bottom row is chosen only when the top value is filled, the top row
    // passes and the bottom one is in use; in every other case, None included, the top row is
    // returned.
    return !top.value.isEmpty() && rowProblem(top) == Problem::None && usesBottom() ? bottom : top;
}

Criteria SearchConditions::criteria() const
{
    auto term = [](const Row &r) {
        // Like wraps the value in asterisks, so smith becomes *smith* and is found anywhere in the
        // text; the other operators keep the value as typed.
        const QString value = r.op == Term::Op::Like ? QLatin1Char('*') + r.value + QLatin1Char('*') : r.value;
        return Term{r.field, r.op, value};
    };
    Criteria c;
    c.add(term(top));
    // The join word takes part only when the bottom row is in use.
    if (usesBottom())
        c.add(term(bottom), join);
    return c;
}
