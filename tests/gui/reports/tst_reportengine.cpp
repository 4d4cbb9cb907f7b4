// SPDX-License-Identifier: GPL-3.0-or-later
// The report engine as the program drives it: the stock layouts on the
// sample register, selection, sorting and grouping checked against the
// database, the PDF and CSV output read back, the faults a run can meet, and
// the report window.

#include "fixtures/fixture.h"
#include "fixtures/reportexpectations.h"
#include "fixtures/reporttestsupport.h"
#include "data/db/csvwriter.h"
#include "data/db/database.h"
#include "data/reports/engine/reportdocument.h"
#include "data/reports/engine/reportengine.h"
#include "gui/reports/reportwindows.h"
#include "data/reports/engine/reportoutput.h"
#include "gui/reports/reportwindow.h"
#include "data/reports/printsequence.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QWindow>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSqlQuery>
#include <QtTest>

#include <sys/stat.h>

using namespace ReportTest;

namespace {

// Lists the report windows on screen now: each top-level widget that is a ReportWindow, not hidden
// and visible. Cleanup closes what it returns, and the fault tests expect it to be empty after a
// failed run.
QList<ReportWindow *> reportWindows()
{
    QList<ReportWindow *> out;
    // Top-level widgets include closed windows still waiting for deletion. The two visibility
    // checks keep those out, so a window that is closed but not yet deleted does not count as
    // open.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *r = qobject_cast<ReportWindow *>(w); r && !r->testAttribute(Qt::WA_WState_Hidden) && r->isVisible())
            out << r;
    return out;
}

} // namespace

// Qt Test runs each private slot as one test function. It calls init before and cleanup after each
// of them, once for every data row that a matching _data slot supplies.
class TestReportEngine : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void stockLayouts_data();
    void stockLayouts();
    void groupsAndPages();
    void pluralsAndPrintedBy();
    void sortOrder_data();
    void sortOrder();
    void csvMatchesDatabase();
    void groupedCsvCarriesTheGroup();
    void csvCannotRunAsFormula();
    void reportToolKeepsOffOtherFiles_data();
    void reportToolKeepsOffOtherFiles();
    void pdfTextMatchesDatabase();
    void faults_data();
    void faults();
    void noPrinter();
    void reportWindow();
    void firstPageBeforeTheLast();
    void windowOverAModalWindow();
    void engineValues();
    void heading_data();
    void heading();
    void cardsPerPage();
    void columnsFitTheirValues();
    void firstPageBeforeEveryValueIsSized();
    void datesAndLists();

private:
    // Writes a layout file into the data folder.
    void writeLayout(const QString &name, const QByteArray &text);

    // Made new in init and dropped in cleanup. A test's changes to the register, or the files it
    // writes into the data folder through dataDir and dataFile, therefore do not reach the next
    // test or data row.
    std::unique_ptr<Fixture> m_fx;
    // One output folder for the object's whole life. PDF and CSV files, links and folders made by
    // every test and data row stay side by side here until the object goes, so their names must
    // not clash.
    QTemporaryDir m_out;
};

// Opens with Truncate, so a layout written twice under one name keeps only the second text. A
// failed open records a test failure and returns from this helper only; the caller goes on.
void TestReportEngine::writeLayout(const QString &name, const QByteArray &text)
{
    QFile f(m_fx->dataFile(name));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

void TestReportEngine::init()
{
    m_fx = std::make_unique<Fixture>();
}

// Closes the shown report windows, then delivers pending deferred deletions. Windows queued with
// deleteLater are then gone before the fixture, and with it the data folder, is reset.
void TestReportEngine::cleanup()
{
    for (ReportWindow *w : reportWindows())
        w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_fx.reset();
}

// Each row runs one stock layout. where is an SQL condition on Documents that counts the entries
// the run should select, and a '?' in it is bound to today's date as todayTwin gives it.
void TestReportEngine::stockLayouts_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("formula");   // the selection formula handed to the run
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("pages");   // on the sample register; -1: not fixed
    // No formula and no condition: every entry of the register is expected, over two pages of the
    // sample register.
    QTest::newRow("register list") << "DocumentList.rpt" << "Register of Documents" << "" << "" << 2;
    QTest::newRow("by location") << "DocumentLocations.rpt" << "Documents by Location" << "" << "" << 2;
    // The layout holds its own selection, so with nothing handed in the count still matches only
    // the entries on loan.
    QTest::newRow("on loan") << "DocumentLoans.rpt" << "Documents on Loan" << "" << "On_Loan = 'On Loan'" << 1;
    // The layout's own selection and the one handed in, both.
    QTest::newRow("on loan to one borrower") << "DocumentLoans.rpt" << "Documents on Loan"
        << "{Documents.On_Loan_To_Name} = 'helen carter'"
        << "On_Loan = 'On Loan' AND On_Loan_To_Name = 'Helen Carter'" << 1;
    // The count leaves out empty due dates, which as text compare below any date and would pass
    // the '<' test. The run must leave them out as well for the two counts to agree.
    QTest::newRow("overdue") << "DocumentOverdue.rpt" << "Overdue Loans" << ""
        << "On_Loan = 'On Loan' AND On_Loan_To_Return_Date_ <> '' AND On_Loan_To_Return_Date_ < ?" << 1;
    // -1 skips the fixed page-count check; the document's page count is still compared with the
    // PDF's.
    QTest::newRow("cards") << "DocumentCards.rpt" << "Document Cards" << "" << "" << -1;
}

// Prepares the layout through the engine and compares its entry count with the database's. It then
// writes the PDF and checks the page counts, the heading, the printed-date line, the entry total
// and each page's 'Page p of n' footer.
void TestReportEngine::stockLayouts()
{
    QFETCH(QString, layout);
    QFETCH(QString, title);
    QFETCH(QString, formula);
    QFETCH(QString, where);
    QFETCH(int, pages);
    // Only the row with a handed formula adds the extra entry.
    if (!formula.isEmpty()) {
        // A returned document whose entry still names its last borrower:
        // the handed formula alone would take it in.
        Database db(m_fx->dataFile(QStringLiteral("Document.MDB")));
        // This entry is off loan but still names the borrower. If the layout's own 'On Loan'
        // selection were dropped in favour of the handed formula, it would be taken in and the
        // run's count would exceed the database's by one.
        db.exec(QStringLiteral("INSERT INTO Documents (Document_Title, On_Loan, On_Loan_To_Name) VALUES (?,?,?)"),
                {QStringLiteral("Returned pump manual"), QStringLiteral("Off Loan"), QStringLiteral("Helen Carter")});
    }
    WindowedReportEngine engine;
    // As the Print Supervisor names it: the data folder, a backslash, the file.
    engine.setReportFileName(m_fx->dataDir() + QLatin1Char('\\') + layout);
    // The formula writes the name in lower case, while the count's condition uses the capitalised
    // form stored in the entries. The two counts agree only if the formula matches regardless of
    // case.
    engine.setSelectionFormula(formula);
    std::unique_ptr<ReportDocument> doc = engine.prepare();
    // Only the overdue condition holds a '?', bound to today's date in the form todayTwin returns.
    const QVariantList values = where.contains(QLatin1Char('?')) ? QVariantList{todayTwin()} : QVariantList{};
    const int expected = entryCount(*m_fx, where, values);
    // A zero count would let an empty run pass, so the sample must hold at least one matching
    // entry.
    QVERIFY(expected > 0);
    QCOMPARE(doc->data().entryCount(), expected);

    const QString pdf = m_out.filePath(layout + QStringLiteral(".pdf"));
    // Writing the PDF lays out every page. Only then is the document complete and its page count
    // final, which the next lines rely on.
    ReportOutput::writePdf(*doc, pdf, title);
    QVERIFY(doc->isComplete());
    // The page count the document reports must equal the number of pages pdfPages finds in the
    // written file.
    QCOMPARE(pdfPages(pdf), doc->pageCount());
    if (pages > 0)
        QCOMPARE(doc->pageCount(), pages);
    const QString text = pdfText(pdf);
    QVERIFY(text.contains(title));
    QVERIFY(text.contains(QStringLiteral("Northgate Process Engineering")));
    QVERIFY(text.contains(QStringLiteral("Printed %1").arg(longDate(todayTwin()))));
    QVERIFY(text.contains(QStringLiteral("%1 entries").arg(expected)));
    // Each page's own text is read, so a footer on one page cannot stand in for another. The
    // layout's file name is the failure message.
    for (int p = 1; p <= doc->pageCount(); ++p)
        QVERIFY2(pdfText(pdf, p).contains(QStringLiteral("Page %1 of %2").arg(p).arg(doc->pageCount())), qPrintable(layout));
}

