// SPDX-License-Identifier: GPL-3.0-or-later
// pellory-report run as a user or a scheduled job runs it: its arguments,
// what it writes and says, and its exit codes (0 done, 1 the report could
// not be made or written, 2 wrong use).

#include "fixtures/datafixture.h"
#include "fixtures/reporttestsupport.h"
#include "fixtures/toolrun.h"
#include "data/db/catalog.h"
#include "data/db/database.h"
#include "data/db/query.h"
#include "data/history/history.h"
#include "data/db/datafolder.h"
#include "data/reports/reportstore.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace ReportTest;

namespace {

using Run = ToolRun;

// Runs the program whose path the PELLORY_REPORT environment variable gives. The result holds the
// exit code, standard output and standard error.
Run report(const QStringList &args)
{
    return runTool(qEnvironmentVariable("PELLORY_REPORT"), args);
}

} // namespace

// Qt Test calls init before and cleanup after every test function and every data row. Each run
// therefore gets a fresh data fixture and an empty output folder.
class TestReportCommand : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void arguments_data();
    void arguments();
    void writesPdfAndCsv();
    void definition();
    void changesDefinition_data();
    void changesDefinition();
    void changesDefinitionAddedToOlderRegister();
    void noWidgets();

private:
    // Replaces the @DATA@ and @OUT@ markers in the arguments.
    QStringList expand(const QStringList &args) const;
    // Stores a report definition (Column=value pairs); returns its number.
    qint64 addDefinition(const QStringList &values) const;
    // Looks up the number of the stored "Changes by date and user" definition.
    qint64 changesDefinitionNumber() const;

    // Both members are created in init and destroyed in cleanup, so they are null outside a test.
    std::unique_ptr<DataFixture> m_fx;
    std::unique_ptr<QTemporaryDir> m_out;
};

void TestReportCommand::init()
{
    m_fx = std::make_unique<DataFixture>();
    m_out = std::make_unique<QTemporaryDir>();
}

void TestReportCommand::cleanup()
{
    // The output folder is removed before the fixture is reset.
    m_out.reset();
    m_fx.reset();
}

// @DATA@ stands for the data folder, @OUT@ for a folder to write into.
QStringList TestReportCommand::expand(const QStringList &args) const
{
    QStringList out;
    // a is a copy, so replace changes only it and not the caller's list.
    for (QString a : args)
        out << a.replace(QLatin1String("@DATA@"), m_fx->dataDir()).replace(QLatin1String("@OUT@"), m_out->path());
    return out;
}

// Each pair is split at its first '=': section(0,0) is the column, and section(1) keeps the rest,
// so "Option01==" stores "=" and "Find04=" stores an empty string. Values are bound to ? marks in
// the same order as the columns.
qint64 TestReportCommand::addDefinition(const QStringList &values) const
{
    QStringList columns, marks;
    QVariantList bound;
    for (const QString &pair : values) {
        columns << pair.section(QLatin1Char('='), 0, 0);
        marks << QStringLiteral("?");
        bound << pair.section(QLatin1Char('='), 1);
    }
    Database db(m_fx->dataFile(QStringLiteral("Prt_Head.mdb")));
    db.exec(QStringLiteral("INSERT INTO Report_Selections (%1) VALUES (%2)").arg(columns.join(QLatin1Char(',')),
                                                                                 marks.join(QLatin1Char(','))),
            bound);
    // The largest ID is taken as the number of the row just inserted; 0 is returned if the table
    // gives none.
    QSqlQuery q = db.exec(QStringLiteral("SELECT max(ID) FROM Report_Selections"));
    return q.next() ? q.value(0).toLongLong() : 0;
}

