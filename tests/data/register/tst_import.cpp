// SPDX-License-Identifier: GPL-3.0-or-later
// The import of entries: sources (CSV files, Access tables, another
// register), the matching of columns to fields, the reading of dates, the
// problems found before anything changes, and the writing of the entries.

#include "data/calendar/datecodec.h"
#include "data/db/database.h"
#include "data/db/datafolder.h"
#include "data/db/query.h"
#include "data/history/registerhistory.h"
#include "data/register/import/accesssource.h"
#include "data/register/import/checkedrows.h"
#include "data/register/import/csvsource.h"
#include "data/register/import/importer.h"
#include "data/register/import/importtask.h"
#include "data/history/history.h"
#include "data/db/importnotice.h"
#include "data/register/import/pellorysource.h"
#include "data/register/storedobject.h"
#include "data/settings/runstate.h"
#include "data/register/import/sourcefile.h"
#include "fixtures/fixture.h"
#include "fixtures/savingworkstation.h"
#include "fixtures/faultydisk.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <linux/landlock.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace Import;

namespace {
// Made before any database opens, so that every one opens through it.
FaultyDisk disk;
} // namespace

// Each private slot is a test that QTest runs in the order declared, with initTestCase first. A
// slot ending in _data fills the table of rows for the slot of the same name, which runs once per
// row and takes the row's values with QFETCH.
class TstImport : public QObject {
    Q_OBJECT
private slots:
    // Points the Access reader at the program named by PELLORY_ACCESS_READER before any test needs
    // it. damagedAccessFile points it elsewhere for a while and sets it back to the same variable
    // at its end.
    void initTestCase();
    void csvHardCases_data();
    void csvHardCases();
    void csvReadInPieces();
    void dates_data();
    void dates();
    void dateOrderFoundFromData();
    void nameMatching_data();
    void nameMatching();
    void sourceFiles_data();
    void sourceFiles();
    void objectsAccountedFor();
    void notSources_data();
    void notSources();
    void skippedRowsReadBack();
    void colleagueSavesThroughout();
    void rowsKeptOnDisk_data();
    void rowsKeptOnDisk();
    void failingDiskLeavesNothing();
    void readerConfined();
    void refusedSaveNamesTheImport();
    void refusedImportChangesNothing();
    void skipBadRows();
    void cancelledImportChangesNothing();
    void levelGate();
    void pickListValues();
    void accessTableWithMemoDateAndObject();
    void accessDatesAndFormats();
    void damagedAccessFile();
    void anotherRegister();
    void commandLine_data();
    void commandLine();
};

namespace {

// Joins PELLORY_FIXTURES and "/access/" with the name. If the variable is unset,
// qEnvironmentVariable gives an empty string and the path begins at "/access/".
QString fixturePath(const QString &name)
{
    return qEnvironmentVariable("PELLORY_FIXTURES") + QStringLiteral("/access/") + name;
}

// A register's stored value, by the entry's title.
QString stored(const DataFolder &folder, const QString &title, const QString &column)
{
    // Opens the register afresh on each call and reads the first row the query gives. If several
    // entries share the title, which one comes back is the query's choice.
    const auto db = folder.open(Catalog::DatabaseId::Register);
    // The column name is put into the SQL text, so it goes through quoteIdent. The title is bound
    // as a parameter.
    QSqlQuery q = db->exec(QStringLiteral("SELECT %1 FROM Documents WHERE Document_Title = ?").arg(quoteIdent(column)),
                           {title});
    // "<no entry>" is returned when no row matches. A missing entry then cannot pass for a stored
    // empty value: the "No date" check in csvHardCases expects an empty string and must not match
    // an absent entry.
    return q.next() ? q.value(0).toString() : QStringLiteral("<no entry>");
}

// Defaults to the Documents table of the register. Another database and table can be named, as the
// History and Type counts do.
qint64 count(const DataFolder &folder, Catalog::DatabaseId id = Catalog::DatabaseId::Register,
             const QString &table = QStringLiteral("Documents"))
{
    const auto db = folder.open(id);
    QSqlQuery q = db->exec(QStringLiteral("SELECT count(*) FROM %1").arg(quoteIdent(table)));
    // -1 when the count query gives no row, a value that no real count equals, so a comparison
    // with an expected count fails.
    return q.next() ? q.value(0).toLongLong() : -1;
}

// Text in Windows-1252: Latin-1, with the euro sign at 0x80.
QByteArray windows1252(const QString &text)
{
    // Writes one byte per UTF-16 unit: the euro sign becomes 0x80 and every other character keeps
    // the low byte of its code. For example, 'ü' (U+00FC) becomes 0xFC. The text must therefore
    // stay within Latin-1 plus the euro sign, as every row in csvHardCases does.
    QByteArray out;
    for (QChar c : text)
        out.append(c == QChar(0x20AC) ? '\x80' : char(c.unicode()));
    return out;
}

// Quotes a field only when it holds the separator, a double quote or a line feed, and doubles any
// quotes inside. For example, The "Red" Book becomes "The ""Red"" Book". A tab inside a field is
// left bare when the separator is a comma or semicolon, so the "Tabbed" row tests an unquoted tab.
QString csvLine(const QStringList &fields, QChar sep)
{
    QStringList out;
    // f is taken by value so that replace can change the copy without touching the caller's list.
    for (QString f : fields) {
        if (f.contains(sep) || f.contains(QLatin1Char('"')) || f.contains(QLatin1Char('\n')))
            f = QLatin1Char('"') + f.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
        out << f;
    }
    return out.join(sep);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // Writes the bytes in one call and records a failure if the file cannot be opened or the byte
    // count written differs from the size asked for.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The import checks the user's level in RunState. Administrator is the default here, and levelGate
// passes lower levels to see the gate refuse or allow.
RunState stateOf(const DataFixture &fx, const QString &level = QStringLiteral("Administrator"))
{
    RunState s;
    s.DataPath = fx.dataDir();
    s.CurrentLevel = level;
    return s;
}

// 151 characters, one more than the 150 that the problem texts give as Document Title's limit, so
// a row with this title always has a length problem.
const QString kLong = QString(151, QLatin1Char('x'));

} // namespace

void TstImport::initTestCase()
{
    Access::setReaderProgram(qEnvironmentVariable("PELLORY_ACCESS_READER"));
}

// Three encodings times three separators make nine rows. Only plain UTF-8 uses "\n"; the BOM and
// Windows-1252 files use "\r\n", so both line ends are read in each separator.
void TstImport::csvHardCases_data()
{
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("lineEnd");
    for (const char *enc : {"utf8-bom", "utf8", "windows-1252"}) {
        for (const char *sep : {",", ";", "\t"}) {
            const bool crlf = QByteArray(enc) != "utf8";
            QTest::addRow("%s, %s", enc, sep[0] == '\t' ? "tab" : sep)
                << QString::fromLatin1(enc) << QString::fromLatin1(sep)
                << (crlf ? QStringLiteral("\r\n") : QStringLiteral("\n"));
        }
    }
}

void TstImport::csvHardCases()
{
    QFETCH(QString, encoding);
    QFETCH(QString, separator);
    QFETCH(QString, lineEnd);
    // Each separator used here is one character, so its first QChar is the whole separator.
    const QChar sep = separator[0];
    DataFixture fx;
    const DataFolder folder(fx.dataDir());
    // The fixture already holds sample entries, so each later count is compared with the count
    // taken here.
    const qint64 before = count(folder);

    // Each row: title, author, date of issue, description, keywords. Every
    // date names 5 March 1998.
    const QList<QStringList> rows = {
        {QStringLiteral("The \"Red\" Book"), QStringLiteral("Müller, Jürgen"), QStringLiteral("1998-03-05"),
         QStringLiteral("line one\nline two"), QStringLiteral("€uro; costs")},
        {QStringLiteral("Tabbed"), QStringLiteral("O'Brien"), QStringLiteral("05/03/1998"),
         QStringLiteral("a\tb"), QString()},
        {QStringLiteral("Dotted"), QString(), QStringLiteral("05.03.1998"), QStringLiteral("  spaced  "), QString()},
        {QStringLiteral("Display form"), QString(), QStringLiteral("05,Mar,1998"), QString(), QString()},
        {QStringLiteral("Month name"), QString(), QStringLiteral("5 March 1998"), QString(), QString()},
        {QStringLiteral("Twin form"), QString(), QStringLiteral("1998,03,05"), QString(), QString()},
        {QStringLiteral("With a time"), QString(), QStringLiteral("1998-03-05 00:00:00"), QString(), QString()},
        {QStringLiteral("No date"), QString(), QString(), QString(), QString()},
        {kLong, QString(), QString(), QString(), QString()},
    };
    // The headings differ from the field names in case, spacing and underscores, so
    // Mapping::byName must still find all five.
    QString text = csvLine({QStringLiteral("Document Title"), QStringLiteral("author"), QStringLiteral("Date_Issue"),
                            QStringLiteral("Document Description"), QStringLiteral("KEYWORDS")},
                           sep)
        + lineEnd;
    for (int i = 0; i < rows.size(); ++i) {
        // An empty line is put in before the fourth row. That moves the later rows down one line,
        // which the line number of the long title's problem depends on.
        if (i == 3)
            text += lineEnd;   // an empty line is passed over
        text += csvLine(rows[i], sep) + lineEnd;
    }
    // Line breaks inside values follow the file's own line ends.
    text.replace(QStringLiteral("one\ntwo"), QStringLiteral("one") + lineEnd + QStringLiteral("two"));
    // The BOM goes in front of the UTF-8 bytes only for "utf8-bom". Both UTF-8 rows must still
    // report Encoding::Utf8.
    QByteArray bytes = encoding == QLatin1String("windows-1252") ? windows1252(text) : text.toUtf8();
    if (encoding == QLatin1String("utf8-bom"))
        bytes.prepend("\xEF\xBB\xBF");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hard.csv"));
    writeFile(path, bytes);

    // The separator and the encoding are not given to CsvSource; it finds both from the file's
    // bytes.
    CsvSource source(path);
    QCOMPARE(source.separator(), sep);
    QCOMPARE(source.encoding(), encoding == QLatin1String("windows-1252") ? CsvSource::Encoding::Windows1252
                                                                          : CsvSource::Encoding::Utf8);
    const Mapping mapping = Mapping::byName(source.columns());
    QCOMPARE(mapping.mapped().size(), 5);

    Options options;
    // Day-first order is fixed because 05/03/1998 fits either order. skipBad lets the long title's
    // row be left out instead of refusing the whole import.
    options.dateOrder = DateOrder::DayMonthYear;
    options.skipBad = true;
    Importer importer(source, mapping, options);
    const Outcome out = importer.run(stateOf(fx));
    QCOMPARE(out.status, Outcome::Status::Imported);
    // Nine rows are read: the empty line is not counted as a row. Eight are imported and the
    // 151-character title is skipped.
    QCOMPARE(out.rowsRead, 9);
    QCOMPARE(out.imported, 8);
    QCOMPARE(out.skipped, 1);
    // The header, a row of two lines, six rows and an empty line before the
    // long title's line.
    QCOMPARE(out.problems.size(), 1);
    QCOMPARE(out.problemText(out.problems.first()),
             QStringLiteral("line 12, Document Title: too long: 151 characters, at most 150"));
    QCOMPARE(count(folder), before + 8);

    // Quotes, a comma inside a quoted value, umlauts and the euro sign must come through unchanged
    // in all three encodings.
    QCOMPARE(stored(folder, QStringLiteral("The \"Red\" Book"), QStringLiteral("Author")), QStringLiteral("Müller, Jürgen"));
    QCOMPARE(stored(folder, QStringLiteral("The \"Red\" Book"), QStringLiteral("Document_Description")),
             QStringLiteral("line one\nline two"));
    QCOMPARE(stored(folder, QStringLiteral("The \"Red\" Book"), QStringLiteral("KeyWords")), QStringLiteral("€uro; costs"));
    QCOMPARE(stored(folder, QStringLiteral("Tabbed"), QStringLiteral("Document_Description")), QStringLiteral("a\tb"));
    QCOMPARE(stored(folder, QStringLiteral("Tabbed"), QStringLiteral("Author")), QStringLiteral("O'Brien"));
    QCOMPARE(stored(folder, QStringLiteral("Dotted"), QStringLiteral("Document_Description")), QStringLiteral("  spaced  "));
    // The first seven rows write the same day in seven forms. Each is stored as the display form
    // in Date_Issue and the sortable twin in Date_Issue_. Vorne and On_Loan, which no column
    // fills, get the register's own values.
    for (int i = 0; i < 7; ++i) {
        QCOMPARE(stored(folder, rows[i][0], QStringLiteral("Date_Issue")), QStringLiteral("05,Mar,1998"));
        QCOMPARE(stored(folder, rows[i][0], QStringLiteral("Date_Issue_")), QStringLiteral("1998,03,05"));
        QCOMPARE(stored(folder, rows[i][0], QStringLiteral("Vorne")), QStringLiteral("Vorne"));
        QCOMPARE(stored(folder, rows[i][0], QStringLiteral("On_Loan")), QStringLiteral("Off Loan"));
    }
    // A row with no date leaves the sortable twin empty. An absent entry would instead give the
    // "<no entry>" marker.
    QCOMPARE(stored(folder, QStringLiteral("No date"), QStringLiteral("Date_Issue_")), QString());
    // The entries got new numbers, one after the other.
    QCOMPARE(out.lastNumber - out.firstNumber, 7);
    // "Twin form" is the sixth imported row, so its ID is firstNumber + 5.
    QCOMPARE(stored(folder, QStringLiteral("Twin form"), QStringLiteral("ID")), QString::number(out.firstNumber + 5));
}

void TstImport::csvReadInPieces()
{
    // A file of several pieces, read a piece at a time: records, quoted line
    // breaks, doubled quotes and CR LF line ends cut anywhere by the piece
    // boundaries come out whole; reading again from the start gives the
    // same rows.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pieces.csv"));
    // The header starts with a UTF-8 BOM and ends in CRLF, and the ';' separator must be found
    // from it.
    QByteArray text = "\xEF\xBB\xBFTitle;Note\r\n";
    const int rows = 200000;
    for (int i = 0; i < rows; ++i)
        text += "Entry " + QByteArray::number(i) + ";\"line one\r\nline \"\"" + QByteArray::number(i % 97) + "\"\" ü\"\r\n";
    writeFile(path, text);
    // Keeps the test honest about its size. With these 200,000 rows the file passes 7 MiB, and a
    // shorter row text that fell below it fails here.
    QVERIFY(text.size() > 7 * 1024 * 1024);
    CsvSource source(path);
    QCOMPARE(source.separator(), QLatin1Char(';'));
    // The second pass follows rewind and must give the same rows, numbers and progress as the
    // first.
    for (int pass = 0; pass < 2; ++pass) {
        SourceRow row;
        int n = 0;
        while (source.next(row)) {
            // All four checks go into one condition, so a mismatch fails once and names the row,
            // both values and the fault text.
            if (row.values[0].toString() != QStringLiteral("Entry %1").arg(n)
                || row.values[1].toString() != QStringLiteral("line one\nline \"%1\" ü").arg(n % 97) || !row.fault.isEmpty()
                || row.number != 2 + 2 * qint64(n))
                QFAIL(qPrintable(QStringLiteral("row %1 read as %2 | %3 | %4").arg(n).arg(row.values[0].toString(),
                                                                                     row.values[1].toString(), row.fault)));
            ++n;
        }
        QCOMPARE(n, rows);
        // After the last row, progress reaches exactly 1.0.
        QCOMPARE(source.progress(), 1.0);
        source.rewind();
    }
}

void TstImport::dates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("order");
    QTest::addColumn<QString>("expected");   // the twin, or "!" and the reason's start
    // The data column is int, so the enum values are stored as ints and turned back with
    // DateOrder(order) in dates().
    const int dmy = int(DateOrder::DayMonthYear), mdy = int(DateOrder::MonthDayYear), ymd = int(DateOrder::YearMonthDay);
    QTest::newRow("iso") << "2001-12-25" << dmy << "2001,12,25";
    // A four-digit year first with dashes is read the same way whatever order is chosen.
    QTest::newRow("iso whatever the order") << "2001-12-25" << mdy << "2001,12,25";
    QTest::newRow("year first with slashes") << "2001/12/25" << ymd << "2001,12,25";
    QTest::newRow("day first") << "04/03/2001" << dmy << "2001,03,04";
    QTest::newRow("month first") << "04/03/2001" << mdy << "2001,04,03";
    QTest::newRow("dashes day first") << "4-3-2001" << dmy << "2001,03,04";
    // Dotted dates are read day first even when month first is chosen.
    QTest::newRow("dots always day first") << "04.03.2001" << mdy << "2001,03,04";
    QTest::newRow("display form") << "25,Dec,2001" << dmy << "2001,12,25";
    QTest::newRow("month name, other case") << "25-DEC-2001" << dmy << "2001,12,25";
    QTest::newRow("full month name first") << "December 25, 2001" << dmy << "2001,12,25";
    QTest::newRow("sortable twin") << "2001,12,25" << mdy << "2001,12,25";
    QTest::newRow("time after the date") << "12/25/2001 10:30 PM" << mdy << "2001,12,25";
    QTest::newRow("iso with T") << "2001-12-25T10:30:15" << dmy << "2001,12,25";
    QTest::newRow("leap day") << "29/02/2000" << dmy << "2000,02,29";
    // Rows whose expected value starts with "!" must fail. The rest of the text, if any, is the
    // start of the reason; "!" alone checks only that the date is refused.
    QTest::newRow("no leap day") << "29/02/1900" << dmy << "!February 1900 has no day 29";
    QTest::newRow("no month 13") << "13/13/2001" << dmy << "!there is no month 13";
    QTest::newRow("two-digit year") << "25/12/01" << dmy << "!the year must have four digits";
    // With year-first order, a date whose first part is not a four-digit year is refused with a
    // reason that names the chosen order.
    QTest::newRow("year last when year first is chosen") << "25/12/2001" << ymd << "!the dates are read as year/month/day";
    QTest::newRow("year before 1000") << "0999-01-01" << dmy << "!the year must lie between 1000 and 9999";
    QTest::newRow("words") << "soon" << dmy << "!";
    QTest::newRow("unknown month") << "5 Smarch 2001" << dmy << "!";
}

