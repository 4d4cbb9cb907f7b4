// SPDX-License-Identifier: GPL-3.0-or-later
// Spreadsheets as sources of an import: Excel workbooks (.xlsx) and
// OpenDocument spreadsheets (.ods) read cell by cell, with the kinds their
// cells hold, and the files that are not spreadsheets refused by name.

#include "data/db/catalog.h"
#include "data/db/database.h"
#include "data/db/datafolder.h"
#include "data/register/import/importer.h"
#include "data/register/import/sourcefile.h"
#include "data/register/import/spreadsheetsource.h"
#include "data/settings/runstate.h"
#include "fixtures/datafixture.h"
#include "fixtures/toolrun.h"

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <zip.h>

using namespace Import;

class TstSpreadsheets : public QObject {
    Q_OBJECT
private slots:
    void importedAsTheyAre_data();
    void importedAsTheyAre();
    void cellsRead_data();
    void cellsRead();
    void notRead_data();
    void notRead();
    void commandLineSheet();
};

namespace {

QString fixture(const QString &name)
{
    // Fixture files are taken from the spreadsheets folder under PELLORY_FIXTURES.
    return qEnvironmentVariable("PELLORY_FIXTURES") + QStringLiteral("/spreadsheets/") + name;
}

using Parts = QList<QPair<QString, QByteArray>>;

// Writes a zip archive of the parts given, as a spreadsheet program would.
void writeArchive(const QString &path, const Parts &parts)
{
    int error = 0;
    // ZIP_TRUNCATE empties an existing file at the path, so each case starts from an empty
    // archive.
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    QVERIFY(zip);
    for (const auto &[name, bytes] : parts) {
        // A freep of 0 leaves the buffer owned by the QByteArray in parts. parts must stay alive
        // until zip_close has read it.
        zip_source_t *source = zip_source_buffer(zip, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        QVERIFY(source);
        // ZIP_FL_ENC_UTF_8 marks each part name as UTF-8 in the archive.
        QVERIFY(zip_file_add(zip, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) >= 0);
    }
    QCOMPARE(zip_close(zip), 0);   // the parts' bytes are read here
}

// The SpreadsheetML main namespace and the relationships namespace. The second supplies the r:
// prefix that the workbook's r:id uses.
const QByteArray kMain = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// An Excel workbook of one sheet, as Excel writes one: texts shared, dates
// as numbers in a date format.
Parts xlsx(const QByteArray &rows, const QByteArray &shared = {}, const QByteArray &workbookProperties = {})
{
    // The sheet "Data" reaches its worksheet only through relationship rId7 and an absolute
    // target. The reader must therefore follow the relationship rather than assume a file name.
    // The cellXfs give five styles, used through s. Style 1 is built-in format 14, a date. Style 2
    // is a custom d-mmm-yy date and style 3 the time h:mm. Style 4 has a quoted "day " literal
    // before 0.00, which must not be taken as a date.
    Parts parts{
        {QStringLiteral("[Content_Types].xml"), "<?xml version=\"1.0\"?><Types/>"},
        {QStringLiteral("xl/workbook.xml"),
         "<workbook " + kMain + ">" + workbookProperties
             + "<sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"rId7\"/></sheets></workbook>"},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId7\" Type=\"worksheet\" Target=\"/xl/worksheets/data.xml\"/></Relationships>"},
        {QStringLiteral("xl/styles.xml"),
         "<styleSheet " + kMain + "><numFmts count=\"3\">"
             "<numFmt numFmtId=\"164\" formatCode=\"[$-409]d\\-mmm\\-yy;@\"/>"
             "<numFmt numFmtId=\"165\" formatCode=\"h:mm\"/>"
             "<numFmt numFmtId=\"166\" formatCode=\"&quot;day &quot;0.00\"/></numFmts>"
             "<cellXfs count=\"5\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/>"
             "<xf numFmtId=\"165\"/><xf numFmtId=\"166\"/></cellXfs></styleSheet>"},
        {QStringLiteral("xl/worksheets/data.xml"),
         "<worksheet " + kMain + "><sheetData>" + rows + "</sheetData></worksheet>"},
    };
    // The shared-strings part is added only when texts are given, so a workbook without that part
    // is also tested.
    if (!shared.isEmpty())
        parts.append({QStringLiteral("xl/sharedStrings.xml"), "<sst " + kMain + ">" + shared + "</sst>"});
    return parts;
}

// An OpenDocument spreadsheet of one sheet.
Parts ods(const QByteArray &rows)
{
    // The table declares four columns through number-columns-repeated. The rows given are placed
    // after that declaration.
    return {
        {QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet"},
        {QStringLiteral("content.xml"),
         "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
         "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
         "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>"
         "<table:table table:name=\"Data\"><table:table-column table:number-columns-repeated=\"4\"/>"
             + rows + "</table:table></office:spreadsheet></office:body></office:document-content>"},
    };
}

// A cell as the test shows it: its kind and its value.
QString shown(const QVariant &v)
{
    // Null and invalid values show as an empty string. All other values get a kind prefix, d, b or
    // n, with s for anything else. For example, a LongLong 42 shows as "n:42" and a date as
    // "d:2021-12-31".
    if (v.isNull() || !v.isValid())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate: return QStringLiteral("d:") + v.toDate().toString(Qt::ISODate);
    case QMetaType::Bool: return QStringLiteral("b:") + (v.toBool() ? QStringLiteral("yes") : QStringLiteral("no"));
    case QMetaType::LongLong: return QStringLiteral("n:") + QString::number(v.toLongLong());
    case QMetaType::Double: return QStringLiteral("n:") + QString::number(v.toDouble());
    default: return QStringLiteral("s:") + v.toString();
    }
}

QStringList shownRow(const SourceRow &row)
{
    // The row number comes first, then the values for the named columns, then each value past them
    // prefixed with "+".
    QStringList out{QString::number(row.number)};
    for (const QVariant &v : row.values)
        out << shown(v);
    for (const QVariant &v : row.extra)
        out << QStringLiteral("+") + shown(v);
    return out;
}

QString stored(const DataFolder &folder, const QString &title, const QString &column)
{
    const auto db = folder.open(Catalog::DatabaseId::Register);
    // The column name is quoted as an identifier. The title is bound as a parameter.
    QSqlQuery q = db->exec(QStringLiteral("SELECT %1 FROM Documents WHERE Document_Title = ?").arg(quoteIdent(column)),
                           {title});
    // "<no entry>" stands for a missing row, so an entry that was not imported fails the
    // comparison instead of matching an empty value.
    return q.next() ? q.value(0).toString() : QStringLiteral("<no entry>");
}

} // namespace