void TestReportCommand::arguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    // Usage faults exit 2; a report that cannot be made or written exits 1.
    QTest::addColumn<QString>("says");   // on standard output (0) or error (1, 2)

    const QString list = QStringLiteral("@DATA@DocumentList.rpt");
    const QString pdf = QStringLiteral("@OUT@/r.pdf");
    // Help succeeds and prints usage on standard output; no arguments or no output file is wrong
    // use and prints usage on error.
    QTest::newRow("help") << QStringList{"--help"} << 0 << "usage: pellory-report";
    QTest::newRow("nothing") << QStringList{} << 2 << "usage: pellory-report";
    QTest::newRow("no output") << QStringList{list} << 2 << "usage: pellory-report";
    QTest::newRow("value missing") << QStringList{list, "--pdf"} << 2 << "--pdf needs a value";
    QTest::newRow("unknown option") << QStringList{list, "--pdf", pdf, "--colour"} << 2
                                    << "unknown argument --colour";
    QTest::newRow("two layouts") << QStringList{list, list, "--pdf", pdf} << 2 << "unknown argument";
    // The arguments are well formed, so a missing layout is exit 1, not 2.
    QTest::newRow("layout missing") << QStringList{"@DATA@DocumentGone.rpt", "--pdf", pdf} << 1
                                    << "cannot be found";
    QTest::newRow("formula refused") << QStringList{list, "--pdf", pdf, "--formula", "lowercase('O'Brien') = ''"} << 1
                                     << "at character";
    QTest::newRow("sort refused") << QStringList{list, "--pdf", pdf, "--sort", "+{Documents.Colour}"} << 1
                                  << "no field {Documents.Colour}";
    // The folder does not exist, so the file cannot be created.
    QTest::newRow("output not writable") << QStringList{list, "--csv", "@OUT@/no/such/folder/r.csv"} << 1
                                         << "cannot be written";
    // The fixture's DocumentList gives 45 entries on 2 pages.
    QTest::newRow("done") << QStringList{list, "--pdf", pdf} << 0 << "r.pdf: 2 pages, 45 entries";
    // A data folder instead of a layout file takes --definition, given by title here and by number
    // in the rows below.
    QTest::newRow("definition by an unknown title") << QStringList{"@DATA@", "--definition", "two", "--pdf", pdf} << 1
                                                    << "the data folder holds no report definition titled \"two\"";
    // --value is wrong use without --definition, and so is --formula with a definition.
    QTest::newRow("value without a definition") << QStringList{list, "--value", "x", "--pdf", pdf} << 2
                                                << "--value gives a search value of a report definition";
    QTest::newRow("definition and formula")
        << QStringList{"@DATA@", "--definition", "1", "--pdf", pdf, "--formula", "'a' = 'a'"} << 2
        << "a report definition brings its own criteria and order";
    QTest::newRow("definition missing") << QStringList{"@DATA@", "--definition", "9999", "--pdf", pdf} << 1
                                        << "the data folder holds no report definition number 9999";
    // The empty output folder holds no Document.PDP, so it is refused as a data folder.
    QTest::newRow("not a data folder") << QStringList{"@OUT@", "--definition", "1", "--pdf", pdf} << 1
                                       << "is not a data folder: it holds no Document.PDP";
    QTest::newRow("stored definition") << QStringList{"@DATA@", "--definition", "1", "--csv", "@OUT@/r.csv"} << 0
                                       << "r.csv: 45 entries";
}

// Success is checked on standard output and failure on standard error. The output folder starts
// empty for each row, so any file in it after a failed run was left by that run.
void TestReportCommand::arguments()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, says);
    const Run r = report(expand(args));
    QCOMPARE(r.exitCode, exitCode);
    const QString text = exitCode == 0 ? r.out : r.err;
    QVERIFY2(text.contains(says), qPrintable(r.out + r.err));
    // A run that fails leaves no file behind.
    if (exitCode != 0)
        QVERIFY(QDir(m_out->path()).entryList(QDir::Files).isEmpty());
}

