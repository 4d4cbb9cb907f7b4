// SPDX-License-Identifier: GPL-3.0-or-later
// The formula language: selection formulas as the Print Supervisor builds
// them and as people write them in layouts, sort fields, and the faults a
// formula can have, each named at its character.

#include "data/reports/engine/formula.h"

#include <QtTest>

using namespace ReportFormula;

namespace {

// The columns of the Documents table in the order of each row's values; a field's position in this
// list is its index into Context::values.
const QStringList columns = {QStringLiteral("Document_Title"), QStringLiteral("Author"),
                             QStringLiteral("Date_Issue_"), QStringLiteral("Owner"), QStringLiteral("On_Loan")};

// Resolves a column name without regard to case, as in "{documents.author}", and gives -1 for a
// name not in the list, which the formula refuses as an unknown field.
int indexOf(const QString &column)
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(column, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Parses, binds column names through indexOf and tests one row. ctx.values is only a pointer, so
// values must hold a string for every column and must outlive the call; dates are compared as the
// "year,month,day" text used throughout.
bool evaluate(const QString &text, const QStringList &values, const QString &today = QStringLiteral("2026,12,13"))
{
    Formula f = Formula::parse(text);
    f.bind(indexOf);
    Context ctx;
    ctx.values = values.constData();
    ctx.today = today;
    return f.matches(ctx);
}

} // namespace

class TestFormula : public QObject {
    Q_OBJECT
private slots:
    void evaluation_data();
    void evaluation();
    void precedence_data();
    void precedence();
    void faults_data();
    void faults();
    void truncatedFormulasNeverCrash();
    void sortFields_data();
    void sortFields();
};

void TestFormula::evaluation_data()
{
    QTest::addColumn<QString>("formula");
    // Title, Author, Date_Issue_, Owner, On_Loan
    QTest::addColumn<QStringList>("entry");
    QTest::addColumn<bool>("selected");

    // The way the Print Supervisor builds a selection: each value is lowercased on both sides.
    // Dates compare as text, which works because the fields have fixed widths: "1998,01,31" <
    // "1998,02,01".
    const QString example = QStringLiteral("lowercase('Pump') In lowercase({Documents.Document_Title}) And "
                                           "lowercase('1998,01,31') < lowercase({Documents.Date_Issue_})");
    QTest::newRow("example, both hold") << example
        << QStringList{"Main PUMP Manual", "", "1998,02,01", "", ""} << true;
    // The comparison is strict, so the same date does not pass.
    QTest::newRow("example, date not after") << example
        << QStringList{"Main Pump Manual", "", "1998,01,31", "", ""} << false;
    QTest::newRow("example, no pump") << example << QStringList{"Valve", "", "2001,01,01", "", ""} << false;
    QTest::newRow("Like ab, capitals") << QStringLiteral("lowercase('ab') In lowercase({Documents.Author})")
        << QStringList{"", "ABBOTT", "", "", ""} << true;
    QTest::newRow("Like ab, inside") << QStringLiteral("lowercase('ab') In lowercase({Documents.Author})")
        << QStringList{"", "Tabitha", "", "", ""} << true;
    QTest::newRow("Like ab, absent") << QStringLiteral("lowercase('ab') In lowercase({Documents.Author})")
        << QStringList{"", "Smith", "", "", ""} << false;
    // "> m" is written with the value on the left, as 'm' < Owner: "Nora" passes, "Adam" and "M"
    // (equal once lowercased) do not.
    QTest::newRow("> m becomes <, after") << QStringLiteral("lowercase('m') < lowercase({Documents.Owner})")
        << QStringList{"", "", "", "Nora", ""} << true;
    QTest::newRow("> m becomes <, before") << QStringLiteral("lowercase('m') < lowercase({Documents.Owner})")
        << QStringList{"", "", "", "Adam", ""} << false;
    QTest::newRow("> m becomes <, equal") << QStringLiteral("lowercase('m') < lowercase({Documents.Owner})")
        << QStringList{"", "", "", "M", ""} << false;
    // A name starting with an accented letter is expected to come after "m", even though "ö" is
    // not among a to z.
    QTest::newRow("> m, accented sorts after z") << QStringLiteral("lowercase('m') < lowercase({Documents.Owner})")
        << QStringList{"", "", "", "Östen", ""} << true;
    QTest::newRow("= in any case") << QStringLiteral("lowercase('On Loan') = lowercase({Documents.On_Loan})")
        << QStringList{"", "", "", "", "ON LOAN"} << true;
    // lowercase must handle letters outside ASCII, here Latin with accents and Greek.
    QTest::newRow("lowercase of every alphabet") << QStringLiteral("lowercase('ÉTIENNE ΣΩ') = {Documents.Author}")
        << QStringList{"", "étienne σω", "", "", ""} << true;
    // = and In compare without regard to case even when no lowercase is written.
    QTest::newRow("= ignores case by itself") << QStringLiteral("{Documents.Author} = 'ÉTIENNE MARTEL'")
        << QStringList{"", "Étienne Martel", "", "", ""} << true;
    QTest::newRow("In ignores case by itself") << QStringLiteral("'PUMP' In {Documents.Document_Title}")
        << QStringList{"Pump house drawings", "", "", "", ""} << true;
    // Blanks inside quotes are part of the text, so " pump" is not found in "Pumphouse".
    QTest::newRow("leading blanks kept") << QStringLiteral("lowercase(' pump') In lowercase({Documents.Document_Title})")
        << QStringList{"Pumphouse", "", "", "", ""} << false;
    // An empty or blank formula selects every entry.
    QTest::newRow("empty formula") << QString() << QStringList{"", "", "", "", ""} << true;
    QTest::newRow("blank formula") << QStringLiteral("   ") << QStringList{"x", "", "", "", ""} << true;
    // Inside a quoted text the quote itself is written twice; this holds for single and for double
    // quotes.
    QTest::newRow("doubled quote") << QStringLiteral("{Documents.Author} = 'K. O''Donnell'")
        << QStringList{"", "K. O'Donnell", "", "", ""} << true;
    QTest::newRow("double quotes") << QStringLiteral("{Documents.Document_Title} = \"Say \"\"Hi\"\"\"")
        << QStringList{"say \"hi\"", "", "", "", ""} << true;
    // Keywords are read in any case. Since And binds before Or, this is (true And true) Or false.
    QTest::newRow("keywords in any case") << QStringLiteral("'a' = 'A' aNd 'b' IN 'abc' or 'x' = 'y'")
        << QStringList{"", "", "", "", ""} << true;
    QTest::newRow("<> >= <=") << QStringLiteral("{Documents.Date_Issue_} >= '1998,01,31' And {Documents.Date_Issue_} <= "
                                                "'1998,01,31' And {Documents.Owner} <> ''")
        << QStringList{"", "", "1998,01,31", "x", ""} << true;
    // today() returns ctx.today, and the strict < excludes the day itself.
    QTest::newRow("today, before") << QStringLiteral("{Documents.Date_Issue_} < today()")
        << QStringList{"", "", "2026,12,12", "", ""} << true;
    QTest::newRow("today, the day itself") << QStringLiteral("{Documents.Date_Issue_} < today()")
        << QStringList{"", "", "2026,12,13", "", ""} << false;
    QTest::newRow("uppercase") << QStringLiteral("uppercase({Documents.Owner}) = 'ÅSA'")
        << QStringList{"", "", "", "åsa", ""} << true;
    QTest::newRow("field names ignore case") << QStringLiteral("{documents.author} = 'x'")
        << QStringList{"", "X", "", "", ""} << true;
}

void TestFormula::evaluation()
{
    QFETCH(QString, formula);
    QFETCH(QStringList, entry);
    QFETCH(bool, selected);
    // A formula refused by mistake fails this row, and the rows after it run.
    bool got = !selected;
    // got starts as the wrong answer, so a row whose formula throws fails both here and at the
    // comparison below.
    QVERIFY_THROWS_NO_EXCEPTION(got = evaluate(formula, entry));
    QCOMPARE(got, selected);
}

void TestFormula::precedence_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("tree");
    QTest::addColumn<bool>("value");
    // dump writes the parsed tree in prefix form: Not applies to the comparison right after it,
    // binds before And, and And binds before Or.
    QTest::newRow("And before Or") << QStringLiteral("'a' = 'a' Or 'a' = 'b' And 'x' = 'y'")
        << QStringLiteral("(or (= 'a' 'a') (and (= 'a' 'b') (= 'x' 'y')))") << true;
    QTest::newRow("Not before And") << QStringLiteral("Not 'a' = 'a' And 'x' = 'y'")
        << QStringLiteral("(and (not (= 'a' 'a')) (= 'x' 'y'))") << false;
    QTest::newRow("parentheses") << QStringLiteral("Not ('a' = 'a' And 'x' = 'y')")
        << QStringLiteral("(not (and (= 'a' 'a') (= 'x' 'y')))") << true;
    QTest::newRow("Or of groups") << QStringLiteral("('a' = 'b' Or 'c' = 'c') And ('d' In 'xdx')")
        << QStringLiteral("(and (or (= 'a' 'b') (= 'c' 'c')) (in 'd' 'xdx'))") << true;
    // A run of the same operator becomes one node with all its operands, not a nested pair.
    QTest::newRow("long And chain stays flat") << QStringLiteral("'a' = 'a' And 'b' = 'b' And 'c' = 'c'")
        << QStringLiteral("(and (= 'a' 'a') (= 'b' 'b') (= 'c' 'c'))") << true;
}