void TstSpreadsheets::importedAsTheyAre_data()
{
    // The files as Excel's and LibreOffice's own libraries write them
    // (tests/fixtures/spreadsheets/make.py): accents, a number as a file
    // number, dates as dates in any display, an empty row, and in the .ods
    // a formula, spaces and paragraphs marked up, a note and the padding of
    // a sheet's end. Each row: title, file number, type, issued (sortable),
    // revision.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QList<QStringList>>("entries");
    // The expected entries on the Register sheet. The file number 1042 comes through as "1042" and
    // 7.5 as "7.5", and a missing revision is stored as an empty string.
    const QList<QStringList> register_{
        {"Qualité du système", "1042", "Manual", "2021,12,31", "B"},
        {"Plan d'évacuation", "F-7", "Procedure", "2019,04,03", "2"},
        {"Ärztliche Prüfung", "7.5", "Report", "1999,01,01", ""},
    };
    QTest::newRow("xlsx, first sheet") << "office-list.xlsx" << QString() << register_;
    // The .ods has a fourth row, where repeated spaces and a line break are kept as they are.
    QTest::newRow("ods, first sheet") << "office-list.ods" << QString()
                                      << (register_ + QList<QStringList>{{"Two   spaces\nand a second line", "42", "", "", ""}});
    // Picking "Loans" yields one entry. Its one-item row sends the check below to the borrower
    // column.
    QTest::newRow("xlsx, the sheet picked") << "office-list.xlsx" << "Loans" << QList<QStringList>{{"Second sheet entry"}};
    QTest::newRow("ods, the sheet picked") << "office-list.ods" << "Loans" << QList<QStringList>{{"Second sheet entry"}};
}

