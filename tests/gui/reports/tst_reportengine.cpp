// The report engine as the program drives it: the stock layouts on the
// sample register, selection, sorting and grouping checked against the
// database, the PDF and CSV output read back, the faults a run can meet, and
// the report window.

#include "fixtures/fixture.h"
#include "fixtures/reporttestsupport.h"
#include "data/db/database.h"
#include "data/reports/engine/reportdocument.h"
#include "data/reports/engine/reportengine.h"
#include "gui/reports/reportwindows.h"
#include "data/reports/engine/reportoutput.h"
#include "gui/reports/reportwindow.h"
#include "data/calendar/datecodec.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QWindow>
#include <QLabel>
#include <QPrinter>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSqlQuery>
#include <QtTest>

using namespace ReportTest;

namespace {

QString todayTwin()
{
    const QDate d = QDate::currentDate();
    return DateCodec::sortable(d.day(), d.month(), d.year());
}

// Values of the given columns of the entries a WHERE clause selects, in
// entry-number order.
QList<QStringList> entries(const Fixture &fx, const QStringList &columns, const QString &where = QString(),
                           const QVariantList &values = {})
{
    Database db(fx.dataFile(QStringLiteral("Document.MDB")));
    QSqlQuery q = db.exec(QStringLiteral("SELECT %1 FROM Documents %2 ORDER BY ID")
                              .arg(columns.join(QLatin1Char(',')), where.isEmpty() ? QString() : QStringLiteral("WHERE ") + where),
                          values);
    QList<QStringList> out;
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < columns.size(); ++i)
            row << q.value(i).toString();
        out << row;
    }
    return out;
}

// The same order the engine promises, made another way: letter case
// ignored, empty first, equal values in entry-number order.
void sortRows(QList<QStringList> &rows, int column, bool descending)
{
    std::stable_sort(rows.begin(), rows.end(), [&](const QStringList &a, const QStringList &b) {
        const int c = a[column].compare(b[column], Qt::CaseInsensitive);
        return descending ? c > 0 : c < 0;
    });
}

QList<ReportWindow *> reportWindows()
{
    QList<ReportWindow *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *r = qobject_cast<ReportWindow *>(w); r && !r->testAttribute(Qt::WA_WState_Hidden) && r->isVisible())
            out << r;
    return out;
}

} // namespace

class TestReportEngine : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void stockLayouts_data();
    void stockLayouts();
    void groupsAndPages();
    void sortOrder_data();
    void sortOrder();
    void csvMatchesDatabase();
    void groupedCsvCarriesTheGroup();
    void pdfTextMatchesDatabase();
    void faults_data();
    void faults();
    void noPrinter();
    void reportWindow();
    void firstPageBeforeTheLast();
    void windowOverAModalWindow();
    void engineValues();

private:
    std::unique_ptr<Fixture> m_fx;
    QTemporaryDir m_out;
};

void TestReportEngine::init()
{
    m_fx = std::make_unique<Fixture>();
}

void TestReportEngine::cleanup()
{
    for (ReportWindow *w : reportWindows())
        w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_fx.reset();
}

void TestReportEngine::stockLayouts_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("formula");   // the selection formula handed to the run
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("pages");   // on the sample register; -1: not fixed
    QTest::newRow("register list") << "DocumentList.rpt" << "Register of Documents" << "" << "" << 2;
    QTest::newRow("by location") << "DocumentLocations.rpt" << "Documents by Location" << "" << "" << 2;
    QTest::newRow("on loan") << "DocumentLoans.rpt" << "Documents on Loan" << "" << "On_Loan = 'On Loan'" << 1;
    // The layout's own selection and the one handed in, both.
    QTest::newRow("on loan to one borrower") << "DocumentLoans.rpt" << "Documents on Loan"
        << "{Documents.On_Loan_To_Name} = 'helen carter'"
        << "On_Loan = 'On Loan' AND On_Loan_To_Name = 'Helen Carter'" << 1;
    QTest::newRow("overdue") << "DocumentOverdue.rpt" << "Overdue Loans" << ""
        << "On_Loan = 'On Loan' AND On_Loan_To_Return_Date_ <> '' AND On_Loan_To_Return_Date_ < ?" << 1;
    QTest::newRow("cards") << "DocumentCards.rpt" << "Document Cards" << "" << "" << -1;
}