// Checks the groups of the locations layout against a GROUP BY on Location_Building, and the PDF
// against the group headings, footers and page breaks.
void TestReportEngine::groupsAndPages()
{
    WindowedReportEngine engine;
    engine.setReportFileName(m_fx->dataDir() + QStringLiteral("DocumentLocations.rpt"));
    std::unique_ptr<ReportDocument> doc = engine.prepare();
    const QString pdf = m_out.filePath(QStringLiteral("groups.pdf"));
    ReportOutput::writePdf(*doc, pdf, QStringLiteral("groups"));

    // One group for each place, counted as the database counts it.
    Database db(m_fx->dataFile(QStringLiteral("Document.MDB")));
    // Grouped and ordered by building in SQL, so the expected list gives the group order as the
    // database sorts the text. The engine's groups must come in the same order with the same
    // sizes.
    QSqlQuery q = db.exec(QStringLiteral("SELECT Location_Building, count(*) FROM Documents "
                                         "GROUP BY Location_Building ORDER BY Location_Building"));
    // Each group is written as place, bar, count: a building holding three entries gives its name
    // followed by '|3'.
    QStringList expected;
    while (q.next())
        expected << QStringLiteral("%1|%2").arg(q.value(0).toString()).arg(q.value(1).toInt());
    const ReportData &data = doc->data();
    QStringList groups;
    // groupStarts holds the index of each group's first entry. That entry's value in groupColumn
    // is the group's place, and groupSize(g) is its number of entries.
    for (int g = 0; g < data.groupStarts.size(); ++g)
        groups << QStringLiteral("%1|%2").arg(data.entry(data.groupStarts[g])[data.groupColumn]).arg(data.groupSize(g));
    QCOMPARE(groups, expected);

    const QString text = pdfText(pdf);
    for (int g = 0; g < data.groupStarts.size(); ++g) {
        // Every group's heading ('Location: ' and its place) and its footer text must appear
        // somewhere in the PDF.
        QVERIFY(text.contains(QStringLiteral("Location: ") + data.entry(data.groupStarts[g])[data.groupColumn]));
        QVERIFY(text.contains(doc->groupFooterText(g)));
        // The footer begins with the group's size and a space: a group of 4 entries gives a footer
        // starting '4 '.
        QVERIFY(doc->groupFooterText(g).startsWith(QString::number(data.groupSize(g)) + QLatin1Char(' ')));
    }
    // No page ends with a group heading: the heading's first entry is on
    // the same page.
    QCOMPARE(pdfPages(pdf), 2);
    for (int p = 1; p <= 2; ++p) {
        QStringList lines = pdfText(pdf, p).split(QLatin1Char('\n'));
        // Blank lines in the extracted text are dropped, so that counting back from the end lands
        // on printed lines.
        lines.removeIf([](const QString &l) { return l.trimmed().isEmpty(); });
        // More than three lines leaves at least one body line above the two footer lines that are
        // skipped.
        QVERIFY(lines.size() > 3);
        const QString lastBody = lines.at(lines.size() - 3);   // above the page footer's two lines
        QVERIFY2(!lastBody.contains(QStringLiteral("Location:")), qPrintable(lastBody));
    }
}

// Rewrites the locations layout's group footer with a singular and plural pair and checks each
// group's footer against its size. It also checks the 'Printed ... by' line on every page, with a
// name and without one.
void TestReportEngine::pluralsAndPrintedBy()
{
    // A group of one entry says "1 document", the others "N documents";
    // every page's foot says when the report was printed and by whom.
    Database(m_fx->dataFile(QStringLiteral("Document.MDB")))
        .exec(QStringLiteral("INSERT INTO Documents (Document_Title, Location_Building) VALUES ('Lone entry', 'Annex 9')"));
    // The stock footer text is confirmed first. If it had changed, replace would do nothing and
    // the checks below would test the stock footer instead.
    QFile stock(m_fx->dataFile(QStringLiteral("DocumentLocations.rpt")));
    QVERIFY(stock.open(QIODevice::ReadOnly));
    QByteArray text = stock.readAll();
    QVERIFY(text.contains("footer: {count} entries at this location"));
    // In the new footer {document|documents} is chosen by {count}: a group of 1 reads '1 document
    // at Annex 9', and a group of 3 reads '3 documents at ' followed by its place.
    text.replace("footer: {count} entries at this location", "footer: {count} {document|documents} at {value}");
    writeLayout(QStringLiteral("DocumentPlural.rpt"), text);

    WindowedReportEngine engine;
    engine.setReportFileName(m_fx->dataFile(QStringLiteral("DocumentPlural.rpt")));
    engine.setPrintedBy(QStringLiteral("Mary Jones"));
    std::unique_ptr<ReportDocument> doc = engine.prepare();
    const ReportData &data = doc->data();
    int ones = 0;
    for (int g = 0; g < data.groupStarts.size(); ++g) {
        const int n = data.groupSize(g);
        const QString where = data.entry(data.groupStarts[g])[data.groupColumn];
        // The bool adds 1 for a group of one entry and 0 for any other.
        ones += n == 1;
        QCOMPARE(doc->groupFooterText(g), n == 1 ? QStringLiteral("1 document at %1").arg(where)
                                                 : QStringLiteral("%1 documents at %2").arg(n).arg(where));
    }
    // The lone entry added under 'Annex 9' makes at least one group of one. Fewer such groups than
    // groups in all means the plural form is met too.
    QVERIFY(ones > 0 && ones < data.groupStarts.size());

    const QString pdf = m_out.filePath(QStringLiteral("plural.pdf"));
    ReportOutput::writePdf(*doc, pdf, doc->headingTitle());
    // More than one page, so the per-page check reaches at least one page after the first.
    QVERIFY(doc->pageCount() > 1);
    const QString printed = QStringLiteral("Printed %1 by Mary Jones").arg(longDate(todayTwin()));
    for (int p = 1; p <= doc->pageCount(); ++p)
        QVERIFY2(pdfText(pdf, p).contains(printed), qPrintable(pdfText(pdf, p).right(300)));

    // Nobody signed in: the date alone.
    engine.setPrintedBy(QString());
    // The same engine is prepared again. printedBy was cleared, so only the date remains.
    doc = engine.prepare();
    QCOMPARE(doc->printedText(), QStringLiteral("Printed %1").arg(longDate(todayTwin())));
}

// sort is written as the engine takes it: '+' or '-' then {Table.Field}. run lists titles that
// must sit next to each other in that order.
void TestReportEngine::sortOrder_data()
{
    QTest::addColumn<QString>("sort");
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QStringList>("run");   // titles that follow each other
    // The run expects the accented 'Étude' between 'Environmental' and 'Fire', so accented
    // capitals must sort with their plain letters rather than after Z.
    QTest::newRow("title ascending") << "+{Documents.Document_Title}" << "Document_Title" << false
        << QStringList{"Environmental Management Handbook", "Étude des matériaux composites", "Fire Safety Policy"};
    // Descending, the title beginning with 'Ö' must lie between 'Permit' and 'Noise'.
    QTest::newRow("title descending") << "-{Documents.Document_Title}" << "Document_Title" << true
        << QStringList{"Permit to Work Procedure", "ÖNORM Guide to Steel Structures", "Noise at Work Assessment"};
    QTest::newRow("author ascending") << "+{Documents.Author}" << "Author" << false << QStringList();
    // The table and field are written in another case and must still name Author.
    QTest::newRow("author descending") << "-{documents.AUTHOR}" << "Author" << true << QStringList();
    // The order expected is the one sortRows gives the database's rows, empty loan names included.
    QTest::newRow("loan name, empty first") << "+{Documents.On_Loan_To_Name}" << "On_Loan_To_Name" << false << QStringList();
}

// Sets one sort field on the register list. It then compares the run's whole title order with the
// database rows sorted by the same column through sortRows.
void TestReportEngine::sortOrder()
{
    QFETCH(QString, sort);
    QFETCH(QString, column);
    QFETCH(bool, descending);
    QFETCH(QStringList, run);
    WindowedReportEngine engine;
    engine.setReportFileName(m_fx->dataDir() + QStringLiteral("DocumentList.rpt"));
    engine.setSortFields(0, sort);
    std::unique_ptr<ReportDocument> doc = engine.prepare();

    // Each row holds the sort column's value and the title. Only titles are compared, so entries
    // with equal sort values must come out in the same order on both sides.
    QList<QStringList> rows = entries(*m_fx, {column, QStringLiteral("Document_Title")});
    sortRows(rows, 0, descending);
    const ReportData &data = doc->data();
    // data.rows is searched by column name to find where the titles sit in each entry.
    const int title = data.rows.indexOf(QStringLiteral("Document_Title"));
    QStringList got, want;
    for (int i = 0; i < data.entryCount(); ++i)
        got << data.entry(i)[title];
    for (const QStringList &r : rows)
        want << r[1];
    QCOMPARE(got, want);
    // The run is checked as a slice that begins where its first title is found in the run's order.
    if (!run.isEmpty())
        QCOMPARE(got.mid(got.indexOf(run.first()), run.size()), run);
}

