// SPDX-License-Identifier: GPL-3.0-or-later
// How a report writes what it holds: its selection and order in words,
// dates in a chosen form, and names picked one after another as a list.

#include "data/reports/engine/formula.h"
#include "data/reports/engine/reportdata.h"
#include "data/reports/engine/reportformat.h"
#include "data/reports/engine/reportwords.h"

#include <QtTest>

using namespace ReportFormula;

// Checks how reports put their contents into words. ReportWords::line turns a parsed selection
// formula, a group column and a parsed sort into one sentence, using a Vocabulary whose label
// callback names columns and whose value callback formats values. ReportFormat is checked for date
// display and ISO forms, for which columns count as dates, and for splitting a picked value into
// known names. Each body QFETCHes what its _data method declares.
class TestReportWords : public QObject {
    Q_OBJECT
private slots:
    void words_data();
    void words();
    void dates_data();
    void dates();
    void pickedItems_data();
    void pickedItems();
};

void TestReportWords::words_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("sort");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("words");
    // Curly double quotes that wrap each literal value in the sentence.
    const QString q1 = QStringLiteral("\u201C"), q2 = QStringLiteral("\u201D");

    // With no formula, sort or group, the sentence is the fixed whole-register, entry-number
    // wording.
    QTest::newRow("nothing") << "" << "" << "" << "Every entry of the register; in entry-number order";
    // The four operators of the Print Supervisor, the value on the left.
    QTest::newRow("criteria of a definition")
        << "lowercase('Laboratory 2') = lowercase({Documents.Location_Building}) And "
           "lowercase('Proc') In lowercase({Documents.Document_Type}) And "
           "lowercase('m') < lowercase({Documents.Owner}) And lowercase('c') > lowercase({Documents.Author})"
        << "+{Documents.Date_Issue_}" << ""
        << "Location is " + q1 + "Laboratory 2" + q2 + ", Document Type contains " + q1 + "Proc" + q2
               + ", Owner after " + q1 + "m" + q2 + ", Author before " + q1 + "c" + q2 + "; by Issued, ascending";
    // A plain field-first comparison with the layout's column reads with its label.
    QTest::newRow("a layout's own")
        << "{Documents.On_Loan} = 'On Loan'" << "" << "" << "Loan status is " + q1 + "On Loan" + q2 + "; in entry-number order";
    // The value goes through v.value, so 1998,01,31 prints as 31 Jan 1998. With the value on the
    // left, < reads "after", and a leading - in the sort reads descending.
    QTest::newRow("a date, as the report writes dates")
        << "lowercase('1998,01,31') < lowercase({Documents.Date_Issue_})" << "-{Documents.Document_Title}" << ""
        << "Issued after 31 Jan 1998; by Document Title, descending";
    // "1998" is no full date, so v.value leaves it unchanged and it is quoted like text.
    QTest::newRow("a date-like text that is no date")
        << "lowercase('1998') In lowercase({Documents.Date_Issue_})" << "" << ""
        << "Issued contains " + q1 + "1998" + q2 + "; in entry-number order";
    // The doubled apostrophe in the formula reads back as a single one.
    QTest::newRow("a quote in a value") << "lowercase('O''Brien') = lowercase({Documents.Author})" << "" << ""
                                        << "Author is " + q1 + "O'Brien" + q2 + "; in entry-number order";
    // With the field on the left the operator keeps its sense, so < today() reads "before today"
    // and <> '' reads "is not empty". A group names its column's label, and the order applies
    // within each group.
    QTest::newRow("field first, empty and today")
        << "{Documents.On_Loan_To_Return_Date_} <> '' And {Documents.On_Loan_To_Return_Date_} < today()"
        << "" << "On_Loan_To_Name"
        << "Return Date is not empty, Return Date before today; grouped by Loaned to Name, each group in "
           "entry-number order";
    // A top-level And becomes a comma, while nested Or becomes "or", and Not and parentheses stay.
    // >= reads "from" and <= reads "up to".
    QTest::newRow("or, not and nesting")
        << "Not ({Documents.Owner} = '' Or {Documents.Author} >= 'k') And ({Documents.KeyWords} <= 'p' Or "
           "'x' In {Documents.Revision})"
        << "" << ""
        << "Not (Owner is empty or Author from " + q1 + "k" + q2 + "), (Keywords up to " + q1 + "p" + q2
               + " or Revision contains " + q1 + "x" + q2 + "); in entry-number order";
    // Comparisons without one field against one literal keep the raw operator, with each side
    // given as a label or a quoted value.
    QTest::newRow("no field to name") << "'a' = 'a' Or {Documents.Owner} = {Documents.Author}" << "" << ""
                                      << q1 + "a" + q2 + " = " + q1 + "a" + q2
                                             + " or Owner = Author; in entry-number order";
}