void TestReportEngine::stockLayouts()
{
    QFETCH(QString, layout);
    QFETCH(QString, title);
    QFETCH(QString, formula);
    QFETCH(QString, where);
    QFETCH(int, pages);
    if (!formula.isEmpty()) {
        // A returned document whose entry still names its last borrower:
        // the handed formula alone would take it in.
        Database db(m_fx->dataFile(QStringLiteral("Document.MDB")));
        db.exec(QStringLiteral("INSERT INTO Documents (Document_Title, On_Loan, On_Loan_To_Name) VALUES (?,?,?)"),
                {QStringLiteral("Returned pump manual"), QStringLiteral("Off Loan"), QStringLiteral("Helen Carter")});
    }
    WindowedReportEngine engine;
    // As the Print Supervisor names it: the data folder, a backslash, the file.
    engine.setReportFileName(m_fx->dataDir() + QLatin1Char('\\') + layout);
    engine.setSelectionFormula(formula);
    std::unique_ptr<ReportDocument> doc = engine.prepare();
    const QVariantList values = where.contains(QLatin1Char('?')) ? QVariantList{todayTwin()} : QVariantList{};
    const int expected = int(entries(*m_fx, {QStringLiteral("ID")}, where, values).size());
    QVERIFY(expected > 0);
    QCOMPARE(doc->data().entryCount(), expected);

    const QString pdf = m_out.filePath(layout + QStringLiteral(".pdf"));
    ReportOutput::writePdf(*doc, pdf, title);
    QVERIFY(doc->isComplete());
    QCOMPARE(pdfPages(pdf), doc->pageCount());
    if (pages > 0)
        QCOMPARE(doc->pageCount(), pages);
    const QString text = pdfText(pdf);
    QVERIFY(text.contains(title));
    QVERIFY(text.contains(QStringLiteral("Northgate Process Engineering")));
    const QDate d = QDate::currentDate();
    QVERIFY(text.contains(QStringLiteral("Printed %1").arg(DateCodec::display(d.day(), d.month(), d.year()))));
    QVERIFY(text.contains(QStringLiteral("%1 entries").arg(expected)));
    for (int p = 1; p <= doc->pageCount(); ++p)
        QVERIFY2(pdfText(pdf, p).contains(QStringLiteral("Page %1 of %2").arg(p).arg(doc->pageCount())), qPrintable(layout));
}