void TstImport::dates()
{
    QFETCH(QString, text);
    QFETCH(int, order);
    QFETCH(QString, expected);
    // A reader with a fixed order reads each text on its own, with nothing learned from other
    // rows.
    const DateReader reader{DateOrder(order)};
    QString why;
    // The result is empty when the text is not a date, and why then holds the reason.
    const auto d = reader.read(text, &why);
    if (expected.startsWith(QLatin1Char('!'))) {
        QVERIFY2(!d, qPrintable(text));
        // The reason is compared only as a prefix, so the rest of its text can change freely.
        if (expected.size() > 1)
            QVERIFY2(why.startsWith(expected.mid(1)), qPrintable(why));
    } else {
        QVERIFY2(d, qPrintable(why));
        // The sortable form is year, month and day with two digits each. For example, "04/03/2001"
        // read day first gives day 4 and month 3, hence "2001,03,04".
        QCOMPARE(DateCodec::sortable(d->day, d->month, d->year), expected);
    }
    // An Access date value is a date of its own.
    const auto access = reader.read(QDate(1998, 3, 5));
    QVERIFY(access);
    // A QDate from Access does not depend on the reader's order, so this is checked in every row,
    // always as "05,Mar,1998".
    QCOMPARE(DateCodec::display(access->day, access->month, access->year), QStringLiteral("05,Mar,1998"));
}

void TstImport::dateOrderFoundFromData()
{
    // A default reader has no order yet and learns one from the dates it is shown.
    DateReader reader;
    // In both dates each of the first two parts is 12 or less, so either order fits and neither
    // decides.
    for (const char *t : {"01/02/2001", "03/04/2001"})
        reader.learn(QString::fromLatin1(t));
    QVERIFY(reader.undecided());   // nothing decides yet
    // 31 cannot be a month, so this date can only be month first. The row given (9) is kept as the
    // deciding row.
    reader.learn(QStringLiteral("12/31/2001"), 9);
    QCOMPARE(reader.order(), DateOrder::MonthDayYear);
    QVERIFY(!reader.undecided());
    QCOMPARE(reader.deciding(), QStringLiteral("12/31/2001"));
    QCOMPARE(reader.decidingRow(), 9);
    QVERIFY(!reader.disagreeing());
    // Month first, "01/02/2001" is day 2 of January, so that day with month 1 gives "2001,01,02".
    QCOMPARE(DateCodec::sortable(reader.read(QStringLiteral("01/02/2001"))->day, 1, 2001), QStringLiteral("2001,01,02"));
    // Two day-first dates now outweigh the one month-first date. The order flips, and the reader
    // records that the data disagrees.
    reader.learn(QStringLiteral("31/12/2001"));
    reader.learn(QStringLiteral("30/12/2001"));
    QCOMPARE(reader.order(), DateOrder::DayMonthYear);   // the more common order
    QVERIFY(reader.disagreeing());
    QVERIFY(reader.undecided());   // but both are in the data: the user is asked
    // Once undecided again, the month-first date that decided before is no longer read.
    QVERIFY(!reader.read(QStringLiteral("12/31/2001")));
}

