// SPDX-License-Identifier: GPL-3.0-or-later
// The selection formula and sort field built from a report definition:
// which criteria take part, the exact texts, and that the engine's parser
// reads them as meant, apostrophes in a value included.

#include "data/db/catalog.h"
#include "data/reports/engine/formula.h"
#include "data/reports/selectionformula.h"

#include <QtTest>

// Checks SelectionFormula, which turns a CriteriaTexts into a report's selection formula and sort
// text. CriteriaTexts holds four criterion rows of field, operator and value, plus a fifth field
// for the sort and its direction. Tests call setFields, setFiveTables and setOperators in that
// order before asking for selectionFormula, ordering or a table. Each built formula is also
// parsed, and where asked evaluated, by ReportFormula so that its text and meaning are both pinned
// down.
class TstSelectionFormula : public QObject {
    Q_OBJECT
private slots:
    void formulaText_data();
    void formulaText();
    void valuesReadAsTyped_data();
    void valuesReadAsTyped();
    void sortText_data();
    void sortText();
    void unknownOperatorKeepsPosition();
    void fieldNames();
};

namespace {

using Four = std::array<QString, 4>;

// Copies at most four entries; positions beyond the list stay empty.
Four four(const QStringList &l)
{
    Four out;
    for (int i = 0; i < 4 && i < l.size(); ++i)
        out[size_t(i)] = l[i];
    return out;
}

// Builds the criteria with Document_Title as the fifth, sort field and ascending as the direction,
// so each test changes only what it needs.
CriteriaTexts texts(const QStringList &fields, const QStringList &ops, const QStringList &values)
{
    CriteriaTexts t;
    const Four f = four(fields);
    for (int i = 0; i < 4; ++i)
        t.fields[size_t(i)] = f[size_t(i)];
    t.fields[4] = QStringLiteral("Document_Title");
    t.operators = four(ops);
    t.values = four(values);
    t.direction = SelectionFormula::ascending();
    return t;
}

} // namespace

void TstSelectionFormula::formulaText_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("ops");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("formula");

    const QStringList isbn4 = {"Document_Code_ISBN", "Document_Code_ISBN", "Document_Code_ISBN", "Document_Code_ISBN"};
    const QStringList like4 = {"Like", "Like", "Like", "Like"};
    // Every value empty: count 0 and an empty formula, which selects every entry.
    QTest::newRow("no values: every entry") << isbn4 << like4 << QStringList{"", "", "", ""} << 0 << "";
    QTest::newRow("like") << QStringList{"Author", "Owner", "Owner", "Owner"} << like4
                          << QStringList{"ab", "", "", ""} << 1
                          << "lowercase('ab') In lowercase({Documents.Author})";
    // The value is written on the left, so Owner > m becomes 'm' < Owner. The less row mirrors the
    // same way.
    QTest::newRow("greater is mirrored")
        << QStringList{"Owner", "Owner", "Owner", "Owner"} << QStringList{">", "Like", "Like", "Like"}
        << QStringList{"m", "", "", ""} << 1 << "lowercase('m') < lowercase({Documents.Owner})";
    QTest::newRow("less is mirrored")
        << QStringList{"Date_Issue_", "Owner", "Owner", "Owner"} << QStringList{"<", "Like", "Like", "Like"}
        << QStringList{"1998,01,31", "", "", ""} << 1
        << "lowercase('1998,01,31') > lowercase({Documents.Date_Issue_})";
    QTest::newRow("equal") << QStringList{"Revision", "Owner", "Owner", "Owner"}
                           << QStringList{"=", "Like", "Like", "Like"} << QStringList{"B", "", "", ""} << 1
                           << "lowercase('B') = lowercase({Documents.Revision})";
    QTest::newRow("two joined by And")
        << QStringList{"Document_Title", "Date_Issue_", "Owner", "Owner"} << QStringList{"Like", ">", "=", "="}
        << QStringList{"Pump", "1998,01,31", "", ""} << 2
        << "lowercase('Pump') In lowercase({Documents.Document_Title}) And "
           "lowercase('1998,01,31') < lowercase({Documents.Date_Issue_})";
    QTest::newRow("all four")
        << QStringList{"Author", "Owner", "KeyWords", "On_Loan"} << QStringList{"Like", "=", "<", ">"}
        << QStringList{"a", "b", "c", "d"} << 4
        << "lowercase('a') In lowercase({Documents.Author}) And lowercase('b') = lowercase({Documents.Owner}) And "
           "lowercase('c') > lowercase({Documents.KeyWords}) And lowercase('d') < lowercase({Documents.On_Loan})";
    // Criteria are counted from row 1 up to the first empty value. x, "", z gives 1, and row 3 is
    // dropped.
    QTest::newRow("rows 1 and 3: criterion 1 alone")
        << QStringList{"Author", "Owner", "Reviewer", "Owner"} << like4 << QStringList{"x", "", "z", ""} << 1
        << "lowercase('x') In lowercase({Documents.Author})";
    QTest::newRow("rows 1, 2 and 4: two")
        << QStringList{"Author", "Owner", "Reviewer", "Job_Title"} << like4 << QStringList{"x", "y", "", "w"} << 2
        << "lowercase('x') In lowercase({Documents.Author}) And lowercase('y') In lowercase({Documents.Owner})";
    // An empty first value gives a count of 0, whatever follows.
    QTest::newRow("rows 2 and 3 only: none") << isbn4 << like4 << QStringList{"", "y", "z", ""} << 0 << "";
    // Blanks count as a value and are kept unchanged, so " " still makes a criterion.
    QTest::newRow("blanks kept and counted")
        << QStringList{"Author", "Owner", "Owner", "Owner"} << like4 << QStringList{" ab  ", " ", "", ""} << 2
        << "lowercase(' ab  ') In lowercase({Documents.Author}) And lowercase(' ') In lowercase({Documents.Owner})";
    QTest::newRow("apostrophe doubled")
        << QStringList{"Author", "Owner", "Owner", "Owner"} << like4 << QStringList{"O'Brien", "", "", ""} << 1
        << "lowercase('O''Brien') In lowercase({Documents.Author})";
    // The literal keeps its case, and lowercase() on both sides does the folding.
    QTest::newRow("no change of case")
        << QStringList{"Document_Title", "Owner", "Owner", "Owner"} << like4 << QStringList{"PuMp", "", "", ""} << 1
        << "lowercase('PuMp') In lowercase({Documents.Document_Title})";
}