void TestReportEngine::groupsAndPages()
{
    WindowedReportEngine engine;
    engine.setReportFileName(m_fx->dataDir() + QStringLiteral("DocumentLocations.rpt"));
    std::unique_ptr<ReportDocument> doc = engine.prepare();
    const QString pdf = m_out.filePath(QStringLiteral("groups.pdf"));
    ReportOutput::writePdf(*doc, pdf, QStringLiteral("groups"));

    // One group for each place, counted as the database counts it.
    Database db(m_fx->dataFile(QStringLiteral("Document.MDB")));
    QSqlQuery q = db.exec(QStringLiteral("SELECT Location_Building, count(*) FROM Documents "
                                         "GROUP BY Location_Building ORDER BY Location_Building"));
    QStringList expected;
    while (q.next())
        expected << QStringLiteral("%1|%2").arg(q.value(0).toString()).arg(q.value(1).toInt());
    const ReportData &data = doc->data();
    QStringList groups;
    for (int g = 0; g < data.groupStarts.size(); ++g)
        groups << QStringLiteral("%1|%2").arg(data.entry(data.groupStarts[g])[data.groupColumn]).arg(data.groupSize(g));
    QCOMPARE(groups, expected);

    const QString text = pdfText(pdf);
    for (int g = 0; g < data.groupStarts.size(); ++g) {
        QVERIFY(text.contains(QStringLiteral("Location: ") + data.entry(data.groupStarts[g])[data.groupColumn]));
        QVERIFY(text.contains(doc->groupFooterText(g)));
        QVERIFY(doc->groupFooterText(g).startsWith(QString::number(data.groupSize(g)) + QLatin1Char(' ')));
    }
    // No page ends with a group heading: the heading's first entry is on
    // the same page.
    QCOMPARE(pdfPages(pdf), 2);
    for (int p = 1; p <= 2; ++p) {
        QStringList lines = pdfText(pdf, p).split(QLatin1Char('\n'));
        lines.removeIf([](const QString &l) { return l.trimmed().isEmpty(); });
        QVERIFY(lines.size() > 3);
        const QString lastBody = lines.at(lines.size() - 2);   // above the page footer
        QVERIFY2(!lastBody.contains(QStringLiteral("Location:")), qPrintable(lastBody));
    }
}

void TestReportEngine::sortOrder_data()
{
    QTest::addColumn<QString>("sort");
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QStringList>("lastTitles");
    QTest::newRow("title ascending") << "+{Documents.Document_Title}" << "Document_Title" << false
        << QStringList{"zinc Coating Datasheet", "Étude des matériaux composites", "ÖNORM Guide to Steel Structures"};
    QTest::newRow("title descending") << "-{Documents.Document_Title}" << "Document_Title" << true
        << QStringList{"Boiler House General Arrangement", "Asbestos Register - North Works", "Annual Safety Statistics 2022"};
    QTest::newRow("author ascending") << "+{Documents.Author}" << "Author" << false << QStringList();
    QTest::newRow("author descending") << "-{documents.AUTHOR}" << "Author" << true << QStringList();
    QTest::newRow("loan name, empty first") << "+{Documents.On_Loan_To_Name}" << "On_Loan_To_Name" << false << QStringList();
}

void TestReportEngine::sortOrder()
{
    QFETCH(QString, sort);
    QFETCH(QString, column);
    QFETCH(bool, descending);
    QFETCH(QStringList, lastTitles);
    WindowedReportEngine engine;
    engine.setReportFileName(m_fx->dataDir() + QStringLiteral("DocumentList.rpt"));
    engine.setSortFields(0, sort);
    std::unique_ptr<ReportDocument> doc = engine.prepare();

    QList<QStringList> rows = entries(*m_fx, {column, QStringLiteral("Document_Title")});
    sortRows(rows, 0, descending);
    const ReportData &data = doc->data();
    const int title = data.rows.indexOf(QStringLiteral("Document_Title"));
    QStringList got, want;
    for (int i = 0; i < data.entryCount(); ++i)
        got << data.entry(i)[title];
    for (const QStringList &r : rows)
        want << r[1];
    QCOMPARE(got, want);
    if (!lastTitles.isEmpty())
        QCOMPARE(got.mid(got.size() - lastTitles.size()), lastTitles);
}