// Adds two loaned entries whose texts need quoting or guarding, and exports the loans layout as
// CSV sorted by due date. Every record is then compared with the database rows.
void TestReportEngine::csvMatchesDatabase()
{
    // A value with a comma, quotes and a line break, to be quoted.
    {
        Database db(m_fx->dataFile(QStringLiteral("Document.MDB")));
        // Each date is stored twice, as '01,Jan,2030' and in the sortable twin '2030,01,01'.
        // Sorted descending by due date, 2030 comes before 2029, so while no other entry is due
        // later the valve entry is record 1 and the second entry record 2.
        db.exec(QStringLiteral("INSERT INTO Documents (Document_Title, Document_Code_ISBN, On_Loan, On_Loan_To_Name, "
                               "On_Loan_To_Company, On_Loan_To_Return_Date, On_Loan_To_Return_Date_) VALUES (?,?,?,?,?,?,?)"),
                {QStringLiteral("Valve, \"Type A\" manual"), QStringLiteral("VAL-1"), QStringLiteral("On Loan"),
                 QStringLiteral("Zoë Ångström"), QStringLiteral("Line one\nLine two, \"quoted\""),
                 QStringLiteral("01,Jan,2030"), QStringLiteral("2030,01,01")});
        // Texts a spreadsheet would run as formulas.
        db.exec(QStringLiteral("INSERT INTO Documents (Document_Title, Document_Code_ISBN, On_Loan, On_Loan_To_Name, "
                               "On_Loan_To_Company, On_Loan_To_Telephone, On_Loan_To_Return_Date, "
                               "On_Loan_To_Return_Date_) VALUES (?,?,?,?,?,?,?,?)"),
                {QStringLiteral("=HYPERLINK(\"http://x.example\")"), QStringLiteral("@SUM(A1)"),
                 QStringLiteral("On Loan"), QStringLiteral("+44 call"), QStringLiteral("\tTabbed"),
                 QStringLiteral("-0181"), QStringLiteral("01,Jan,2029"), QStringLiteral("2029,01,01")});
    }
    // What a spreadsheet is handed: a text that would start a formula
    // behind an apostrophe.
    const auto guarded = [](QString v) {
        // A text whose first character is =, +, -, @, tab or carriage return gets a leading
        // apostrophe. '-0181' becomes "'-0181", while 'a=b' and an empty text stay as they are.
        static const QString starts = QStringLiteral("=+-@\t\r");
        return !v.isEmpty() && starts.contains(v.front()) ? QLatin1Char('\'') + v : v;
    };
    WindowedReportEngine engine;
    engine.setReportFileName(m_fx->dataDir() + QStringLiteral("DocumentLoans.rpt"));
    // Descending by the sortable due date, the same order that sortRows(rows, 7, true) gives the
    // expected rows below.
    engine.setSortFields(0, QStringLiteral("-{Documents.On_Loan_To_Return_Date_}"));
    std::unique_ptr<ReportDocument> doc = engine.prepare();
    const QString path = m_out.filePath(QStringLiteral("loans.csv"));
    ReportOutput::writeCsv(*doc, path);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    // A byte-order mark, so that spreadsheets read the accents right.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QList<QStringList> records;
    // The three bytes of the byte-order mark are skipped, and parseCsv must accept the rest of the
    // file whole.
    QVERIFY(parseCsv(bytes.mid(3), records));

    // Columns 6 and 7 are the lent and due dates in their sortable form; each becomes two fields
    // of the record.
    const QStringList columns{"ID", "Document_Title", "Document_Code_ISBN", "On_Loan_To_Name", "On_Loan_To_Company",
                              "On_Loan_To_Telephone", "On_Loan_To_Date_", "On_Loan_To_Return_Date_"};
    QList<QStringList> rows = entries(*m_fx, columns, QStringLiteral("On_Loan = 'On Loan'"));
    sortRows(rows, 7, true);
    // One header record, plus one record for each entry on loan.
    QCOMPARE(records.size(), rows.size() + 1);
    // The entry number first; each date as the report shows it and in ISO
    // form beside it.
    QCOMPARE(records.first(), (QStringList{"Entry No.", "Title", "Code / ISBN", "Loaned to", "Company", "Telephone",
                                           "Lent", "Lent (yyyy-mm-dd)", "Due back", "Due back (yyyy-mm-dd)"}));
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList &r = rows[i];
        // The entry number goes in unguarded. The five texts after it pass through the guard
        // above, then each date follows in long and ISO form: ten fields in all.
        QStringList shown{r[0]};
        for (int k = 1; k < 6; ++k)
            shown << guarded(r[k]);
        QCOMPARE(records[i + 1], (shown + QStringList{longDate(r[6]), isoDate(r[6]), longDate(r[7]), isoDate(r[7])}));
    }
    // The comma and quotes come back whole after parsing, so the export quoted the field.
    QCOMPARE(records[1][1], QStringLiteral("Valve, \"Type A\" manual"));
    // Every text of the second entry starts with a formula character and so gains an apostrophe,
    // the telephone '-0181' included.
    QCOMPARE(records[2].mid(1, 5), (QStringList{"'=HYPERLINK(\"http://x.example\")", "'@SUM(A1)", "'+44 call",
                                                "'\tTabbed", "'-0181"}));
    // A line break inside a quoted field stays part of that one field.
    QCOMPARE(records[1][4], QStringLiteral("Line one\nLine two, \"quoted\""));
    // The stored '2030,01,01' reads '1 Jan 2030' in the long form and '2030-01-01' in ISO form.
    QCOMPARE(records[1][8], QStringLiteral("1 Jan 2030"));
    QCOMPARE(records[1][9], QStringLiteral("2030-01-01"));
}

// The overdue layout groups by borrower. Its CSV must carry the borrower as a column of every
// record, in the group order the report prints.
void TestReportEngine::groupedCsvCarriesTheGroup()
{
    WindowedReportEngine engine;
    engine.setReportFileName(m_fx->dataDir() + QStringLiteral("DocumentOverdue.rpt"));
    std::unique_ptr<ReportDocument> doc = engine.prepare();
    QList<QStringList> records;
    // csv returns the bytes with the byte-order mark first; mid(3) drops it.
    QVERIFY(parseCsv(ReportOutput::csv(*doc).mid(3), records));
    QCOMPARE(records.first(), (QStringList{"Entry No.", "On Loan To Name", "Company", "Telephone", "Fax", "E-mail",
                                           "Title", "Code / ISBN", "From", "Lent", "Lent (yyyy-mm-dd)", "Due back",
                                           "Due back (yyyy-mm-dd)", "Reminders"}));
    // Uses the same condition as the overdue layout's selection, with '?' bound to today. Columns
    // 9 and 10 are the lent and due dates.
    QList<QStringList> rows = entries(*m_fx, {"ID", "On_Loan_To_Name", "On_Loan_To_Company", "On_Loan_To_Telephone",
                                              "On_Loan_To_Fax", "On_Loan_To_EMail", "Document_Title",
                                              "Document_Code_ISBN", "Location_Building", "On_Loan_To_Date_",
                                              "On_Loan_To_Return_Date_"},
                                      QStringLiteral("On_Loan = 'On Loan' AND On_Loan_To_Return_Date_ <> '' "
                                                     "AND On_Loan_To_Return_Date_ < ?"), {todayTwin()});
    sortRows(rows, 10, false);   // within a group: by due date
    // The borrower pass comes second, so it sets the outer order. The due-date order within one
    // borrower holds only if sortRows keeps equal rows in place.
    sortRows(rows, 1, false);    // groups by borrower
    QCOMPARE(records.size(), rows.size() + 1);
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList &r = rows[i];
        // No reminder was sent for the sample's loans.
        QCOMPARE(records[i + 1], (r.mid(0, 9) + QStringList{longDate(r[9]), isoDate(r[9]), longDate(r[10]), isoDate(r[10]),
                                                            QString()}));
    }
}

// Inserts titles that start with formula characters and some that do not. It then exports the same
// selection through the report tool and in this process; both must give the same guarded titles.
void TestReportEngine::csvCannotRunAsFormula()
{
    // Texts a spreadsheet would run as a formula, in the report window's
    // export and in pellory-report's: each with an apostrophe before it.
    const QStringList risky = {"=HYPERLINK(\"http://x.example\",\"y\")", "+1+2", "-3", "@SUM(A1:A2)", "\tTabbed",
                               "\rReturned"};
    // An apostrophe already in front is not doubled, and an '=' past the first character needs no
    // guard.
    const QStringList plain = {"Plain title", "'Already quoted", "a=b"};
    {
        Database db(m_fx->dataFile(QStringLiteral("Document.MDB")));
        // Each entry gets the type 'Guarded' so that the formula below selects them. 'In' is read
        // as 'contains', the same reading pdfTextMatchesDatabase checks against LIKE.
        for (const QString &t : risky + plain)
            db.exec(QStringLiteral("INSERT INTO Documents (Document_Title, Document_Type) VALUES (?, 'Guarded')"), {t});
    }
    const QString formula = QStringLiteral("lowercase('guarded') In lowercase({Documents.Document_Type})");
    WindowedReportEngine engine;
    engine.setReportFileName(m_fx->dataDir() + QStringLiteral("DocumentList.rpt"));
    engine.setSelectionFormula(formula);
    std::unique_ptr<ReportDocument> doc = engine.prepare();
    // The tool's path comes from the PELLORY_REPORT environment variable. It takes the layout,
    // --csv with the output path, and --formula with the same selection.
    QProcess tool;
    const QString path = m_out.filePath(QStringLiteral("guarded.csv"));
    tool.start(qEnvironmentVariable("PELLORY_REPORT"), {m_fx->dataDir() + QStringLiteral("DocumentList.rpt"), QStringLiteral("--csv"),
                                                 path, QStringLiteral("--formula"), formula});
    // Waits up to 60 seconds for the tool, so a hang fails here instead of blocking the run.
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.exitCode(), 0);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QStringList expected;
    for (const QString &t : risky)
        expected << QLatin1Char('\'') + t;
    expected += plain;
    // Both lists are sorted, so only the set of titles is compared, not the export's order.
    std::sort(expected.begin(), expected.end());
    // The titles of an export, found by the column's heading.
    const auto titlesOf = [](QByteArray bytes) {
        if (bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        QList<QStringList> records;
        if (!parseCsv(bytes, records) || records.isEmpty())
            return QStringList{QStringLiteral("(not CSV)")};
        // With no 'Title' heading, indexOf gives -1 and value(-1, ...) yields the marker text for
        // every record.
        const qsizetype column = records.first().indexOf(QStringLiteral("Title"));
        QStringList titles;
        for (qsizetype i = 1; i < records.size(); ++i)
            titles << records[i].value(column, QStringLiteral("(no Title column)"));
        std::sort(titles.begin(), titles.end());
        return titles;
    };
    QCOMPARE(titlesOf(f.readAll()), expected);
    // The in-process export must agree with the tool's file.
    QCOMPARE(titlesOf(ReportOutput::csv(*doc)), expected);
    // A lone '-' is guarded too; an empty text has no first character and stays empty.
    QCOMPARE(Csv::guardFormula(QStringLiteral("-")), QStringLiteral("'-"));
    QCOMPARE(Csv::guardFormula(QString()), QString());
}