void TstImport::nameMatching_data()
{
    QTest::addColumn<QStringList>("columns");
    // Each expected field is checked by the column's position, so the two lists must be of the
    // same length.
    QTest::addColumn<QStringList>("fields");   // the field each column goes to ("" for none)
    QTest::newRow("names and labels, any case and punctuation")
        << QStringList{"DOCUMENT_TITLE", "doc. file number", "Doc  Criticality", "Web Site", "job-title"}
        << QStringList{"Document_Title", "Document_File_Number", "Document_Criticality", "WebSite", "Job_Title"};
    // Columns whose names fit more than one field go to none of them. Order_Telephone names one
    // field and is taken.
    QTest::newRow("a shared label goes to no field")
        << QStringList{"Telephone", "Fax", "E-Mail", "Order_Telephone"}
        << QStringList{"", "", "", "Order_Telephone"};
    // The sortable twin column is not mapped from a source; only the date column itself is.
    QTest::newRow("a date takes its own column, not the twin")
        << QStringList{"Date_Issue_", "Date_Issue"} << QStringList{"", "Date_Issue"};
    // Two columns naming the same field: the first one wins and the second stays unmapped.
    QTest::newRow("one column for one field") << QStringList{"Author", "author"} << QStringList{"Author", ""};
    // Columns the register fills itself are not mapped. "Title" and "Issued" are taken as common
    // headings for Document_Title and Date_Issue.
    QTest::newRow("columns the register keeps itself")
        << QStringList{"ID", "Vorne", "On_Loan", "Title_Key", "Title", "Issued"}
        << QStringList{"", "", "", "", "Document_Title", "Date_Issue"};
    QTest::newRow("common headings")
        << QStringList{"Doc No.", "Type", "Date issued", "File Number", "Document Type"}
        << QStringList{"Document_File_Number", "", "Date_Issue", "", "Document_Type"};
    QTest::newRow("the older program's loan columns")
        << QStringList{"On_Loan_To_Name", "On_Loan_To_Return_Date", "OLE_Picture"}
        << QStringList{"On_Loan_To_Name", "On_Loan_To_Return_Date", "OLE_Picture"};
}

void TstImport::nameMatching()
{
    QFETCH(QStringList, columns);
    QFETCH(QStringList, fields);
    QList<SourceColumn> cols;
    for (const QString &c : columns)
        cols.append({c});
    const Mapping m = Mapping::byName(cols);
    // For each column, every mapped field is searched for the one whose column index is this
    // column. No field leaves taker empty, which matches "".
    for (int i = 0; i < columns.size(); ++i) {
        QString taker;
        for (const Field *f : m.mapped()) {
            if (m.column(f->name()) == i)
                taker = f->name();
        }
        QCOMPARE(taker, fields[i]);
    }
}

void TstImport::sourceFiles_data()
{
    // Each file goes through openSource, the mapping by name and the import
    // service. Options: "dmy"/"mdy" (the order of dates), "skip-bad",
    // "cut", "add-duplicates". "%T" and "%F" in the text stand for the title
    // and file number of an entry the register holds.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("added");
    QTest::addColumn<QStringList>("said");   // lines of the problems, duplicates, cuts or summary
    // The statuses are stored as ints, like the date orders in dates_data.
    const int imported = int(Outcome::Status::Imported), refused = int(Outcome::Status::Refused),
              undecided = int(Outcome::Status::DatesUndecided);
    QTest::newRow("headings by common names, a Windows export")
        << QByteArray("Title;Doc No.;Type;Date issued\r\nAnnual Report;F-1;Manual;2021-01-05\r\n") << QStringList{}
        << imported << 1 << QStringList{"Imported: 1 new entry"};
    // The NUL bytes are appended as chars because a string literal would end at them. The "   "
    // title counts as empty. "Sound" has no problem, but four rows with problems refuse the whole
    // file.
    QTest::newRow("empty and control-character titles")
        << QByteArray("Title,Author\n   ,a\nnul") + '\0' + "here,b\n" + '\0' + "start,c\n\v\f,d\nSound,e\n" << QStringList{}
        << refused << 0
        << QStringList{"line 2, Document Title: empty, and every entry needs one",
                       "line 3, Document Title: the control character U+0000 (NUL) at character 4, which no field holds",
                       "line 4, Document Title: the control character U+0000 (NUL) at character 1",
                       "line 5, Document Title: the control character U+000B (vertical tab) at character 1",
                       "Nothing was imported: 4 rows with problems (4 problems)"};
    QTest::newRow("a row of two problems counts once")
        << QByteArray("Title,Author\nOk,a\n\v,") + QByteArray(36, 'x') + "\n" << QStringList{"skip-bad"} << imported << 1
        << QStringList{"line 3, Author: too long: 36 characters, at most 35", "Skipped: 1 row with problems."};
    QTest::newRow("a control character in another field")
        << QByteArray("Title,Revision\nA,1\x0c\n") << QStringList{} << refused << 0
        << QStringList{"line 2, Revision: the control character U+000C (form feed) at character 2"};
    // 03/04/2019 and 05/06/2020 both fit day first and month first, so with no order given nothing
    // is written and the user is asked.
    QTest::newRow("ambiguous dates are asked")
        << QByteArray("Title,Issued\nA,03/04/2019\nB,05/06/2020\n") << QStringList{} << undecided << 0
        << QStringList{"dates such as 03/04/2019 on line 2, 05/06/2020 on line 3 can be read day first or month first"};
    QTest::newRow("ambiguous dates, month first chosen")
        << QByteArray("Title,Issued\nA,03/04/2019\nB,05/06/2020\n") << QStringList{"mdy"} << imported << 2
        << QStringList{"Imported: 2 new entries"};
    // Only the last row decides (31 is no month), so it makes all dates day first: A's 03/04/2019
    // is stored as 3 April. Rows B to E have no date, and all six rows go in.
    QTest::newRow("dates the data decides")
        << QByteArray("Title,Issued\nA,03/04/2019\nB,\nC,\nD,\nE,\nF,31/12/2021\n") << QStringList{} << imported << 6
        << QStringList{"Dates such as 03/05/1998 were read as day/month/year: 31/12/2021 on line 7 can be read no other way."};
    // One row can only be day first and the other only month first, so the data decides neither
    // way.
    QTest::newRow("dates of both orders are asked")
        << QByteArray("Title,Issued\nA,13/04/2019\nB,04/13/2019\n") << QStringList{} << undecided << 0
        << QStringList{"the data holds dates of both orders: 13/04/2019 on line 2 and 04/13/2019 on line 3"};
    QTest::newRow("duplicates left out")
        << QByteArray("Title,File Number\nNew,N1\n%T,%F\n new ,n1\nOther,N1\n") << QStringList{} << imported << 2
        << QStringList{"line 3: the same file number and title as entry ",
                       "line 4: the same file number and title as line 2 (\"new\")",
                       "Duplicates: 2 rows repeat an entry or an earlier row, and were left out."};
    QTest::newRow("duplicates added")
        << QByteArray("Title,File Number\nNew,N1\n%T,%F\nNew,N1\n") << QStringList{"add-duplicates"} << imported << 3
        << QStringList{"Duplicates: 2 rows repeat an entry or an earlier row, and were added as asked."};
    const QByteArray longTitle = "Title,Revision\n" + QByteArray(151, 'T') + ",123456\nShort,1\n";
    QTest::newRow("over-long values refused") << longTitle << QStringList{} << refused << 0
                                              << QStringList{"line 2, Document Title: too long: 151 characters, at most 150",
                                                             "line 2, Revision: too long: 6 characters, at most 5"};
    QTest::newRow("over-long values cut as asked")
        << longTitle << QStringList{"cut"} << imported << 2
        << QStringList{"line 2, Document Title: cut from 151 to 150 characters",
                       "line 2, Revision: cut from 6 to 5 characters", "Cut to their field's length: 2 values."};
}

void TstImport::sourceFiles()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(int, added);
    QFETCH(QStringList, said);
    DataFixture fx;
    const DataFolder folder(fx.dataDir());
    const qint64 before = count(folder);
    QString title, fileNumber;
    qint64 entry = 0;
    {
        const auto db = folder.open(Catalog::DatabaseId::Register);
        QSqlQuery q = db->exec(QStringLiteral("SELECT ID, Document_Title, Document_File_Number FROM Documents "
                                              "WHERE Document_File_Number <> '' ORDER BY ID"));
        QVERIFY(q.next());
        entry = q.value(0).toLongLong();
        title = q.value(1).toString();
        fileNumber = q.value(2).toString();
    }
    // The title is upper-cased so that a duplicate must be found without regard to case.
    text.replace("%T", title.toUpper().toUtf8()).replace("%F", fileNumber.toUtf8());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.csv"));
    writeFile(path, text);

    Options o;
    // With neither "dmy" nor "mdy" the order is Found, which is learned from the data as in
    // dateOrderFoundFromData.
    o.dateOrder = options.contains(QStringLiteral("dmy"))   ? DateOrder::DayMonthYear
                  : options.contains(QStringLiteral("mdy")) ? DateOrder::MonthDayYear
                                                            : DateOrder::Found;
    o.skipBad = options.contains(QStringLiteral("skip-bad"));
    o.cutLong = options.contains(QStringLiteral("cut"));
    o.duplicates = options.contains(QStringLiteral("add-duplicates")) ? Duplicates::Add : Duplicates::Skip;
    // openSource chooses the kind of source from the file itself; every row here is a CSV file.
    const std::unique_ptr<Source> source = openSource(path);
    Importer importer(*source, Mapping::byName(source->columns()), o);
    const Outcome out = importer.run(stateOf(fx));
    // Summary, problems, cuts and duplicates are joined into one text. Each expected line only has
    // to appear somewhere in it, so its order and the other lines do not matter.
    QStringList lines = out.summary();
    for (const Problem &p : out.problems)
        lines << out.problemText(p);
    for (const Problem &p : out.cuts)
        lines << out.problemText(p);
    for (const Duplicate &d : out.duplicates)
        lines << out.duplicateText(d);
    const QString all = lines.join(QLatin1Char('\n'));
    QCOMPARE(int(out.status), status);
    for (const QString &line : said)
        QVERIFY2(all.contains(line), qPrintable(all));
    QCOMPARE(count(folder), before + added);
    // A few rows check stored values as well, chosen by the data tag, whose text must match the
    // row name exactly.
    if (QTest::currentDataTag() == QByteArray("headings by common names, a Windows export")) {
        QCOMPARE(stored(folder, QStringLiteral("Annual Report"), QStringLiteral("Document_File_Number")),
                 QStringLiteral("F-1"));
        QCOMPARE(stored(folder, QStringLiteral("Annual Report"), QStringLiteral("Document_Type")), QStringLiteral("Manual"));
        QCOMPARE(stored(folder, QStringLiteral("Annual Report"), QStringLiteral("Date_Issue_")), QStringLiteral("2021,01,05"));
    } else if (QTest::currentDataTag() == QByteArray("ambiguous dates, month first chosen")) {
        QCOMPARE(stored(folder, QStringLiteral("A"), QStringLiteral("Date_Issue_")), QStringLiteral("2019,03,04"));
    } else if (QTest::currentDataTag() == QByteArray("dates the data decides")) {
        QCOMPARE(stored(folder, QStringLiteral("A"), QStringLiteral("Date_Issue_")), QStringLiteral("2019,04,03"));
    } else if (QTest::currentDataTag() == QByteArray("duplicates left out")) {
        // The duplicate's text must name the register entry by its ID, found above.
        QVERIFY(all.contains(QStringLiteral("as entry %1 of the register").arg(entry)));
    } else if (QTest::currentDataTag() == QByteArray("over-long values cut as asked")) {
        QCOMPARE(stored(folder, QString(150, QLatin1Char('T')), QStringLiteral("Revision")), QStringLiteral("12345"));
    }
}