void TestReportEngine::csvMatchesDatabase()
{
    // A value with a comma, quotes and a line break, to be quoted.
    {
        Database db(m_fx->dataFile(QStringLiteral("Document.MDB")));
        db.exec(QStringLiteral("INSERT INTO Documents (Document_Title, Document_Code_ISBN, On_Loan, On_Loan_To_Name, "
                               "On_Loan_To_Company, On_Loan_To_Return_Date, On_Loan_To_Return_Date_) VALUES (?,?,?,?,?,?,?)"),
                {QStringLiteral("Valve, \"Type A\" manual"), QStringLiteral("VAL-1"), QStringLiteral("On Loan"),
                 QStringLiteral("Zoë Ångström"), QStringLiteral("Line one\nLine two, \"quoted\""),
                 QStringLiteral("01,Jan,2030"), QStringLiteral("2030,01,01")});
    }
    WindowedReportEngine engine;
    engine.setReportFileName(m_fx->dataDir() + QStringLiteral("DocumentLoans.rpt"));
    engine.setSortFields(0, QStringLiteral("-{Documents.On_Loan_To_Return_Date_}"));
    std::unique_ptr<ReportDocument> doc = engine.prepare();
    const QString path = m_out.filePath(QStringLiteral("loans.csv"));
    ReportOutput::writeCsv(*doc, path);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QList<QStringList> records;
    QVERIFY(parseCsv(f.readAll(), records));

    const QStringList columns{"Document_Title", "Document_Code_ISBN", "On_Loan_To_Name", "On_Loan_To_Company",
                              "On_Loan_To_Telephone", "On_Loan_To_Date", "On_Loan_To_Return_Date",
                              "On_Loan_To_Return_Date_"};
    QList<QStringList> rows = entries(*m_fx, columns, QStringLiteral("On_Loan = 'On Loan'"));
    sortRows(rows, 7, true);
    QCOMPARE(records.size(), rows.size() + 1);
    QCOMPARE(records.first(), (QStringList{"Title", "Code / ISBN", "Loaned to", "Company", "Telephone", "Lent", "Due back"}));
    for (int i = 0; i < rows.size(); ++i)
        QCOMPARE(records[i + 1], rows[i].mid(0, 7));
    QCOMPARE(records[1][0], QStringLiteral("Valve, \"Type A\" manual"));
    QCOMPARE(records[1][3], QStringLiteral("Line one\nLine two, \"quoted\""));
}

void TestReportEngine::groupedCsvCarriesTheGroup()
{
    WindowedReportEngine engine;
    engine.setReportFileName(m_fx->dataDir() + QStringLiteral("DocumentOverdue.rpt"));
    std::unique_ptr<ReportDocument> doc = engine.prepare();
    QList<QStringList> records;
    QVERIFY(parseCsv(ReportOutput::csv(*doc), records));
    QCOMPARE(records.first(), (QStringList{"On Loan To Name", "Company", "Telephone", "Fax", "E-mail", "Title",
                                           "Code / ISBN", "From", "Lent", "Due back"}));
    QList<QStringList> rows = entries(*m_fx, {"On_Loan_To_Name", "On_Loan_To_Company", "On_Loan_To_Telephone",
                                              "On_Loan_To_Fax", "On_Loan_To_EMail", "Document_Title",
                                              "Document_Code_ISBN", "Location_Building", "On_Loan_To_Date",
                                              "On_Loan_To_Return_Date", "On_Loan_To_Return_Date_"},
                                      QStringLiteral("On_Loan = 'On Loan' AND On_Loan_To_Return_Date_ <> '' "
                                                     "AND On_Loan_To_Return_Date_ < ?"), {todayTwin()});
    sortRows(rows, 10, false);   // within a group: by due date
    sortRows(rows, 0, false);    // groups by borrower
    QCOMPARE(records.size(), rows.size() + 1);
    for (int i = 0; i < rows.size(); ++i)
        QCOMPARE(records[i + 1], rows[i].mid(0, 10));
}

