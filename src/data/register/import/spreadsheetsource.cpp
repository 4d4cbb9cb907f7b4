// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/register/import/spreadsheetsource.h"
#include "data/db/database.h"
#include "data/register/import/values.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QXmlStreamReader>

#include <zip.h>

#include <cmath>

namespace Import {

namespace {

// Columns beyond these are not read: Excel's own limit. An OpenDocument
// sheet says its unused columns repeat to the end of that range.
constexpr int kMaxColumns = 16384;
// A row repeated more often than this (the empty rows a sheet pads its end
// with are passed over, not repeated) is taken this often.
constexpr qint64 kMaxRepeatedRows = 1000000;
// The shared texts of an Excel workbook are held in memory: up to this many
// characters in all.
constexpr qint64 kMaxSharedTextChars = 256 * 1024 * 1024;

// The three OpenDocument namespaces: elements and attributes are matched by these URIs rather than
// by prefix, so a file may use any prefixes for them.
const QString kOdsTable = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QString kOdsOffice = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString kOdsText = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");

// Only the file's name, not its folder, for messages that tell the user what to do; damaged()
// shows the whole path in native form instead.
QString shownFile(const QString &path)
{
    return QFileInfo(path).fileName();
}

// Every fault of the file's structure ends here, so all such messages share one wording; it never
// returns, which lets callers such as formatOf end without a return value.
[[noreturn]] void damaged(const QString &path, const QString &why)
{
    throw DbError(QStringLiteral("The file %1 is a damaged spreadsheet (%2), so it cannot be read.")
                      .arg(QDir::toNativeSeparators(path), why));
}

// An open zip archive.
class Archive {
public:
    // Opens the archive read-only; when libzip refuses it, the numeric error code is turned into
    // libzip's text for it and the file is reported as no zip archive.
    explicit Archive(const QString &path) : m_path(path)
    {
        int error = 0;
        m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
        if (!m_zip) {
            zip_error_t e;
            zip_error_init_with_code(&e, error);
            const QString why = QString::fromUtf8(zip_error_strerror(&e));
            zip_error_fini(&e);
            damaged(path, QStringLiteral("it is no zip archive: %1").arg(why));
        }
    }
    // The archive is only read, so it is discarded rather than closed: nothing is written back.
    ~Archive()
    {
        if (m_zip)
            zip_discard(m_zip);
    }
    Archive(const Archive &) = delete;
    Archive &operator=(const Archive &) = delete;

    const QString &path() const { return m_path; }
    zip_t *zip() const { return m_zip; }