void TstSpreadsheets::importedAsTheyAre()
{
    QFETCH(QString, file);
    QFETCH(QString, sheet);
    QFETCH(QList<QStringList>, entries);
    DataFixture fx;
    const DataFolder folder(fx.dataDir());
    QCOMPARE(sourceKind(fixture(file)), SourceKind::Spreadsheet);
    // Both files list their sheets in workbook order: Register, then Loans.
    QCOMPARE(SpreadsheetSource::sheets(fixture(file)), (QStringList{"Register", "Loans"}));
    // An empty sheet name opens the first sheet.
    const std::unique_ptr<Source> source = openSource(fixture(file), sheet);
    RunState state;
    state.DataPath = fx.dataDir();
    state.CurrentLevel = QStringLiteral("Administrator");
    // Source columns are matched to register fields by name. The run uses the Administrator level.
    const Outcome out = Importer(*source, Mapping::byName(source->columns())).run(state);
    QVERIFY2(out.status == Outcome::Status::Imported, qPrintable(out.summary().join(QLatin1Char('\n'))));
    QCOMPARE(out.imported, entries.size());
    const QStringList columns{"Document_File_Number", "Document_Type", "Date_Issue_", "Revision"};
    for (const QStringList &e : entries) {
        // e[0] is the title the entry is looked up by, so the columns start at e[1] and are read
        // through columns[i - 1].
        for (int i = 1; i < e.size(); ++i)
            QCOMPARE(stored(folder, e[0], columns[i - 1]), e[i]);
        // The single entry from the Loans sheet must carry the borrower Zoë.
        if (e.size() == 1)
            QCOMPARE(stored(folder, e[0], QStringLiteral("On_Loan_To_Name")), QStringLiteral("Zoë"));
    }
}