void TstSelectionFormula::formulaText()
{
    QFETCH(QStringList, fields);
    QFETCH(QStringList, ops);
    QFETCH(QStringList, values);
    QFETCH(int, count);
    QFETCH(QString, formula);

    const CriteriaTexts t = texts(fields, ops, values);
    // criteriaCount looks at the values alone.
    QCOMPARE(SelectionFormula::criteriaCount(t.values), count);
    SelectionFormula f;
    f.setFields(t);
    f.setFiveTables();
    // An empty list means every operator text was recognised.
    QVERIFY(f.setOperators(t).isEmpty());
    const QString built = f.selectionFormula(t.values);
    QCOMPARE(built, formula);

    // The engine reads every formula built.
    try {
        ReportFormula::Formula parsed = ReportFormula::Formula::parse(built);
        // An empty formula text parses to an empty Formula.
        QCOMPARE(parsed.isEmpty(), count == 0);
    } catch (const FormulaError &e) {
        QFAIL(qPrintable(e.message()));
    }
}

void TstSelectionFormula::valuesReadAsTyped_data()
{
    QTest::addColumn<QString>("value");
    // Values with apostrophes, quotes, braces and formula-like text must each stay one literal.
    for (const char *v : {"K. O'Donnell", "'", "''", "O'Brien's 'best'", "\"quoted\"", "{Documents.Author}",
                          "a) Or (1 = 1", "Müller's"})
        QTest::newRow(v) << QString::fromUtf8(v);
}