    bool has(const QString &name) const
    {
        return zip_name_locate(m_zip, name.toUtf8().constData(), 0) >= 0;
    }
    // The size of a part once unpacked; -1 when not known.
    qint64 size(const QString &name) const
    {
        // Used only for progress; a missing part or a size libzip does not report both give -1,
        // which XmlPart::progress turns into a negative fraction.
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat(m_zip, name.toUtf8().constData(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            return -1;
        return qint64(st.size);
    }

private:
    QString m_path;
    zip_t *m_zip = nullptr;
};

// One part of an archive, read as a stream.
class PartDevice : public QIODevice {
public:
    // The part must open, or the whole import stops as a damaged file; the device is opened for
    // reading itself, so the XML reader can use it at once.
    PartDevice(const Archive &archive, const QString &name) : m_archive(archive), m_name(name)
    {
        m_file = zip_fopen(archive.zip(), name.toUtf8().constData(), 0);
        if (!m_file)
            damaged(archive.path(), QStringLiteral("its part %1 cannot be read: %2")
                                        .arg(name, QString::fromUtf8(zip_strerror(archive.zip()))));
        m_size = archive.size(name);
        open(QIODevice::ReadOnly);
    }
    ~PartDevice() override
    {
        close();
        if (m_file)
            zip_fclose(m_file);
    }
    // The part is unpacked as it is read, so it cannot seek; Qt then reads it only forward.
    bool isSequential() const override { return true; }
    qint64 unpacked() const { return m_read; }
    qint64 unpackedSize() const { return m_size; }
    // Why the last read failed; empty when none did.
    const QString &fault() const { return m_fault; }

protected:
    // Counts the bytes actually unpacked for progress(); a failed unpack is kept as the fault and
    // reported as -1, which ends the stream for the XML reader; check() later turns it into an
    // error.
    qint64 readData(char *data, qint64 max) override
    {
        const zip_int64_t n = zip_fread(m_file, data, zip_uint64_t(max));
        if (n < 0) {
            m_fault = QStringLiteral("its part %1 cannot be unpacked: %2")
                          .arg(m_name, QString::fromUtf8(zip_file_strerror(m_file)));
            return -1;
        }
        m_read += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    const Archive &m_archive;
    QString m_name;
    zip_file_t *m_file = nullptr;
    qint64 m_size = -1;
    qint64 m_read = 0;
    QString m_fault;
};

// An XML part read as a stream, whose faults name the file.
struct XmlPart {
    // The device is declared before the reader, so it is built first and outlives it; the reader
    // keeps a pointer to it.
    XmlPart(const Archive &archive, const QString &name) : device(archive, name), xml(&device), part(name) {}

    // How far the part has been read, from 0 to 1; negative when its size
    // is not known.
    double progress() const
    {
        // For example 3 MB unpacked of a 12 MB part gives 0.25; qMin keeps it at 1 should more be
        // read than the stated size.
        const qint64 size = device.unpackedSize();
        return size > 0 ? qMin(1.0, double(device.unpacked()) / double(size)) : -1;
    }

    void check(const QString &path) const
    {
        // The device's fault is raised before any XML error, so an unpacking failure is named as
        // such and not by what the XML reader makes of the stream cut short.
        if (!device.fault().isEmpty())
            damaged(path, device.fault());
        if (xml.hasError())
            damaged(path, QStringLiteral("its part %1 is not sound XML: %2 (line %3)")
                              .arg(part, xml.errorString())
                              .arg(xml.lineNumber()));
    }

    PartDevice device;
    QXmlStreamReader xml;
    QString part;
};

// Moves to the next start of an element named so (any of them), within the
// element the reader is in; false at its end or the document's.
bool nextStart(QXmlStreamReader &xml, std::initializer_list<QLatin1String> names, int &depth)
{
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            // depth counts the elements entered, the matched one included, so a caller that
            // consumes a matched element's end itself must take one off again.
            ++depth;
            for (const QLatin1String &n : names) {
                if (xml.name() == n)
                    return true;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // An end at depth 0 is the end of the element the reader was in: it has been consumed,
            // and depth is left at -1.
            if (--depth < 0)
                return false;
        }
    }
    return false;
}

// The value of a number cell: whole numbers as whole numbers, so that a
// file number 1042 reads "1042" and not "1042.0".
QVariant numberValue(double x)
{
    // Below 2^53 a double holds every whole number exactly, so such a value is taken as a whole
    // number; 1042.5, 1e20, infinity and NaN stay doubles.
    if (std::isfinite(x) && x == std::floor(x) && std::fabs(x) < 9007199254740992.0)
        return QVariant(qlonglong(x));
    return QVariant(x);
}

bool isEmpty(const QVariant &v)
{
    return isEmptyValue(v);
}

// The column of a cell reference such as "AB12", counted from 0; -1 when it
// names none.
int columnOfReference(QStringView ref)
{
    int column = 0;
    qsizetype i = 0;
    // Letters count in base 26 with A as 1: "AB12" gives 1, then 1*26+2 = 28, and 27 is returned;
    // the digits are not read.
    for (; i < ref.size() && ref[i].isLetter(); ++i) {
        const char16_t c = ref[i].toUpper().unicode();
        if (c < u'A' || c > u'Z')
            return -1;
        column = column * 26 + (c - u'A' + 1);
        // A reference past the last column, or letters outside A to Z, give -1; the caller then
        // places the cell after the cells it already has.
        if (column > kMaxColumns)
            return -1;
    }
    return i == 0 ? -1 : column - 1;
}

// Whether an Excel number format shows a date: the built-in date formats,
// and any format whose codes (outside quoted text, escaped characters and
// [bracketed] parts) name a day, a month or a year.
bool isDateFormat(int id, const QString &code)
{
    // These ids are built-in formats that carry no format code in the file, so they are known by
    // id alone.
    if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58))
        return true;
    if (code.isEmpty())
        return false;
    // Scans the code letter by letter, leaving quoted text and [bracketed] parts unread; for
    // "dd/mm/yyyy" day, month and year are set, while "[h]:mm:ss" sets only month, hour and
    // second.
    bool quoted = false, bracket = false, day = false, month = false, year = false, hour = false, second = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (quoted) {
            quoted = c != QLatin1Char('"');
            continue;
        }
        if (bracket) {
            bracket = c != QLatin1Char(']');
            continue;
        }
        switch (c.toLower().unicode()) {
        case '"': quoted = true; break;
        case '[': bracket = true; break;
        case '\\':
        case '_':
        // The character after an escape, a padding or a fill mark is literal text, so it is
        // stepped over.
        case '*': ++i; break;
        case ';': i = code.size(); break;   // the first section decides
        case 'd': day = true; break;
        case 'y': year = true; break;
        case 'm': month = true; break;
        case 'h': hour = true; break;
        case 's': second = true; break;
        default: break;
        }
    }
    // "mm" beside hours or seconds is minutes.
    return day || year || (month && !hour && !second);
}

// The date of an Excel serial number.
QDate excelDate(double serial, bool from1904)
{
    // Negative, infinite or too large serials give no date, and the caller then keeps the number
    // itself; the time of day in the fraction is dropped by the floor.
    if (!std::isfinite(serial) || serial < 0 || serial > 2958465.0)   // 31 December 9999
        return {};
    const qint64 days = qint64(std::floor(serial));
    if (from1904)
        return QDate(1904, 1, 1).addDays(days);
    // Excel counts 29 February 1900, which did not exist: serial 60.
    if (days == 0 || days == 60)
        return {};
    return QDate(1899, 12, 31).addDays(days < 60 ? days : days - 1);
}

} // namespace

