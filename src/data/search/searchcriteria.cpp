// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/search/searchcriteria.h"
#include "data/db/textmatch.h"

#include <algorithm>

QStringList SearchConditions::columns()
{
    static const QStringList sorted = [] {
        QStringList c = {
            QStringLiteral("Document_Type"), QStringLiteral("Document_File_Number"),
            QStringLiteral("Document_Code_ISBN"), QStringLiteral("Database_Reference_Number"),
            QStringLiteral("Document_Criticality"), QStringLiteral("Work_Station_File"),
            QStringLiteral("Document_Title"), QStringLiteral("Location_Building"),
            QStringLiteral("Office_Department"), QStringLiteral("Owner"), QStringLiteral("Job_Title"),
            QStringLiteral("Document_Description"), QStringLiteral("Reviewer"),
            QStringLiteral("Project_Applicability"), QStringLiteral("Issuing_Authority"), QStringLiteral("Author"),
            QStringLiteral("Issue_Edition"), QStringLiteral("Date_Issue_"), QStringLiteral("Revision"),
            QStringLiteral("KeyWords"), QStringLiteral("On_Loan"), QStringLiteral("On_Loan_To_Name"),
            QStringLiteral("On_Loan_To_Company"), QStringLiteral("On_Loan_To_Telephone"),
            QStringLiteral("On_Loan_To_Fax"), QStringLiteral("On_Loan_To_EMail"),
            QStringLiteral("On_Loan_To_Date_"), QStringLiteral("On_Loan_To_Return_Date_"),
            QStringLiteral("Order_Details_Company"), QStringLiteral("Order_Account_Number"),
            QStringLiteral("Order_Telephone"), QStringLiteral("Order_Fax"), QStringLiteral("Order_EMail"),
        };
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
    if (!SearchConditions::columns().contains(r.field))
        return P::UnknownColumn;
    if (r.op != Term::Op::Like && r.op != Term::Op::Equal && r.op != Term::Op::Less && r.op != Term::Op::Greater)
        return P::UnknownOperator;
    if (r.value.size() > SearchConditions::maxValueLength())
        return P::ValueTooLong;
    if (r.op == Term::Op::Like) {
        const QByteArray pattern = r.value.toUtf8();
        if (!TextMatch::Pattern(std::string_view(pattern.constData(), size_t(pattern.size()))).isValid())
            return P::UnclosedClass;
    }
    return P::None;
}

} // namespace

SearchConditions::Problem SearchConditions::problem() const
{
    if (top.value.isEmpty())
        return bottom.value.isEmpty() ? Problem::NoValue : Problem::NoTopValue;
    if (const Problem p = rowProblem(top); p != Problem::None)
        return p;
    return usesBottom() ? rowProblem(bottom) : Problem::None;
}

const SearchConditions::Row &SearchConditions::problemRow() const
{
    return !top.value.isEmpty() && rowProblem(top) == Problem::None && usesBottom() ? bottom : top;
}

Criteria SearchConditions::criteria() const
{
    auto term = [](const Row &r) {
        const QString value = r.op == Term::Op::Like ? QLatin1Char('*') + r.value + QLatin1Char('*') : r.value;
        return Term{r.field, r.op, value};
    };
    Criteria c;
    c.add(term(top));
    if (usesBottom())
        c.add(term(bottom), join);
    return c;
}