// The formula keeps entries whose type contains "procedure" in any letter case; "-" sorts by code
// descending. Both files are written in one run.
void TestReportCommand::writesPdfAndCsv()
{
    const QString pdf = m_out->filePath(QStringLiteral("pumps.pdf"));
    const QString csv = m_out->filePath(QStringLiteral("pumps.csv"));
    const Run r = report({m_fx->dataFile(QStringLiteral("DocumentList.rpt")), QStringLiteral("--pdf"), pdf,
                          QStringLiteral("--csv"), csv, QStringLiteral("--formula"),
                          QStringLiteral("lowercase('procedure') In lowercase({Documents.Document_Type})"),
                          QStringLiteral("--sort"), QStringLiteral("-{Documents.Document_Code_ISBN}")});
    QCOMPARE(r.exitCode, 0);
    // The same entries and order, found another way: letter case ignored,
    // equal codes in entry-number order.
    QList<QStringList> rows;
    {
        // The reference list is built straight from the database in ID order, with the same filter
        // done in C++.
        Database db(m_fx->dataFile(QStringLiteral("Document.MDB")));
        QSqlQuery q = db.exec(QStringLiteral("SELECT Document_Title, Document_Type, Document_Code_ISBN FROM Documents "
                                             "ORDER BY ID"));
        while (q.next())
            if (q.value(1).toString().contains(QStringLiteral("procedure"), Qt::CaseInsensitive))
                rows << QStringList{q.value(0).toString(), q.value(2).toString()};
    }
    // stable_sort keeps ID order among equal codes; a compare result > 0 gives descending order,
    // ignoring case.
    std::stable_sort(rows.begin(), rows.end(), [](const QStringList &a, const QStringList &b) {
        return a[1].compare(b[1], Qt::CaseInsensitive) > 0;
    });
    QStringList titles;
    for (const QStringList &row : rows)
        titles << row[0];
    // At least five rows, so that both the filter and the order are really tested.
    QVERIFY(titles.size() >= 5);
    QVERIFY(r.out.contains(QStringLiteral("%1 entries").arg(titles.size())));
    QFile f(csv);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QList<QStringList> records;
    QVERIFY(parseCsv(f.readAll(), records));
    // The column is found by its heading, so its position in the CSV does not matter.
    const int title = int(records.first().indexOf(QStringLiteral("Title")));
    QVERIFY(title >= 0);
    QStringList got;
    for (int i = 1; i < records.size(); ++i)
        got << records[i][title];
    QCOMPARE(got, titles);
    // These entries fit on one page; the first title, the one with the highest code, must be
    // printed.
    QCOMPARE(pdfPages(pdf), 1);
    QVERIFY(pdfText(pdf).contains(titles.first()));
}