// Each row names a kind of path the report tool is asked to write over. written is true only for
// an earlier report or a link to one; every other path must be refused.
void TestReportEngine::reportToolKeepsOffOtherFiles_data()
{
    QTest::addColumn<QString>("target");   // what the output file is
    QTest::addColumn<bool>("written");
    QTest::newRow("a database of the data folder") << "register" << false;
    QTest::newRow("a database's name, in another case") << "named" << false;
    QTest::newRow("a database under another name") << "renamed" << false;
    QTest::newRow("the marker") << "marker" << false;
    QTest::newRow("a device") << "device" << false;
    QTest::newRow("a folder") << "folder" << false;
    QTest::newRow("a layout") << "layout" << false;
    QTest::newRow("a database's journal") << "journal" << false;
    QTest::newRow("a link to the marker") << "link to marker" << false;
    QTest::newRow("a link to a layout") << "link to layout" << false;
    QTest::newRow("a link to a journal not there yet") << "link to journal" << false;
    QTest::newRow("a link to a link to the register") << "link to link" << false;
    QTest::newRow("a report written before") << "report" << true;
    QTest::newRow("a link to a report written before") << "link to report" << true;
}

// Builds the row's target and runs the report tool with --pdf and then --csv to that path. A
// refused path must be left as it was; an allowed one must be replaced by a new file.
void TestReportEngine::reportToolKeepsOffOtherFiles()
{
    QFETCH(QString, target);
    QFETCH(bool, written);
    const QDir out(m_out.path());
    QString path;
    if (target == QLatin1String("register")) {
        path = m_fx->dataFile(QStringLiteral("Document.MDB"));
    } else if (target == QLatin1String("named")) {
        // Not made: a database's file name in lower case must be refused by its name alone, with
        // nothing created.
        path = out.filePath(QStringLiteral("data.mdb"));
    } else if (target == QLatin1String("renamed")) {
        // A real database with a table, named like a PDF, so that only its contents show what it
        // is.
        path = out.filePath(QStringLiteral("roster.pdf"));
        Database::create(path);
        Database(path).exec(QStringLiteral("CREATE TABLE Passwords (User_Name TEXT)"));
    } else if (target == QLatin1String("marker")) {
        path = out.filePath(QStringLiteral("document.pdp"));
    } else if (target == QLatin1String("device")) {
        path = QStringLiteral("/dev/null");
    } else if (target == QLatin1String("folder")) {
        path = out.filePath(QStringLiteral("a folder"));
        QVERIFY(out.mkpath(QStringLiteral("a folder")));
    } else if (target == QLatin1String("layout")) {
        path = m_fx->dataFile(QStringLiteral("DocumentCards.rpt"));
    } else if (target == QLatin1String("journal")) {
        path = out.filePath(QStringLiteral("Document.MDB-journal"));
    } else if (target.startsWith(QLatin1String("link to "))) {
        // mid(8) drops the eight characters of 'link to ': 'link to marker' leaves 'marker', and
        // the link is made as 'marker.pdf' in the output folder.
        const QString to = target.mid(8);
        QString pointed;
        if (to == QLatin1String("marker")) {
            pointed = m_fx->dataFile(QStringLiteral("Document.PDP"));
        } else if (to == QLatin1String("layout")) {
            pointed = m_fx->dataFile(QStringLiteral("DocumentCards.rpt"));
        } else if (to == QLatin1String("journal")) {
            // No such journal exists, so the link dangles. The check after the runs makes sure the
            // tool created nothing at its far end.
            pointed = m_fx->dataDir() + QStringLiteral("Document.MDB-journal");
        } else if (to == QLatin1String("link")) {
            // A chain: 'link.pdf' points at 'register link.pdf', which points at the register.
            pointed = out.filePath(QStringLiteral("register link.pdf"));
            QVERIFY(QFile::link(m_fx->dataFile(QStringLiteral("Document.MDB")), pointed));
        } else {
            QVERIFY(out.mkpath(QStringLiteral("kept")));
            pointed = out.filePath(QStringLiteral("kept/earlier.pdf"));
            QFile f(pointed);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("an earlier report");
        }
        path = out.filePath(to + QStringLiteral(".pdf"));
        QVERIFY(QFile::link(pointed, path));
    } else {
        path = out.filePath(QStringLiteral("earlier.pdf"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("an earlier report");
    }
    // Whether the path is a link is noted before the runs, and must still hold after each one.
    const bool link = QFileInfo(path).isSymLink();
    const QFileInfo before(path);
    const bool existed = before.exists();
    const QDateTime changed = before.lastModified();
    const qint64 size = before.size();
    // ::stat follows links, so for a link the inode noted is that of the file it points at.
    // Zero-initialised, the struct keeps inode 0 when the path does not exist.
    struct stat was {};
    ::stat(QFile::encodeName(path).constData(), &was);
    for (const QString &option : {QStringLiteral("--pdf"), QStringLiteral("--csv")}) {
        QProcess tool;
        tool.start(qEnvironmentVariable("PELLORY_REPORT"), {m_fx->dataDir() + QStringLiteral("DocumentList.rpt"), option, path});
        QVERIFY(tool.waitForFinished(60000));
        const QString err = QString::fromUtf8(tool.readAllStandardError());
        if (!written) {
            // A refusal exits with code 1 and says on standard error that the file was not written
            // over.
            QCOMPARE(tool.exitCode(), 1);
            QVERIFY2(err.contains(QStringLiteral("not written over it")), qPrintable(err));
            const QFileInfo after(path);
            // A refusal neither creates nor removes anything at the path.
            QCOMPARE(after.exists(), existed);
            // Time and size are compared only for an existing regular file; a device or folder is
            // skipped.
            if (existed && after.isFile() && target != QLatin1String("device")) {
                QCOMPARE(after.lastModified(), changed);
                QCOMPARE(after.size(), size);
            }
        } else {
            QVERIFY2(tool.exitCode() == 0, qPrintable(err));
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY(f.readAll() != "an earlier report");
            // Replaced by a new file renamed over it, not written into.
            struct stat now {};
            ::stat(QFile::encodeName(path).constData(), &now);
            // A new inode means the file was replaced rather than rewritten in place. was takes
            // the new one, so the second run must replace it again.
            QVERIFY(now.st_ino != was.st_ino);
            was = now;
        }
        // A link stays a link.
        QCOMPARE(QFileInfo(path).isSymLink(), link);
    }
    // Nothing was created at the end of a link either.
    QVERIFY(!QFileInfo::exists(m_fx->dataDir() + QStringLiteral("Document.MDB-journal")));
    // Nothing half-written is left beside it.
    QCOMPARE(out.entryList({QStringLiteral("*.tmp"), QStringLiteral("*~*")}, QDir::Files | QDir::Hidden), QStringList());
}

// Selects procedure documents sorted by code. Each matching database row must appear in that order
// in the PDF text, with every value of the row on the one line that holds its title.
void TestReportEngine::pdfTextMatchesDatabase()
{
    WindowedReportEngine engine;
    engine.setReportFileName(m_fx->dataDir() + QStringLiteral("DocumentList.rpt"));
    engine.setSelectionFormula(QStringLiteral("lowercase('Procedure') In lowercase({Documents.Document_Type})"));
    engine.setSortFields(0, QStringLiteral("+{Documents.Document_Code_ISBN}"));
    std::unique_ptr<ReportDocument> doc = engine.prepare();
    const QString pdf = m_out.filePath(QStringLiteral("procedures.pdf"));
    ReportOutput::writePdf(*doc, pdf, QStringLiteral("procedures"));

    // Column 3 is the sortable issue date; it is turned into the long form the report prints
    // before the lines are searched.
    const QStringList columns{"Document_Code_ISBN", "Document_Title", "Document_Type", "Date_Issue_", "Author",
                              "Location_Building", "On_Loan", "Document_File_Number", "ID"};
    // Matches 'procedure' anywhere in the type, the condition the lowercase 'In' formula above is
    // expected to select.
    QList<QStringList> rows = entries(*m_fx, columns, QStringLiteral("Document_Type LIKE '%procedure%'"));
    sortRows(rows, 0, false);
    for (QStringList &row : rows)
        row[3] = longDate(row[3]);
    QVERIFY(rows.size() >= 5);
    const QStringList lines = pdfText(pdf).split(QLatin1Char('\n'));
    int previous = -1;
    for (const QStringList &row : rows) {
        int at = -1;
        // The first line holding the title marks the row. When none does, at stays -1 and the next
        // check fails.
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].contains(row[1])) {
                at = i;
                break;
            }
        // Line positions must rise strictly from row to row, which gives the database's code
        // order.
        QVERIFY2(at > previous, qPrintable(row[1]));
        for (const QString &value : row)
            QVERIFY2(lines[at].contains(value), qPrintable(lines[at] + QStringLiteral(" lacks ") + value));
        previous = at;
    }
    QVERIFY(pdfText(pdf).contains(QStringLiteral("%1 entries").arg(rows.size())));
    QVERIFY(pdfText(pdf).contains(QStringLiteral("Page 1 of 1")));
}