// Reads the rows of one sheet, from its first row each time it is started.
class SpreadsheetSource::Reader {
public:
    // Virtual, so that OwningReader and the readers it holds are destroyed through this base.
    virtual ~Reader() = default;
    // Starts at the first row again.
    virtual void restart() = 0;
    // The next row that holds anything: its number and its cells (trailing
    // empty cells left off). False after the last.
    virtual bool nextRow(qint64 &number, QVariantList &cells) = 0;
    virtual double progress() const = 0;
};

namespace {

// --- Excel workbooks -------------------------------------------------------

struct XlsxSheet {
    QString name;
    QString part;
};

struct XlsxWorkbook {
    QList<XlsxSheet> sheets;
    bool from1904 = false;
};

// Targets relative to the workbook are joined to "xl": "worksheets/sheet1.xml" becomes
// "xl/worksheets/sheet1.xml"; a target starting with "/" is taken from the archive's root with the
// slash removed, and cleanPath resolves any "..".
QString joinedPartName(const QString &base, const QString &target)
{
    if (target.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(target.mid(1));
    return QDir::cleanPath(base + QLatin1Char('/') + target);
}

XlsxWorkbook readWorkbook(const Archive &archive)
{
    XlsxWorkbook book;
    // Names and relationship ids are kept in the workbook's order, which is the order the sheets
    // are listed in.
    QList<QPair<QString, QString>> named;   // name, relationship
    {
        XmlPart part(archive, QStringLiteral("xl/workbook.xml"));
        auto &xml = part.xml;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("workbookPr")) {
                // The workbook's date system decides the base of every serial date in it; both "1"
                // and "true" select the 1904 base.
                const QStringView v = xml.attributes().value(QLatin1String("date1904"));
                book.from1904 = v == QLatin1String("1") || v == QLatin1String("true");
            } else if (xml.name() == QLatin1String("sheet")) {
                QString rel;
                // The relationship id is matched by local name alone, so it is found whatever
                // prefix its namespace has.
                for (const QXmlStreamAttribute &a : xml.attributes()) {
                    if (a.name() == QLatin1String("id"))
                        rel = a.value().toString();
                }
                named.append({xml.attributes().value(QLatin1String("name")).toString(), rel});
            }
        }
        part.check(archive.path());
    }
    QHash<QString, QString> targets;
    const QString rels = QStringLiteral("xl/_rels/workbook.xml.rels");
    if (archive.has(rels)) {
        XmlPart part(archive, rels);
        auto &xml = part.xml;
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("Relationship"))
                targets.insert(xml.attributes().value(QLatin1String("Id")).toString(),
                               joinedPartName(QStringLiteral("xl"),
                                              xml.attributes().value(QLatin1String("Target")).toString()));
        }
        part.check(archive.path());
    }
    // A sheet whose relationship is missing, or which has no relationships part at all, is looked
    // for under the usual part name by its position: the third sheet in "sheet3.xml".
    for (int i = 0; i < named.size(); ++i) {
        QString part = targets.value(named[i].second);
        if (part.isEmpty())
            part = QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1);
        book.sheets.append({named[i].first, part});
    }
    return book;
}

// The text of an element holding text runs (<si> or <is>): its <t> texts,
// phonetic readings left out. The reader ends on the element's end.
QString runText(QXmlStreamReader &xml)
{
    QString text;
    int depth = 0;
    // depth counts only the elements entered here; <t> and <rPh> are read or skipped whole, so
    // their ends are never seen, and an end at depth 0 is the element's own.
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == QLatin1String("rPh")) {
                xml.skipCurrentElement();
            } else if (xml.name() == QLatin1String("t")) {
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
            } else {
                ++depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth-- == 0)
                break;
        }
    }
    return text;
}

