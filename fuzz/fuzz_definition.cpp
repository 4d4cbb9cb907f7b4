// SPDX-License-Identifier: GPL-3.0-or-later
// Report definitions of Prt_Head.mdb as a report run uses them: the stored
// texts of the search rows, the sort field and its direction turned into a
// selection formula and a sort field, which the report engine then reads,
// binds to the register's columns and evaluates against an entry.
//
// The input is the stored texts separated by NUL bytes: Field01, Option01,
// Find01, then the same for rows 2 to 4, then FieldOrder and Ass_Des; after
// them the entry's values in the order of SelectionFormula::fieldNames().
// Texts not given are empty; values not given are those of a sample entry.

#include "data/reports/engine/formula.h"
#include "data/reports/selectionformula.h"
#include "fuzzcheck.h"

#include <QStringList>

using namespace ReportFormula;

namespace {

int columnIndex(const QString &column)
{
    const QStringList &names = SelectionFormula::fieldNames();
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(column, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool offered(const QString &field)
{
    return SelectionFormula::fieldNames().contains(field);
}

struct Built {
    QString formula;
    QString ordering;
};

Built build(const CriteriaTexts &texts)
{
    SelectionFormula f;
    f.setFields(texts);
    f.setFiveTables();
    f.setOperators(texts);
    return {f.selectionFormula(texts.values), f.ordering(texts.direction)};
}

// Parses and binds a selection formula as a report run does; a fault
// throws FormulaError.
Formula read(const QString &text)
{
    Formula f = Formula::parse(text);
    f.bind(columnIndex);
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QStringList parts;
    QByteArrayView rest(reinterpret_cast<const char *>(data), qsizetype(size));
    while (!rest.isEmpty() || parts.isEmpty()) {
        const qsizetype nul = rest.indexOf('\0');
        parts << QString::fromUtf8(nul < 0 ? rest : rest.first(nul));
        rest = nul < 0 ? QByteArrayView() : rest.sliced(nul + 1);
    }
    auto part = [&](int k) { return k < parts.size() ? parts[k] : QString(); };

    CriteriaTexts texts;
    for (size_t row = 0; row < 4; ++row) {
        texts.fields[row] = part(int(row * 3));
        texts.operators[row] = part(int(row * 3 + 1));
        texts.values[row] = part(int(row * 3 + 2));
    }
    texts.fields[4] = part(12);
    texts.direction = part(13);

    QStringList entry;
    for (const QString &name : SelectionFormula::fieldNames())
        entry << QStringLiteral("Sample %1 ÄÖ 1998,03,05").arg(name);
    for (int k = 14; k < parts.size() && k - 14 < entry.size(); ++k)
        entry[k - 14] = parts[k];
    const Context ctx{entry.constData(), QStringLiteral("2026,12,13")};

    // What the print command checks before it builds anything.
    if (texts.values[0].isEmpty() && !texts.values[1].isEmpty())
        return 0;
    const int used = SelectionFormula::criteriaCount(texts.values);
    for (int row = 0; row < used; ++row)
        if (!SelectionFormula::formulaOperator(texts.operators[size_t(row)]))
            return 0;

    const Built built = build(texts);
    Fuzz::check(built.formula.isEmpty() == (used == 0), "a formula is built exactly when a value is given",
                built.formula);

    // Rows whose field is one of those offered and whose value holds no
    // quote give a formula the engine reads, with one condition a row.
    bool plain = true;
    for (int row = 0; row < used; ++row) {
        const QString &v = texts.values[size_t(row)];
        plain = plain && offered(texts.fields[size_t(row)]) && !v.contains(QLatin1Char('\''));
    }
    plain = plain && built.formula.size() <= MaxLength;

    try {
        const Formula f = read(built.formula);
        const bool selected = f.matches(ctx);
        if (plain) {
            Fuzz::check(f.fields().size() == used, "each row names its field once", built.formula);
            // The rows are joined by And: the entry is selected exactly when
            // every row on its own selects it.
            bool each = true;
            for (int row = 0; row < used; ++row) {
                CriteriaTexts one;
                one.fields[0] = texts.fields[size_t(row)];
                one.operators[0] = texts.operators[size_t(row)];
                one.values[0] = texts.values[size_t(row)];
                each = each && read(build(one).formula).matches(ctx);
            }
            Fuzz::check(selected == each, "the rows of a definition are joined by And", built.formula);
        }
    } catch (const FormulaError &e) {
        Fuzz::check(!plain, "a definition of offered fields and values without quotes runs",
                    built.formula + QLatin1Char('\n') + e.message());
        Fuzz::check(e.offset() >= 0 && e.offset() <= built.formula.size(), "a fault lies inside the formula",
                    e.message());
    }

    try {
        const SortField s = SortField::parse(built.ordering);
        Fuzz::check(s.present, "a sort field is always given", built.ordering);
        if (offered(texts.fields[4]))
            Fuzz::check(s.column == texts.fields[4]
                            && s.descending == (texts.direction != SelectionFormula::ascending()),
                        "the sort field is the field and direction chosen", built.ordering);
    } catch (const FormulaError &e) {
        Fuzz::check(!offered(texts.fields[4]), "an offered sort field is read",
                    built.ordering + QLatin1Char('\n') + e.message());
        Fuzz::check(e.offset() >= 0 && e.offset() <= built.ordering.size(), "a fault lies inside the sort field",
                    e.message());
    }
    return 0;
}