// Each row is one failing run: file is the layout name, layout the text written under it when
// given, destination the engine's destination, and message a text the ReportError must contain.
void TestReportEngine::faults_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("layout");   // written as the file when given
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("sort");
    QTest::addColumn<int>("destination");
    QTest::addColumn<QString>("message");

    const QByteArray good = "pellory-layout: 1\n[report]\nsource: %1\n[detail]\nstyle: table\n"
                            "column: Document_Title | Title | 50%\n";
    QTest::newRow("layout missing") << "DocumentGone.rpt" << QByteArray() << "" << "" << 0 << "cannot be found";
    QTest::newRow("no layout named") << "" << QByteArray() << "" << "" << 0 << "No report layout file is named";
    // The apostrophe inside the quoted value closes it early. Counting from 1, the character after
    // that quote is character 14, where the fault is reported.
    QTest::newRow("apostrophe in a value") << "DocumentList.rpt" << QByteArray()
        << "lowercase('O'Brien') In lowercase({Documents.Author})" << "" << 0 << "at character 14";
    QTest::newRow("unknown field") << "DocumentList.rpt" << QByteArray()
        << "{Documents.Colour} = 'red'" << "" << 0 << "no field {Documents.Colour}";
    // '{' is character 2, after the '+'; the empty field name is reported there.
    QTest::newRow("empty sort column") << "DocumentList.rpt" << QByteArray() << "" << "+{Documents.}" << 0
        << "Sort field: at character 2: the register has no field {Documents.}";
    QTest::newRow("data source missing") << "DocumentMissing.rpt" << QByteArray(good).replace("%1", "Missing.MDB")
        << "" << "" << 0 << "cannot be found";
    // Broken.MDB is written by faults itself before each run, as 4096 bytes of 'x'.
    QTest::newRow("data source damaged") << "DocumentBroken.rpt" << QByteArray(good).replace("%1", "Broken.MDB")
        << "" << "" << 0 << "damaged or is not a Pellory database";
    QTest::newRow("data source not a register") << "DocumentData.rpt" << QByteArray(good).replace("%1", "data.mdb")
        << "" << "" << 0 << "holds no table Documents";
    QTest::newRow("layout column unknown") << "DocumentOdd.rpt"
        << QByteArray(good).replace("%1", "Document.MDB") + "column: Colour | Colour | 20%\n" << "" << "" << 0
        << "Line 7 of the report layout DocumentOdd.rpt: the register has no column \"Colour\"";
    QTest::newRow("date form on a column without dates") << "DocumentOdd.rpt"
        << QByteArray(good).replace("%1", "Document.MDB") + "column: Author | Author | 20% | left | clip | d MMM yyyy\n"
        << "" << "" << 0 << "Line 7 of the report layout DocumentOdd.rpt: the column \"Author\" holds no dates, so it takes no date form";
    QTest::newRow("layout not well formed") << "DocumentBad.rpt" << QByteArray("pellory-layout: 1\n[report\n")
        << "" << "" << 1 << "Line 2 of the report layout DocumentBad.rpt: a section heading";
    QTest::newRow("unknown destination") << "DocumentList.rpt" << QByteArray() << "" << "" << 2
        << "destination 2 is unknown";
}

// Writes the row's layout, if any, and a damaged database, then sets up the engine as a caller
// would. setAction(1) must throw a ReportError holding the row's message and leave no window
// behind.
void TestReportEngine::faults()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, layout);
    QFETCH(QString, formula);
    QFETCH(QString, sort);
    QFETCH(int, destination);
    QFETCH(QString, message);
    if (!layout.isEmpty()) {
        QFile f(m_fx->dataFile(file));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(layout);
    }
    // Written for every row, whether or not the row's layout names it.
    QFile broken(m_fx->dataFile(QStringLiteral("Broken.MDB")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write(QByteArray(4096, 'x'));
    broken.close();

    WindowedReportEngine engine;
    // Joined with a backslash, as in stockLayouts. For the row with no layout named, this leaves
    // only the folder and the backslash.
    engine.setReportFileName(m_fx->dataDir() + QLatin1Char('\\') + file);
    engine.setSelectionFormula(formula);
    engine.setSortFields(0, sort);
    engine.setDestination(destination);
    engine.setWindowTitle(file + QStringLiteral(" Report"));
    // A printer chooser that returns no printer, so no dialog can come up during the run.
    engine.setPrinterChooser([] { return std::unique_ptr<QPrinter>(); });
    try {
        // setAction(1) starts the run; reaching the next line means it did not throw.
        engine.setAction(1);
        QFAIL("the run succeeded");
    } catch (const ReportError &e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
    // Nothing is left open.
    QVERIFY(reportWindows().isEmpty());
    // The engine keeps no last window after a failed run.
    QVERIFY(!engine.lastWindow());
}

// With no print scheduler there is no default printer. A run aimed at the printer must then fail
// with a ReportError rather than open a window.
void TestReportEngine::noPrinter()
{
    // This test program's CUPS_SERVER names no scheduler: no printer at all.
    QVERIFY(!ReportPrinting::defaultPrinter());
    WindowedReportEngine engine;
    engine.setReportFileName(m_fx->dataDir() + QStringLiteral("DocumentList.rpt"));
    engine.setDestination(ReportEngine::Printer);
    try {
        engine.run();
        QFAIL("printed without a printer");
    } catch (const ReportError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("No printer is set up")), qPrintable(e.message()));
    }
    QVERIFY(reportWindows().isEmpty());
}