QStringList readSharedTexts(const Archive &archive)
{
    QStringList texts;
    const QString name = QStringLiteral("xl/sharedStrings.xml");
    if (!archive.has(name))
        return texts;
    XmlPart part(archive, name);
    auto &xml = part.xml;
    // The limit counts all shared texts read, so a workbook with many short texts reaches it as
    // surely as one with a few long ones.
    qint64 chars = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si")) {
            texts.append(runText(xml));
            chars += texts.constLast().size();
            if (chars > kMaxSharedTextChars)
                throw DbError(QStringLiteral("The file %1 holds more text than Pellory reads from a spreadsheet "
                                             "(%2 million characters); save the sheet as CSV and import that.")
                                  .arg(shownFile(archive.path()))
                                  .arg(kMaxSharedTextChars / 1000000));
        }
    }
    part.check(archive.path());
    return texts;
}

// Which cell styles show dates, by their index.
QList<bool> readDateStyles(const Archive &archive)
{
    QList<bool> dates;
    const QString name = QStringLiteral("xl/styles.xml");
    if (!archive.has(name))
        return dates;
    XmlPart part(archive, name);
    auto &xml = part.xml;
    QHash<int, QString> codes;
    // Only the xf entries inside cellXfs count: cells name their style by position in that list,
    // and the xf entries of other lists would shift the positions.
    bool inCellFormats = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == QLatin1String("numFmt")) {
                codes.insert(xml.attributes().value(QLatin1String("numFmtId")).toInt(),
                             xml.attributes().value(QLatin1String("formatCode")).toString());
            } else if (xml.name() == QLatin1String("cellXfs")) {
                inCellFormats = true;
            } else if (inCellFormats && xml.name() == QLatin1String("xf")) {
                const int id = xml.attributes().value(QLatin1String("numFmtId")).toInt();
                // A custom code is found only when its numFmt has been met before this xf; a
                // built-in id needs no code.
                dates.append(isDateFormat(id, codes.value(id)));
            }
        } else if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("cellXfs")) {
            inCellFormats = false;
        }
    }
    part.check(archive.path());
    return dates;
}

class XlsxReader : public SpreadsheetSource::Reader {
public:
    // Shared texts and date styles are read once, before the sheet, because the sheet's cells
    // refer to them by index; restart() then opens the sheet's part.
    XlsxReader(const Archive &archive, const QString &part, bool from1904)
        : m_archive(archive), m_part(part), m_from1904(from1904)
    {
        m_shared = readSharedTexts(archive);
        m_dateStyles = readDateStyles(archive);
        restart();
    }

    void restart() override
    {
        // The old stream is freed before the new one is opened, so the part is never open twice.
        m_stream.reset();
        m_stream = std::make_unique<XmlPart>(m_archive, m_part);
        m_lastRow = 0;
    }

    bool nextRow(qint64 &number, QVariantList &cells) override
    {
        auto &xml = m_stream->xml;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("row"))
                continue;
            bool ok = false;
            const qint64 r = xml.attributes().value(QLatin1String("r")).toLongLong(&ok);
            // Row numbers only rise: rows r=1 and r=5 keep those numbers, a row without r after
            // them is 6, and an r that is not above the last number is taken as the next one.
            number = ok && r > m_lastRow ? r : m_lastRow + 1;
            m_lastRow = number;
            cells.clear();
            readCells(xml, cells);
            m_stream->check(m_archive.path());
            // Trailing empty cells are removed, so a row with only empty cells is passed over
            // although its number has been counted.
            while (!cells.isEmpty() && isEmpty(cells.constLast()))
                cells.removeLast();
            if (!cells.isEmpty())
                return true;
        }
        m_stream->check(m_archive.path());
        return false;
    }

    double progress() const override { return m_stream->progress(); }

