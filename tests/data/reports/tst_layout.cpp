// SPDX-License-Identifier: GPL-3.0-or-later
// Reading layout files: a complete layout, the stock layouts, and faults
// named by line.

#include "data/reports/engine/layout.h"
#include "data/db/resources.h"

#include <QDirIterator>
#include <QtTest>

namespace {

// A small valid layout; tests change one line of it.
const char *base =
    "# test layout\n"                                  // 1
    "pellory-layout: 1\n"                              // 2
    "\n"                                               // 3
    "[report]\n"                                       // 4
    "source: Document.MDB\n"                           // 5
    "title: Test\n"                                    // 6
    "\n"                                               // 7
    "[page]\n"                                         // 8
    "size: A4\n"                                       // 9
    "orientation: landscape\n"                         // 10
    "margins: 10 12 14 16\n"                           // 11
    "\n"                                               // 12
    "[detail]\n"                                       // 13
    "style: table\n"                                   // 14
    "column: Document_Title | Title | 60% | left | wrap\n"   // 15
    "column: Author | Author | 40mm | right\n"         // 16
    "\n"                                               // 17
    "[page-footer]\n"                                  // 18
    "text: Kept in the office\n";                      // 19

// Splits the sample layout at each newline, swaps in one line counted from 1, and joins it back.
// Because the sample ends with a newline, the split yields 20 pieces, and the join keeps that
// final newline. Text holding its own newlines adds lines and moves every later line down. An
// empty text blanks the line but keeps its place, so later line numbers do not change.
QByteArray withLine(int line, const QByteArray &text)
{
    QList<QByteArray> lines = QByteArray(base).split('\n');
    lines[line - 1] = text;
    return lines.join('\n');
}

} // namespace

// Each private slot is run by Qt Test as a test function. faults_data supplies the rows that
// faults runs once each.
class TestLayout : public QObject {
    Q_OBJECT
private slots:
    void completeLayout();
    void stockLayoutsRead();
    void faults_data();
    void faults();
    void damagedFilesNeverCrash();
};

void TestLayout::completeLayout()
{
    // The second argument is the file name that parse puts into its fault messages.
    const ReportLayout l = LayoutReader::parse(base, QStringLiteral("Test.rpt"));
    QCOMPARE(l.source, QStringLiteral("Document.MDB"));
    QCOMPARE(l.title, QStringLiteral("Test"));
    QCOMPARE(l.orientation, QPageLayout::Landscape);
    QCOMPARE(l.marginsMm, QMarginsF(16, 10, 12, 14));   // top right bottom left as written
    QCOMPARE(l.columns.size(), 2);
    // Widths are kept as fractions of the space between the margins. 60% gives 0.6. Below, 40 mm
    // out of 269 mm (A4 landscape, 297, less margins 16 and 12) gives about 0.149, compared in
    // thousandths so that rounding in the division cannot fail the check.
    QCOMPARE(l.columns[0].width, 0.6);
    QVERIFY(l.columns[0].wrap);
    // 40 mm of the 297 - 16 - 12 mm between the margins.
    QCOMPARE(qRound(l.columns[1].width * 1000), qRound(40.0 / (297 - 16 - 12) * 1000));
    QCOMPARE(l.columns[1].align, Qt::AlignRight);
    QCOMPARE(l.footerText, QStringLiteral("Kept in the office"));
    QCOMPARE(l.columns[1].line, 16);
    // Left out: dates as stored, the heading says what was asked for.
    QVERIFY(l.dateForm.isEmpty());
    // Both switches come out true when the layout never mentions them.
    QVERIFY(l.showDefinitionTitle);
    QVERIFY(l.showCriteria);

    const ReportLayout a = LayoutReader::parse(
        withLine(16, "column: Date_Issue | Issued | auto | right | clip | d MMM yyyy")
            .replace("title: Test", "title: Test\ndate-form: dd/MM/yyyy"),
        QStringLiteral("Test.rpt"));
    QVERIFY(a.columns[1].autoWidth);
    QCOMPARE(a.columns[1].dateForm, QStringLiteral("d MMM yyyy"));
    QCOMPARE(a.dateForm, QStringLiteral("dd/MM/yyyy"));
}