void TstImport::objectsAccountedFor()
{
    // An object the source could not give (the Access reader says why in
    // its place) is a problem of its row; with skipBad the row is listed.
    DataFixture fx;
    const DataFolder folder(fx.dataDir());
    const qint64 before = count(folder);
    // The second column is an Object. "No object" gives a null and imports. A string in its place
    // is the reader's reason and is quoted in the problem. Bytes that are no stored object give a
    // problem without such a reason.
    MemorySource source(QStringLiteral("the table Items"),
                        {{QStringLiteral("Document_Title")}, {QStringLiteral("OLE_Picture"), ValueKind::Object}},
                        {{QStringLiteral("No object"), QVariant()},
                         {QStringLiteral("Too large"), QStringLiteral("it is larger (130 MiB) than the register takes")},
                         {QStringLiteral("Unreadable"), QByteArray("\x15\x1c garbage")}});
    Options o;
    o.skipBad = true;
    const Outcome out = Importer(source, Mapping::byName(source.columns()), o).run(stateOf(fx));
    // One row imported and two skipped; rows of a MemorySource are counted from 1, so "Too large"
    // is row 2.
    QCOMPARE(out.imported, 1);
    QCOMPARE(out.skipped, 2);
    QCOMPARE(out.problemText(out.problems.value(0)),
             QStringLiteral("row 2, Object (picture, sound or file): an object Pellory cannot read: it is larger "
                            "(130 MiB) than the register takes"));
    QVERIFY(out.problemText(out.problems.value(1)).startsWith(QStringLiteral("row 3, Object (picture, sound or file): an object Pellory cannot read")));
    QCOMPARE(count(folder), before + 1);
}

void TstImport::notSources_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("says");
    QTest::newRow("a device") << "/dev/zero" << "not a regular file";
    QTest::newRow("a pipe") << "fifo" << "not a regular file";
    QTest::newRow("a folder that is no data folder") << "folder" << "is not a Pellory data folder";
    QTest::newRow("an Access file with a zeroed header") << "zeroed.mdb" << "is a damaged Access database";
    QTest::newRow("the register itself") << "itself" << "not imported into itself";
}

void TstImport::notSources()
{
    QFETCH(QString, source);
    QFETCH(QString, says);
    DataFixture fx;
    const DataFolder folder(fx.dataDir());
    const qint64 before = count(folder);
    QTemporaryDir dir;
    // Absolute names such as /dev/zero are used as they stand; other names are made inside the
    // temporary folder.
    QString path = source.startsWith(QLatin1Char('/')) ? source : dir.filePath(source);
    if (source == QLatin1String("fifo")) {
        // The pipe is made with the mkfifo command, which must exit 0.
        QCOMPARE(QProcess::execute(QStringLiteral("mkfifo"), {path}), 0);
    } else if (source == QLatin1String("folder")) {
        QVERIFY(QDir(dir.path()).mkdir(source));
    } else if (source == QLatin1String("zeroed.mdb")) {
        QFile whole(fixturePath(QStringLiteral("nwind.mdb")));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        QByteArray bytes = whole.readAll();
        // A copy of nwind.mdb with its first 2048 bytes set to zero; the rest of the file is left
        // as it was.
        bytes.replace(0, 2048, QByteArray(2048, '\0'));
        writeFile(path, bytes);
    } else if (source == QLatin1String("itself")) {
        // The fixture's own data folder is offered as the source of an import into itself.
        path = fx.dataDir();
    }
    // The refusal may come from openSource or from run. Reaching QFAIL means neither threw.
    try {
        const std::unique_ptr<Source> s = openSource(path);
        Importer(*s, Mapping::byName(s->columns())).run(stateOf(fx));
        QFAIL("the source was taken");
    } catch (const DbError &e) {
        QVERIFY2(e.message().contains(says), qPrintable(e.message()));
    }
    // Whichever step refused, the register keeps the count it had.
    QCOMPARE(count(folder), before);
}

void TstImport::skippedRowsReadBack()
{
    // Values a spreadsheet would run, a row with more values than columns,
    // a line break and quotes: Python's csv module reads back every value.
    DataFixture fx;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.csv"));
    // The second line is a formula-like title with "soon" as its date. The third is a quoted
    // two-line title, 31 February and two values beyond the two columns, one starting with '@'.
    // "Good" has no date and is the only row imported.
    writeFile(path, "Title,Issued\n=HYPERLINK(\"x\"),soon\n\"two\nlines, \"\"quoted\"\"\",31/02/2001,extra,@more\nGood,\n");
    const std::unique_ptr<Source> source = openSource(path);
    Options o;
    o.skipBad = true;
    o.dateOrder = DateOrder::DayMonthYear;
    const Outcome out = Importer(*source, Mapping::byName(source->columns()), o).run(stateOf(fx));
    QCOMPARE(out.imported, 1);
    QCOMPARE(out.skipped, 2);
    // badRowsFileName gives a file name from the source's path, "skipped rows of list.csv" for
    // list.csv, which is put in the temporary folder here.
    const QString saved = dir.filePath(Importer::badRowsFileName(path));
    QVERIFY(saved.endsWith(QLatin1String("skipped rows of list.csv")));
    Importer::writeBadRows(saved, source->columns(), out);
    QProcess py;
    // Python's csv module reads the file with utf-8-sig, so a UTF-8 BOM at the start is allowed.
    // Its rows come back as JSON.
    py.start(QStringLiteral("python3"),
             {QStringLiteral("-c"), QStringLiteral("import csv,sys,json\n"
                                                   "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                                                   "    print(json.dumps(list(csv.reader(f))))"),
              saved});
    QVERIFY(py.waitForFinished(30000));
    QCOMPARE(py.exitCode(), 0);
    const QJsonArray rows = QJsonDocument::fromJson(py.readAllStandardOutput()).array();
    QCOMPARE(rows.size(), 3);
    auto row = [&](int i) {
        QStringList out;
        for (const QJsonValue &v : rows[i].toArray())
            out << v.toString();
        return out;
    };
    // The extra values get the headings "Column 3" and "Column 4", followed by Line and Problems.
    QCOMPARE(row(0), (QStringList{"Title", "Issued", "Column 3", "Column 4", "Line", "Problems"}));
    // Values starting with '=' or '@' are written with a leading apostrophe. A row with fewer
    // values than the widest row gets empty cells, and Line holds the source line as text.
    QCOMPARE(row(1).mid(0, 5), (QStringList{"'=HYPERLINK(\"x\")", "soon", "", "", "2"}));
    QVERIFY(row(1)[5].startsWith(QStringLiteral("Issued: not a date")));
    // The two-line value comes back with its line break and its quotes undoubled.
    QCOMPARE(row(2).mid(0, 5), (QStringList{"two\nlines, \"quoted\"", "31/02/2001", "extra", "'@more", "3"}));
}

void TstImport::colleagueSavesThroughout()
{
    // Another workstation saves every 50 ms while 100,000 rows are read,
    // checked and written: none of its saves fails. Under the sanitizers,
    // which slow the writing several times over, 5,000 of them: the write
    // of 100,000 would outlast the colleague's wait for the lock there, and
    // what is tested (nothing locked while reading and checking) is the same.
#ifdef __SANITIZE_ADDRESS__
    const int rows = 5000;
#else
    // At 100,000 rows the import lasts long enough for the colleague to save many times while it
    // runs.
    const int rows = 100000;
#endif
    // Only for a register in files: when this test is named in PELLORY_TESTS_RUN_ALONE, the run
    // that has other tests beside it skips it.
    if (!DataFixture::onServer()
        && qEnvironmentVariable("PELLORY_TESTS_RUN_ALONE").split(QLatin1Char(',')).contains(QLatin1String(QTest::currentTestFunction())))
        QSKIP("run on its own by the suite, with no other test beside it");
    DataFixture fx;
    const DataFolder folder(fx.dataDir());
    const qint64 before = count(folder);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.csv"));
    {
        QByteArray text = "Title;Doc No.;Type;Issued\r\n";
        for (int i = 0; i < rows; ++i)
            text += QStringLiteral("Entry %1;F-%1;Manual;%2/03/2020\r\n").arg(i).arg(i % 28 + 1, 2, 10, QLatin1Char('0')).toUtf8();
        writeFile(path, text);
    }
    // The colleague opens the register itself and changes the author of the lowest-numbered entry
    // every 50 ms, counting saves and failures.
    SavingWorkstation writer(folder.path(Catalog::DatabaseId::Register), 50, [](Database &db, int n) {
        db.exec(QStringLiteral("UPDATE Documents SET Author = ? WHERE ID = (SELECT min(ID) FROM Documents)"),
                {QStringLiteral("Save %1").arg(n)});
    });
    // The colleague must already be saving before the import starts, or a quiet colleague would
    // pass the test.
    QTRY_VERIFY(writer.saves > 2);
    const std::unique_ptr<Source> source = openSource(path);
    Options o;
    o.dateOrder = DateOrder::DayMonthYear;
    const int savedBefore = writer.saves;
    const Outcome out = Importer(*source, Mapping::byName(source->columns()), o).run(stateOf(fx));
    // The saves made during run, which must be more than zero.
    const int savedDuring = writer.saves - savedBefore;
    // The colleague must save again after the import, so it is seen to still work, not only to
    // have failed quietly.
    QTRY_VERIFY(writer.saves > savedBefore + savedDuring);
    // Stopped before the checks, so the counts below no longer change under them.
    writer.stop();
    QCOMPARE(out.status, Outcome::Status::Imported);
    QCOMPARE(out.imported, rows);
    QCOMPARE(count(folder), before + rows);
    QVERIFY(savedDuring > 0);
    QVERIFY2(writer.failures.load() == 0, qPrintable(QStringLiteral("%1 saves failed, the last with: %2")
                                                          .arg(writer.failures.load())
                                                          .arg(writer.lastError())));
}

void TstImport::rowsKeptOnDisk_data()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("csv with repeated rows") << QStringLiteral("list.csv");
    QTest::newRow("access table with objects") << QStringLiteral("nwind.mdb");
}