private:
    // Reads the cells of the row the reader is at, up to its end.
    void readCells(QXmlStreamReader &xml, QVariantList &cells)
    {
        int depth = 0;
        // Each cell is found within the row; the values in it are looked for within the cell, so a
        // <v> outside a cell is not taken.
        while (nextStart(xml, {QLatin1String("c")}, depth)) {
            const QXmlStreamAttributes a = xml.attributes();
            int column = columnOfReference(a.value(QLatin1String("r")));
            if (column < 0)
                column = int(cells.size());
            const QStringView type = a.value(QLatin1String("t"));
            const int style = a.value(QLatin1String("s")).toInt();
            QString raw;
            bool inlineText = false;
            int inner = 0;
            while (nextStart(xml, {QLatin1String("v"), QLatin1String("is")}, inner)) {
                if (xml.name() == QLatin1String("v")) {
                    raw = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                } else {
                    raw = runText(xml);
                    inlineText = true;
                }
                // readElementText and runText consume the value's end, which nextStart would
                // otherwise count, so the depth it added is taken back here.
                --inner;
            }
            // The inner loop ended on the cell's end, so the depth nextStart added for the cell is
            // taken back.
            --depth;
            // A cell is dropped only when its column came from its place in the row and lies past
            // the column limit.
            if (column >= kMaxColumns)
                continue;
            while (cells.size() <= column)
                cells.append(QVariant());
            cells[column] = value(type, style, raw, inlineText);
        }
    }

    QVariant value(QStringView type, int style, const QString &raw, bool inlineText) const
    {
        // Inline texts, formula texts and error cells are kept as their text, even when empty.
        if (inlineText || type == QLatin1String("inlineStr") || type == QLatin1String("str")
            || type == QLatin1String("e"))
            return raw;
        if (raw.isEmpty())
            return QVariant();
        if (type == QLatin1String("s")) {
            bool ok = false;
            const int i = raw.toInt(&ok);
            // A shared text index that is not a number or lies outside the list read gives an
            // empty cell rather than an error.
            return ok && i >= 0 && i < m_shared.size() ? QVariant(m_shared[i]) : QVariant();
        }
        if (type == QLatin1String("b"))
            return raw == QLatin1String("1") || raw == QLatin1String("true");
        if (type == QLatin1String("d")) {
            const QDate d = QDate::fromString(raw.left(10), Qt::ISODate);
            return d.isValid() ? QVariant(d) : QVariant(raw);
        }
        bool ok = false;
        const double x = raw.toDouble(&ok);
        if (!ok)
            return raw;
        // A number is a date only when its style index falls within the styles read and that style
        // shows a date; with no styles part every number stays a number.
        if (style >= 0 && style < m_dateStyles.size() && m_dateStyles[style]) {
            const QDate d = excelDate(x, m_from1904);
            if (d.isValid())
                return d;
        }
        return numberValue(x);
    }

    const Archive &m_archive;
    QString m_part;
    bool m_from1904 = false;
    QStringList m_shared;
    QList<bool> m_dateStyles;
    std::unique_ptr<XmlPart> m_stream;
    qint64 m_lastRow = 0;
};

// --- OpenDocument spreadsheets --------------------------------------------

const QString kOdsContent = QStringLiteral("content.xml");

bool isOdsTable(const QXmlStreamReader &xml)
{
    return xml.name() == QLatin1String("table") && xml.namespaceUri() == kOdsTable;
}

QString odsTableName(const QXmlStreamReader &xml)
{
    return xml.attributes().value(kOdsTable, QLatin1String("name")).toString();
}

QStringList odsSheets(const Archive &archive)
{
    QStringList names;
    XmlPart part(archive, kOdsContent);
    auto &xml = part.xml;
    while (!xml.atEnd()) {
        // Only names are wanted here, so each table is skipped whole once its name is taken, and
        // tables within cells are never reached.
        if (xml.readNext() == QXmlStreamReader::StartElement && isOdsTable(xml)) {
            names.append(odsTableName(xml));
            xml.skipCurrentElement();
        }
    }
    part.check(archive.path());
    return names;
}

// The text of a paragraph or a span in it: spaces, tabs and line breaks as
// the marks that stand for them say; notes left out. The reader ends on the
// element's end.
void appendOdsText(QXmlStreamReader &xml, QString &text)
{
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::Characters) {
            text += xml.text();
        } else if (token == QXmlStreamReader::StartElement) {
            const bool isText = xml.namespaceUri() == kOdsText;
            // A run of spaces is one mark with a count, bounded from 1 to 1000 spaces; without a
            // count it is one space.
            if (isText && xml.name() == QLatin1String("s")) {
                bool ok = false;
                const int n = xml.attributes().value(kOdsText, QLatin1String("c")).toInt(&ok);
                text += QString(ok ? qBound(1, n, 1000) : 1, QLatin1Char(' '));
                xml.skipCurrentElement();
            } else if (isText && xml.name() == QLatin1String("tab")) {
                text += QLatin1Char('\t');
                xml.skipCurrentElement();
            } else if (isText && xml.name() == QLatin1String("line-break")) {
                text += QLatin1Char('\n');
                xml.skipCurrentElement();
            } else if (xml.name() == QLatin1String("annotation") || xml.name() == QLatin1String("note")) {
                xml.skipCurrentElement();
            } else {
                // Spans and links hold text of their own: their text is read by the same rules,
                // and the call returns on their end.
                appendOdsText(xml, text);
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // The end met here is the end of the element this call was made for, since ends of the
            // elements inside are consumed by the calls for them.
            return;
        }
    }
}

