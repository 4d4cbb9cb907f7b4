// SPDX-License-Identifier: GPL-3.0-or-later
// Measures the report engine on a register of 100,000 entries: the first
// page of the register list on the screen, the whole list written as PDF
// (pages per second), beside the same table printed through QTextDocument,
// and the process's peak memory.
//
//   build/bench/bench_reports [entries] [entries for QTextDocument]

#include "benchsupport.h"
#include "data/db/starterfolder.h"
#include "data/db/resources.h"
#include "data/db/database.h"
#include "data/db/dialect.h"
#include "data/reports/engine/reportdocument.h"
#include "data/reports/engine/reportengine.h"
#include "data/reports/engine/reportoutput.h"
#include "gui/reports/reportwindow.h"
#include "gui/reports/reportwindows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextDocument>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace {




// Word tables for synthetic entries; the bounds passed to rng->bounded below (16, 8, 6, 8, 12)
// must match their lengths, or an index runs past the end.
const char *titles[] = {"Pump", "Valve", "Safety", "Manual", "Boiler", "Électrique", "Survey", "Drawing",
                        "Policy", "Audit", "Crane", "Hydraulic", "Welding", "Öl", "Inspection", "Procedure"};
const char *types[] = {"Manual", "Procedure", "Report", "Drawing", "Standard", "Policy", "Certificate", "Book"};
const char *places[] = {"Archive Store B", "Harbour Depot", "Head Office", "Laboratory 2", "North Works",
                        "Training Centre"};
const char *authors[] = {"J. Whitfield", "Chloé Dubois", "Lars Nyström", "M. Kowalski", "K. O'Donnell",
                         "Priya Raman", "Grace Adebayo", "Étienne Martel"};