// initPelloryResources must run first so that ":/reports" can be listed. Each stock file must be
// named Document..., parse without throwing (a LayoutError would end the test), and read from
// Document.MDB.
void TestLayout::stockLayoutsRead()
{
    initPelloryResources();
    QDirIterator it(QStringLiteral(":/reports"), QDir::Files);
    int count = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        QVERIFY2(QFileInfo(path).fileName().startsWith(QLatin1String("Document")), qPrintable(path));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const ReportLayout l = LayoutReader::parse(f.readAll(), path);
        QCOMPARE(l.source, QStringLiteral("Document.MDB"));
        ++count;
    }
    // Pins the number of stock layouts, so a layout added or dropped from the resources fails here
    // until this count is changed.
    QCOMPARE(count, 6);
}

// Each row gives the text, the line the fault must name (0 for a fault of the whole file), and a
// piece that must appear in the message.
void TestLayout::faults_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("fault");
    QTest::newRow("empty file") << QByteArray() << 1 << "the file is empty";
    QTest::newRow("no format line") << withLine(2, "format: 2") << 2 << "begins with the line \"pellory-layout: 1\"";
    QTest::newRow("unknown section") << withLine(8, "[paper]") << 8 << "there is no section [paper]";
    QTest::newRow("unclosed section") << withLine(8, "[page") << 8 << "written [name]";
    QTest::newRow("section twice") << withLine(13, "[page]") << 13 << "already given on line 8";
    QTest::newRow("unknown key") << withLine(9, "paper: A4") << 9 << "has no key \"paper\"";
    QTest::newRow("key given twice") << withLine(10, "size: A3") << 10 << "\"size\" was already given on line 9";
    QTest::newRow("no colon") << withLine(9, "size A4") << 9 << "\"key: value\"";
    QTest::newRow("key before sections") << withLine(3, "title: Early") << 3 << "stands before any section";
    QTest::newRow("page size") << withLine(9, "size: B7") << 9 << "page size \"B7\" is unknown";
    QTest::newRow("orientation") << withLine(10, "orientation: sideways") << 10 << "portrait or landscape";
    QTest::newRow("three margins") << withLine(11, "margins: 1 2 3") << 11 << "one, two or four";
    QTest::newRow("margin too wide") << withLine(11, "margins: 90") << 11 << "from 0 to 80";
    // 78 is inside the 0 to 80 range, so this row gets past the range check and reaches the check
    // on the room left on the page.
    QTest::newRow("margins leave no page") << withLine(11, "margins: 78") << 11 << "less than 50 by 60";
    // "nan" reads as a number, and once slipped past every range: the page
    // was laid out with no width, margin or font size at all.
    QTest::newRow("width nan%") << withLine(15, "column: Document_Title | Title |nan% | left | wrap") << 15
        << "a width in per cent should be a number from 1 to 100, not \"nan\"";
    // For millimetres the message quotes the whole word "nanmm", while for per cent it quotes the
    // number without the sign.
    QTest::newRow("width nan mm") << withLine(16, "column: Author | Author | nanmm | right") << 16
        << "a width in millimetres should be a number from 1 to 1000, not \"nanmm\"";
    QTest::newRow("margin nan") << withLine(11, "margins: 10 nan") << 11
        << "a margin should be a number from 0 to 80, not \"nan\"";
    // Placed in [page] in place of the margins; the capital spelling must be caught too.
    QTest::newRow("font size nan") << withLine(11, "font-size: NaN") << 11
        << "the font size should be a number from 6 to 16, not \"NaN\"";
    QTest::newRow("width without unit") << withLine(15, "column: Document_Title | Title | 60") << 15
        << "per cent (25%), millimetres (40mm) or auto";
    // The first column is raised to 99%, leaving the auto column no room.
    QTest::newRow("auto column without room")
        << withLine(16, "column: Author | Author | auto").replace("Title | 60%", "Title | 99%") << 16 << "wider than the page";
    QTest::newRow("date form with a time") << withLine(6, "date-form: d MMM yyyy hh:mm") << 6
        << "\"h\" is not a piece of a date form";
    QTest::newRow("date form quote open") << withLine(16, "column: Date_Issue | Issued | 20% | left | clip | d 'of MMM")
        << 16 << "a quote of the date form is not closed";
    // A form holding only quoted text names no date piece.
    QTest::newRow("date form of blanks") << withLine(6, "date-form: '.'") << 6 << "at least one of d, M and y";
    QTest::newRow("card columns") << withLine(17, "card-columns: 3") << 17 << "1 or 2 columns";
    QTest::newRow("card columns in a table") << withLine(17, "card-columns: 2") << 17 << "belongs to the card style";
    // 60% plus 45% is more than the whole width.
    QTest::newRow("columns too wide") << withLine(16, "column: Author | Author | 45% | right") << 16 << "wider than the page";
    QTest::newRow("alignment") << withLine(16, "column: Author | Author | 10% | middle") << 16 << "left, right or centre";
    QTest::newRow("wrap word") << withLine(16, "column: Author | Author | 10% | left | fold") << 16 << "wrap or clip";
    QTest::newRow("column parts") << withLine(16, "column: Author") << 16 << "column: Column | Heading | width";
    QTest::newRow("field name") << withLine(16, "column: Author Name | Author | 10%") << 16 << "is not a column name";
    QTest::newRow("yes or no") << withLine(19, "page-numbers: maybe") << 19 << "should be yes or no";
    // The formula "{Documents.Author} = " is 21 characters long, so the fault points to its end,
    // where a value is missing.
    QTest::newRow("selection formula") << withLine(6, "selection: {Documents.Author} = ") << 6
        << "selection: at character 21: a value";
    QTest::newRow("sort field") << withLine(6, "sort: Author") << 6 << "sort: at character 1";
    QTest::newRow("source with a folder") << withLine(5, "source: ../Document.MDB") << 5 << "beside the layout";
    QTest::newRow("no source") << withLine(5, "# no source") << 0 << "names no data source";
    QTest::newRow("card field in a table") << withLine(16, "field: Author | Author") << 16 << "belongs to the card style";
    QTest::newRow("table without columns")
        << withLine(16, "").replace("column: Document_Title | Title | 60% | left | wrap", "") << 14 << "at least one \"column:\"";
    QTest::newRow("unknown placeholder") << withLine(6, "title: Test\n[group]\nfield: Author\nheader: {name}") << 9
        << "\"{name}\" is not known";
    // A lone 0xE9 byte is not valid UTF-8.
    QTest::newRow("not UTF-8") << withLine(6, "title: Caf\xe9") << 6 << "not text in UTF-8";
    // The line is 7 + 5000 bytes, over the 4000 limit.
    QTest::newRow("line too long") << withLine(6, "title: " + QByteArray(5000, 'x')) << 6 << "longer than 4000";
}