void TstSpreadsheets::cellsRead_data()
{
    QTest::addColumn<Parts>("parts");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QList<QStringList>>("rows");   // row number, then each value, "+" before extras

    // A1 and C1 both use shared text 0, so the second becomes "Title (2)". The empty B1 becomes
    // "Column 2". In A3 the rich-text runs are joined and the phonetic rPh text is dropped.
    // Formulas give their cached values. D3 in style 1 is serial 44561.75, which becomes
    // 2021-12-31 with the fraction dropped. E3 lies past the four columns, so it is an extra. Rows
    // 2 and 4 to 6 are absent and row 9 holds no value, so none of them is read. The row numbers
    // come from r.
    QTest::newRow("xlsx: shared texts, formulas' values, kinds, gaps")
        << xlsx("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"C1\" t=\"s\"><v>0</v></c>"
                "<c r=\"D1\" t=\"inlineStr\"><is><t>Due</t></is></c></row>"
                "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>1</v></c><c r=\"B3\"><f>6*7</f><v>42</v></c>"
                "<c r=\"C3\" t=\"str\"><f>A3&amp;\"!\"</f><v>Café!</v></c><c r=\"D3\" s=\"1\"><v>44561.75</v></c>"
                "<c r=\"E3\" t=\"b\"><v>1</v></c></row>"
                "<row r=\"7\"><c r=\"B7\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c><c r=\"C7\" s=\"3\"><v>0.5</v></c>"
                "<c r=\"D7\" s=\"2\"><v>43558</v></c></row>"
                "<row r=\"8\"><c r=\"A8\" s=\"4\"><v>1.25</v></c><c r=\"D8\" t=\"d\"><v>2020-02-29T00:00:00</v></c></row>"
                "<row r=\"9\"><c r=\"A9\" s=\"1\"/></row>",
                "<si><t>Title</t></si>"
                "<si><r><rPr><b/></rPr><t xml:space=\"preserve\">Qualité </t></r><r><t>totale</t></r>"
                "<rPh sb=\"0\" eb=\"1\"><t>phonetic</t></rPh></si>")
        << QString() << QStringList{"Title", "Column 2", "Title (2)", "Due"}
        << QList<QStringList>{{"3", "s:Qualité totale", "n:42", "s:Café!", "d:2021-12-31", "+b:yes"},
                              {"7", "", "s:#DIV/0!", "n:0.5", "d:2019-04-03"},
                              {"8", "n:1.25", "", "", "d:2020-02-29"}};
    // With date1904 set, serial 0 is 1904-01-01 and 43099 is 2021-12-31. Rows without r are
    // numbered by their position, 2 and 3.
    QTest::newRow("xlsx: dates counted from 1904")
        << xlsx("<row><c t=\"inlineStr\"><is><t>Issued</t></is></c></row><row><c s=\"1\"><v>0</v></c></row>"
                "<row><c s=\"1\"><v>43099</v></c></row>",
                {}, "<workbookPr date1904=\"1\"/>")
        << QString() << QStringList{"Issued"}
        << QList<QStringList>{{"2", "d:1904-01-01"}, {"3", "d:2021-12-31"}};
    // A header cell repeated twice gives "Code" and "Code (2)". Three repeated empty rows are
    // skipped, and the row repeated twice is read as rows 5 and 6. The covered cell reads empty.
    // In text, tab, line-break and span become \t, \n and their text. The value is taken from
    // office:value, boolean-value or date-value rather than the displayed text, and the time is
    // dropped. "beyond" is a fifth cell, so it is read as an extra.
    QTest::newRow("ods: repeats, covered cells, groups, marks in text")
        << ods("<table:table-header-rows><table:table-row>"
               "<table:table-cell office:value-type=\"string\"><text:p>Title</text:p></table:table-cell>"
               "<table:table-cell table:number-columns-repeated=\"2\" office:value-type=\"string\">"
               "<text:p>Code</text:p></table:table-cell>"
               "<table:table-cell office:value-type=\"string\"><text:p>Done</text:p></table:table-cell>"
               "</table:table-row></table:table-header-rows>"
               "<table:table-row table:number-rows-repeated=\"3\"/>"
               "<table:table-row-group><table:table-row table:number-rows-repeated=\"2\">"
               "<table:table-cell office:value-type=\"string\" table:number-columns-spanned=\"2\">"
               "<text:p>A<text:tab/>B<text:line-break/><text:span>C</text:span></text:p></table:table-cell>"
               "<table:covered-table-cell/>"
               "<table:table-cell office:value-type=\"percentage\" office:value=\"0.25\"><text:p>25%</text:p>"
               "</table:table-cell>"
               "<table:table-cell office:value-type=\"boolean\" office:boolean-value=\"false\"><text:p>FALSE</text:p>"
               "</table:table-cell></table:table-row></table:table-row-group>"
               "<table:table-row><table:table-cell table:number-columns-repeated=\"3\"/>"
               "<table:table-cell office:value-type=\"date\" office:date-value=\"2024-02-29T10:30:00\">"
               "<text:p>29/02/24</text:p></table:table-cell>"
               "<table:table-cell office:value-type=\"string\"><text:p>beyond</text:p></table:table-cell>"
               "</table:table-row>")
        << QString() << QStringList{"Title", "Code", "Code (2)", "Done"}
        << QList<QStringList>{{"5", "s:A\tB\nC", "", "n:0.25", "b:no"},
                              {"6", "s:A\tB\nC", "", "n:0.25", "b:no"},
                              {"7", "", "", "", "d:2024-02-29", "+s:beyond"}};
}

void TstSpreadsheets::cellsRead()
{
    QFETCH(Parts, parts);
    QFETCH(QString, sheet);
    QFETCH(QStringList, columns);
    QFETCH(QList<QStringList>, rows);
    QTemporaryDir dir;
    // The OpenDocument parts are also saved under the .xlsx name, and the reader still reads them
    // by their content.
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    writeArchive(path, parts);
    SpreadsheetSource source(path, sheet);
    QStringList names;
    for (const SourceColumn &c : source.columns())
        names << c.name;
    QCOMPARE(names, columns);
    // Read twice: the second reading, from the start again, is the same.
    for (int reading = 0; reading < 2; ++reading) {
        // The source is rewound before each pass, and the second pass must yield the same rows as
        // the first.
        source.rewind();
        QList<QStringList> read;
        SourceRow row;
        while (source.next(row))
            read << shownRow(row);
        QCOMPARE(read, rows);
    }
}