void TstImport::rowsKeptOnDisk()
{
    // Checked rows beyond the memory bound wait for the write in a
    // temporary file: the import writes the same entries, and finds the
    // same repeated rows, as one that keeps every row in memory.
    QFETCH(QString, source);
    QTemporaryDir dir;
    QString path = dir.filePath(source);
    if (source.endsWith(QLatin1String(".csv"))) {
        // The title and number use i % 250, so rows 250 to 299 repeat the title and number of rows
        // 0 to 49: 50 repeats. The type is empty on every third row and the description on every
        // fifth, so empty values are written both ways.
        QByteArray text = "Title;Doc No.;Type;Issued;Description\n";
        for (int i = 0; i < 300; ++i)
            text += QStringLiteral("Entry \u00e9\u4e2d %1;F-%2;%3;%4/03/2020;%5\n")
                        .arg(i % 250)
                        .arg(i % 250)
                        .arg(i % 3 ? QStringLiteral("Manual") : QString())
                        .arg(i % 28 + 1, 2, 10, QLatin1Char('0'))
                        .arg(i % 5 ? QStringLiteral("line %1").arg(i) : QString())
                        .toUtf8();
        writeFile(path, text);
    } else {
        path = fixturePath(source);
    }
    // Each call builds a new fixture, so both imports start from the same register and their rows
    // can be compared by position.
    auto importWith = [&](qint64 memory, QList<QVariantList> &written) {
        DataFixture fx;
        // The Access table is opened by name; a CSV file goes through openSource.
        const std::unique_ptr<Source> s = source.endsWith(QLatin1String(".mdb"))
                                              ? std::unique_ptr<Source>(new AccessSource(path, QStringLiteral("Employees")))
                                              : openSource(path);
        Mapping m = Mapping::byName(s->columns());
        // The Access columns are mapped by hand because their names are not the register's, as in
        // accessTableWithMemoDateAndObject.
        if (source.endsWith(QLatin1String(".mdb"))) {
            m.set(QStringLiteral("Document_Title"), Mapping::findColumn(s->columns(), QStringLiteral("LastName")));
            m.set(QStringLiteral("Document_Contents_Summary"), Mapping::findColumn(s->columns(), QStringLiteral("Notes")));
            m.set(QStringLiteral("Date_Issue"), Mapping::findColumn(s->columns(), QStringLiteral("HireDate")));
            m.set(QStringLiteral("OLE_Picture"), Mapping::findColumn(s->columns(), QStringLiteral("Photo")));
        }
        Options o;
        o.dateOrder = DateOrder::DayMonthYear;
        o.rowsInMemoryBytes = memory;
        const Outcome out = Importer(*s, m, o).run(stateOf(fx));
        const auto db = DataFolder(fx.dataDir()).open(Catalog::DatabaseId::Register);
        // The eleven columns read back include the picture object and the values the register
        // fills itself, taken from the first new ID on.
        QSqlQuery q = db->exec(QStringLiteral("SELECT Document_Title, Document_File_Number, Document_Type, Date_Issue, "
                                              "Date_Issue_, Document_Description, Document_Contents_Summary, "
                                              "OLE_Picture, Vorne, On_Loan, ID FROM Documents WHERE ID >= ? ORDER BY ID"),
                               {out.firstNumber});
        while (q.next()) {
            QVariantList row;
            for (int c = 0; c < 11; ++c)
                row << q.value(c);
            written << row;
        }
        return out;
    };
    QList<QVariantList> inMemory, onDisk;
    // One run keeps rows in memory up to the default bound. The other has a bound of 1 byte, so
    // checked rows are kept on disk.
    const Outcome a = importWith(Options().rowsInMemoryBytes, inMemory);
    const Outcome b = importWith(1, onDisk);
    QCOMPARE(b.status, Outcome::Status::Imported);
    QCOMPARE(b.imported, a.imported);
    QVERIFY(a.imported > 0);
    QCOMPARE(b.duplicates.size(), a.duplicates.size());
    // The same duplicates must be found at the same rows, and against the same earlier rows.
    for (qsizetype i = 0; i < a.duplicates.size(); ++i) {
        QCOMPARE(b.duplicates[i].row, a.duplicates[i].row);
        QCOMPARE(b.duplicates[i].earlierRow, a.duplicates[i].earlierRow);
    }
    QCOMPARE(onDisk.size(), qsizetype(a.imported));
    for (qsizetype i = 0; i < onDisk.size(); ++i) {
        for (int c = 0; c < 11; ++c) {
            const QVariant &x = inMemory[i][c], &y = onDisk[i][c];
            // Null and non-null are compared first, so an empty value and a null one cannot pass
            // as equal bytes.
            QVERIFY2(x.isNull() == y.isNull() && x.toByteArray() == y.toByteArray(),
                     qPrintable(QStringLiteral("row %1, column %2").arg(i).arg(c)));
        }
    }
    // For the CSV file the 50 repeats are found. For Access, column 7 (OLE_Picture) of the first
    // row must hold the photo.
    if (source.endsWith(QLatin1String(".csv")))
        QCOMPARE(a.duplicates.size(), 50);
    else
        QVERIFY(!onDisk[0][7].isNull());

    // The store itself: values of every kind read back as they were kept.
    CheckedRows rows(1);
    // One value of each kind: text, null text, empty text, bytes with a NUL, empty bytes, a typed
    // null byte array, a whole number and no value at all.
    rows.append({QStringLiteral("text"), QString(), QString(QLatin1String("")), QByteArray("\0\1", 2), QByteArray(""),
                 QVariant(QMetaType(QMetaType::QByteArray)), qint64(42), QVariant()});
    // The first call for a key returns 0, meaning no earlier row, and records 7. The next call
    // with the same key returns that 7.
    QCOMPARE(rows.firstWith(QStringLiteral("key"), 7), 0);
    QCOMPARE(rows.firstWith(QStringLiteral("key"), 9), 7);
    QVERIFY(rows.spilled());
    QList<QVariantList> back;
    rows.forEach([&](const QVariantList &v) { back << v; });
    QCOMPARE(back.size(), 1);
    QCOMPARE(back[0][0].toString(), QStringLiteral("text"));
    // A null text stays a text (a server stores it as an empty one), apart
    // from no value at all.
    QCOMPARE(back[0][1].typeId(), QMetaType::QString);
    QVERIFY(back[0][1].toString().isNull());
    QVERIFY(!back[0][7].isValid());
    QVERIFY(!back[0][2].isNull() && back[0][2].toString().isEmpty());
    QCOMPARE(back[0][3].toByteArray(), QByteArray("\0\1", 2));
    QVERIFY(!back[0][4].isNull() && back[0][4].toByteArray().isEmpty());
    // A null byte array comes back null, unlike the empty one before it.
    QVERIFY(back[0][5].isNull());
    QCOMPARE(back[0][6].toLongLong(), 42);
}

void TstImport::failingDiskLeavesNothing()
{
    // An import that meets a full disk, or one that can no longer be
    // written, says so in the user's words, naming the data folder (never a
    // library's text), and the register is as it was.
    if (DataFixture::onServer())
        QSKIP("the disk of a register in files");
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("many.csv"));
    {
        QByteArray text = "Title;Doc No.\n";
        for (int i = 0; i < 5000; ++i)
            text += "Entry " + QByteArray::number(i) + ";F-" + QByteArray::number(i) + '\n';
        writeFile(csv, text);
    }
    // Each fault with the message expected, where %1 is filled with the register's folder as the
    // user would see it.
    const QList<QPair<FaultyDisk::Fault, QString>> faults = {
        {FaultyDisk::Fault::Full, QStringLiteral("The disk holding %1 is full; nothing was changed.")},
        {FaultyDisk::Fault::Broken, QStringLiteral("The disk holding %1 could not be read or written; nothing was changed.")},
    };
    // Each fault gets its own fixture, so the second starts from a register the first has not
    // touched.
    for (const auto &[fault, says] : faults) {
        DataFixture fx;
        const DataFolder folder(fx.dataDir());
        const qint64 before = count(folder);
        const qint64 history = count(folder, Catalog::DatabaseId::Register, QStringLiteral("History"));
        // The source is opened before the fault is set, so only the folder of the data, not the
        // CSV file, meets the fault.
        const std::unique_ptr<Source> source = openSource(csv);
        disk.fail(fx.dataDir(), fault);
        try {
            Importer(*source, Mapping::byName(source->columns())).run(stateOf(fx));
            // The fault is cleared on both paths before the checks, which open the register and
            // must not fail themselves.
            disk.fail({}, FaultyDisk::Fault::None);
            QFAIL("imported onto a failing disk");
        } catch (const DbError &e) {
            disk.fail({}, FaultyDisk::Fault::None);
            // The absolute folder holding the register file, with the platform's own separators,
            // as the message must name it.
            const QString where = QDir::toNativeSeparators(QFileInfo(folder.path(Catalog::DatabaseId::Register)).absolutePath());
            QVERIFY2(e.message().contains(says.arg(where)), qPrintable(e.message()));
        }
        QCOMPARE(count(folder), before);
        QCOMPARE(count(folder, Catalog::DatabaseId::Register, QStringLiteral("History")), history);
        // The import notice must be gone as well; a notice left behind is tested in
        // refusedSaveNamesTheImport.
        QVERIFY(!QFile::exists(folder.filePath(ImportNotice::fileName())));
        // The disk mended, the same import goes in.
        const Outcome out = Importer(*source, Mapping::byName(source->columns())).run(stateOf(fx));
        QCOMPARE(out.imported, 5000);
    }
}

void TstImport::readerConfined()
{
    // The Access reader gives up writing files and reaching the network
    // before it reads a file, as far as the kernel has the means: Landlock
    // for files (and for the network from its fourth version), seccomp for
    // sockets.
    QTemporaryDir dir;
    QProcess reader;
    // The reader, asked for "confinement", tries the refused actions within the given folder and
    // reports each result on standard output.
    reader.start(qEnvironmentVariable("PELLORY_ACCESS_READER"), {QStringLiteral("confinement"), dir.path()});
    QVERIFY(reader.waitForFinished(30000));
    QCOMPARE(reader.exitCode(), 0);
    const QString said = QString::fromUtf8(reader.readAllStandardOutput());
    // Asks the kernel for its Landlock version. A kernel without Landlock gives a negative result,
    // and the Landlock checks are left out.
    const long landlock = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    QFile status(QStringLiteral("/proc/self/status"));
    QVERIFY(status.open(QIODevice::ReadOnly));
    // Seccomp is taken as available when this process's status file has a Seccomp field.
    const bool seccomp = status.readAll().contains("Seccomp:");
    if (landlock >= 1) {
        QVERIFY2(said.contains(QStringLiteral("Landlock")), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("write a file: refused")), qPrintable(said));
    }
    if (seccomp || landlock >= 4)
        QVERIFY2(said.contains(QStringLiteral("reach the network: refused")), qPrintable(said));
    // No new privileges is expected on every kernel, with no condition.
    QVERIFY(said.contains(QStringLiteral("no new privileges")));
    // The folder must still be empty: nothing the reader tried to write got there.
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    // Confined, it still reads.
    const AccessContents contents = Access::contents(fixturePath(QStringLiteral("nwind.mdb")));
    QVERIFY(!contents.tables.isEmpty());
}