void TstSelectionFormula::valuesReadAsTyped()
{
    // The engine reads back exactly the value typed: it selects the entry
    // holding it, whatever characters it has, and no other.
    QFETCH(QString, value);
    const CriteriaTexts t = texts({"Author", "Owner", "Owner", "Owner"}, {"=", "Like", "Like", "Like"}, {value});
    SelectionFormula f;
    f.setFields(t);
    f.setFiveTables();
    f.setOperators(t);
    ReportFormula::Formula parsed;
    try {
        parsed = ReportFormula::Formula::parse(f.selectionFormula(t.values));
    } catch (const FormulaError &e) {
        QFAIL(qPrintable(e.message()));
    }
    // bind sends Author to slot 0 and every other column to -1. ctx.values points at one string,
    // which therefore stands in slot 0.
    parsed.bind([](const QString &column) { return column == QLatin1String("Author") ? 0 : -1; });
    auto selects = [&](const QString &author) {
        ReportFormula::Context ctx;
        ctx.values = &author;
        return parsed.matches(ctx);
    };
    QVERIFY(selects(value));
    // Upper case matches, since both sides pass through lowercase().
    QVERIFY(selects(value.toUpper()));
    // The operator is =, so a value with one extra character fails.
    QVERIFY(!selects(value + QLatin1Char('x')));
    if (value.contains(QLatin1Char('\'')))
        QVERIFY(!selects(QString(value).remove(QLatin1Char('\''))));
}

void TstSelectionFormula::sortText_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("sort");
    // Only the exact "Ascending  1-9 A-Z" with two blanks gives +. One blank short or an empty
    // direction gives -, and an empty field leaves the braces with nothing after the table name.
    QTest::newRow("ascending") << "Author" << "Ascending  1-9 A-Z" << "+{Documents.Author}";
    QTest::newRow("descending") << "Date_Issue_" << "Descending  9-1 Z-A" << "-{Documents.Date_Issue_}";
    QTest::newRow("one blank short: descending") << "Author" << "Ascending 1-9 A-Z" << "-{Documents.Author}";
    QTest::newRow("empty direction: descending") << "Owner" << "" << "-{Documents.Owner}";
    QTest::newRow("empty field") << "" << "Ascending  1-9 A-Z" << "+{Documents.}";
}

void TstSelectionFormula::sortText()
{
    QFETCH(QString, field);
    QFETCH(QString, direction);
    QFETCH(QString, sort);
    CriteriaTexts t = texts({}, {}, {});
    t.fields[4] = field;
    SelectionFormula f;
    f.setFields(t);
    f.setFiveTables();
    QCOMPARE(f.ordering(direction), sort);
    // After setFiveTables, position 5, the sort field's, names Documents.
    QCOMPARE(f.table(5), QStringLiteral("Documents"));
}

void TstSelectionFormula::unknownOperatorKeepsPosition()
{
    // A text that is none of the four (letter case counts) is reported and
    // leaves its position as the last print set it.
    SelectionFormula f;
    CriteriaTexts t = texts({"Author", "Owner", "Owner", "Owner"}, {"=", "<", ">", "Like"}, {});
    QVERIFY(f.setOperators(t).isEmpty());
    // "like", "" and "LIKE" are unknown, giving 1-based positions 1, 2 and 4. Those keep the last
    // set's operators: = stays, < is still mirrored to >, and Like is still In. Position 3 takes
    // its new < as >.
    t.operators = four({"like", "", "<", "LIKE"});
    QCOMPARE(f.setOperators(t), (QList<int>{1, 2, 4}));
    QCOMPARE(f.formulaOperatorAt(1), QStringLiteral("="));
    QCOMPARE(f.formulaOperatorAt(2), QStringLiteral(">"));
    QCOMPARE(f.formulaOperatorAt(3), QStringLiteral(">"));
    QCOMPARE(f.formulaOperatorAt(4), QStringLiteral("In"));
}

void TstSelectionFormula::fieldNames()
{
    // 33 distinct columns of the register, none of those left out on purpose.
    const QStringList names = SelectionFormula::fieldNames();
    QCOMPARE(names.size(), 33);
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 33);
    QCOMPARE(names.first(), QStringLiteral("Document_Type"));
    QCOMPARE(names.last(), QStringLiteral("Order_EMail"));
    // Each name must be a real column of the documents catalog.
    for (const QString &n : names)
        QVERIFY2(Catalog::documents().column(n), qPrintable(n));
    // The columns left out include the date columns without a trailing underscore.
    for (const char *left : {"ID", "Distribution", "Document_Contents_Summary", "Reviewer_Comments", "WebSite",
                             "Order_Number", "Date_Issue", "On_Loan_To_Date", "On_Loan_To_Return_Date"})
        QVERIFY2(!names.contains(QLatin1String(left)), left);
}

QTEST_MAIN(TstSelectionFormula)
#include "tst_selectionformula.moc"