// A definition made with columns of Report_Selections in Prt_Head.mdb, run by its number.
void TestReportCommand::definition()
{
    // A stored definition runs as the Print Supervisor runs it: its layout,
    // its criteria and order, its title.
    const qint64 id = addDefinition({"Report_Type=DocumentList.rpt", "Report_Title=Laboratory 2 procedures",
                                     "Field01=Location_Building", "Option01==", "Find01=Laboratory 2",
                                     "Field02=Document_Type", "Option02=Like", "Find02=Proc",
                                     "Field03=Author", "Option03=>", "Find03=A",
                                     "Field04=Document_Code_ISBN", "Option04=Like", "Find04=",
                                     "FieldOrder=Date_Issue_", "Ass_Des=Descending  9-1 Z-A", "Output=Printer"});
    const QString pdf = m_out->filePath(QStringLiteral("lab.pdf"));
    const QString csv = m_out->filePath(QStringLiteral("lab.csv"));
    const Run r = report({m_fx->dataDir(), QStringLiteral("--definition"), QString::number(id), QStringLiteral("--pdf"),
                          pdf, QStringLiteral("--csv"), csv});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));

    QList<QStringList> rows;
    {
        Database db(m_fx->dataFile(QStringLiteral("Document.MDB")));
        // Filters by hand as the definition asks: building equal ignoring case, type containing
        // "proc", author after "a" in lower case. The empty Find04 adds no condition.
        QSqlQuery q = db.exec(QStringLiteral("SELECT ID, Location_Building, Document_Type, Author, Date_Issue_ "
                                             "FROM Documents ORDER BY ID"));
        while (q.next())
            if (q.value(1).toString().compare(QStringLiteral("Laboratory 2"), Qt::CaseInsensitive) == 0
                && q.value(2).toString().contains(QStringLiteral("proc"), Qt::CaseInsensitive)
                && q.value(3).toString().toLower() > QStringLiteral("a"))
                rows << QStringList{q.value(0).toString(), q.value(4).toString()};
    }
    // Sorted by the stored date text, descending, with ID order kept among equal dates.
    std::stable_sort(rows.begin(), rows.end(), [](const QStringList &a, const QStringList &b) { return a[1] > b[1]; });
    // At least two rows, so the descending order is tested.
    QVERIFY(rows.size() >= 2);
    QFile f(csv);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QList<QStringList> records;
    // The first three bytes are dropped before parsing. Column 0 is then compared with the IDs, so
    // the first CSV column must be the entry number.
    QVERIFY(parseCsv(f.readAll().mid(3), records));
    QStringList got, want;
    for (int i = 1; i < records.size(); ++i)
        got << records[i][0];
    for (const QStringList &row : rows)
        want << row[0];
    QCOMPARE(got, want);
    const QString text = pdfText(pdf).simplified();
    // The definition's title is printed before the layout's own title, and the criteria and order
    // are spelled out in words.
    QVERIFY2(text.contains(QStringLiteral("Laboratory 2 procedures Register of Documents")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Location is \u201CLaboratory 2\u201D, Type contains \u201CProc\u201D, Author "
                                          "after \u201CA\u201D; by Issued, descending")),
             qPrintable(text));

    // Refused as the Print Supervisor refuses it, and nothing written.
    const qint64 refused = addDefinition({"Report_Type=DocumentList.rpt", "Find01=", "Find02=pump"});
    const QString other = m_out->filePath(QStringLiteral("refused.pdf"));
    const Run no = report({m_fx->dataDir(), QStringLiteral("--definition"), QString::number(refused),
                           QStringLiteral("--pdf"), other});
    QCOMPARE(no.exitCode, 1);
    QVERIFY2(no.err.contains(QStringLiteral("report definition %1: Enter Search String in Top Box First").arg(refused)),
             qPrintable(no.err));
    QVERIFY(!QFile::exists(other));

    // A definition names a layout of its own data folder, never another.
    const qint64 elsewhere = addDefinition({"Report_Type=../Data/DocumentList.rpt"});
    const Run away = report({m_fx->dataDir(), QStringLiteral("--definition"), QString::number(elsewhere),
                             QStringLiteral("--pdf"), other});
    QCOMPARE(away.exitCode, 1);
    QVERIFY2(away.err.contains(QStringLiteral("names a folder")), qPrintable(away.err));
    QVERIFY(!QFile::exists(other));
}

void TestReportCommand::changesDefinition_data()
{
    // The search values given for the run: from a date, up to a date, by a
    // user; and which of the changes below the report holds.
    QTest::addColumn<QStringList>("values");
    // Rows are listed sorted, as the test sorts what it gets before comparing.
    QTest::addColumn<QStringList>("expected");   // "user at": ann-now, bob-now, ann-2020
    // Today up to tomorrow covers changes made during the test run.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const QString tomorrow = QDate::currentDate().addDays(1).toString(Qt::ISODate);
    QTest::newRow("today, by ann") << QStringList{today, tomorrow, "ann"} << QStringList{"ann-now"};
    QTest::newRow("today, by anyone") << QStringList{today, tomorrow} << QStringList{"ann-now", "bob-now"};
    QTest::newRow("2020, by ann") << QStringList{"2020-01-01", "2021-01-01", "ann"} << QStringList{"ann-2020"};
    QTest::newRow("2020, by bob") << QStringList{"2020-01-01", "2021-01-01", "bob"} << QStringList{};
    QTest::newRow("every change") << QStringList{} << QStringList{"ann-2020", "ann-now", "bob-now"};
}

