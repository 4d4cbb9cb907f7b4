// SPDX-License-Identifier: GPL-3.0-or-later
// Renders a report to PDF or CSV without a window: a layout file, for trying
// a layout, or a stored report definition run as the Print Supervisor runs
// it (its layout, criteria, order and title), for reports made on a
// schedule.
//
//   pellory-report LAYOUT.rpt (--pdf OUT.pdf | --csv OUT.csv)...
//                  [--formula TEXT] [--sort '+{Documents.Column}']
//   pellory-report DATAFOLDER --definition N|TITLE [--value TEXT]...
//                  (--pdf OUT.pdf | --csv OUT.csv)...
//
// An output path is judged by the file it names once symbolic links are
// followed: a data folder's database (or its -journal or -wal file), marker
// or connection file, a report layout, a device, a folder or anything but a
// regular file is refused; an existing file is replaced only through a new
// file in its own folder, renamed over it once whole.
//
// Exit codes: 0 done, 1 the report could not be made or written, 2 wrong use.
// A run that succeeds writes nothing to the standard error.

#include "app/commandline.h"
#include "data/db/dberror.h"
#include "data/db/datafolder.h"
#include "data/reports/engine/reportdocument.h"
#include "data/reports/engine/reportengine.h"
#include "data/reports/engine/reportoutput.h"
#include "data/reports/printsequence.h"
#include "data/reports/reportstore.h"

#include <QDir>
#include <QGuiApplication>
#include <cstdio>
#include <exception>

namespace {

void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: pellory-report LAYOUT.rpt (--pdf OUT.pdf | --csv OUT.csv)...\n"
                 "                      [--formula TEXT] [--sort '+{Documents.Column}']\n"
                 "       pellory-report DATAFOLDER --definition N|TITLE [--value TEXT]...\n"
                 "                      (--pdf OUT.pdf | --csv OUT.csv)...\n"
                 "  --pdf FILE        write the report's pages as PDF\n"
                 "  --csv FILE        write the report's entries as CSV\n"
                 "  --formula TEXT    selection formula, e.g. lowercase('pump') In lowercase({Documents.Document_Title})\n"
                 "  --sort TEXT       sort field: +{Documents.Column} ascending, -{Documents.Column} descending\n"
                 "  --definition N    run report definition number N (or the one titled TITLE) of the\n"
                 "                    data folder as the Print Supervisor does: its layout file,\n"
                 "                    criteria, order and title\n"
                 "  --value TEXT      with --definition: the search value of the next criteria row for\n"
                 "                    this run (the first --value fills row 1); the stored definition\n"
                 "                    is not changed\n"
                 "  --quiet           print nothing when the report was made\n"
                 "  --version         print the version and exit\n"
                 "Exit codes: 0 done, 1 the report could not be made or written, 2 wrong use.\n");
}

int wrongUse(const QString &why)
{
    if (!why.isEmpty())
        std::fprintf(stderr, "pellory-report: %s\n", qPrintable(why));
    usage(stderr);
    return 2;
}

int fault(const QString &why)
{
    std::fprintf(stderr, "pellory-report: %s\n", qPrintable(why));
    return 1;
}

// The number of the definition a --definition argument names: its number,
// or its title (letter case aside) when that is not a number. Returns the
// fault, or empty text.
QString findDefinition(const QString &folderPath, const QString &given, qint64 &id)
{
    bool number = false;
    id = given.toLongLong(&number);
    if (number)
        return id > 0 ? QString() : QStringLiteral("there is no report definition number %1").arg(given);
    const QString dataPath = QDir::cleanPath(QDir::current().absoluteFilePath(folderPath)) + QLatin1Char('/');
    const DataFolder folder(dataPath);
    if (!QFileInfo(dataPath).isDir())
        return QStringLiteral("the data folder %1 does not exist").arg(folderPath);
    if (!folder.hasMarker())
        return QStringLiteral("%1 is not a data folder: it holds no %2").arg(folderPath, DataFolder::markerName());
    QList<qint64> found;
    try {
        for (const ReportStore::Listed &l : ReportStore::listDefinitions(folder)) {
            if (l.title.trimmed().compare(given.trimmed(), Qt::CaseInsensitive) == 0)
                found << l.id;
        }
    } catch (const DbError &e) {
        return QStringLiteral("the report definitions cannot be read. %1").arg(e.message());
    }
    if (found.isEmpty())
        return QStringLiteral("the data folder holds no report definition titled \"%1\"").arg(given);
    if (found.size() > 1) {
        QStringList numbers;
        for (qint64 n : found)
            numbers << QString::number(n);
        return QStringLiteral("%1 report definitions are titled \"%2\" (numbers %3): give the number of one")
            .arg(found.size())
            .arg(given, numbers.join(QStringLiteral(", ")));
    }
    id = found.first();
    return {};
}