void TstImport::refusedSaveNamesTheImport()
{
    // A save refused because an import holds the register says whose import
    // of what, since when, and when to try again; a notice an import left
    // behind (no longer held) is not believed.
    if (DataFixture::onServer()) {
        // On a server the notice is the name the import's session goes by
        // while it writes: a colleague whose write waited in vain for the
        // register's lock is told of it.
        DataFixture fx;
        const QString path = DataFolder(fx.dataDir()).path(Catalog::DatabaseId::Register);
        // Two connections to the same register: one in the place of the import, one in the place
        // of the colleague.
        Database importing(path), colleague(path);
        // The colleague's wait for a lock ends after 300 ms, so a held lock gives a quick error.
        colleague.exec(QStringLiteral("SET lock_timeout = '300ms'"));
        // Returns an empty string when the colleague's transaction gets through, and the DbError
        // message when it does not.
        auto colleagueSays = [&] {
            try {
                colleague.beginTrans();
                colleague.rollback();
                return QString();
            } catch (const DbError &e) {
                return e.message();
            }
        };
        // The import's session goes by the name sessionName builds; the colleague's message is
        // read from that name.
        importing.exec(QStringLiteral("SELECT set_config('application_name', ?, false)"),
                       {ImportNotice::sessionName(QStringLiteral("the file office-list.csv"))});
        importing.beginTrans();
        const QString said = colleagueSays();
        QVERIFY2(said.contains(QStringLiteral("An import of the file office-list.csv by %1 on %2 is writing the register since ")
                                   .arg(History::recordingUser(), History::hostName())),
                 qPrintable(said));
        importing.rollback();
        // After the rollback nothing holds the lock, and the colleague gets through.
        QCOMPARE(colleagueSays(), QString());
        // Another writer holding the lock is not taken for an import.
        importing.exec(QStringLiteral("SELECT set_config('application_name', 'Pellory', false)"));
        importing.beginTrans();
        const QString plain = colleagueSays();
        QVERIFY2(!plain.isEmpty() && !plain.contains(QStringLiteral("An import")), qPrintable(plain));
        importing.rollback();
        // A name cut at the server's 63 bytes still reads.
        const QString name = ImportNotice::sessionName(QStringLiteral("the file ") + QString(80, QLatin1Char('x')));
        // sessionName keeps the name within 63 bytes, and fromSessionName still gives readable
        // text for a name cut that way.
        QVERIFY(name.toUtf8().size() <= 63);
        QVERIFY(ImportNotice::fromSessionName(name).startsWith(QStringLiteral("An import of the file xxx")));
        return;
    }
    DataFixture fx;
    const DataFolder folder(fx.dataDir());
    const QString path = folder.path(Catalog::DatabaseId::Register);
    // The text a register in files reports for a lock. describe turns it into the plain sentence
    // below unless an import is found writing.
    const QString busy = QStringLiteral("database is locked");
    const QString plain = QStringLiteral("is in use by another program and cannot be used now");
    QVERIFY(Database::describe(path, busy).contains(plain));
    {
        // The notice exists as long as this object lives. When the block ends the notice file must
        // be gone.
        const ImportNotice notice(folder, QStringLiteral("the file office-list.csv"));
        const QString said = Database::describe(path, busy);
        QVERIFY2(said.contains(QStringLiteral("An import of the file office-list.csv by %1 on %2 is writing the register since ")
                                   .arg(History::recordingUser(), History::hostName())),
                 qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("Try again when it has finished")), qPrintable(said));
        // Another fault is told as it is.
        QVERIFY(!Database::describe(path, QStringLiteral("database disk image is malformed")).contains(QStringLiteral("An import")));
    }
    QVERIFY(!QFile::exists(folder.filePath(ImportNotice::fileName())));
    QVERIFY(Database::describe(path, busy).contains(plain));
    {
        QFile left(folder.filePath(ImportNotice::fileName()));
        QVERIFY(left.open(QIODevice::WriteOnly));
        // A notice left behind by an import that no longer holds the register: describe must give
        // the plain message, not this one.
        left.write(R"({"what":"the file old.csv","user":"gone","host":"nowhere","started":"2020-01-01T10:00:00Z"})");
    }
    QVERIFY(Database::describe(path, busy).contains(plain));
    QFile::remove(folder.filePath(ImportNotice::fileName()));

    // An import puts the notice up while it writes, and takes it down after.
    const int rows = 20000;
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("many.csv"));
    {
        QByteArray text = "Title\n";
        for (int i = 0; i < rows; ++i)
            text += "Entry " + QByteArray::number(i) + '\n';
        writeFile(csv, text);
    }
    ImportTask task;
    Outcome out;
    const RunState state = stateOf(fx);
    // The import runs in the task, so this thread can look for the notice while it writes. The
    // state is captured by reference and outlives the task, which is waited for below.
    task.start([&](ImportTask &) {
        const std::unique_ptr<Source> source = openSource(csv);
        out = Importer(*source, Mapping::byName(source->columns())).run(state);
    });
    QString seen;
    // Polls until the notice is seen or the task has stopped. Seen empty means no notice was put
    // up while the task ran.
    while (seen.isEmpty() && task.isRunning())
        seen = ImportNotice::running(path);
    task.wait();
    QCOMPARE(out.imported, rows);
    QVERIFY2(seen.startsWith(QStringLiteral("An import of the file many.csv by ")), qPrintable(seen));
    QVERIFY(ImportNotice::running(path).isEmpty());
    QVERIFY(!QFile::exists(folder.filePath(ImportNotice::fileName())));
}

namespace {

// A source with the problems a check must find, each on a line of its own.
QString problemCsv(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("problems.csv"));
    writeFile(path, QStringLiteral("Document Title,Issued,Document Type\n"
                                   "Sound one,2001-01-01,Manual\n"
                                   "%1,2001-01-02,Manual\n"
                                   "Bad date,31/02/2001,Manual\n"
                                   ",2001-01-04,Manual\n"
                                   "Sound two,,Procedure\n")
                        .arg(kLong)
                        .toUtf8());
    return path;
}

// A register, and the source with problems beside it.
struct ProblemRun {
    DataFixture fx;
    DataFolder folder{fx.dataDir()};
    qint64 before = count(folder);
    QTemporaryDir dir;
    CsvSource source{problemCsv(dir)};

    // Day-first order is always set, so 31/02/2001 fails as a date that does not exist rather than
    // as an undecided one.
    Importer importer(Options options)
    {
        options.dateOrder = DateOrder::DayMonthYear;
        return Importer(source, Mapping::byName(source.columns()), options);
    }
};

} // namespace

void TstImport::refusedImportChangesNothing()
{
    ProblemRun r;
    // Binds the five members in their declared order.
    auto &[fx, folder, before, dir, source] = r;
    Options options;
    options.addToLists = true;
    Importer importer = r.importer(options);

    // check finds the same problems without writing. Its imported value is the two sound rows that
    // would go in.
    const Outcome checked = importer.check(folder);
    QCOMPARE(checked.status, Outcome::Status::Checked);
    const Outcome out = importer.run(stateOf(fx));
    QCOMPARE(out.status, Outcome::Status::Refused);
    // The check and the refused run must list the same three problems, in line order, and count
    // three bad rows.
    for (const Outcome &o : {checked, out}) {
        QStringList texts;
        for (const Problem &p : o.problems)
            texts << o.problemText(p);
        QCOMPARE(texts, (QStringList{QStringLiteral("line 3, Document Title: too long: 151 characters, at most 150"),
                                     QStringLiteral("line 4, Issued: not a date: \"31/02/2001\" (February 2001 has no day 31)"),
                                     QStringLiteral("line 5, Document Title: empty, and every entry needs one")}));
        QCOMPARE(o.badRowCount(), 3);
    }
    QCOMPARE(checked.imported, 2);
    QCOMPARE(out.imported, 0);
    QCOMPARE(count(folder), before);
    QVERIFY(out.summary().join(QLatin1Char('\n')).contains(QStringLiteral("Nothing was imported")));
}

void TstImport::skipBadRows()
{
    ProblemRun r;
    auto &[fx, folder, before, dir, source] = r;
    Options options;
    options.skipBad = true;
    Importer importer = r.importer(options);
    // With skipBad the two sound rows go in and the three bad ones are counted.
    const Outcome out = importer.run(stateOf(fx));
    QCOMPARE(out.status, Outcome::Status::Imported);
    QCOMPARE(out.imported, 2);
    QCOMPARE(out.skipped, 3);
    QCOMPARE(count(folder), before + 2);
    QCOMPARE(stored(folder, QStringLiteral("Sound two"), QStringLiteral("Document_Type")), QStringLiteral("Procedure"));

    // The skipped rows as a CSV file that reads back with their problems.
    const QString saved = dir.filePath(QStringLiteral("skipped.csv"));
    // The skipped rows keep the source's columns, followed by Line and Problems, and CsvSource
    // reads them back.
    Importer::writeBadRows(saved, source.columns(), out);
    CsvSource back(saved);
    QStringList names;
    for (const SourceColumn &c : back.columns())
        names << c.name;
    QCOMPARE(names, (QStringList{"Document Title", "Issued", "Document Type", "Line", "Problems"}));
    SourceRow row;
    QVERIFY(back.next(row));
    QCOMPARE(row.values[0].toString(), kLong);
    QCOMPARE(row.values[3].toString(), QStringLiteral("3"));
    QCOMPARE(row.values[4].toString(), QStringLiteral("Document Title: too long: 151 characters, at most 150"));
    QVERIFY(back.next(row));
    QCOMPARE(row.values[1].toString(), QStringLiteral("31/02/2001"));
    QVERIFY(back.next(row));
    QVERIFY(!back.next(row));
}

void TstImport::cancelledImportChangesNothing()
{
    DataFixture fx;
    const DataFolder folder(fx.dataDir());
    const qint64 before = count(folder);
    MemorySource source(QStringLiteral("rows"), {{QStringLiteral("Document_Title")}});
    for (int i = 0; i < 3000; ++i)
        source.addRow({QStringLiteral("Entry %1").arg(i)});
    // The importer reads this flag through the pointer given to setCancelFlag.
    std::atomic_bool cancel = false;
    qint64 seen = 0;
    Importer importer(source, Mapping::byName(source.columns()));
    importer.setCancelFlag(&cancel);
    // The callback is given the rows read so far and raises the flag once 1000 are reached.
    importer.setProgress([&](double, qint64 rows) {
        seen = rows;
        if (rows >= 1000)
            cancel = true;
    });
    const Outcome out = importer.run(stateOf(fx));
    QCOMPARE(out.status, Outcome::Status::Cancelled);
    // Reading stopped between the flag and the end of the 3000 rows.
    QVERIFY(seen >= 1000 && seen < 3000);
    QCOMPARE(count(folder), before);
    // The register takes writes again at once: nothing is left locked.
    cancel = false;
    importer.setProgress({});
    QCOMPARE(importer.run(stateOf(fx)).imported, 3000);
    QCOMPARE(count(folder), before + 3000);
}