class OdsReader : public SpreadsheetSource::Reader {
public:
    OdsReader(const Archive &archive, const QString &sheet) : m_archive(archive), m_sheet(sheet) { restart(); }

    void restart() override
    {
        // Reads content.xml anew up to the start of the table named m_sheet; depth 0 then means
        // the reader is directly within it. No such table throws, once the part has been checked.
        m_stream.reset();
        m_stream = std::make_unique<XmlPart>(m_archive, kOdsContent);
        m_repeat = 0;
        m_lastRow = 0;
        m_depth = -1;
        auto &xml = m_stream->xml;
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && isOdsTable(xml)) {
                if (odsTableName(xml) == m_sheet) {
                    m_depth = 0;
                    return;
                }
                xml.skipCurrentElement();
            }
        }
        m_stream->check(m_archive.path());
        throw DbError(QStringLiteral("The file %1 has no sheet named %2.").arg(shownFile(m_archive.path()), m_sheet));
    }

    bool nextRow(qint64 &number, QVariantList &cells) override
    {
        // A row marked as repeated is handed out again from the copy kept, one number at a time,
        // before the stream is read further.
        if (m_repeat > 0) {
            --m_repeat;
            number = ++m_lastRow;
            cells = m_repeated;
            return true;
        }
        if (m_depth < 0)
            return false;
        auto &xml = m_stream->xml;
        // Rows may stand in groups and header sections: any depth within the
        // table, but not in a table of a cell.
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::EndElement) {
                // Each end within the table leaves a group the loop entered; one below 0 is the
                // table's own end, after which every later call returns false.
                if (--m_depth < 0)
                    break;
                continue;
            }
            if (token != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() != QLatin1String("table-row") || xml.namespaceUri() != kOdsTable) {
                // Column definitions and tables nested in the sheet are skipped whole; row groups
                // and header sections are entered, so their rows are read like the others.
                if (xml.name() == QLatin1String("table-column") || isOdsTable(xml))
                    xml.skipCurrentElement();
                else
                    ++m_depth;
                continue;
            }
            bool ok = false;
            qint64 times = xml.attributes().value(kOdsTable, QLatin1String("number-rows-repeated")).toLongLong(&ok);
            if (!ok || times < 1)
                times = 1;
            cells.clear();
            readCells(xml, cells);
            m_stream->check(m_archive.path());
            while (!cells.isEmpty() && isEmpty(cells.constLast()))
                cells.removeLast();
            // An empty row still counts all its repeats: 100 repeated empty rows and then a row
            // with data give that row a number 100 past the last one, as in the sheet.
            if (cells.isEmpty()) {
                m_lastRow += times;
                continue;
            }
            number = ++m_lastRow;
            // A row repeated 3 times gives its number now and two more from m_repeat; a repeat
            // beyond kMaxRepeatedRows is cut to that many.
            m_repeat = qMin(times, kMaxRepeatedRows) - 1;
            if (m_repeat > 0)
                m_repeated = cells;
            return true;
        }
        m_stream->check(m_archive.path());
        m_depth = -1;
        return false;
    }

    double progress() const override { return m_stream->progress(); }