// parse must throw LayoutError; reaching QFAIL means it returned a layout. Only LayoutError is
// caught, so any other exception escapes and fails the row.
void TestLayout::faults()
{
    QFETCH(QByteArray, text);
    QFETCH(int, line);
    QFETCH(QString, fault);
    try {
        LayoutReader::parse(text, QStringLiteral("DocumentTest.rpt"));
        QFAIL("the layout was accepted");
    } catch (const LayoutError &e) {
        QVERIFY2(e.message().contains(fault), qPrintable(e.message()));
        QCOMPARE(e.line(), line);
        // Numbered faults must begin with the line and the file name that was passed to parse.
        if (line > 0)
            QVERIFY2(e.message().startsWith(QStringLiteral("Line %1 of the report layout DocumentTest.rpt: ").arg(line)), qPrintable(e.message()));
    }
}

// The sample has 19 newlines, so lines is 20, and a reported line must lie between 0 and that
// count.
void TestLayout::damagedFilesNeverCrash()
{
    // Every beginning of a layout, and the layout with each byte changed,
    // reads as a layout or as a fault with a line inside the file.
    const QByteArray full(base);
    const int lines = int(full.count('\n')) + 1;
    // A successful parse passes. A failed QVERIFY2 records the failure and returns from the
    // lambda, so the loops go on through every case.
    auto check = [&](const QByteArray &bytes) {
        try {
            LayoutReader::parse(bytes, QStringLiteral("x.rpt"));
        } catch (const LayoutError &e) {
            QVERIFY2(e.line() >= 0 && e.line() <= lines, qPrintable(e.message()));
        }
    };
    // n runs from 0, the empty input, up to the full size, the whole layout.
    for (int n = 0; n <= full.size(); ++n)
        check(full.left(n));
    // Bytes with meaning in a layout (separators, section and placeholder openers, per cent,
    // newline), plus NUL and 0xFF, which is never valid in UTF-8.
    const char replacements[] = {'\0', '|', ':', '[', '{', '\xff', '%', '\n'};
    for (int i = 0; i < full.size(); ++i)
        for (char r : replacements) {
            QByteArray b = full;
            b[i] = r;
            check(b);
        }
}

// Starts the tests with a QCoreApplication, so no window system is needed.
QTEST_GUILESS_MAIN(TestLayout)
#include "tst_layout.moc"
