// SPDX-License-Identifier: GPL-3.0-or-later
// Selection formulas and sort fields of reports: parsed, bound to the
// register's columns and evaluated against an entry. The input is the
// formula, then (after a NUL byte) the entry's values separated by NUL
// bytes; values not given are those of a sample entry.

#include "data/reports/engine/formula.h"
#include "fuzzcheck.h"

#include <QStringList>

using namespace ReportFormula;

namespace {

// The columns a formula may name, in the order of the entry's values, so the third value given is
// read as Date_Issue_.
const QStringList columns = {
    QStringLiteral("Document_Title"), QStringLiteral("Author"), QStringLiteral("Date_Issue_"),
    QStringLiteral("Owner"), QStringLiteral("On_Loan"), QStringLiteral("On_Loan_To_Return_Date_")};

// Binds a column to its position in that list without regard to case: "author" gives 1, and a
// column not listed gives -1.
int indexOf(const QString &column)
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(column, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(Fuzz::head(data, size));
    QStringList values = {QStringLiteral("Main Pump Manual"), QStringLiteral("Étienne Martel"),
                          QStringLiteral("1998,03,05"), QStringLiteral("Works"), QStringLiteral("On Loan"),
                          QStringLiteral("2001,01,31")};
    // Each NUL-separated piece after the formula replaces one sample value in order, so "A\0B"
    // sets the title to A and the author to B; a last piece without a NUL is taken whole, and
    // pieces past the sixth are ignored.
    QByteArrayView rest = Fuzz::tail(data, size);
    for (int k = 0; k < values.size() && !rest.isEmpty(); ++k) {
        const qsizetype nul = rest.indexOf('\0');
        values[k] = QString::fromUtf8(nul < 0 ? rest : rest.first(nul));
        rest = nul < 0 ? QByteArrayView() : rest.sliced(nul + 1);
    }

    try {
        Formula f = Formula::parse(text);
        // Whitespace alone counts as blank, so "  " must parse to an empty formula and "x" must
        // not.
        Fuzz::check(f.isEmpty() == text.trimmed().isEmpty(), "only a blank formula is empty", text);
        for (const FieldRef &r : f.fields())
            Fuzz::check(r.offset >= 0 && r.offset < text.size() && text.at(r.offset) == QLatin1Char('{'),
                        "a field's offset is its opening brace", text);
        f.dump();
        f.bind(indexOf);
        const Context ctx{values.constData(), QStringLiteral("2026,12,13")};
        const bool selected = f.matches(ctx);
        // Formula::both joins two formulas by And; joined with itself a formula must keep its
        // verdict on the same entry.
        const Formula twice = Formula::both(f, f);
        Fuzz::check(twice.matches(ctx) == selected, "a formula joined by And with itself selects the same", text);
    } catch (const FormulaError &e) {
        Fuzz::check(e.offset() >= 0 && e.offset() <= text.size(), "a fault lies inside the formula",
                    e.message());
    }

    // The same text is read again as a sort field, on its own, whether or not it was a formula.
    try {
        const SortField s = SortField::parse(text);
        Fuzz::check(!s.present || (s.offset >= 0 && s.offset < text.size()), "a sort field lies inside the text", text);
    } catch (const FormulaError &e) {
        Fuzz::check(e.offset() >= 0 && e.offset() <= text.size(), "a fault lies inside the sort field",
                    e.message());
    }
    return 0;
}
