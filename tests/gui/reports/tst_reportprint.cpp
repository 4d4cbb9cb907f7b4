// SPDX-License-Identifier: GPL-3.0-or-later
// Printing through a real CUPS scheduler: the private scheduler that the
// test run starts (scripts/cups-private.sh) has a PDF queue as its default
// printer. A report sent to destination 1 must arrive there with all its
// pages.

#include "data/settings/messages.h"
#include "fixtures/fixture.h"
#include "fixtures/reportexpectations.h"
#include "fixtures/reporttestsupport.h"
#include "data/reports/engine/reportengine.h"
#include "gui/reports/reportwindows.h"
#include "gui/reports/printsupervisor.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QPrinter>
#include <QPrinterInfo>
#include <QtTest>

using namespace ReportTest;

namespace {
QString schedulerFolder;
}

class TestReportPrint : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void printsToTheDefaultPrinter_data();
    void printsToTheDefaultPrinter();
    void printSupervisorPrints();
};

void TestReportPrint::initTestCase()
{
    QVERIFY2(!schedulerFolder.isEmpty(), "PELLORY_CUPS_STATE names no running private scheduler");
    QCOMPARE(QPrinterInfo::defaultPrinterName(), QStringLiteral("PelloryPDF"));
}

void TestReportPrint::printsToTheDefaultPrinter_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("where");   // the entries the report must hold
    QTest::addColumn<int>("pages");       // on the sample register
    QTest::newRow("register list") << "DocumentList.rpt" << "Register of Documents" << "" << 2;
    QTest::newRow("overdue loans") << "DocumentOverdue.rpt" << "Overdue Loans"
        << "On_Loan = 'On Loan' AND On_Loan_To_Return_Date_ <> '' AND On_Loan_To_Return_Date_ < ?" << 1;
}

void TestReportPrint::printsToTheDefaultPrinter()
{
    QFETCH(QString, layout);
    QFETCH(QString, title);
    QFETCH(QString, where);
    QFETCH(int, pages);
    Fixture fx;
    const QString out = schedulerFolder + QStringLiteral("/out/job.pdf");
    QFile::remove(out);

    WindowedReportEngine engine;
    engine.setReportFileName(fx.dataDir() + QLatin1Char('\\') + layout);
    engine.setSortFields(0, QStringLiteral("+{Documents.Document_Title}"));
    engine.setDestination(ReportEngine::Printer);
    engine.setWindowTitle(layout + QStringLiteral(" Report"));
    engine.run();
    engine.clear();

    // The entries the database says the report holds, the first by title
    // in the order of Qt's own collator.
    const QVariantList values = where.contains(QLatin1Char('?')) ? QVariantList{todayTwin()} : QVariantList{};
    QList<QStringList> rows = entries(fx, {QStringLiteral("Document_Title")}, where, values);
    QVERIFY(!rows.isEmpty());
    sortRows(rows, 0, false);

    // The scheduler writes the job once its filters are done.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(out).size() > 0 && pdfPages(out) > 0, 60000);
    QCOMPARE(pdfPages(out), pages);
    const QString text = pdfText(out);
    QVERIFY(text.contains(title));
    QVERIFY2(text.contains(countText(int(rows.size()))), qPrintable(text.left(400)));
    QVERIFY(text.contains(QStringLiteral("Page %1 of %1").arg(pages)));
    QVERIFY2(text.contains(rows.first().first()), qPrintable(rows.first().first()));
}

void TestReportPrint::printSupervisorPrints()
{
    // A stored definition sent to the printer from the Print Supervisor
    // reaches the default queue through the whole print sequence, named by
    // the definition's title, with the print date and the signed-in user at
    // the foot of every page.
    Fixture fx;
    RunState state = fx.state();
    state.CurrentUser = QStringLiteral("Mary Jones");
    ScriptedMessages messages;
    const QString out = schedulerFolder + QStringLiteral("/out/job.pdf");
    QFile::remove(out);

    PrintSupervisor printing(state, messages);
    QVERIFY(printing.openStore());
    printing.show();
    QVERIFY(QTest::qWaitForWindowExposed(&printing));
    QTest::mouseClick(printing.nextArrow(), Qt::LeftButton);
    QCOMPARE(printing.reportField()->text(), QStringLiteral("DocumentLocations.rpt"));
    const QString title = printing.titleField()->toPlainText().simplified();
    QVERIFY(!title.isEmpty());
    printing.outputList()->setCurrentIndex(printing.outputList()->findText(QStringLiteral("Printer")));
    QTest::mouseClick(printing.printButton(), Qt::LeftButton);
    QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));
    QCOMPARE(printing.engine().reportFileName(), QString());

    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(out).size() > 0 && pdfPages(out) > 0, 60000);
    QVERIFY(pdfText(out).contains(QStringLiteral("Documents by Location")));
    QVERIFY(pdfText(out, 1).contains(title));
    QCOMPARE(pdfTitle(out), title);
    const QString printed = QStringLiteral("Printed %1 by Mary Jones").arg(longDate(todayTwin()));
    for (int p = 1; p <= pdfPages(out); ++p)
        QVERIFY2(pdfText(out, p).contains(printed), qPrintable(pdfText(out, p).right(300)));
    printing.closeWindow();
}

int main(int argc, char *argv[])
{
    // The scheduler's folder, written by scripts/cups-private.sh; CUPS is
    // pointed at its socket before anything asks for a printer.
    QFile state(qEnvironmentVariable("PELLORY_CUPS_STATE"));
    if (state.open(QIODevice::ReadOnly))
        schedulerFolder = QString::fromLocal8Bit(state.readAll()).trimmed();
    if (!schedulerFolder.isEmpty())
        qputenv("CUPS_SERVER", (schedulerFolder + QStringLiteral("/cups.sock")).toLocal8Bit());
    QApplication app(argc, argv);
    TestReportPrint test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_reportprint.moc"