void TestFormula::precedence()
{
    QFETCH(QString, formula);
    QFETCH(QString, tree);
    QFETCH(bool, value);
    QString dumped;
    bool got = !value;
    // Parsing, dumping and evaluating are all guarded, so a throw in any of them fails the row.
    // The values are empty because these formulas only compare literals.
    QVERIFY_THROWS_NO_EXCEPTION(dumped = Formula::parse(formula).dump(); got = evaluate(formula, {"", "", "", "", ""}));
    QCOMPARE(dumped, tree);
    QCOMPARE(got, value);
}

// offset is the 0-based position of the fault, and the message shows it 1-based as "at character
// N:"; -1 means only the wording is checked.
void TestFormula::faults_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("fault");
    // The Print Supervisor puts the user's value between quotes as typed: an
    // apostrophe ends the text early and the formula is refused.
    QTest::newRow("apostrophe in a value") << QStringLiteral("lowercase('O'Brien') In lowercase({Documents.Author})")
        << 13 << QStringLiteral("\")\" is expected to close \"lowercase\"");
    // Offset 21 is the opening quote of 'abc, the text that never closes.
    QTest::newRow("unclosed text") << QStringLiteral("{Documents.Author} = 'abc") << 21
        << QStringLiteral("no closing quote");
    QTest::newRow("unclosed field") << QStringLiteral("{Documents.Author = 'x'") << 0
        << QStringLiteral("no closing brace");
    // Offset 6 is the brace of {Orders.Author}.
    QTest::newRow("other table") << QStringLiteral("'x' = {Orders.Author}") << 6 << QStringLiteral("\"Orders\" is unknown");
    QTest::newRow("field without table") << QStringLiteral("{Author} = 'x'") << 0
        << QStringLiteral("written {Documents.Column}");
    // Offsets 6, 13 and 10 in these rows are the length of the text: the fault is at its end.
    QTest::newRow("missing right side") << QStringLiteral("'a' = ") << 6 << QStringLiteral("the end of the formula");
    QTest::newRow("missing comparison") << QStringLiteral("'a' 'b'") << 4 << QStringLiteral("a comparison");
    QTest::newRow("dangling And") << QStringLiteral("'a' = 'b' And") << 13 << QStringLiteral("a value");
    // The message points back to the open parenthesis by its 1-based position.
    QTest::newRow("unclosed parenthesis") << QStringLiteral("('a' = 'b'") << 10
        << QStringLiteral("to close the \"(\" at character 1");
    QTest::newRow("text after the end") << QStringLiteral("'a' = 'b' 'c'") << 10 << QStringLiteral("cannot follow");
    QTest::newRow("unknown function") << QStringLiteral("trim('a') = 'a'") << 0
        << QStringLiteral("not a function or value");
    QTest::newRow("bare word as text") << QStringLiteral("{Documents.Author} = Smith") << 21
        << QStringLiteral("texts are written in single quotes");
    QTest::newRow("stray character") << QStringLiteral("'a' = 'b' # note") << 10 << QStringLiteral("\"#\" has no meaning");
    QTest::newRow("unknown field") << QStringLiteral("'a' = 'a' And {Documents.Colour} = 'red'") << 14
        << QStringLiteral("no field {Documents.Colour}");
    // Two hundred parentheses pass the limit of 64 levels; the offset is not checked.
    QTest::newRow("too deep") << QString(200, QLatin1Char('(')) + QStringLiteral("'a' = 'a'") + QString(200, QLatin1Char(')'))
        << -1 << QStringLiteral("nested more than 64 levels");
    // Each Not also counts as a level.
    QTest::newRow("Not Not ... too deep") << QStringLiteral("Not ").repeated(100) + QStringLiteral("'a' = 'a'")
        << -1 << QStringLiteral("nested more than 64 levels");
}

