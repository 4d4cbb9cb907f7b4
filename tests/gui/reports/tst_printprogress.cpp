// SPDX-License-Identifier: GPL-3.0-or-later
// The progress window of a run to the printer: its Cancel, pressed while the
// pages are being printed, stops the job without an error, and the printer
// gets only the pages sent before, or none.

#include "fixtures/fixture.h"
#include "fixtures/reporttestsupport.h"
#include "data/db/database.h"
#include "data/reports/engine/reportengine.h"
#include "gui/reports/reportwindows.h"

#include <QApplication>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace ReportTest;

class TestPrintProgress : public QObject {
    Q_OBJECT
private slots:
    void cancelStopsThePrint();
};

void TestPrintProgress::cancelStopsThePrint()
{
    const QString phase = QStringLiteral("Printing");
    Fixture fx;
    // Enough entries that the pages take longer to print than the window
    // waits before it shows itself.
    Database(fx.dataFile(QStringLiteral("Document.MDB")))
        .exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
                             "INSERT INTO Documents (Document_Title, Document_Type) "
                             "SELECT 'Printed entry ' || i, 'Manual' FROM n"));
    const QString layout = fx.dataDir() + QStringLiteral("DocumentCards.rpt");

    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("job.pdf"));
    WindowedReportEngine engine;
    engine.setPrinterChooser([pdf] {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        return printer;
    });
    engine.setReportFileName(layout);
    engine.setDestination(ReportEngine::Printer);
    engine.setWindowTitle(QStringLiteral("Register of Documents"));

    // The user's press on Cancel, once the window says it is printing.
    QString pressedAt;
    QTimer user;
    user.setInterval(10);
    connect(&user, &QTimer::timeout, this, [&] {
        auto *window = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
        if (!pressedAt.isEmpty() || !window || !window->isVisible() || !window->labelText().startsWith(phase))
            return;
        auto *cancel = window->findChild<QPushButton *>();
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
        pressedAt = window->labelText();
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    user.start();
    engine.run();   // a cancelled job is no error: nothing is thrown
    user.stop();
    QVERIFY2(pressedAt.startsWith(phase), qPrintable(QStringLiteral("the window never showed \"%1…\"").arg(phase)));
    QVERIFY(!QApplication::activeModalWidget());

    // Printing stopped: the printer has fewer pages than the report, whose
    // pages each say how many it has (an aborted job may leave no readable
    // file at all).
    const int printed = QFileInfo::exists(pdf) ? pdfPages(pdf) : -1;
    if (printed > 0) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("Page 1 of (\\d+)")).match(pdfText(pdf, 1));
        QVERIFY2(m.hasMatch(), qPrintable(pdfText(pdf, 1).right(200)));
        const int pages = m.captured(1).toInt();
        QVERIFY(pages > 100);   // 10,000 cards, two to a row
        QVERIFY2(printed < pages, qPrintable(pressedAt));
    }
}

QTEST_MAIN(TestPrintProgress)
#include "tst_printprogress.moc"