const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// All n rows go in under one transaction, committed once at the end.
void fill(const QString &path, int n)
{
    Database db(path);
    db.beginTrans();
    QSqlQuery q(db.sql());
    q.prepare(QStringLiteral("INSERT INTO Documents (Document_Title, Document_Type, Document_Code_ISBN, Issue_Edition, "
                             "Date_Issue, Date_Issue_, Author, Location_Building, Document_Criticality, On_Loan, Vorne, "
                             "Document_File_Number, Title_Key) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    // The global generator is seeded differently on each run, so the entries differ between runs
    // while their mix stays the same.
    auto *rng = QRandomGenerator::global();
    for (int i = 0; i < n; ++i) {
        // About one title in ten is long enough to wrap onto a second line.
        QString title = QStringLiteral("%1 %2 %3").arg(QString::fromUtf8(titles[rng->bounded(16)]),
                                                      QString::fromUtf8(titles[rng->bounded(16)]))
                            .arg(rng->bounded(1000000), 6, 10, QLatin1Char('0'));
        if (rng->bounded(10) == 0)
            title += QStringLiteral(" - Supplementary Requirements for Offshore Installations");
        // Days stop at 28, so every month gives a valid date; years run from 1980 to 2024.
        const int day = 1 + rng->bounded(28), month = 1 + rng->bounded(12), year = 1980 + rng->bounded(45);
        q.addBindValue(title);
        q.addBindValue(QString::fromLatin1(types[rng->bounded(8)]));
        q.addBindValue(QStringLiteral("DOC-%1").arg(i, 6, 10, QLatin1Char('0')));
        q.addBindValue(QString::number(1 + rng->bounded(9)));
        // Date_Issue as shown, for example "07,Mar,1999"; the next value, Date_Issue_, holds the
        // same date as "1999,03,07", so it sorts as text.
        q.addBindValue(QStringLiteral("%1,%2,%3").arg(day, 2, 10, QLatin1Char('0')).arg(QLatin1String(months[month - 1])).arg(year));
        q.addBindValue(QStringLiteral("%1,%2,%3").arg(year).arg(month, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0')));
        q.addBindValue(QString::fromUtf8(authors[rng->bounded(8)]));
        q.addBindValue(QString::fromLatin1(places[rng->bounded(6)]));
        // About a third of the entries are Critical and one in eight is on loan.
        q.addBindValue(rng->bounded(3) == 0 ? QStringLiteral("Critical") : QStringLiteral("Low"));
        q.addBindValue(rng->bounded(8) == 0 ? QStringLiteral("On Loan") : QStringLiteral("Off Loan"));
        q.addBindValue(QStringLiteral("Vorne"));
        q.addBindValue(QStringLiteral("DF/%1").arg(i, 6, 10, QLatin1Char('0')));
        // The title's sort key, as Pellory writes it with every title.
        q.addBindValue(sortKeyOf(title));
        q.exec();
    }
    db.commitTrans();
}

// The register list's table as HTML, for QTextDocument: the columns and
// texts the report's pages show.
QString htmlTable(const ReportDocument &doc, int rows)
{
    // Builds the table from the report's own layout columns and doc.text, so both outputs carry
    // the same texts; rows stop at the register's entry count.
    const QVector<LayoutColumn> &columns = doc.layout().columns;
    QString html;
    // Reserves about 400 characters per row, so that appending seldom reallocates.
    html.reserve(rows * 400);
    html += QStringLiteral("<h1>%1</h1><table width=\"100%\" cellspacing=\"0\" cellpadding=\"3\"><thead><tr>")
                .arg(doc.headingTitle());
    for (const LayoutColumn &c : columns)
        html += QStringLiteral("<th align=\"left\">%1</th>").arg(c.heading.toHtmlEscaped());
    html += QStringLiteral("</tr></thead>");
    for (int i = 0; i < rows && i < doc.data().entryCount(); ++i) {
        // Every odd row is shaded, as alternate rows are in the list.
        html += (i % 2) ? QStringLiteral("<tr bgcolor=\"#f4f6f9\">") : QStringLiteral("<tr>");
        for (int c = 0; c < columns.size(); ++c)
            html += QStringLiteral("<td>%1</td>").arg(doc.text(i, c).toHtmlEscaped());
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table>");
    return html;
}

} // namespace

int main(int argc, char *argv[])
{
    // Set before QApplication is built, so the window and painting work without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // argv[1] gives the entries and argv[2] the rows for QTextDocument; atoi turns text that is
    // not a number into 0.
    const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int textRows = argc > 2 ? std::atoi(argv[2]) : 5000;
    // Registers the built-in resources, so :/reports/DocumentList.rpt can be copied below.
    initPelloryResources();

    QTemporaryDir dir;
    const QString data = dir.path() + QStringLiteral("/");
    StarterData::writeDatabase(data, QStringLiteral("Document.MDB"), StarterData::Content::SchemaOnly);
    StarterData::writeDatabase(data, QStringLiteral("User.mdb"), StarterData::Content::Sample);
    QFile::copy(QStringLiteral(":/reports/DocumentList.rpt"), data + QStringLiteral("DocumentList.rpt"));
    QElapsedTimer t;
    t.start();
    fill(data + QStringLiteral("Document.MDB"), n);
    std::printf("register of %d entries written in %.0f ms\n\n", n, ms(t));
    // Peak memory before any report work, to set against the peak with the preview open.
    const long before = peakKiB();

    // The first page on the screen: read, select, sort, lay out the first
    // slice, open the window and paint its page.
    WindowedReportEngine engine;
    engine.setReportFileName(data + QStringLiteral("DocumentList.rpt"));
    // '+' sorts the titles in ascending order.
    engine.setSortFields(0, QStringLiteral("+{Documents.Document_Title}"));
    engine.setDestination(ReportEngine::Window);
    engine.setWindowTitle(QStringLiteral("DocumentList.rpt Report"));
    const double cpuFirst = cpuMs();
    t.restart();
    engine.run();
    ReportWindow *window = engine.lastWindow();
    // grab renders the window, so that the timing includes painting the first page, not only
    // opening the window.
    window->grab();
    const double firstPage = ms(t);
    std::printf("first preview page on screen:        %8.0f ms  (target < 1000 ms; %.0f ms of processor time)\n",
                firstPage, cpuMs() - cpuFirst);
    t.restart();
    // Lays out the pages after the first slice, so pageCount below is the full count.
    window->document().layoutAll();
    const double layoutRest = ms(t);
    const int pages = window->document().pageCount();
    std::printf("rest of the layout (%d pages):      %8.0f ms\n", pages, layoutRest);
    const long previewPeak = peakKiB();
    std::printf("peak memory with the preview open:   %8.1f MB  (target < 300 MB; %.1f MB before)\n\n",
                previewPeak / 1024.0, before / 1024.0);
    // Closing the window and running the event loop lets it go before the PDF run is timed.
    window->close();
    QCoreApplication::processEvents();

    // The whole list as PDF, from the layout file to the last page.
    const QString pdf = data + QStringLiteral("list.pdf");
    const double cpuStart = cpuMs();
    t.restart();
    // prepare reads, selects and sorts again with the same settings; layout and painting are found
    // by taking the earlier marks from later readings of the same timer.
    std::unique_ptr<ReportDocument> doc = engine.prepare();
    const double prepare = ms(t);
    doc->layoutAll();
    const double layout = ms(t) - prepare;
    ReportOutput::writePdf(*doc, pdf, QStringLiteral("Register of Documents"));
    const double total = ms(t);
    const double cpuTotal = cpuMs() - cpuStart;
    const double painting = total - prepare - layout;
    // For example, 2,000 pages in 4,000 ms give 500 pages per second.
    const double enginePps = doc->pageCount() / (total / 1000.0);
    std::printf("register list to PDF: %d pages, %.1f MB\n", doc->pageCount(), QFile(pdf).size() / 1048576.0);
    std::printf("  read, select and sort               %8.0f ms\n", prepare);
    std::printf("  lay out                             %8.0f ms\n", layout);
    std::printf("  paint into the PDF                  %8.0f ms\n", painting);
    std::printf("  pages per second, all in            %8.0f      (target >= 300)\n", enginePps);
    std::printf("  pages per second of processor time  %8.0f\n\n", doc->pageCount() / (cpuTotal / 1000.0));

    // The same table through QTextDocument, on its first rows.
    const int textPagesOurs = [&] {
        // Our pages for the same number of rows, for a fair comparison.
        return int(std::ceil(double(doc->pageCount()) * qMin(textRows, doc->data().entryCount()) /
                             qMax(1, doc->data().entryCount())));
    }();
    t.restart();
    QTextDocument text;
    text.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 8));
    text.setHtml(htmlTable(*doc, textRows));
    QPdfWriter writer(data + QStringLiteral("text.pdf"));
    // Same page size and orientation as the report, with fixed margins, so the page counts are
    // comparable.
    writer.setPageLayout(doc->pageLayout());
    writer.setPageMargins(QMarginsF(14, 14, 14, 12), QPageLayout::Millimeter);
    text.print(&writer);
    const double textMs = ms(t);
    // Pages of the PDF file QTextDocument wrote.
    QFile written(data + QStringLiteral("text.pdf"));
    written.open(QIODevice::ReadOnly);
    const QByteArray bytes = written.readAll();
    // Counts page objects; each pattern needs a newline, return or space after "Page", so "/Type
    // /Pages" is not counted.
    const int textPages = int(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "));
    const double textPps = textPages / (textMs / 1000.0);
    std::printf("the same table through QTextDocument (%d rows): %d pages in %.0f ms, %.0f pages per second\n",
                textRows, textPages, textMs, textPps);
    std::printf("  (the engine lays the same rows on about %d pages)\n", textPagesOurs);
    // A ratio above 1 means the engine writes more pages per second than QTextDocument.
    std::printf("engine / QTextDocument pages per second: %.1f\n", enginePps / textPps);
    std::printf("peak memory of the whole run:        %8.1f MB\n", peakKiB() / 1024.0);
    return 0;
}