void TestReportCommand::changesDefinition()
{
    // The definition every register has, run by its title with a date range
    // and a user given for the run.
    QFETCH(QStringList, values);
    QFETCH(QStringList, expected);
    QHash<QString, QString> marks;   // what each change wrote -> its name above
    {
        Database db(m_fx->dataFile(QStringLiteral("Document.MDB")));
        QString user;
        // The source reads the local user by reference, so each change records whoever change()
        // last set. It is cleared below before user leaves this block.
        History::setUserSource([&user] { return user; });
        auto change = [&](const QString &who, const QString &revision) {
            user = who;
            inTransaction(db, [&] {
                // Row 1 of the documents table goes from an empty Revision to the given one; the
                // new value marks which change a report line shows.
                History::rowChanged(db, Catalog::documentsTable(), 1, {{QStringLiteral("Revision"), QStringLiteral("")}},
                                    {{QStringLiteral("Revision"), revision}});
            });
        };
        change(QStringLiteral("ann"), QStringLiteral("R-2020"));
        // An old change: its time put back to 2020 (the chain is not what
        // this report is about).
        db.exec(QStringLiteral("UPDATE \"History\" SET \"Changed_At\" = '2020-06-01T10:00:00.000Z' "
                               "WHERE \"New_Value\" = 'R-2020'"));
        // These two changes keep the current time, so they fall in the "today" rows.
        change(QStringLiteral("ann"), QStringLiteral("R-ann"));
        change(QStringLiteral("bob"), QStringLiteral("R-bob"));
        History::setUserSource({});
        // Maps each stored New_Value to the name used in the expected lists.
        marks = {{"R-2020", "ann-2020"}, {"R-ann", "ann-now"}, {"R-bob", "bob-now"}};
    }
    // The title is given in lower case while the stored one begins with a capital, so the lookup
    // must ignore case. Each --value fills the next search value in order.
    QStringList args{m_fx->dataDir(), QStringLiteral("--definition"), QStringLiteral("changes by date and user")};
    for (const QString &v : values)
        args << QStringLiteral("--value") << v;
    const QString csv = m_out->filePath(QStringLiteral("changes.csv"));
    const QString pdf = m_out->filePath(QStringLiteral("changes.pdf"));
    args << QStringLiteral("--csv") << csv << QStringLiteral("--pdf") << pdf;
    const Run r = report(args);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));

    QFile f(csv);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QList<QStringList> records;
    QVERIFY(parseCsv(f.readAll().mid(3), records));
    QVERIFY(!records.isEmpty());
    const int newValue = int(records[0].indexOf(QStringLiteral("New Value")));
    QVERIFY(newValue >= 0);
    QStringList got;
    // Any line whose New Value is none of the three changes fails the test at once.
    for (int i = 1; i < records.size(); ++i) {
        if (marks.contains(records[i][newValue]))
            got << marks.value(records[i][newValue]);
        else
            QFAIL(qPrintable(QStringLiteral("a change outside the range: ") + records[i].join(QLatin1Char(','))));
    }
    // Sorted, because only which changes appear is compared, not their order.
    got.sort();
    QCOMPARE(got, expected);
    QVERIFY2(pdfText(pdf).simplified().contains(QStringLiteral("Changes by date and user")), qPrintable(pdfText(pdf)));

    // The values given were for this run only.
    const auto stored = ReportStore::readDefinition(DataFolder(m_fx->dataDir()), changesDefinitionNumber());
    QVERIFY(stored);
    QCOMPARE(stored->value(QStringLiteral("Find01")), QString());
}

// Matches the title exactly; returns 0 if the definition is missing.
qint64 TestReportCommand::changesDefinitionNumber() const
{
    Database db(m_fx->dataFile(QStringLiteral("Prt_Head.mdb")));
    QSqlQuery q = db.exec(QStringLiteral("SELECT ID FROM Report_Selections WHERE Report_Title = ?"),
                          {QStringLiteral("Changes by date and user")});
    return q.next() ? q.value(0).toLongLong() : 0;
}