void TstImport::levelGate()
{
    DataFixture fx;
    const DataFolder folder(fx.dataDir());
    const qint64 before = count(folder);
    MemorySource source(QStringLiteral("rows"), {{QStringLiteral("Document_Title")}}, {{QStringLiteral("One")}});
    Importer importer(source, Mapping::byName(source.columns()));
    // "Edit Loan" is refused with the user's name in the message, which starts with a space. "Edit
    // Delete" is allowed below.
    RunState state = stateOf(fx, QStringLiteral("Edit Loan"));
    state.CurrentUser = QStringLiteral("Roro");
    try {
        importer.run(state);
        QFAIL("the import went ahead");
    } catch (const DbError &e) {
        QCOMPARE(e.message(), QStringLiteral(" Roro - Your password does not allow you to access this option"));
    }
    QCOMPARE(count(folder), before);
    QCOMPARE(importer.run(stateOf(fx, QStringLiteral("Edit Delete"))).imported, 1);
}

void TstImport::pickListValues()
{
    DataFixture fx;
    const DataFolder folder(fx.dataDir());
    const qint64 types = count(folder, Catalog::DatabaseId::Lookup, QStringLiteral("Type"));
    // "manual" fits a value the list already holds, so it is not new. "Brand New" and "BRAND NEW"
    // are one new value. The last row has no title and is skipped, so its type is not offered.
    MemorySource source(QStringLiteral("rows"), {{QStringLiteral("Document_Title")}, {QStringLiteral("Document_Type")}},
                        {{QStringLiteral("A"), QStringLiteral("manual")},
                         {QStringLiteral("B"), QStringLiteral("Brand New")},
                         {QStringLiteral("C"), QStringLiteral("BRAND NEW")},
                         {QString(), QStringLiteral("Only In A Bad Row")}});
    Options options;
    options.skipBad = true;
    Importer importer(source, Mapping::byName(source.columns()), options);
    const Outcome listed = importer.run(stateOf(fx));
    // Without addToLists the new value is reported in its first spelling, and the Type list keeps
    // its count.
    QCOMPARE(listed.newListValues.size(), 1);
    QCOMPARE(listed.newListValues.first().table, QStringLiteral("Type"));
    QCOMPARE(listed.newListValues.first().value, QStringLiteral("Brand New"));
    QVERIFY(!listed.listValuesAdded);
    QCOMPARE(count(folder, Catalog::DatabaseId::Lookup, QStringLiteral("Type")), types);

    options.addToLists = true;
    // The first run already added A, B and C, so Duplicates::Add is needed for the rows to be
    // written again with the list value.
    options.duplicates = Duplicates::Add;   // the same rows again
    Importer adding(source, Mapping::byName(source.columns()), options);
    QVERIFY(adding.run(stateOf(fx)).listValuesAdded);
    QCOMPARE(count(folder, Catalog::DatabaseId::Lookup, QStringLiteral("Type")), types + 1);
    const auto lists = folder.open(Catalog::DatabaseId::Lookup);
    QSqlQuery q = lists->exec(QStringLiteral("SELECT Vorne, rowid FROM Type WHERE Data = ?"), {QStringLiteral("Brand New")});
    QVERIFY(q.next());
    // A value added by an import is marked "Add" in Vorne.
    QCOMPARE(q.value(0).toString(), QStringLiteral("Add"));
    const qint64 row = q.value(1).toLongLong();
    // Ends the query before the history is read on the same connection.
    q.finish();
    // The value is recorded in the lookup database's own history, once, as
    // added by the import of its file, and every chain stays whole.
    QList<History::Record> recorded;
    // Only the history records of the Type table are kept; exactly one must name the new row.
    for (const History::Record &r : History::changes(*lists, {}))
        if (r.table == QLatin1String("Type"))
            recorded << r;
    QCOMPARE(recorded.size(), 1);
    QCOMPARE(recorded.first().row, row);
    QCOMPARE(recorded.first().title, QStringLiteral("Brand New"));
    QCOMPARE(recorded.first().via, QStringLiteral("import of rows"));
    QCOMPARE(recorded.first().action, History::Action::imported());
    // Every database of the folder is checked, and any unsound one is named with its problem.
    for (const RegisterHistory::Checked &c : RegisterHistory::check(folder))
        QVERIFY2(c.result.sound, qPrintable(c.database + QStringLiteral(": ") + c.result.problem));
}

void TstImport::accessTableWithMemoDateAndObject()
{
    // Table names with non-ASCII letters must come through. The format is named as text.
    const AccessContents contents = Access::contents(fixturePath(QStringLiteral("nwind.mdb")));
    QCOMPARE(contents.format, QStringLiteral("Jet 3 (Access 97)"));
    QStringList names;
    for (const AccessTable &t : contents.tables)
        names << t.name;
    QVERIFY(names.contains(QStringLiteral("Employees")));
    QVERIFY(names.contains(QStringLiteral("Umsätze")));

    // The column kinds come from the Access table, not from its values.
    AccessSource source(fixturePath(QStringLiteral("nwind.mdb")), QStringLiteral("Employees"));
    QHash<QString, ValueKind> kinds;
    for (const SourceColumn &c : source.columns())
        kinds.insert(c.name, c.kind);
    QCOMPARE(kinds.value(QStringLiteral("Notes")), ValueKind::Text);
    QCOMPARE(kinds.value(QStringLiteral("HireDate")), ValueKind::Date);
    QCOMPARE(kinds.value(QStringLiteral("Photo")), ValueKind::Object);
    QCOMPARE(kinds.value(QStringLiteral("EmployeeID")), ValueKind::Number);

    DataFixture fx;
    const DataFolder folder(fx.dataDir());
    const qint64 before = count(folder);
    Mapping m;
    const QList<SourceColumn> cols = source.columns();
    // Mapped by hand from an empty Mapping: only these five fields are filled.
    m.set(QStringLiteral("Document_Title"), Mapping::findColumn(cols, QStringLiteral("LastName")));
    m.set(QStringLiteral("Document_Contents_Summary"), Mapping::findColumn(cols, QStringLiteral("Notes")));
    m.set(QStringLiteral("Date_Issue"), Mapping::findColumn(cols, QStringLiteral("HireDate")));
    m.set(QStringLiteral("OLE_Picture"), Mapping::findColumn(cols, QStringLiteral("Photo")));
    m.set(QStringLiteral("Database_Reference_Number"), Mapping::findColumn(cols, QStringLiteral("EmployeeID")));
    Importer importer(source, m);
    const Outcome out = importer.run(stateOf(fx));
    QCOMPARE(out.status, Outcome::Status::Imported);
    // Nine employees go in, each with a LastName as its title.
    QCOMPARE(out.imported, 9);
    QCOMPARE(count(folder), before + 9);

    // An Access date is stored in both forms, and the number as text.
    QCOMPARE(stored(folder, QStringLiteral("Davolio"), QStringLiteral("Date_Issue")), QStringLiteral("01,May,1992"));
    QCOMPARE(stored(folder, QStringLiteral("Davolio"), QStringLiteral("Date_Issue_")), QStringLiteral("1992,05,01"));
    QCOMPARE(stored(folder, QStringLiteral("Davolio"), QStringLiteral("Database_Reference_Number")), QStringLiteral("1"));
    const QString notes = stored(folder, QStringLiteral("Fuller"), QStringLiteral("Document_Contents_Summary"));
    QVERIFY(notes.startsWith(QStringLiteral("Andrew received his BTS commercial in 1974")));
    // 448 characters, so a memo is not cut at the length of a short text.
    QCOMPARE(notes.size(), 448);

    const auto db = folder.open(Catalog::DatabaseId::Register);
    QSqlQuery q = db->exec(QStringLiteral("SELECT OLE_Picture FROM Documents WHERE Document_Title = ?"),
                           {QStringLiteral("Davolio")});
    QVERIFY(q.next());
    // The stored picture must decode as an embedded object with a media type and a file name.
    const StoredObjects::DecodeResult photo = StoredObjects::decode(q.value(0).toByteArray());
    QVERIFY2(photo.ok(), qPrintable(photo.detail));
    QCOMPARE(photo.object->kind, StoredObjects::StoredObject::Kind::Embedded);
    QCOMPARE(photo.object->mediaType, QStringLiteral("image/bmp"));
    QCOMPARE(photo.object->fileName, QStringLiteral("Photo.bmp"));
    QVERIFY(photo.object->content.startsWith("BM"));
    // The bitmap is whole: its own header gives its size.
    const QByteArray &bmp = photo.object->content;
    // BMP bytes 2 to 5 hold the file size, least significant byte first. For example, the bytes 36
    // 0C 00 00 give 0x0C36, that is 3126. The top byte is shifted as a quint32, so a high bit does
    // not go into a signed int's sign bit.
    const quint32 size = quint8(bmp[2]) | quint8(bmp[3]) << 8 | quint8(bmp[4]) << 16 | quint32(quint8(bmp[5])) << 24;
    QCOMPARE(qsizetype(size), bmp.size());
}

void TstImport::accessDatesAndFormats()
{
    // Jet 4: dates far from today, and memo with a line break.
    AccessSource dates(fixturePath(QStringLiteral("DateTestDatabase.mdb")), QStringLiteral("DateTest"));
    SourceRow row;
    QList<QVariantList> rows;
    while (dates.next(row))
        rows << row.values;
    QCOMPARE(rows.size(), 6);
    // Column 1 holds the dates. Row 1 is in the year 9999, row 2 before 1900, and row 3 before the
    // year 1000.
    QCOMPARE(rows[0][1].toDate(), QDate(2021, 12, 2));
    QCOMPARE(rows[1][1].toDate().year(), 9999);
    QVERIFY(rows[2][1].toDate().year() < 1900);
    // An Access memo keeps its CRLF, unlike a quoted value in a CSV file.
    QCOMPARE(rows[5][4].toString(), QStringLiteral("New line\r\nin field"));
    DateReader reader;
    // The year 9999 is within the range a DateReader takes, and row 3's year is below it.
    QVERIFY(reader.read(rows[1][1]));
    QString why;
    QVERIFY(!reader.read(rows[3][1], &why));   // before the year 1000
    QVERIFY(why.startsWith(QStringLiteral("the year must lie between")));

    // Reading again from the start gives the same rows.
    dates.rewind();
    QVERIFY(dates.next(row));
    QCOMPARE(row.values, rows[0]);

    // ACE (.accdb): currency and whole numbers as text.
    AccessSource assets(fixturePath(QStringLiteral("ASampleDatabase.accdb")), QStringLiteral("Asset Items"));
    qint64 n = 0;
    QVariantList first;
    while (assets.next(row)) {
        if (n++ == 0)
            first = row.values;
    }
    // The rows read must be as many as contents reports for the file's first table.
    QCOMPARE(n, qint64(Access::contents(fixturePath(QStringLiteral("ASampleDatabase.accdb"))).tables.first().rows));
    QCOMPARE(first[0].toString(), QStringLiteral("30050"));
    // Currency comes as text with four decimals and a whole number as plain digits, so nothing is
    // lost to floating point.
    QCOMPARE(first[8].toString(), QStringLiteral("1995.5000"));
    QCOMPARE(first[7].toDate(), QDate(1997, 9, 2));
}