void TstSpreadsheets::notRead_data()
{
    QTest::addColumn<QString>("name");
    // Empty bytes mean the case's parts are zipped instead of the bytes being written.
    QTest::addColumn<QByteArray>("bytes");   // empty: the parts below
    QTest::addColumn<Parts>("parts");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("says");
    QTest::newRow("not a zip archive") << "list.xlsx" << QByteArray("Title\nnot a workbook\n") << Parts{} << QString()
                                       << "is a damaged spreadsheet";
    QTest::newRow("a zip archive of something else")
        << "list.ods" << QByteArray() << Parts{{QStringLiteral("readme.txt"), "hello"}} << QString()
        << "is a damaged spreadsheet";
    // The bytes start the way an Excel 97-2003 workbook does, padded to 512 bytes. The refusal
    // names the formats that are accepted.
    QTest::newRow("an Excel 97-2003 workbook")
        << "list.xls" << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") + QByteArray(504, '\0') << Parts{} << QString()
        << "save it from the spreadsheet program as .xlsx, .ods or CSV";
    QTest::newRow("a sheet it does not have") << "list.xlsx" << QByteArray() << xlsx("<row><c t=\"inlineStr\"><is><t>T</t></is></c></row>")
                                              << "Summary" << "has no sheet named Summary";
    QTest::newRow("an ods sheet it does not have") << "list.ods" << QByteArray() << ods("") << "Summary"
                                                   << "has no sheet named Summary";
    // The <v> element is never closed, so the sheet's XML is not well-formed.
    QTest::newRow("broken XML") << "list.xlsx" << QByteArray() << xlsx("<row><c><v>1</c></row>") << QString()
                                << "is not sound XML";
    // 1048576 empty rows hold no cell, so there is no header row.
    QTest::newRow("an empty sheet") << "list.ods" << QByteArray() << ods("<table:table-row table:number-rows-repeated=\"1048576\"/>")
                                    << QString() << "is empty: it has no row that names the columns";
}

void TstSpreadsheets::notRead()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(Parts, parts);
    QFETCH(QString, sheet);
    QFETCH(QString, says);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    if (parts.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    } else {
        writeArchive(path, parts);
    }
    // Opening must throw DbError with the expected words. A source that opens fails the test.
    try {
        openSource(path, sheet);
        QFAIL("the file was taken as a source");
    } catch (const DbError &e) {
        QVERIFY2(e.message().contains(says), qPrintable(e.message()));
    }
}

void TstSpreadsheets::commandLineSheet()
{
    // pellory-import reads the sheet --table names; an unknown one is
    // refused with nothing written.
    DataFixture fx;
    const DataFolder folder(fx.dataDir());
    const ToolRun wrong = runTool(qEnvironmentVariable("PELLORY_IMPORT"),
                                  {fx.dataDir(), fixture(QStringLiteral("office-list.ods")), "--table", "Nowhere"});
    // The unknown sheet ends with exit code 1 and is named on stderr.
    QCOMPARE(wrong.exitCode, 1);
    QVERIFY2(wrong.err.contains("has no sheet named Nowhere"), qPrintable(wrong.err));
    const ToolRun run = runTool(qEnvironmentVariable("PELLORY_IMPORT"),
                                {fx.dataDir(), fixture(QStringLiteral("office-list.xlsx")), "--table", "Loans"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // The Loans sheet's one entry is imported with its borrower Zoë.
    QCOMPARE(stored(folder, QStringLiteral("Second sheet entry"), QStringLiteral("On_Loan_To_Name")), QStringLiteral("Zoë"));
}

QTEST_GUILESS_MAIN(TstSpreadsheets)
#include "tst_spreadsheets.moc"