private:
    void readCells(QXmlStreamReader &xml, QVariantList &cells)
    {
        // column counts in the sheet's columns, repeats included, so a cell after a repeated one
        // lands in its true column.
        qsizetype column = 0;
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::EndElement)
                return;   // the row's end
            if (token != QXmlStreamReader::StartElement)
                continue;
            const bool cell = xml.namespaceUri() == kOdsTable
                && (xml.name() == QLatin1String("table-cell") || xml.name() == QLatin1String("covered-table-cell"));
            if (!cell) {
                xml.skipCurrentElement();
                continue;
            }
            bool ok = false;
            qint64 times = xml.attributes().value(kOdsTable, QLatin1String("number-columns-repeated")).toLongLong(&ok);
            if (!ok || times < 1)
                times = 1;
            const QVariant v = cellValue(xml);
            // An empty cell only moves the column on, so the padding cells that repeat to the last
            // column cost nothing.
            if (isEmpty(v)) {
                column += times;
                continue;
            }
            // A repeated cell that holds a value is written into each column it covers, up to the
            // column limit.
            for (qint64 i = 0; i < times && column < kMaxColumns; ++i, ++column) {
                while (cells.size() <= column)
                    cells.append(QVariant());
                cells[column] = v;
            }
        }
    }

    // The value of the cell the reader is at; it ends on the cell's end.
    static QVariant cellValue(QXmlStreamReader &xml)
    {
        // The attributes are copied before the cell's content is read, since reading moves the
        // reader on; the text shown is gathered first and serves when no typed value can be taken.
        const QXmlStreamAttributes a = xml.attributes();
        const QStringView type = a.value(kOdsOffice, QLatin1String("value-type"));
        QString text;
        bool first = true;
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::EndElement)
                break;
            if (token != QXmlStreamReader::StartElement)
                continue;
            if (xml.namespaceUri() == kOdsText && xml.name() == QLatin1String("p")) {
                // Each paragraph of a cell is one line of its text, joined by line breaks.
                if (!first)
                    text += QLatin1Char('\n');
                first = false;
                appendOdsText(xml, text);
            } else {
                xml.skipCurrentElement();   // notes, drawings, tables in cells
            }
        }
        // Numbers, percentages and money are read from the stored value, not from the text shown;
        // a stored value that is not a number gives the shown text.
        if (type == QLatin1String("float") || type == QLatin1String("percentage")
            || type == QLatin1String("currency")) {
            bool ok = false;
            const double x = a.value(kOdsOffice, QLatin1String("value")).toDouble(&ok);
            return ok ? numberValue(x) : QVariant(text);
        }
        // Only the first ten characters of the stored value are read, so a time after the date is
        // dropped.
        if (type == QLatin1String("date")) {
            const QDate d = QDate::fromString(a.value(kOdsOffice, QLatin1String("date-value")).left(10).toString(),
                                              Qt::ISODate);
            return d.isValid() ? QVariant(d) : QVariant(text);
        }
        if (type == QLatin1String("boolean"))
            return a.value(kOdsOffice, QLatin1String("boolean-value")) == QLatin1String("true");
        // A stored string value is preferred to the text shown; any other type, or none, gives the
        // text shown, or an empty cell when there is none.
        if (type == QLatin1String("string") && a.hasAttribute(kOdsOffice, QLatin1String("string-value")))
            return a.value(kOdsOffice, QLatin1String("string-value")).toString();
        return text.isEmpty() ? QVariant() : QVariant(text);
    }

    const Archive &m_archive;
    QString m_sheet;
    std::unique_ptr<XmlPart> m_stream;
    int m_depth = -1;   // within the sheet's table; -1 when past its end
    qint64 m_lastRow = 0;
    qint64 m_repeat = 0;
    QVariantList m_repeated;
};

SpreadsheetSource::Format formatOf(const Archive &archive)
{
    if (archive.has(QStringLiteral("xl/workbook.xml")))
        return SpreadsheetSource::Format::Xlsx;
    if (archive.has(kOdsContent)) {
        // A content.xml alone is not enough: the mimetype part must read the OpenDocument
        // spreadsheet type, leading and trailing blanks ignored; at most 63 bytes are read into a
        // zeroed buffer.
        const zip_int64_t i = zip_name_locate(archive.zip(), "mimetype", 0);
        if (i >= 0) {
            char buffer[64] = {};
            if (zip_file_t *f = zip_fopen_index(archive.zip(), zip_uint64_t(i), 0)) {
                const zip_int64_t n = zip_fread(f, buffer, sizeof buffer - 1);
                zip_fclose(f);
                if (n > 0 && QByteArray(buffer, int(n)).trimmed()
                        == QByteArrayLiteral("application/vnd.oasis.opendocument.spreadsheet"))
                    return SpreadsheetSource::Format::Ods;
            }
        }
    }
    damaged(archive.path(), QStringLiteral("it is a zip archive, but not an Excel workbook (.xlsx) or an "
                                           "OpenDocument spreadsheet (.ods)"));
}

QStringList sheetNames(const Archive &archive, SpreadsheetSource::Format format)
{
    if (format == SpreadsheetSource::Format::Ods)
        return odsSheets(archive);
    QStringList names;
    for (const XlsxSheet &s : readWorkbook(archive).sheets)
        names.append(s.name);
    return names;
}

} // namespace

namespace {

// A reader with the archive it reads, which outlives it.
class OwningReader : public SpreadsheetSource::Reader {
public:
    // The readers keep only references to the archive, so this pairs them with it: the source
    // holds both as one reader.
    OwningReader(std::unique_ptr<Archive> archive, std::unique_ptr<SpreadsheetSource::Reader> reader)
        : m_archive(std::move(archive)), m_reader(std::move(reader))
    {
    }
    // The reader goes before the archive it refers to.
    ~OwningReader() override { m_reader.reset(); }
    void restart() override { m_reader->restart(); }
    bool nextRow(qint64 &number, QVariantList &cells) override { return m_reader->nextRow(number, cells); }
    double progress() const override { return m_reader->progress(); }

private:
    std::unique_ptr<Archive> m_archive;
    std::unique_ptr<SpreadsheetSource::Reader> m_reader;
};

} // namespace