void TestReportCommand::changesDefinitionAddedToOlderRegister()
{
    // Needs the register as a local file to copy and alter.
    if (DataFixture::onServer())
        QSKIP("the files of an older register");
    // A register made before the definition was kept: it is added when the
    // file is opened, recorded in the file's history; one whose definition
    // was deleted since is not given it again.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Prt_Head.mdb"));
    QVERIFY(QFile::copy(m_fx->dataFile(QStringLiteral("Prt_Head.mdb")), path));
    // Made writable by its owner so the copy can be changed.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    const QString older = QStringLiteral("older-reports");
    {
        // A plain SQLite connection alters the file without Database, so nothing is added while
        // preparing it. user_version 0 marks it as older. The query is finished and the connection
        // closed inside the block, before removeDatabase below.
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), older);
        raw.setDatabaseName(path);
        QVERIFY(raw.open());
        QSqlQuery q(raw);
        QVERIFY(q.exec(QStringLiteral("DELETE FROM Report_Selections WHERE Report_Type = 'DocumentChanges.rpt'")));
        QVERIFY(q.exec(QStringLiteral("DELETE FROM History")));
        QVERIFY(q.exec(QStringLiteral("PRAGMA user_version = 0")));
        q.finish();
        raw.close();
    }
    QSqlDatabase::removeDatabase(older);
    {
        // Opening through Database adds the definition: exactly one row, with the checked field,
        // option and order.
        Database db(path);
        QSqlQuery q = db.exec(QStringLiteral("SELECT ID, Report_Title, Field01, Option01, FieldOrder FROM Report_Selections "
                                             "WHERE Report_Type = 'DocumentChanges.rpt'"));
        QVERIFY(q.next());
        const qint64 id = q.value(0).toLongLong();
        QCOMPARE(q.value(1).toString(), QStringLiteral("Changes by date and user"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("Changed_At"));
        QCOMPARE(q.value(3).toString(), QStringLiteral(">"));
        QCOMPARE(q.value(4).toString(), QStringLiteral("ID"));
        QVERIFY(!q.next());
        q.finish();
        // The added row's history names the upgrade, and the file's history chain must still check
        // as sound.
        const QList<History::Record> recorded = History::rowHistory(db, QStringLiteral("Report_Selections"), id);
        QVERIFY(!recorded.isEmpty());
        QCOMPARE(recorded.first().via, QStringLiteral("Pellory upgrade"));
        QVERIFY(History::check(db).sound);
        // Deleted here, so that the next opening has to leave it out.
        db.exec(QStringLiteral("DELETE FROM Report_Selections WHERE ID = ?"), {id});
    }
    // Opened again (under another path: a run looks at each file once), the
    // deleted definition stays deleted.
    QTemporaryDir later;
    const QString copy = later.filePath(QStringLiteral("Prt_Head.mdb"));
    QVERIFY(QFile::copy(path, copy));
    // Opening the copy must not add the deleted definition back.
    Database db(copy);
    QSqlQuery q = db.exec(QStringLiteral("SELECT count(*) FROM Report_Selections WHERE Report_Type = 'DocumentChanges.rpt'"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 0);
}

// Uses ldd, so this check needs a system where ldd lists a program's shared libraries. The program
// must link Qt Gui but neither Widgets nor PrintSupport.
void TestReportCommand::noWidgets()
{
    // Scheduled on a server without a desktop: the program needs no widget
    // library (nor the print support that brings it).
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {qEnvironmentVariable("PELLORY_REPORT")});
    // Allows ldd up to 60 seconds.
    QVERIFY(ldd.waitForFinished(60000));
    const QString libs = QString::fromUtf8(ldd.readAllStandardOutput());
    QVERIFY(libs.contains(QStringLiteral("libQt6Gui")));
    QVERIFY2(!libs.contains(QStringLiteral("libQt6Widgets")), qPrintable(libs));
    QVERIFY2(!libs.contains(QStringLiteral("libQt6PrintSupport")), qPrintable(libs));
}

// Starts the tests with a QCoreApplication; the program under test runs as a separate process.
QTEST_GUILESS_MAIN(TestReportCommand)
#include "tst_reportcommand.moc"