void TestReportWords::words()
{
    QFETCH(QString, formula);
    QFETCH(QString, sort);
    QFETCH(QString, group);
    QFETCH(QString, words);
    ReportWords::Vocabulary v;
    // The register's own labels, as for a layout that shows none of the fields.
    v.label = [](const QString &column) { return ReportSelection::columnLabel(ReportLayout(), column); };
    // Only date columns are reformatted, to the day-month-year form the expected sentences use.
    v.value = [](const QString &column, const QString &value) {
        return ReportFormat::isDateColumn(column) ? ReportFormat::date(value, QStringLiteral("d MMM yyyy")) : value;
    };
    // The sort text goes through SortField::parse, so a + or - prefix sets the direction words.
    QCOMPARE(ReportWords::line(Formula::parse(formula), group, SortField::parse(sort), v), words);
}

void TestReportWords::dates_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("iso");
    // An empty form keeps the register's day,month-name,year form. A year-first value (next row)
    // is turned into that form, and both give the same ISO text.
    QTest::newRow("register's own form kept") << "09,Oct,2000" << "" << "09,Oct,2000" << "2000-10-09";
    QTest::newRow("twin in the register's form") << "2000,10,09" << "" << "09,Oct,2000" << "2000-10-09";
    QTest::newRow("long form") << "09,Oct,2000" << "d MMM yyyy" << "9 Oct 2000" << "2000-10-09";
    // Quoted text in the form is copied as it stands, and day and month names are written out.
    QTest::newRow("names and quotes") << "2000,10,09" << "dddd d MMMM yyyy 'week'" << "Monday 9 October 2000 week"
                                      << "2000-10-09";
    QTest::newRow("leap day") << "29,Feb,2000" << "dd/MM/yy" << "29/02/00" << "2000-02-29";
    // Text that is no date, or a date that cannot exist (31 Feb), is returned unchanged with an
    // empty ISO form.
    QTest::newRow("no date shown as it is") << "soon" << "d MMM yyyy" << "soon" << "";
    QTest::newRow("impossible date as it is") << "31,Feb,2001" << "d MMM yyyy" << "31,Feb,2001" << "";
    QTest::newRow("empty") << "" << "d MMM yyyy" << "" << "";
}

void TestReportWords::dates()
{
    QFETCH(QString, value);
    QFETCH(QString, form);
    QFETCH(QString, shown);
    QFETCH(QString, iso);
    QCOMPARE(ReportFormat::date(value, form), shown);
    QCOMPARE(ReportFormat::isoDate(value), iso);
    // Date columns are recognised regardless of letter case and with or without a trailing
    // underscore. dateDisplayColumn drops that underscore.
    QVERIFY(ReportFormat::isDateColumn(QStringLiteral("date_issue_")));
    QVERIFY(ReportFormat::isDateColumn(QStringLiteral("On_Loan_To_Return_Date")));
    QVERIFY(!ReportFormat::isDateColumn(QStringLiteral("Revision")));
    QCOMPARE(ReportFormat::dateDisplayColumn(QStringLiteral("On_Loan_To_Date_")), QStringLiteral("On_Loan_To_Date"));
}

void TestReportWords::pickedItems_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("items");
    // Names are matched one after another against the set, ignoring case, and each returned item
    // keeps the letters as typed.
    QTest::newRow("names picked one after another") << "Ruth Ellison J. Whitfield Zoë Hartmann"
                                                    << QStringList{"Ruth Ellison", "J. Whitfield", "Zoë Hartmann"};
    // Where a shorter and a longer name both fit, the longer is taken, so "Anna Lee Smith" stays
    // one item.
    QTest::newRow("the longer name where both fit") << "Anna Lee Anna Lee Smith"
                                                    << QStringList{"Anna Lee", "Anna Lee Smith"};
    QTest::newRow("letter case of the list ignored") << "ruth ellison RUTH ELLISON"
                                                     << QStringList{"ruth ellison", "RUTH ELLISON"};
    // Text that does not split wholly into known names is kept as one item.
    QTest::newRow("typed text kept whole") << "Ruth Ellison and friends" << QStringList{"Ruth Ellison and friends"};
    QTest::newRow("one name") << "J. Whitfield" << QStringList{"J. Whitfield"};
    // Line breaks (CRLF or LF) split first and empty lines are dropped. Each line is then split on
    // its own, so "All staff" stays whole while the last line gives two names.
    QTest::newRow("lines each an item") << "Ruth Ellison\r\nAll staff\n\nJ. Whitfield Anna Lee"
                                        << QStringList{"Ruth Ellison", "All staff", "J. Whitfield", "Anna Lee"};
    QTest::newRow("empty") << "" << QStringList();
}

void TestReportWords::pickedItems()
{
    QFETCH(QString, value);
    QFETCH(QStringList, items);
    // The set is in lower case. "lee" is in it, yet the longer fitting names win.
    const QSet<QString> names{"ruth ellison", "j. whitfield", "zoë hartmann", "anna lee", "anna lee smith", "lee"};
    QCOMPARE(ReportFormat::pickedItems(value, names), items);
    // pickedFrom names the list a column's values come from; Author has none, giving an empty
    // string.
    QCOMPARE(ReportFormat::pickedFrom(QStringLiteral("Distribution")), QStringLiteral("People"));
    QCOMPARE(ReportFormat::pickedFrom(QStringLiteral("Author")), QString());
}

QTEST_GUILESS_MAIN(TestReportWords)
#include "tst_reportwords.moc"