// Hands the engine the values the Print Supervisor would for stored
// definition id, with the search values given for this run in place of the
// stored ones. Returns the fault, or empty text.
QString setDefinition(ReportEngine &engine, const QString &folderPath, qint64 id, const QStringList &given)
{
    const QString dataPath = DataFolder::folderText(QDir::cleanPath(QDir::current().absoluteFilePath(folderPath)));
    const DataFolder folder(dataPath);
    if (!QFileInfo(dataPath).isDir())
        return QStringLiteral("the data folder %1 does not exist").arg(folderPath);
    if (!folder.hasMarker())
        return QStringLiteral("%1 is not a data folder: it holds no %2").arg(folderPath, DataFolder::markerName());
    std::optional<QHash<QString, QString>> stored;
    try {
        stored = ReportStore::readDefinition(folder, id);
    } catch (const DbError &e) {
        return QStringLiteral("the report definitions cannot be read. %1").arg(e.message());
    }
    if (!stored)
        return QStringLiteral("the data folder holds no report definition number %1").arg(id);
    for (int row = 1; row <= given.size(); ++row)
        stored->insert(QStringLiteral("Find%1").arg(row, 2, 10, QLatin1Char('0')), given.at(row - 1));
    const DefinitionTexts text = [&stored](const QString &column) { return stored->value(column); };
    // The same checks, the same formula and order as the Print Supervisor.
    const QString refused = PrintSequence::refusal(PrintSequence::criteriaTexts(text));
    if (!refused.isEmpty())
        return QStringLiteral("report definition %1: %2").arg(id).arg(refused.mid(3));
    SelectionFormula formula;
    ReportRunValues values;
    try {
        values = PrintSequence::values(formula, text, dataPath);
    } catch (const std::exception &e) {
        return QStringLiteral("report definition %1: %2").arg(id).arg(QString::fromStdString(e.what()));
    }
    engine.setReportFileName(values.reportFile);
    engine.setSelectionFormula(values.selectionFormula);
    engine.setSortFields(0, values.sortField);
    engine.setReportTitle(values.reportTitle);
    return {};
}

} // namespace

int run(int argc, char *argv[])
{
    // No display is needed: pages are drawn off the screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    QString source, pdf, csv, formula, sort, definition;
    QStringList values;   // the search values of a definition's rows, in order
    bool formulaGiven = false, sortGiven = false, quiet = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        QString *into = nullptr;
        if (a == QLatin1String("--pdf"))
            into = &pdf;
        else if (a == QLatin1String("--csv"))
            into = &csv;
        else if (a == QLatin1String("--formula"))
            into = &formula, formulaGiven = true;
        else if (a == QLatin1String("--sort"))
            into = &sort, sortGiven = true;
        else if (a == QLatin1String("--definition"))
            into = &definition;
        else if (a == QLatin1String("--value"))
            into = &values.emplace_back();
        else if (a == QLatin1String("--quiet") || a == QLatin1String("-q")) {
            quiet = true;
            continue;
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            usage(stdout);
            return 0;
        } else if (a.startsWith(QLatin1String("--")) || !source.isEmpty()) {
            return wrongUse(QStringLiteral("unknown argument %1").arg(a));
        } else {
            source = a;
            continue;
        }
        if (i + 1 >= args.size())
            return wrongUse(QStringLiteral("%1 needs a value").arg(a));
        *into = args.at(++i);
    }
    if (source.isEmpty() || (pdf.isEmpty() && csv.isEmpty()))
        return wrongUse({});
    qint64 id = 0;
    if (!values.isEmpty() && definition.isEmpty())
        return wrongUse(QStringLiteral("--value gives a search value of a report definition: it goes with --definition"));
    if (values.size() > 4)
        return wrongUse(QStringLiteral("a report definition has four search values, not %1").arg(values.size()));
    if (!definition.isEmpty()) {
        if (definition.trimmed().isEmpty())
            return wrongUse(QStringLiteral("--definition takes the number or the title of a report definition"));
        if (formulaGiven || sortGiven)
            return wrongUse(QStringLiteral("a report definition brings its own criteria and order: "
                                           "--formula and --sort go with a layout file"));
        const QString why = findDefinition(source, definition, id);
        if (!why.isEmpty())
            return fault(why);
    }

    try {
        for (const QString &out : {pdf, csv}) {
            if (!out.isEmpty())
                ReportOutput::checkOutputFile(out);
        }
        ReportEngine engine;
        if (id > 0) {
            const QString why = setDefinition(engine, source, id, values);
            if (!why.isEmpty())
                return fault(why);
        } else {
            engine.setReportFileName(QDir::current().absoluteFilePath(source));
            engine.setSelectionFormula(formula);
            engine.setSortFields(0, sort);
        }
        std::unique_ptr<ReportDocument> doc = engine.prepare();
        if (!pdf.isEmpty()) {
            ReportOutput::writePdf(*doc, pdf, doc->headingTitle());
            if (!quiet)
                std::printf("%s: %d %s, %s\n", qPrintable(pdf), doc->pageCount(),
                            doc->pageCount() == 1 ? "page" : "pages", qPrintable(doc->entryCountText()));
        }
        if (!csv.isEmpty()) {
            ReportOutput::writeCsv(*doc, csv);
            if (!quiet)
                std::printf("%s: %s\n", qPrintable(csv), qPrintable(doc->entryCountText()));
        }
    } catch (const ReportError &e) {
        return fault(e.message());
    }
    return 0;
}

int main(int argc, char *argv[])
{
    if (CommandLine::printedVersion(argc, argv, "pellory-report"))
        return 0;
    return CommandLine::runQuietly(argc, argv, run);
}