// Opens the register list in a report window, then drives its paging, zoom, PDF and CSV export and
// close through the window's named actions and widgets.
void TestReportEngine::reportWindow()
{
    WindowedReportEngine engine;
    // Here the backslash is part of the name string rather than added on its own.
    engine.setReportFileName(m_fx->dataDir() + QStringLiteral("\\DocumentList.rpt"));
    engine.setSortFields(0, QStringLiteral("+{Documents.Document_Title}"));
    engine.setDestination(ReportEngine::Window);
    engine.setWindowTitle(QStringLiteral("DocumentList.rpt Report"));
    // run shows the window; clearing the engine straight after must leave it showing.
    engine.run();
    // The caller clears its values at once; the window is not touched.
    engine.clear();
    QPointer<ReportWindow> window = engine.lastWindow();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    // Named after the report's own title, not the caller's file name.
    QCOMPARE(window->windowTitle(), QStringLiteral("Register of Documents"));
    // Pages are laid out after the window shows, so the check retries until the document is
    // complete.
    QTRY_VERIFY(window->document().isComplete());

    auto *pageBox = window->findChild<QSpinBox *>(QStringLiteral("PageNumber"));
    auto *pageCount = window->findChild<QLabel *>(QStringLiteral("PageCount"));
    QVERIFY(pageBox && pageCount);
    // The accessible name counts pages from 1, while currentPage counts from 0: after Next,
    // currentPage is 1 and the name says 'Page 2 of 2'.
    QCOMPARE(pageBox->accessibleName(), QStringLiteral("Page 1 of 2"));
    QCOMPARE(pageCount->text(), QStringLiteral("of 2"));
    window->findChild<QAction *>(QStringLiteral("NextPageAction"))->trigger();
    QCOMPARE(window->currentPage(), 1);
    QCOMPARE(pageBox->accessibleName(), QStringLiteral("Page 2 of 2"));
    QVERIFY(!window->findChild<QAction *>(QStringLiteral("NextPageAction"))->isEnabled());
    // Typing a page number goes there.
    pageBox->selectAll();
    // Typing '1' and Return moves to the first page, currentPage 0.
    QTest::keyClicks(pageBox, QStringLiteral("1"));
    QTest::keyClick(pageBox, Qt::Key_Return);
    QCOMPARE(window->currentPage(), 0);

    // The starting zoom. Zoom In must raise it, and fitWidth must set the box back to 'Fit width'.
    const double fitted = window->zoom();
    window->findChild<QAction *>(QStringLiteral("ZoomInAction"))->trigger();
    QVERIFY(window->zoom() > fitted);
    auto *zoomBox = window->findChild<QComboBox *>(QStringLiteral("Zoom"));
    QVERIFY(zoomBox->accessibleName().startsWith(QStringLiteral("Zoom ")));
    window->fitWidth();
    QCOMPARE(zoomBox->currentText(), QStringLiteral("Fit width"));

    // Save as PDF and Export as CSV write what the report holds.
    const QString pdf = m_out.filePath(QStringLiteral("window.pdf"));
    const QString csv = m_out.filePath(QStringLiteral("window.csv"));
    QStringList messages;
    window->setMessageHandler([&](const QString &m) { messages << m; });
    // The file chooser is replaced so no dialog opens. It answers by the suffix asked for, with
    // the PDF path or the CSV path.
    window->setFileChooser([&](const QString &, const QString &, const QString &suffix) {
        return suffix == QLatin1String("pdf") ? pdf : csv;
    });
    window->findChild<QAction *>(QStringLiteral("PdfAction"))->trigger();
    window->findChild<QAction *>(QStringLiteral("CsvAction"))->trigger();
    QCOMPARE(pdfPages(pdf), 2);
    QVERIFY(pdfText(pdf).contains(QStringLiteral("Register of Documents")));
    QFile f(csv);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QList<QStringList> records;
    QVERIFY(parseCsv(f.readAll(), records));
    // 46 records: one header and the 45 entries of the sample register.
    QCOMPARE(records.size(), 46);
    // A file that cannot be written is told, not fatal.
    window->setFileChooser([&](const QString &, const QString &, const QString &) {
        return m_out.filePath(QStringLiteral("no/such/folder/x.csv"));
    });
    // A path in a folder that does not exist. exportCsv returns false and passes one message to
    // the handler instead of throwing.
    QVERIFY(!window->exportCsv());
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages.first().contains(QStringLiteral("cannot be written")));

    window->findChild<QAction *>(QStringLiteral("CloseAction"))->trigger();
    // Closing deletes the window; QTRY_VERIFY waits for the QPointer to become null.
    QTRY_VERIFY(!window);
}

// Adds 6000 entries so the window shows its first pages before layout has finished. The page label
// says 'so far' until layoutFinished, then gives the final count.
void TestReportEngine::firstPageBeforeTheLast()
{
    {
        Database db(m_fx->dataFile(QStringLiteral("Document.MDB")));
        db.beginTrans();
        // One transaction for all the inserts. Titles are numbered with five digits, e.g.
        // 'Generated entry 00042'.
        for (int i = 0; i < 6000; ++i)
            db.exec(QStringLiteral("INSERT INTO Documents (Document_Title, Document_Type) VALUES (?, 'Report')"),
                    {QStringLiteral("Generated entry %1").arg(i, 5, 10, QLatin1Char('0'))});
        db.commitTrans();
    }
    WindowedReportEngine engine;
    engine.setReportFileName(m_fx->dataDir() + QStringLiteral("DocumentList.rpt"));
    engine.run();
    ReportWindow *window = engine.lastWindow();
    QVERIFY(window);
    QVERIFY(window->document().pageCount() >= 1);
    // Checked straight after run returns, while the layout is still going.
    QVERIFY(!window->document().isComplete());
    auto *pageCount = window->findChild<QLabel *>(QStringLiteral("PageCount"));
    QVERIFY(pageCount->text().endsWith(QStringLiteral("so far")));
    QSignalSpy finished(window, &ReportWindow::layoutFinished);
    QVERIFY(finished.wait(60000));
    QVERIFY(window->document().isComplete());
    QCOMPARE(pageCount->text(), QStringLiteral("of %1").arg(window->document().pageCount()));
    // More than 100 pages with the 6000 extra entries.
    QVERIFY(window->document().pageCount() > 100);
}

void TestReportEngine::windowOverAModalWindow()
{
    // Run from a modal window (as from the Print Supervisor), the report
    // window belongs to it, so it can be used while that window is open, and
    // it stays open when that window closes.
    auto *supervisor = new QDialog;
    supervisor->setObjectName(QStringLiteral("Printing"));
    WindowedReportEngine engine;
    engine.setReportFileName(m_fx->dataDir() + QStringLiteral("DocumentList.rpt"));
    QPointer<ReportWindow> window;
    // A zero-delay timer fires inside supervisor->exec's event loop, so run happens while the
    // dialog is modal. The dialog is then accepted so that exec returns.
    QTimer::singleShot(0, supervisor, [&] {
        engine.run();
        window = engine.lastWindow();
        supervisor->accept();
    });
    supervisor->exec();
    QVERIFY(window);
    QVERIFY(window->windowHandle());
    // The report window's native window must be transient for the dialog's.
    QCOMPARE(window->windowHandle()->transientParent(), supervisor->windowHandle());
    // Deleting the dialog must not take the report window with it.
    delete supervisor;
    // Pending events are processed so that any deletion following the dialog's end happens before
    // the checks.
    QCoreApplication::processEvents();
    QVERIFY(window);
    QVERIFY(window->isVisible());
}

// Sets every value and checks that action 0 starts nothing and that an unknown sort field throws
// when set. It then checks that clear empties the texts but keeps the destination.
void TestReportEngine::engineValues()
{
    WindowedReportEngine engine;
    engine.setReportFileName(m_fx->dataDir() + QStringLiteral("DocumentList.rpt"));
    engine.setSelectionFormula(QStringLiteral("'a' = 'a'"));
    engine.setSortFields(0, QStringLiteral("+{Documents.Author}"));
    engine.setWindowTitle(QStringLiteral("DocumentList.rpt Report"));
    engine.setAction(0);                     // only 1 runs
    QVERIFY(reportWindows().isEmpty());
    // An unknown field in sort slot 1 is refused when it is set, before any run.
    QVERIFY_THROWS_EXCEPTION(ReportError, engine.setSortFields(1, QStringLiteral("+{Documents.Owner}")));
    engine.clear();
    QVERIFY(engine.reportFileName().isEmpty());
    QVERIFY(engine.selectionFormula().isEmpty());
    QVERIFY(engine.sortFields(0).isEmpty());
    QVERIFY(engine.windowTitle().isEmpty());
    QCOMPARE(engine.destination(), 0);       // the destination stays as it was
    // An empty file path is refused.
    QVERIFY_THROWS_EXCEPTION(ReportError, engine.setAction(1));
}

// Each row is a saved report definition as Column=value texts, handed through
// PrintSequence::values. It gives the heading title, subtitle and criteria words the document must
// show, and an SQL condition that counts its entries.
void TestReportEngine::heading_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QStringList>("definition");   // Column=value; none: the layout alone
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("words");
    QTest::addColumn<QString>("where");            // the entries, as the database finds them

    // 'Option01==' splits at its first '=' into Option01 and '='. Like is read as 'contains', so
    // 'Proc' gives LIKE '%proc%'.
    const QStringList lab{"Report_Type=DocumentList.rpt", "Report_Title=Laboratory 2 procedures",
                          "Field01=Location_Building", "Option01==", "Find01=Laboratory 2",
                          "Field02=Document_Type", "Option02=Like", "Find02=Proc",
                          "FieldOrder=Date_Issue_", "Ass_Des=Ascending  1-9 A-Z", "Output=Screen"};
    QTest::newRow("filtered definition") << "DocumentList.rpt" << lab << "Laboratory 2 procedures"
        << "Register of Documents \u2014 One line for each entry, with its main details"
        << "Location is \u201CLaboratory 2\u201D, Type contains \u201CProc\u201D; by Issued, ascending"
        << "lower(Location_Building) = 'laboratory 2' AND lower(Document_Type) LIKE '%proc%'";
    // Find01 holds the date in sortable form. The words show it as '31 Jan 1998', and the SQL
    // compares the twin text.
    QTest::newRow("a date, descending")
        << "DocumentList.rpt"
        << QStringList{"Report_Type=DocumentList.rpt", "Report_Title=Since 1998", "Field01=Date_Issue_",
                       "Option01=>", "Find01=1998,01,31", "FieldOrder=Document_Title", "Ass_Des=Descending  9-1 Z-A"}
        << "Since 1998" << "Register of Documents \u2014 One line for each entry, with its main details"
        << "Issued after 31 Jan 1998; by Title, descending" << "Date_Issue_ > '1998,01,31'";
    // No criteria and no title: the layout's title heads the report, the subtitle has no title
    // before it, and every entry is counted.
    QTest::newRow("no criteria, no title")
        << "DocumentList.rpt" << QStringList{"Report_Type=DocumentList.rpt", "FieldOrder=Document_Code_ISBN",
                                             "Ass_Des=Ascending  1-9 A-Z"}
        << "Register of Documents" << "One line for each entry, with its main details"
        << "Every entry of the register; by Code / ISBN, ascending" << "";
    // No definition: the overdue layout alone, with its own selection in words and today bound
    // into its condition.
    QTest::newRow("the layout's own selection") << "DocumentOverdue.rpt" << QStringList() << "Overdue Loans"
        << "Documents not returned by their due date"
        << "Loan status is \u201COn Loan\u201D, Due back is not empty, Due back before today; grouped by Borrower, "
           "each group by Due back, ascending"
        << "On_Loan = 'On Loan' AND On_Loan_To_Return_Date_ <> '' AND On_Loan_To_Return_Date_ < '" + todayTwin() + "'";
}