void TestFormula::faults()
{
    QFETCH(QString, formula);
    QFETCH(int, offset);
    QFETCH(QString, fault);
    // Parse and bind are in one try block, so a fault raised by either counts; reaching QFAIL
    // means the formula was accepted.
    try {
        Formula f = Formula::parse(formula);
        f.bind(indexOf);
        QFAIL("the formula was accepted");
    } catch (const FormulaError &e) {
        if (offset >= 0) {
            QCOMPARE(e.offset(), qsizetype(offset));
            // Both the stored offset and the position in the message are checked, because the user
            // sees only the message.
            QVERIFY2(e.message().contains(QStringLiteral("at character %1:").arg(offset + 1)), qPrintable(e.message()));
        }
        QVERIFY2(e.message().contains(fault), qPrintable(e.message()));
    }
}

void TestFormula::truncatedFormulasNeverCrash()
{
    // Every beginning of a formula is either a formula or a fault with a
    // position inside the text.
    const QString full = QStringLiteral("Not (lowercase('a''b') In lowercase({Documents.Author}) Or "
                                        "{Documents.Date_Issue_} >= today()) And \"x\" <> uppercase('y')");
    // Cuts the formula at every length from 0 to all of it. Each prefix is parsed, bound and
    // evaluated, or fails with a fault whose offset lies between 0 and the prefix's length.
    for (int n = 0; n <= full.size(); ++n) {
        const QString part = full.left(n);
        try {
            Formula f = Formula::parse(part);
            f.bind(indexOf);
            const QStringList values{"a", "b", "c", "d", "e"};
            // Context is filled in order, values first and then today.
            Context ctx{values.constData(), QStringLiteral("2026,01,01")};
            f.matches(ctx);
        } catch (const FormulaError &e) {
            QVERIFY2(e.offset() >= 0 && e.offset() <= part.size(), qPrintable(e.message()));
        }
    }
}