void TestReportEngine::pdfTextMatchesDatabase()
{
    WindowedReportEngine engine;
    engine.setReportFileName(m_fx->dataDir() + QStringLiteral("DocumentList.rpt"));
    engine.setSelectionFormula(QStringLiteral("lowercase('Procedure') In lowercase({Documents.Document_Type})"));
    engine.setSortFields(0, QStringLiteral("+{Documents.Document_Code_ISBN}"));
    std::unique_ptr<ReportDocument> doc = engine.prepare();
    const QString pdf = m_out.filePath(QStringLiteral("procedures.pdf"));
    ReportOutput::writePdf(*doc, pdf, QStringLiteral("procedures"));

    const QStringList columns{"Document_Code_ISBN", "Document_Title", "Document_Type", "Date_Issue", "Author",
                              "Location_Building", "On_Loan"};
    QList<QStringList> rows = entries(*m_fx, columns, QStringLiteral("Document_Type LIKE '%procedure%'"));
    sortRows(rows, 0, false);
    QVERIFY(rows.size() >= 5);
    const QStringList lines = pdfText(pdf).split(QLatin1Char('\n'));
    int previous = -1;
    for (const QStringList &row : rows) {
        int at = -1;
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].contains(row[1])) {
                at = i;
                break;
            }
        QVERIFY2(at > previous, qPrintable(row[1]));
        for (const QString &value : row)
            QVERIFY2(lines[at].contains(value), qPrintable(lines[at] + QStringLiteral(" lacks ") + value));
        previous = at;
    }
    QVERIFY(pdfText(pdf).contains(QStringLiteral("%1 entries").arg(rows.size())));
    QVERIFY(pdfText(pdf).contains(QStringLiteral("Page 1 of 1")));
}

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
    QTest::newRow("no layout named") << "" << QByteArray() << "" << "" << 0 << "no report layout file is named";
    QTest::newRow("apostrophe in a value") << "DocumentList.rpt" << QByteArray()
        << "lowercase('O'Brien') In lowercase({Documents.Author})" << "" << 0 << "at character 14";
    QTest::newRow("unknown field") << "DocumentList.rpt" << QByteArray()
        << "{Documents.Colour} = 'red'" << "" << 0 << "no field {Documents.Colour}";
    QTest::newRow("empty sort column") << "DocumentList.rpt" << QByteArray() << "" << "+{Documents.}" << 0
        << "Sort field: at character 2: the register has no field {Documents.}";
    QTest::newRow("data source missing") << "DocumentMissing.rpt" << QByteArray(good).replace("%1", "Missing.MDB")
        << "" << "" << 0 << "cannot be found";
    QTest::newRow("data source damaged") << "DocumentBroken.rpt" << QByteArray(good).replace("%1", "Broken.MDB")
        << "" << "" << 0 << "damaged or is not a Pellory database";
    QTest::newRow("data source not a register") << "DocumentData.rpt" << QByteArray(good).replace("%1", "data.mdb")
        << "" << "" << 0 << "holds no table Documents";
    QTest::newRow("layout column unknown") << "DocumentOdd.rpt"
        << QByteArray(good).replace("%1", "Document.MDB") + "column: Colour | Colour | 20%\n" << "" << "" << 0
        << "DocumentOdd.rpt: line 7: the register has no column \"Colour\"";
    QTest::newRow("layout not well formed") << "DocumentBad.rpt" << QByteArray("pellory-layout: 1\n[report\n")
        << "" << "" << 1 << "line 2: a section heading";
    QTest::newRow("unknown destination") << "DocumentList.rpt" << QByteArray() << "" << "" << 2
        << "destination 2 is unknown";
}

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
    QFile broken(m_fx->dataFile(QStringLiteral("Broken.MDB")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write(QByteArray(4096, 'x'));
    broken.close();

    WindowedReportEngine engine;
    engine.setReportFileName(m_fx->dataDir() + QLatin1Char('\\') + file);
    engine.setSelectionFormula(formula);
    engine.setSortFields(0, sort);
    engine.setDestination(destination);
    engine.setWindowTitle(file + QStringLiteral(" Report"));
    engine.setPrinterChooser([] { return std::unique_ptr<QPrinter>(); });
    try {
        engine.setAction(1);
        QFAIL("the run succeeded");
    } catch (const ReportError &e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
    // Nothing is left open.
    QVERIFY(reportWindows().isEmpty());
    QVERIFY(!engine.lastWindow());
}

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

void TestReportEngine::reportWindow()
{
    WindowedReportEngine engine;
    engine.setReportFileName(m_fx->dataDir() + QStringLiteral("\\DocumentList.rpt"));
    engine.setSortFields(0, QStringLiteral("+{Documents.Document_Title}"));
    engine.setDestination(ReportEngine::Window);
    engine.setWindowTitle(QStringLiteral("DocumentList.rpt Report"));
    engine.run();
    // The caller clears its values at once; the window is not touched.
    engine.clear();
    QPointer<ReportWindow> window = engine.lastWindow();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("DocumentList.rpt Report"));
    QTRY_VERIFY(window->document().isComplete());

    auto *pageBox = window->findChild<QSpinBox *>(QStringLiteral("PageNumber"));
    auto *pageCount = window->findChild<QLabel *>(QStringLiteral("PageCount"));
    QVERIFY(pageBox && pageCount);
    QCOMPARE(pageBox->accessibleName(), QStringLiteral("Page 1 of 2"));
    QCOMPARE(pageCount->text(), QStringLiteral("of 2"));
    window->findChild<QAction *>(QStringLiteral("NextPageAction"))->trigger();
    QCOMPARE(window->currentPage(), 1);
    QCOMPARE(pageBox->accessibleName(), QStringLiteral("Page 2 of 2"));
    QVERIFY(!window->findChild<QAction *>(QStringLiteral("NextPageAction"))->isEnabled());
    // Typing a page number goes there.
    pageBox->selectAll();
    QTest::keyClicks(pageBox, QStringLiteral("1"));
    QTest::keyClick(pageBox, Qt::Key_Return);
    QCOMPARE(window->currentPage(), 0);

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
    QCOMPARE(records.size(), 46);
    // A file that cannot be written is told, not fatal.
    window->setFileChooser([&](const QString &, const QString &, const QString &) {
        return m_out.filePath(QStringLiteral("no/such/folder/x.csv"));
    });
    QVERIFY(!window->exportCsv());
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages.first().contains(QStringLiteral("cannot be written")));

    window->findChild<QAction *>(QStringLiteral("CloseAction"))->trigger();
    QTRY_VERIFY(!window);
}