void TestReportEngine::heading()
{
    // A report says what it is: the definition's title heads it, and its
    // criteria and order are written under the title, as the Print
    // Supervisor and pellory-report --definition hand them to the engine.
    QFETCH(QString, layout);
    QFETCH(QStringList, definition);
    QFETCH(QString, title);
    QFETCH(QString, subtitle);
    QFETCH(QString, words);
    QFETCH(QString, where);
    WindowedReportEngine engine;
    if (definition.isEmpty()) {
        engine.setReportFileName(m_fx->dataDir() + layout);
    } else {
        QHash<QString, QString> texts;
        // Each pair is split at the first '=' only; section(..., 1) keeps any later '=' in the
        // value.
        for (const QString &pair : definition)
            texts.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        // Option01 defaults to Like when the definition lacks it.
        if (!texts.contains(QStringLiteral("Option01")))
            texts.insert(QStringLiteral("Option01"), QStringLiteral("Like"));
        SelectionFormula formula;
        // The lookup returns an empty text for any column the definition does not name.
        const ReportRunValues v = PrintSequence::values(
            formula, [&](const QString &column) { return texts.value(column); }, m_fx->dataDir());
        engine.setReportFileName(v.reportFile);
        engine.setSelectionFormula(v.selectionFormula);
        engine.setSortFields(0, v.sortField);
        engine.setReportTitle(v.reportTitle);
        // The window title is the layout's file name plus ' Report'.
        QCOMPARE(v.windowTitle, layout + QStringLiteral(" Report"));
    }
    std::unique_ptr<ReportDocument> doc = engine.prepare();
    QCOMPARE(doc->headingTitle(), title);
    QCOMPARE(doc->subtitleText(), subtitle);
    QCOMPARE(doc->data().words, words);
    // An empty condition counts every entry.
    const int expected = entryCount(*m_fx, where);
    QVERIFY(expected > 0);
    QCOMPARE(doc->data().entryCount(), expected);

    const QString pdf = m_out.filePath(QStringLiteral("heading.pdf"));
    ReportOutput::writePdf(*doc, pdf, doc->headingTitle());
    // simplified collapses line breaks and runs of spaces, so heading pieces on separate lines
    // compare as one line.
    const QString first = pdfText(pdf, 1).simplified();
    QVERIFY2(first.startsWith(QStringLiteral("Northgate Process Engineering ") + title + QLatin1Char(' ') + subtitle),
             qPrintable(first));
    QVERIFY2(first.contains(words), qPrintable(first));
    // 'Every entry' may appear only when the definition has no criteria.
    if (!words.startsWith(QStringLiteral("Every entry")))
        QVERIFY(!first.contains(QStringLiteral("Every entry")));
    // Later pages carry the same title at their top.
    for (int p = 2; p <= doc->pageCount(); ++p)
        QVERIFY(pdfText(pdf, p).simplified().startsWith(title));
}

// Lays out three card layouts in full and reads each card's blocks page by page. No card may be
// split, and no card may move to a new page when it would have fitted on the one before.
void TestReportEngine::cardsPerPage()
{
    // As many whole cards on a page as fit: a card begins on a new page only
    // when it would not fit whole on the page before.
    const QByteArray small = "pellory-layout: 1\n[report]\nsource: Document.MDB\n[detail]\nstyle: card\n"
                             "card-title: Document_Title\nfield: ID | Entry No.\nfield: Author | Author\n"
                             "field: Document_Type | Type\nfield: Document_Contents_Summary | Contents\n";
    // Four fields to a card; the second layout adds two card columns.
    writeLayout(QStringLiteral("DocumentSmallCards.rpt"), small);
    writeLayout(QStringLiteral("DocumentPairs.rpt"), QByteArray(small) + "card-columns: 2\n");
    for (const char *name : {"DocumentCards.rpt", "DocumentSmallCards.rpt", "DocumentPairs.rpt"}) {
        WindowedReportEngine engine;
        engine.setReportFileName(m_fx->dataFile(QLatin1String(name)));
        std::unique_ptr<ReportDocument> doc = engine.prepare();
        doc->layoutAll();
        const int cards = doc->data().entryCount();
        QCOMPARE(cards, 45);
        // Where each card lies: its first and last page, and its height.
        QVector<int> firstPage(cards, -1), lastPage(cards, -1);
        QVector<double> height(cards, 0), bottom(doc->pageCount(), 0);
        // Records each card's first and last page and its summed block height, and for each page
        // the bottom of the last card block met there.
        for (int p = 0; p < doc->pageCount(); ++p) {
            for (const ReportPagination::Block &b : doc->pagination().blocks(p)) {
                if (b.kind != ReportPagination::Kind::CardTitle && b.kind != ReportPagination::Kind::CardField)
                    continue;
                if (firstPage[b.index] < 0)
                    firstPage[b.index] = p;
                lastPage[b.index] = p;
                height[b.index] += b.h;
                bottom[p] = b.y + b.h;
            }
        }
        // bodyBottom is the lowest point card blocks may reach on a page.
        const double room = doc->geometry().bodyBottom();
        for (int c = 0; c < cards; ++c) {
            // A card must start and end on the same page. When card c starts a new page, the space
            // used on the page before plus c's height must exceed the body bottom less 6 mm.
            QVERIFY2(firstPage[c] == lastPage[c], qPrintable(QStringLiteral("%1: card %2 split").arg(name).arg(c + 1)));
            // (the cards keep a few millimetres between them)
            if (c > 0 && firstPage[c] != firstPage[c - 1])
                QVERIFY2(bottom[firstPage[c - 1]] + height[c] > room - reportMm(6),
                         qPrintable(QStringLiteral("%1: card %2 would have fitted on the page before").arg(name).arg(c + 1)));
        }
        // Fewer than two pages for every three cards. With 45 cards that allows at most 29 pages,
        // since 29 × 3 = 87 is below 90 while 30 × 3 = 90 is not.
        QVERIFY2(doc->pageCount() * 3 < cards * 2, qPrintable(QStringLiteral("%1: %2 pages").arg(name).arg(doc->pageCount())));
    }
    // Fields side by side: a card's short fields two to a line, its
    // several lines of contents across the card, line breaks kept.
    WindowedReportEngine engine;
    engine.setReportFileName(m_fx->dataFile(QStringLiteral("DocumentPairs.rpt")));
    std::unique_ptr<ReportDocument> doc = engine.prepare();
    const QString pdf = m_out.filePath(QStringLiteral("pairs.pdf"));
    ReportOutput::writePdf(*doc, pdf, QStringLiteral("pairs"));
    QStringList lines = pdfText(pdf, 1).split(QLatin1Char('\n'));
    for (QString &l : lines)
        l = l.simplified();
    // The first card's title is looked up in the database to get its entry number, author and
    // type.
    const QList<QStringList> first = entries(*m_fx, {"ID", "Author", "Document_Type"},
                                             QStringLiteral("Document_Title = ?"),
                                             {doc->data().entry(0)[doc->data().rows.indexOf(QStringLiteral("Document_Title"))]});
    // Short fields share a line two by two: entry number and author together, type alone.
    QVERIFY(lines.contains(QStringLiteral("Entry No. %1 Author %2").arg(first[0][0], first[0][1])));
    QVERIFY(lines.contains(QStringLiteral("Type %1").arg(first[0][2])));
    // The contents' line breaks are kept, each line of it on its own line of text.
    QVERIFY(lines.contains(QStringLiteral("Contents 1. Scope")));
    QVERIFY(lines.contains(QStringLiteral("2. References")));
}

