// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/reports/selectionformula.h"

// The list is a function-local static, built on the first call and returned by reference, so every
// caller shares the one copy; its order is the order the field lists receive the names before they
// sort them.
const QStringList &SelectionFormula::fieldNames()
{
    static const QStringList names = {
        QStringLiteral("Document_Type"),
        QStringLiteral("Document_File_Number"),
        QStringLiteral("Document_Code_ISBN"),
        QStringLiteral("Database_Reference_Number"),
        QStringLiteral("Document_Criticality"),
        QStringLiteral("Work_Station_File"),
        QStringLiteral("Document_Title"),
        QStringLiteral("Location_Building"),
        QStringLiteral("Office_Department"),
        QStringLiteral("Owner"),
        QStringLiteral("Job_Title"),
        QStringLiteral("Document_Description"),
        QStringLiteral("Reviewer"),
        QStringLiteral("Project_Applicability"),
        QStringLiteral("Issuing_Authority"),
        QStringLiteral("Author"),
        QStringLiteral("Issue_Edition"),
        QStringLiteral("Date_Issue_"),
        QStringLiteral("Revision"),
        QStringLiteral("KeyWords"),
        QStringLiteral("On_Loan"),
        QStringLiteral("On_Loan_To_Name"),
        QStringLiteral("On_Loan_To_Company"),
        QStringLiteral("On_Loan_To_Telephone"),
        QStringLiteral("On_Loan_To_Fax"),
        QStringLiteral("On_Loan_To_EMail"),
        QStringLiteral("On_Loan_To_Date_"),
        QStringLiteral("On_Loan_To_Return_Date_"),
        QStringLiteral("Order_Details_Company"),
        QStringLiteral("Order_Account_Number"),
        QStringLiteral("Order_Telephone"),
        QStringLiteral("Order_Fax"),
        QStringLiteral("Order_EMail"),
    };
    return names;
}

const QStringList &SelectionFormula::operatorItems()
{
    // The same four texts formulaOperator translates, in the order the operator lists show them.
    static const QStringList items = {QStringLiteral("Like"), QStringLiteral("="), QStringLiteral("<"),
                                      QStringLiteral(">")};
    return items;
}

int SelectionFormula::criteriaCount(const std::array<QString, 4> &values)
{
    int n = 0;
    // The count stops at the first empty box, so a gap ends the run: boxes "a", "", "c", "d" give
    // 1, and an empty first box gives 0 however many later boxes are filled.
    while (n < 4 && !values[size_t(n)].isEmpty())
        ++n;
    return n;
}

std::optional<QString> SelectionFormula::formulaOperator(const QString &shown)
{
    // Exact, case-sensitive texts; the order comparisons are mirrored
    // because the value stands on the left.
    if (shown == QLatin1String(">"))
        return QStringLiteral("<");
    if (shown == QLatin1String("<"))
        return QStringLiteral(">");
    if (shown == QLatin1String("="))
        return QStringLiteral("=");
    // Like has no mirrored form; it is written as In, with the typed value on the left as for the
    // other operators.
    if (shown == QLatin1String("Like"))
        return QStringLiteral("In");
    // Giving nothing, rather than a default, lets setOperators keep the position's previous
    // operator and report the row.
    return std::nullopt;
}

QString SelectionFormula::quotedText(const QString &value)
{
    // Inside a text in single quotes the engine reads only the quote itself
    // specially; a doubled one stands for one.
    QString out = value;
    // Only the apostrophe is doubled; braces and other characters go in unchanged. For example
    // it's becomes it''s, and two apostrophes in a row become four.
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    return out;
}

QString SelectionFormula::tableOf(int)
{
    // The same table for any position, so every {table.field} the formula and the ordering write
    // names Documents.
    return QStringLiteral("Documents");
}

void SelectionFormula::setFields(const CriteriaTexts &texts)
{
    // All five names are copied as shown, including the Order By field of position 5 that only
    // ordering uses.
    m_fields = texts.fields;
}

void SelectionFormula::setFiveTables()
{
    // Positions 1 to 5 fill indices 0 to 4. Call this before selectionFormula and ordering: until
    // then the tables are empty texts and a field is written as {.Author}.
    for (int position = 1; position <= 5; ++position)
        m_tables[size_t(position - 1)] = tableOf(position);
}

QList<int> SelectionFormula::setOperators(const CriteriaTexts &texts)
{
    QList<int> unknown;
    // Rows are counted from 1 and collected in ascending order. For example operators "Like",
    // "<>", "=", "" give In at row 1 and = at row 3, and return rows 2 and 4, whose operators stay
    // as they were (empty on a new object).
    for (int row = 1; row <= 4; ++row) {
        if (const auto op = formulaOperator(texts.operators[size_t(row - 1)]))
            m_operators[size_t(row - 1)] = *op;
        else
            unknown << row;
    }
    return unknown;
}

QString SelectionFormula::selectionFormula(const std::array<QString, 4> &values) const
{
    // Only the first n rows of fields, tables and operators are read; position 5 never enters the
    // formula.
    const int n = criteriaCount(values);
    QStringList criteria;
    for (int k = 0; k < n; ++k) {
        const size_t i = size_t(k);
        // For example value 5, shown ">" (so operator "<") and field Revision give lowercase('5')
        // < lowercase({Documents.Revision}); both sides pass through lowercase, so letter case
        // does not decide the comparison.
        criteria << QStringLiteral("lowercase('") + quotedText(values[i]) + QStringLiteral("') ") + m_operators[i]
                        + QStringLiteral(" lowercase({") + m_tables[i] + QLatin1Char('.') + m_fields[i]
                        + QStringLiteral("})");
    }
    // With no criteria the list is empty and the join gives an empty text; one criterion gives no
    // " And ".
    return criteria.join(QStringLiteral(" And "));
}

QString SelectionFormula::ordering(const QString &direction) const
{
    // The comparison is exact, so descending(), an empty direction and any other text all give
    // "-{".
    const QString sign = direction == ascending() ? QStringLiteral("+{") : QStringLiteral("-{");
    // Index 4 is position 5, the Order By field; for example descending and Owner give
    // -{Documents.Owner}.
    return sign + m_tables[4] + QLatin1Char('.') + m_fields[4] + QLatin1Char('}');
}