SpreadsheetSource::SpreadsheetSource(const QString &path, const QString &sheet) : m_path(path)
{
    // The archive is made on the heap so that its address stays fixed when it is moved into the
    // OwningReader at the end, while the readers keep references to it.
    auto archive = std::make_unique<Archive>(path);
    m_format = formatOf(*archive);
    std::unique_ptr<Reader> reader;
    if (m_format == Format::Xlsx) {
        const XlsxWorkbook book = readWorkbook(*archive);
        if (book.sheets.isEmpty())
            damaged(path, QStringLiteral("its workbook names no sheet"));
        // With no name asked for, the workbook's first sheet is taken; otherwise the first sheet
        // of that name.
        const XlsxSheet *chosen = sheet.isEmpty() ? &book.sheets.first() : nullptr;
        for (const XlsxSheet &s : book.sheets) {
            if (!chosen && s.name == sheet)
                chosen = &s;
        }
        if (!chosen)
            throw DbError(QStringLiteral("The file %1 has no sheet named %2.").arg(shownFile(path), sheet));
        if (!archive->has(chosen->part))
            damaged(path, QStringLiteral("the sheet %1 is missing from it").arg(chosen->name));
        m_sheet = chosen->name;
        reader = std::make_unique<XlsxReader>(*archive, chosen->part, book.from1904);
    } else {
        m_sheet = sheet;
        if (m_sheet.isEmpty()) {
            const QStringList names = odsSheets(*archive);
            if (names.isEmpty())
                damaged(path, QStringLiteral("it holds no sheet"));
            m_sheet = names.first();
        }
        reader = std::make_unique<OdsReader>(*archive, m_sheet);
    }
    m_reader = std::make_unique<OwningReader>(std::move(archive), std::move(reader));

    // The first row that holds anything names the columns; any empty rows before it are passed
    // over, and every column is taken as text here, with duplicate names made unique.
    qint64 number = 0;
    QVariantList header;
    if (!m_reader->nextRow(number, header))
        throw DbError(QStringLiteral("The sheet %1 of the file %2 is empty: it has no row that names the columns.")
                          .arg(m_sheet, shownFile(path)));
    QStringList names;
    for (const QVariant &v : std::as_const(header))
        names.append(textOf(v));
    for (const QString &n : uniqueColumnNames(names))
        m_columns.append({n, ValueKind::Text});
}

SpreadsheetSource::~SpreadsheetSource() = default;

QStringList SpreadsheetSource::sheets(const QString &path)
{
    const Archive archive(path);
    return sheetNames(archive, formatOf(archive));
}

// A cheap test that reads no XML: the first four bytes must be a zip archive's signature, and the
// archive must hold the parts that mark a workbook or an OpenDocument file; the mimetype's content
// is checked only later, by formatOf.
bool SpreadsheetSource::isSpreadsheet(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.read(4) != QByteArrayLiteral("PK\x03\x04"))
        return false;
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!zip)
        return false;
    // The archive is discarded before the result is returned, whichever way the test ends.
    const bool found = zip_name_locate(zip, "xl/workbook.xml", 0) >= 0
        || (zip_name_locate(zip, "content.xml", 0) >= 0 && zip_name_locate(zip, "mimetype", 0) >= 0);
    zip_discard(zip);
    return found;
}

QString SpreadsheetSource::name() const
{
    return QStringLiteral("the sheet %1 of the file %2").arg(m_sheet, shownFile(m_path));
}

void SpreadsheetSource::rewind()
{
    // The header row is read again and thrown away, so that next() starts at the first data row as
    // it did after the constructor.
    m_reader->restart();
    qint64 number = 0;
    QVariantList header;
    m_reader->nextRow(number, header);
}

bool SpreadsheetSource::next(SourceRow &row)
{
    QVariantList cells;
    if (!m_reader->nextRow(row.number, cells))
        return false;
    const qsizetype n = m_columns.size();
    // Values are cut or filled to the column count: with three columns, cells [a, b, c, d, e] give
    // values [a, b, c] and extra [d, e], and cells [a] give values [a, null, null] and no extra.
    row.values = cells.mid(0, n);
    while (row.values.size() < n)
        row.values.append(QVariant());
    row.extra = cells.size() > n ? cells.mid(n) : QVariantList();
    row.fault.clear();
    return true;
}

double SpreadsheetSource::progress() const
{
    // How far the sheet's part has been unpacked; for an OpenDocument file this part is
    // content.xml, which holds all of its sheets, and the value is negative when its size is not
    // known.
    return m_reader->progress();
}

} // namespace Import