// Checks that every auto-width column is wide enough for all its values, that the widths fill the
// body and that the title gets more than a fifth. The PDF must also print whole codes and each
// entry's number and file number.
void TestReportEngine::columnsFitTheirValues()
{
    // Short codes ("3rd Edition", "Information Only", an ISBN) get a
    // column as wide as their widest value, and the title takes the rest.
    WindowedReportEngine engine;
    engine.setReportFileName(m_fx->dataFile(QStringLiteral("DocumentList.rpt")));
    std::unique_ptr<ReportDocument> doc = engine.prepare();
    const ReportLayout &l = doc->layout();
    const ReportGeometry &g = doc->geometry();
    double sum = 0;
    for (int c = 0; c < l.columns.size(); ++c) {
        sum += g.columnWidth[c];
        if (!l.columns[c].autoWidth)
            continue;
        // Each value's width in the base font must fit inside the column, less the inset on both
        // sides.
        for (int i = 0; i < doc->data().entryCount(); ++i)
            QVERIFY2(doc->fonts().width(ReportFonts::Base, doc->text(i, c))
                         <= g.columnWidth[c] - 2 * ReportGeometry::cellInset(),
                     qPrintable(l.columns[c].heading + QStringLiteral(": ") + doc->text(i, c)));
    }
    // Rounded to whole units, the column widths add up to the body width.
    QCOMPARE(qRound(sum), qRound(g.body.width()));
    // The index of the Document_Title column in the layout.
    const int title = int(std::find_if(l.columns.begin(), l.columns.end(),
                                       [](const LayoutColumn &c) { return c.field == QLatin1String("Document_Title"); })
                          - l.columns.begin());
    QVERIFY(g.columnWidth[title] > g.body.width() / 5);

    const QString pdf = m_out.filePath(QStringLiteral("list.pdf"));
    ReportOutput::writePdf(*doc, pdf, QStringLiteral("list"));
    const QString text = pdfText(pdf);
    for (const QString &code : {QStringLiteral("3rd Edition"), QStringLiteral("Information Only"),
                                QStringLiteral("ISBN 978-0-569-67731-0")})
        QVERIFY2(text.contains(code), qPrintable(code));
    // The entry number and the file number of each entry.
    const QList<QStringList> rows = entries(*m_fx, {"ID", "Document_File_Number", "Document_Title"});
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QStringList &row : rows) {
        // Looks for the entry number, then the title's first 20 characters, since a long title may
        // wrap. The file number must be on the same line.
        const QString start = QStringLiteral("%1 %2").arg(row[0], row[2].left(20));
        QVERIFY2(std::any_of(lines.begin(), lines.end(), [&](const QString &line) {
                     return line.simplified().startsWith(start) && line.contains(row[1]);
                 }),
                 qPrintable(start));
    }
}

void TestReportEngine::firstPageBeforeEveryValueIsSized()
{
    // Many entries; the widest issue only on the last one in title order,
    // which the first sizing (the first entries and a sample of the rest)
    // does not look at.
    {
        Database db(m_fx->dataFile(QStringLiteral("Document.MDB")));
        // All inserts go in one transaction. In title order 'zzz last entry' comes after every
        // 'Bulk entry' title.
        inTransaction(db, [&] {
            for (int i = 0; i < 2000; ++i)
                db.exec(QStringLiteral("INSERT INTO Documents (Document_Title, Issue_Edition) VALUES (?, '1')"),
                        {QStringLiteral("Bulk entry %1").arg(i, 4, 10, QLatin1Char('0'))});
            db.exec(QStringLiteral("INSERT INTO Documents (Document_Title, Issue_Edition) "
                                   "VALUES ('zzz last entry', 'Nineteenth Rev. Ed.')"));
        });
    }
    WindowedReportEngine engine;
    engine.setReportFileName(m_fx->dataFile(QStringLiteral("DocumentList.rpt")));
    engine.setSortFields(0, QStringLiteral("+{Documents.Document_Title}"));
    // whole is sized over every value before layout; quick uses FirstPageFirst sizing.
    std::unique_ptr<ReportDocument> whole = engine.prepare();
    whole->layoutAll();
    std::unique_ptr<ReportDocument> quick = engine.prepare(ReportDocument::Sizing::FirstPageFirst);
    quick->layoutFirstPage();
    // After only the first page the widths are not settled and differ from full sizing, because
    // the wide issue text has not been measured yet.
    QVERIFY(!quick->columnsSettled());
    QVERIFY(!quick->isComplete());
    QVERIFY(quick->pageCount() >= 1);
    QVERIFY(quick->geometry().columnWidth != whole->geometry().columnWidth);
    // Anything past the first page is laid out with the widths printing
    // and PDF files have.
    quick->layoutAll();
    QVERIFY(quick->columnsSettled());
    QCOMPARE(quick->geometry().columnWidth, whole->geometry().columnWidth);
    QCOMPARE(quick->pageCount(), whole->pageCount());

    // The window shows the first page at once, and settles the widths
    // before the rest.
    engine.setDestination(ReportEngine::Window);
    // The window path must end with the same widths and pages as full sizing.
    engine.run();
    ReportWindow *window = engine.lastWindow();
    QVERIFY(window);
    QVERIFY(window->document().pageCount() >= 1);
    QSignalSpy finished(window, &ReportWindow::layoutFinished);
    QVERIFY(finished.wait(60000));
    QCOMPARE(window->document().geometry().columnWidth, whole->geometry().columnWidth);
    QCOMPARE(window->document().pageCount(), whole->pageCount());
    window->close();
}

void TestReportEngine::datesAndLists()
{
    // Dates in the report's form or a column's own; names picked into a
    // field one after another as a list; several lines kept.
    {
        Database db(m_fx->dataFile(QStringLiteral("Document.MDB")));
        // 'AAA Picked' sorts first by title, so it is entry 0 of the run. The issue date is stored
        // as '09,Oct,2000' with its twin '2000,10,09'.
        db.exec(QStringLiteral("INSERT INTO Documents (Document_Title, Date_Issue, Date_Issue_, Distribution, "
                               "Document_Description) VALUES (?,?,?,?,?)"),
                {QStringLiteral("AAA Picked"), QStringLiteral("09,Oct,2000"), QStringLiteral("2000,10,09"),
                 QStringLiteral("Ruth Ellison Peter Lindqvist J. Whitfield"), QStringLiteral("First line\nSecond line")});
    }
    // The report-wide date form gives weekday, day, month name and year, and the twin column has
    // its own form, dd/MM/yy. Distribution appears twice, once wrapped and once not.
    writeLayout(QStringLiteral("DocumentDates.rpt"),
                "pellory-layout: 1\n[report]\nsource: Document.MDB\ndate-form: dddd d MMMM yyyy\n"
                "sort: +{Documents.Document_Title}\n[detail]\nstyle: table\n"
                "column: Document_Title | Title | 20%\n"
                "column: Date_Issue | Issued | 25%\n"
                "column: Date_Issue_ | Twin | 10% | left | clip | dd/MM/yy\n"
                "column: Distribution | To | 20% | left | wrap\n"
                "column: Distribution | To | 10%\n"
                "column: Document_Description | About | 15% | left | wrap\n");
    WindowedReportEngine engine;
    engine.setReportFileName(m_fx->dataFile(QStringLiteral("DocumentDates.rpt")));
    std::unique_ptr<ReportDocument> doc = engine.prepare();
    QCOMPARE(doc->text(0, 0), QStringLiteral("AAA Picked"));
    // '09,Oct,2000' in the report's form reads 'Monday 9 October 2000'; the twin '2000,10,09' in
    // dd/MM/yy reads '09/10/00'.
    QCOMPARE(doc->text(0, 1), QStringLiteral("Monday 9 October 2000"));
    QCOMPARE(doc->text(0, 2), QStringLiteral("09/10/00"));
    // Wrapped, the picked names go one to a line; unwrapped, they are joined with '; '.
    QCOMPARE(doc->text(0, 3), QStringLiteral("Ruth Ellison\nPeter Lindqvist\nJ. Whitfield"));
    QCOMPARE(doc->text(0, 4), QStringLiteral("Ruth Ellison; Peter Lindqvist; J. Whitfield"));
    QCOMPARE(doc->text(0, 5), QStringLiteral("First line\nSecond line"));
    const QDate today = QDate::currentDate();
    // The printed date uses the report's date form in the C locale, so day and month names are
    // English whatever the system locale is.
    QCOMPARE(doc->printDateText(), QStringLiteral("Printed ") + QLocale::c().toString(today, QStringLiteral("dddd d MMMM yyyy")));

    const QString pdf = m_out.filePath(QStringLiteral("dates.pdf"));
    ReportOutput::writePdf(*doc, pdf, QStringLiteral("dates"));
    const QStringList lines = pdfText(pdf, 1).split(QLatin1Char('\n'));
    // Gives the index of the first line holding the text, or lines.size() when none does.
    auto lineWith = [&](const QString &text) {
        return std::find_if(lines.begin(), lines.end(), [&](const QString &l) { return l.contains(text); }) - lines.begin();
    };
    const qsizetype row = lineWith(QStringLiteral("AAA Picked"));
    QVERIFY(row < lines.size());
    QVERIFY(lines[row].contains(QStringLiteral("Monday 9 October 2000")));
    QVERIFY(lines[row].contains(QStringLiteral("09/10/00")));
    QVERIFY(lines[row].contains(QStringLiteral("Ruth Ellison")));
    QVERIFY(lines[row].contains(QStringLiteral("First line")));
    // The second name and the second description line of the wrapped cells fall on the PDF's next
    // line of text.
    QVERIFY(lines[row + 1].contains(QStringLiteral("Peter Lindqvist")));
    QVERIFY(lines[row + 1].contains(QStringLiteral("Second line")));
}

// The scheduler variable is set before QApplication is made. The temporary folder, and so the
// path, lasts until main returns, and no socket is ever made there.
int main(int argc, char *argv[])
{
    // No scheduler answers here, so this program sees no printer.
    QTemporaryDir nowhere;
    qputenv("CUPS_SERVER", (nowhere.path() + QStringLiteral("/no-scheduler.sock")).toLocal8Bit());
    QApplication app(argc, argv);
    TestReportEngine test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_reportengine.moc"
