// SPDX-License-Identifier: GPL-3.0-or-later
// Measures the import of entries from a CSV file: 100,000 rows of twelve
// columns (quoted values with separators and line breaks inside, dates in
// several forms read in an order found from the data) into a register that
// already holds the same number of entries, with the process's peak memory;
// beside SQLite's own insert of the same rows, already made into the texts
// the register stores, in one transaction through one prepared statement.
//
//   build/bench_import [rows]

#include "benchsupport.h"
#include "data/calendar/datecodec.h"
#include "data/db/catalog.h"
#include "data/db/database.h"
#include "data/db/datafolder.h"
#include "data/db/dialect.h"
#include "data/db/starterfolder.h"
#include "data/register/import/csvsource.h"
#include "data/register/import/importer.h"
#include "data/settings/runstate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>

using namespace Import;

namespace {

const QStringList kColumns = {"Document Title", "Document Type", "Author", "Issued", "Doc. File Number",
                              "Location", "Owner", "Document Description", "Keywords", "Revision",
                              "Loaned to Name", "Return Date"};

struct Rows {
    QByteArray csv;
    // The texts the register stores for each row, in the columns below.
    QList<QStringList> stored;
};

const QStringList kStoredColumns = {"Document_Title", "Title_Key", "Document_Type", "Author", "Date_Issue", "Date_Issue_",
                                    "Document_File_Number", "Location_Building", "Owner", "Document_Description",
                                    "KeyWords", "Revision", "On_Loan_To_Name", "On_Loan_To_Return_Date",
                                    "On_Loan_To_Return_Date_", "Vorne", "On_Loan"};

QString quoted(QString v)
{
    if (v.contains(QLatin1Char(',')) || v.contains(QLatin1Char('"')) || v.contains(QLatin1Char('\n')))
        return QLatin1Char('"') + v.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return v;
}

// The same rows every time for the same number: the CSV file is made before
// the import, the stored texts after it, so that they do not count in the
// import's memory.
Rows makeRows(int n, bool csv, bool stored)
{
    static const char *words[] = {"Pump", "Valve", "Safety", "Manual", "Boiler", "Électrique", "Survey",
                                  "Drawing", "Policy", "Audit", "Crane", "Hydraulic", "Welding", "Öl"};
    QRandomGenerator generator(20240601);
    auto *rng = &generator;
    Rows r;
    QString text = kColumns.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    if (csv)
        text.reserve(n * 260);
    for (int i = 0; i < n; ++i) {
        const QString title = QStringLiteral("%1 %2, \"part\" %3")
                                  .arg(QString::fromUtf8(words[rng->bounded(14)]), QString::fromUtf8(words[rng->bounded(14)]))
                                  .arg(i);
        const int year = 1960 + rng->bounded(60), month = 1 + rng->bounded(12), day = 1 + rng->bounded(28);
        // Dates in three forms; one in seven rows names a day past the 12th
        // first, so the order is found from the data.
        const int form = i % 3;
        const int shownDay = (i % 7 == 0) ? 13 + rng->bounded(15) : day;
        const QString issued = form == 0   ? QStringLiteral("%1-%2-%3").arg(year).arg(month, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0'))
                               : form == 1 ? QStringLiteral("%1/%2/%3").arg(shownDay, 2, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0')).arg(year)
                                           : DateCodec::display(day, month, year);
        const int d = form == 1 ? shownDay : day;
        const bool onLoan = i % 5 == 0;
        const QStringList values = {
            title, QStringLiteral("Manual"), QStringLiteral("Author %1").arg(i % 500), issued,
            QStringLiteral("F-%1").arg(i), QStringLiteral("Building %1").arg(i % 40),
            QStringLiteral("Owner %1").arg(i % 90),
            QStringLiteral("Synthetic entry %1 for measuring.\nIt has a second line.").arg(i),
            QStringLiteral("bench synthetic"), QString::number(i % 9),
            onLoan ? QStringLiteral("Borrower %1").arg(i % 70) : QString(),
            onLoan ? QStringLiteral("%1-%2-01").arg(2021).arg(1 + i % 12, 2, 10, QLatin1Char('0')) : QString()};
        if (csv) {
            QStringList line;
            for (const QString &v : values)
                line << quoted(v);
            text += line.join(QLatin1Char(',')) + QStringLiteral("\r\n");
        }
        if (!stored)
            continue;
        r.stored.append({title, sortKeyOf(title), values[1], values[2], DateCodec::display(d, month, year),
                         DateCodec::sortable(d, month, year), values[4], values[5], values[6], values[7], values[8],
                         values[9], values[10], onLoan ? DateCodec::display(1, 1 + i % 12, 2021) : QString(),
                         onLoan ? DateCodec::sortable(1, 1 + i % 12, 2021) : QString(), QStringLiteral("Vorne"),
                         onLoan ? QStringLiteral("On Loan") : QStringLiteral("Off Loan")});
    }
    if (csv)
        r.csv = text.toUtf8();
    return r;
}

Outcome importCsv(const QString &csv, const QString &folder)
{
    CsvSource source(csv);
    // The same rows go in again (the second import is measured into a
    // register of that size): as the user who chooses to add duplicates.
    Options options;
    options.duplicates = Duplicates::Add;
    Importer importer(source, Mapping::byName(source.columns()), options);
    RunState state;
    state.DataPath = folder;
    state.CurrentLevel = QStringLiteral("Administrator");
    return importer.run(state);
}

// SQLite alone: the same texts, one prepared statement, one transaction.
double sqliteInsert(const QString &path, const QList<QStringList> &rows, double *cpu = nullptr)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    QStringList marks;
    for (int i = 0; i < kStoredColumns.size(); ++i)
        marks << QStringLiteral("?");
    const QByteArray sql = QStringLiteral("INSERT INTO Documents (%1) VALUES (%2)")
                               .arg(kStoredColumns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))
                               .toUtf8();
    QElapsedTimer t;
    t.start();
    const double cpu0 = cpuMs();
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
    for (const QStringList &row : rows) {
        for (int i = 0; i < row.size(); ++i) {
            const QByteArray v = row[i].toUtf8();
            sqlite3_bind_text(st, i + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        }
        if (sqlite3_step(st) != SQLITE_DONE)
            std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double elapsed = ms(t);
    if (cpu)
        *cpu = cpuMs() - cpu0;
    sqlite3_close(db);
    return elapsed;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Data/"));
    const QString baseline = dir.filePath(QStringLiteral("Baseline/"));
    StarterData::writeDataFolder(folder, StarterData::Content::SchemaOnly);
    StarterData::writeDataFolder(baseline, StarterData::Content::SchemaOnly);

    QElapsedTimer t;
    t.start();
    const QString csv = dir.filePath(QStringLiteral("entries.csv"));
    {
        const Rows rows = makeRows(n, true, false);
        QFile f(csv);
        f.open(QIODevice::WriteOnly);
        f.write(rows.csv);
        std::printf("%d rows, %.1f MB of CSV written in %.0f ms\n", n, rows.csv.size() / 1e6, ms(t));
    }

    // The benchmark's register: the same rows once, so that the import
    // measured goes into a register of that size.
    t.restart();
    const Outcome first = importCsv(csv, folder);
    std::printf("import into an empty register:      %8.0f ms (%lld entries)\n", ms(t), static_cast<long long>(first.imported));
    t.restart();
    const double cpu0 = cpuMs();
    const Outcome second = importCsv(csv, folder);
    const double importMs = ms(t), importCpu = cpuMs() - cpu0;
    const long peak = peakKiB();
    std::printf("import into a register of %d:  %8.0f ms (%.0f ms processor), %lld entries, %lld problems\n", n,
                importMs, importCpu, static_cast<long long>(second.imported),
                static_cast<long long>(second.problems.size()));
    std::printf("peak memory of the process:          %8.1f MB\n", peak / 1024.0);

    const Rows rows = makeRows(n, false, true);
    sqliteInsert(DataFolder(baseline).path(Catalog::DatabaseId::Register), rows.stored);
    double rawCpu = 0;
    const double raw = sqliteInsert(DataFolder(baseline).path(Catalog::DatabaseId::Register), rows.stored, &rawCpu);
    std::printf("SQLite's own insert, same rows:      %8.0f ms (%.0f ms processor), into a register of %d\n", raw,
                rawCpu, n);
    std::printf("import / SQLite alone:               %8.1f x (processor time %.1f x)\n", importMs / raw,
                importCpu / rawCpu);
    const bool ok = importMs < 10000 && peak < 300 * 1024 && second.imported == n;
    std::printf("%s: under 10 s and 300 MB\n", ok ? "met" : "NOT met");
    return ok ? 0 : 1;
}