void TestReportEngine::firstPageBeforeTheLast()
{
    {
        Database db(m_fx->dataFile(QStringLiteral("Document.MDB")));
        db.beginTrans();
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
    QVERIFY(!window->document().isComplete());
    auto *pageCount = window->findChild<QLabel *>(QStringLiteral("PageCount"));
    QVERIFY(pageCount->text().endsWith(QStringLiteral("so far")));
    QSignalSpy finished(window, &ReportWindow::layoutFinished);
    QVERIFY(finished.wait(60000));
    QVERIFY(window->document().isComplete());
    QCOMPARE(pageCount->text(), QStringLiteral("of %1").arg(window->document().pageCount()));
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
    QTimer::singleShot(0, supervisor, [&] {
        engine.run();
        window = engine.lastWindow();
        supervisor->accept();
    });
    supervisor->exec();
    QVERIFY(window);
    QVERIFY(window->windowHandle());
    QCOMPARE(window->windowHandle()->transientParent(), supervisor->windowHandle());
    delete supervisor;
    QCoreApplication::processEvents();
    QVERIFY(window);
    QVERIFY(window->isVisible());
}

void TestReportEngine::engineValues()
{
    WindowedReportEngine engine;
    engine.setReportFileName(m_fx->dataDir() + QStringLiteral("DocumentList.rpt"));
    engine.setSelectionFormula(QStringLiteral("'a' = 'a'"));
    engine.setSortFields(0, QStringLiteral("+{Documents.Author}"));
    engine.setWindowTitle(QStringLiteral("DocumentList.rpt Report"));
    engine.setAction(0);                     // only 1 runs
    QVERIFY(reportWindows().isEmpty());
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