void TstImport::damagedAccessFile()
{
    QTemporaryDir dir;
    QFile whole(fixturePath(QStringLiteral("ASampleDatabase.accdb")));
    QVERIFY(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();

    // Cut short, or one byte changed so that the library goes round in
    // circles: a clear error each time, and this program goes on.
    QByteArray looping = bytes;
    looping[437002] = char(106);
    const QList<QPair<QString, QByteArray>> damaged = {
        {QStringLiteral("cut.accdb"), bytes.left(bytes.size() / 3)},
        {QStringLiteral("looping.accdb"), looping},
        {QStringLiteral("text.mdb"), QByteArray("\x00\x01\x00\x00Standard Jet DB but nothing more", 36)},
    };
    // The stall limit is lowered for these files and set back to 30000 after the loop.
    Access::setStallLimit(2000);
    for (const auto &[name, content] : damaged) {
        const QString path = dir.filePath(name);
        writeFile(path, content);
        // Each damaged file still looks like an Access file, so the refusal must come while it is
        // read.
        QVERIFY(Access::isAccessFile(path));
        try {
            AccessSource source(path, QStringLiteral("Asset Items"));
            SourceRow row;
            // All rows are read, because the damage can lie beyond the first ones.
            while (source.next(row)) {
            }
            QFAIL(qPrintable(name + QStringLiteral(" was read without complaint")));
        } catch (const DbError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("cannot be read")), qPrintable(e.message()));
        }
    }
    Access::setStallLimit(30000);

    // A reader that cannot be started is told of as clearly.
    Access::setReaderProgram(dir.filePath(QStringLiteral("no-such-reader")));
    try {
        Access::contents(fixturePath(QStringLiteral("nwind.mdb")));
        QFAIL("read without a reader");
    } catch (const DbError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("cannot be started")), qPrintable(e.message()));
    }
    Access::setReaderProgram(qEnvironmentVariable("PELLORY_ACCESS_READER"));
}

void TstImport::anotherRegister()
{
    DataFixture from;
    DataFixture to;
    const DataFolder source(from.dataDir()), target(to.dataDir());
    {
        const auto db = source.open(Catalog::DatabaseId::Register);
        // Gives the first entry of the source register a note object, to be compared below.
        db->exec(QStringLiteral("UPDATE Documents SET OLE_Picture = ? WHERE ID = (SELECT min(ID) FROM Documents)"),
                 {StoredObjects::encode(StoredObjects::note(QStringLiteral("a note")))});
    }
    const qint64 before = count(target);
    PelloryRegisterSource registerSource(source);
    const Mapping m = Mapping::byName(registerSource.columns());
    // Every field of the register is matched by name from the other register's columns.
    QCOMPARE(m.mapped().size(), fields().size());
    // Both registers hold the same sample entries: every row is a duplicate,
    // left out unless asked otherwise.
    const Outcome skipped = Importer(registerSource, m).run(stateOf(to));
    QCOMPARE(skipped.imported, 0);
    QCOMPARE(skipped.duplicates.size(), count(source));
    QCOMPARE(count(target), before);
    Options add;
    add.duplicates = Duplicates::Add;
    // Duplicates::Add writes every row, and the numbers follow from firstNumber.
    const Outcome out = Importer(registerSource, m, add).run(stateOf(to));
    QCOMPARE(out.status, Outcome::Status::Imported);
    QCOMPARE(out.imported, count(source));
    QCOMPARE(count(target), before + count(source));
    // Every field arrives as it stood, the note included.
    const auto a = source.open(Catalog::DatabaseId::Register);
    const auto b = target.open(Catalog::DatabaseId::Register);
    QStringList cols;
    for (const Field &f : fields())
        cols << quoteIdent(f.name());
    // Both registers are read in ID order: all of the source, and the target from the first new
    // number on.
    QSqlQuery x = a->exec(QStringLiteral("SELECT %1 FROM Documents ORDER BY ID").arg(cols.join(QLatin1Char(','))));
    QSqlQuery y = b->exec(QStringLiteral("SELECT %1 FROM Documents WHERE ID >= ? ORDER BY ID").arg(cols.join(QLatin1Char(','))),
                          {out.firstNumber});
    while (x.next()) {
        QVERIFY(y.next());
        for (int i = 0; i < cols.size(); ++i)
            QCOMPARE(y.value(i).toString(), x.value(i).toString());
    }
}

void TstImport::commandLine_data()
{
    // "-" passes only the data folder, which must give the usage message.
    QTest::addColumn<QStringList>("arguments");   // after DATAFOLDER SOURCE ("-" leaves them out)
    QTest::addColumn<QString>("source");          // "good", "bad", "nwind" or a name
    // Exit codes as these rows expect them: 0 for an import or a check, 1 for problems or a source
    // refused, 2 for a wrong argument, an undecided date order or a missing title mapping, and 3
    // when rows were skipped.
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("added");
    QTest::addColumn<QString>("says");
    QTest::newRow("import") << QStringList{} << "good" << 0 << 2 << "Imported: 2 new entries";
    QTest::newRow("dry run") << QStringList{"--dry-run"} << "good" << 0 << 0 << "this was a check";
    QTest::newRow("problems") << QStringList{"--date-order", "dmy"} << "bad" << 1 << 0 << "line 4, Issued: not a date";
    QTest::newRow("skip bad") << QStringList{"--skip-bad", "--date-order", "dmy"} << "bad" << 3 << 2 << "Skipped: 3 rows";
    QTest::newRow("ambiguous dates") << QStringList{} << "ambiguous" << 2 << 0 << "--date-order";
    QTest::newRow("ambiguous dates, order given") << QStringList{"--date-order", "mdy"} << "ambiguous" << 0 << 2
                                                  << "Imported: 2 new entries";
    QTest::newRow("repeated rows left out") << QStringList{"--date-order", "dmy"} << "repeated" << 0 << 2
                                            << "Duplicates: 1 row repeat";
    QTest::newRow("repeated rows added") << QStringList{"--date-order", "dmy", "--duplicates", "add"} << "repeated" << 0
                                         << 3 << "were added as asked";
    // Mapping Document Title to nothing leaves the entries without a title, which stops the import
    // before anything is read.
    QTest::newRow("no title column") << QStringList{"--map", "Document Title="} << "good" << 2 << 0
                                     << "which every entry needs";
    QTest::newRow("a device") << QStringList{} << "/dev/zero" << 1 << 0 << "not a regular file";
    QTest::newRow("the register itself") << QStringList{} << "itself" << 1 << 0 << "not imported into itself";
    // "Author=Kind" takes the Kind column into Author, and "Document_Type=" leaves Document_Type
    // unmapped.
    QTest::newRow("mapped by hand") << QStringList{"--map", "Author=Kind", "--map", "Document_Type="} << "good" << 0 << 2
                                    << "Author";
    QTest::newRow("access table") << QStringList{"--table", "Shippers", "--map", "Document Title=CompanyName"}
                                  << "nwind" << 0 << 3 << "Imported: 3 new entries";
    // An Access file needs --table; without it the program names the option.
    QTest::newRow("access without a table") << QStringList{} << "nwind" << 2 << 0 << "name one with --table";
    QTest::newRow("no such field") << QStringList{"--map", "Colour=Kind"} << "good" << 2 << 0 << "has no field Colour";
    QTest::newRow("no such column") << QStringList{"--map", "Author=Colour"} << "good" << 2 << 0 << "has no column Colour";
    QTest::newRow("bad date order") << QStringList{"--date-order", "dym"} << "good" << 2 << 0 << "usage";
    QTest::newRow("table of a CSV file") << QStringList{"--table", "x"} << "good" << 2 << 0 << "--table is for Access";
    QTest::newRow("missing source") << QStringList{} << "nothing.csv" << 1 << 0 << "cannot be read";
    QTest::newRow("one argument") << QStringList{"-"} << "good" << 2 << 0 << "usage";
}

void TstImport::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, source);
    QFETCH(int, exitCode);
    QFETCH(int, added);
    QFETCH(QString, says);
    DataFixture fx;
    const DataFolder folder(fx.dataDir());
    const qint64 before = count(folder);
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.csv"));
    writeFile(good, "Document Title;Document Type;Kind\nFirst;Manual;Report\nSecond;Report;Manual\n");
    const QString ambiguous = dir.filePath(QStringLiteral("ambiguous.csv"));
    writeFile(ambiguous, "Title;Issued\nFirst;03/04/2019\nSecond;05/06/2020\n");
    const QString repeated = dir.filePath(QStringLiteral("repeated.csv"));
    writeFile(repeated, "Title;File No\nFirst;F1\nSecond;F2\n first ;F1\n");
    // "bad" is the problems file of refusedImportChangesNothing. A name starting with '/' is used
    // as is, and any other name is looked for in the temporary folder, where "nothing.csv" does
    // not exist.
    QString path = source == QLatin1String("good")        ? good
                   : source == QLatin1String("bad")       ? problemCsv(dir)
                   : source == QLatin1String("ambiguous") ? ambiguous
                   : source == QLatin1String("repeated")  ? repeated
                   : source == QLatin1String("itself")    ? fx.dataDir()
                   : source == QLatin1String("nwind")     ? fixturePath(QStringLiteral("nwind.mdb"))
                   : source.startsWith(QLatin1Char('/'))  ? source
                                                          : dir.filePath(source);
    // The data folder and the source come first, then the options of the row.
    QStringList args{fx.dataDir(), path};
    if (arguments == QStringList{QStringLiteral("-")})
        args = QStringList{fx.dataDir()};
    else
        args += arguments;
    QProcess p;
    p.start(qEnvironmentVariable("PELLORY_IMPORT"), args);
    QVERIFY(p.waitForFinished(60000));
    // Standard output and standard error are read together, since the expected text may be on
    // either.
    const QString output = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    QCOMPARE(p.exitCode(), exitCode);
    QVERIFY2(output.contains(says), qPrintable(output));
    QCOMPARE(count(folder), before + added);
    // Only for "mapped by hand": the Kind of "First" is "Report", stored in Author.
    if (source == QLatin1String("good") && arguments.contains(QStringLiteral("Author=Kind")))
        QCOMPARE(stored(folder, QStringLiteral("First"), QStringLiteral("Author")), QStringLiteral("Report"));
}

// Builds main with a QCoreApplication, with no GUI, and runs the tests of TstImport.
QTEST_GUILESS_MAIN(TstImport)
#include "tst_import.moc"