void TestFormula::sortFields_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<int>("faultAt");
    // A leading + or no sign means ascending and - means descending. Empty text gives no sort
    // field and no fault, and "{Documents.}" is accepted with an empty column name.
    QTest::newRow("ascending") << "+{Documents.Author}" << true << "Author" << false << -1;
    QTest::newRow("descending") << "-{Documents.Document_Title}" << true << "Document_Title" << true << -1;
    QTest::newRow("no sign") << "{Documents.Owner}" << true << "Owner" << false << -1;
    QTest::newRow("empty") << "" << false << "" << false << -1;
    QTest::newRow("empty column name") << "+{Documents.}" << true << "" << false << -1;
    // Offsets 1 and 20 point at the character where the field was expected or the extra text
    // begins.
    QTest::newRow("no braces") << "+Author" << false << "" << false << 1;
    QTest::newRow("text after") << "+{Documents.Author} x" << false << "" << false << 20;
    QTest::newRow("other table") << "-{Orders.Total}" << false << "" << false << 1;
}

void TestFormula::sortFields()
{
    QFETCH(QString, text);
    QFETCH(bool, present);
    QFETCH(QString, column);
    QFETCH(bool, descending);
    QFETCH(int, faultAt);
    try {
        // A row that parses must have faultAt -1. A row that throws has only its offset compared.
        const SortField s = SortField::parse(text);
        QCOMPARE(faultAt, -1);
        QCOMPARE(s.present, present);
        QCOMPARE(s.column, column);
        QCOMPARE(s.descending, descending);
    } catch (const FormulaError &e) {
        QCOMPARE(e.offset(), qsizetype(faultAt));
    }
}

QTEST_GUILESS_MAIN(TestFormula)
#include "tst_formula.moc"
