// Renders a report layout file to PDF or CSV, without a window: for trying a
// layout and for reports made on a schedule.
//
//   pellory-report LAYOUT.rpt --pdf OUT.pdf [--csv OUT.csv]
//                  [--formula TEXT] [--sort '+{Documents.Column}']
//
// An output file that is a database of a data folder, a device, a folder or
// anything but a regular file is refused; an existing file is replaced only
// through a new file in the same folder.
//
// Exit codes: 0 done, 1 the report could not be made or written, 2 wrong use.

#include "data/reports/engine/reportdocument.h"
#include "data/reports/engine/reportengine.h"
#include "data/reports/engine/reportoutput.h"

#include <QDir>
#include <QGuiApplication>
#include <cstdio>
#include <cstring>

static void usage()
{
    std::fprintf(stderr,
                 "usage: pellory-report LAYOUT.rpt (--pdf OUT.pdf | --csv OUT.csv)...\n"
                 "                      [--formula TEXT] [--sort '+{Documents.Column}']\n"
                 "  --pdf FILE      write the report's pages as PDF\n"
                 "  --csv FILE      write the report's entries as CSV\n"
                 "  --formula TEXT  selection formula, e.g. lowercase('pump') In lowercase({Documents.Document_Title})\n"
                 "  --sort TEXT     sort field: +{Documents.Column} ascending, -{Documents.Column} descending\n");
}

int main(int argc, char *argv[])
{
    // No display is needed: pages are drawn off the screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    QString layout, pdf, csv, formula, sort;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        auto value = [&](QString &into) {
            if (i + 1 >= args.size()) {
                std::fprintf(stderr, "pellory-report: %s needs a value\n", qPrintable(a));
                return false;
            }
            into = args.at(++i);
            return true;
        };
        bool ok = true;
        if (a == QLatin1String("--pdf"))
            ok = value(pdf);
        else if (a == QLatin1String("--csv"))
            ok = value(csv);
        else if (a == QLatin1String("--formula"))
            ok = value(formula);
        else if (a == QLatin1String("--sort"))
            ok = value(sort);
        else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            usage();
            return 0;
        } else if (a.startsWith(QLatin1String("--")) || !layout.isEmpty()) {
            std::fprintf(stderr, "pellory-report: unknown argument %s\n", qPrintable(a));
            ok = false;
        } else
            layout = a;
        if (!ok) {
            usage();
            return 2;
        }
    }
    if (layout.isEmpty() || (pdf.isEmpty() && csv.isEmpty())) {
        usage();
        return 2;
    }

    try {
        for (const QString &out : {pdf, csv}) {
            if (!out.isEmpty())
                ReportOutput::checkOutputFile(out);
        }
        ReportEngine engine;
        engine.setReportFileName(QDir::current().absoluteFilePath(layout));
        engine.setSelectionFormula(formula);
        engine.setSortFields(0, sort);
        std::unique_ptr<ReportDocument> doc = engine.prepare();
        if (!pdf.isEmpty()) {
            ReportOutput::writePdf(*doc, pdf, doc->layout().title);
            std::printf("%s: %d %s, %s\n", qPrintable(pdf), doc->pageCount(), doc->pageCount() == 1 ? "page" : "pages",
                        qPrintable(doc->entryCountText()));
        }
        if (!csv.isEmpty()) {
            ReportOutput::writeCsv(*doc, csv);
            std::printf("%s: %s\n", qPrintable(csv), qPrintable(doc->entryCountText()));
        }
    } catch (const ReportError &e) {
        std::fprintf(stderr, "pellory-report: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
