#include "data/register/import/csvsource.h"
#include "data/db/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>

namespace Import {

namespace {

// Windows-1252 where it differs from Latin-1 (0x80 to 0x9f); the five bytes
// it leaves unassigned keep their Latin-1 meaning.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString fromWindows1252(const QByteArray &bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar b = uchar(bytes[i]);
        d[i] = (b >= 0x80 && b < 0xa0) ? QChar(kCp1252High[b - 0x80]) : QChar(b);
    }
    return out;
}

bool isLineEnd(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// How many records of the file's start are looked at to find the separator.
constexpr int kSampleRecords = 30;

} // namespace

QString CsvSource::decode(const QByteArray &bytes, Encoding *found)
{
    auto set = [&](Encoding e) {
        if (found)
            *found = e;
    };
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        set(Encoding::Utf8);
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    }
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        set(Encoding::Utf16);
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                             QStringConverter::Flag::Stateless);
        return utf16.decode(QByteArrayView(bytes).sliced(2));
    }
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        set(Encoding::Utf8);
        return text;
    }
    // Bytes that are not UTF-8 are an older Windows text: Latin-1 with the
    // printable characters of Windows-1252 (quotes, dashes, the euro sign).
    set(Encoding::Windows1252);
    return fromWindows1252(bytes);
}

QString CsvSource::encodingName(Encoding e)
{
    switch (e) {
    case Encoding::Utf8: return QStringLiteral("UTF-8");
    case Encoding::Utf16: return QStringLiteral("UTF-16");
    case Encoding::Windows1252: return QStringLiteral("Windows-1252 (Latin-1)");
    }
    return {};
}

QString CsvSource::separatorName(QChar c)
{
    if (c == QLatin1Char(';'))
        return QStringLiteral("semicolon");
    if (c == QLatin1Char('\t'))
        return QStringLiteral("tab");
    return QStringLiteral("comma");
}

CsvSource::CsvSource(const QString &path) : m_path(path)
{
    if (const QFileInfo info(path); info.exists() && !info.isFile())
        throw DbError(QStringLiteral("%1 is not a regular file (a device, a pipe, a socket or a folder), so it is not "
                                     "read as a CSV file.")
                          .arg(QDir::toNativeSeparators(path)));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("The file %1 cannot be read: %2").arg(QDir::toNativeSeparators(path), f.errorString()));
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw DbError(QStringLiteral("The file %1 cannot be read: %2").arg(QDir::toNativeSeparators(path), f.errorString()));
    f.close();
    m_text = decode(bytes, &m_encoding);
    bytes = QByteArray();

    Cursor c;
    // A first line "sep=;" (as some spreadsheets write) names the separator.
    if (m_text.startsWith(QLatin1String("sep="), Qt::CaseInsensitive) && m_text.size() > 4
        && !isLineEnd(m_text[4]) && (m_text.size() == 5 || isLineEnd(m_text[5]))) {
        m_separator = m_text[4];
        c.pos = 5;
        if (c.pos < m_text.size() && m_text[c.pos] == QLatin1Char('\r'))
            ++c.pos;
        if (c.pos < m_text.size() && m_text[c.pos] == QLatin1Char('\n'))
            ++c.pos;
        c.line = 2;
    } else {
        m_separator = findSeparator(c);
    }

    QStringList header;
    qint64 line = 0;
    QString fault;
    if (!readRecord(c, m_separator, header, line, fault))
        throw DbError(QStringLiteral("The file %1 is empty: it has no line that names the columns.")
                          .arg(QDir::toNativeSeparators(path)));
    QSet<QString> seen;
    for (int i = 0; i < header.size(); ++i) {
        QString n = header[i].simplified();
        if (n.isEmpty())
            n = QStringLiteral("Column %1").arg(i + 1);
        const QString base = n;
        for (int k = 2; seen.contains(n.toLower()); ++k)
            n = QStringLiteral("%1 (%2)").arg(base).arg(k);
        seen.insert(n.toLower());
        m_columns.append({n, ValueKind::Text});
    }
    m_body = c;
    m_cursor = c;
}

QString CsvSource::name() const
{
    return QStringLiteral("the file %1").arg(QFileInfo(m_path).fileName());
}

void CsvSource::rewind()
{
    m_cursor = m_body;
}

double CsvSource::progress() const
{
    return m_text.isEmpty() ? 1.0 : double(m_cursor.pos) / double(m_text.size());
}

bool CsvSource::next(SourceRow &row)
{
    QStringList fields;
    if (!readRecord(m_cursor, m_separator, fields, row.number, row.fault))
        return false;
    const qsizetype n = m_columns.size();
    row.values.clear();
    row.values.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        row.values.append(i < fields.size() ? QVariant(fields[i]) : QVariant());
    row.extra.clear();
    for (qsizetype i = n; i < fields.size(); ++i)
        row.extra.append(fields[i]);
    if (row.fault.isEmpty()) {
        qsizetype extra = 0;
        for (qsizetype i = n; i < fields.size(); ++i)
            extra += fields[i].isEmpty() ? 0 : 1;
        if (extra > 0)
            row.fault = QStringLiteral("it holds %1 values, but the first line names %2 columns")
                            .arg(fields.size()).arg(n);
    }
    return true;
}

bool CsvSource::readRecord(Cursor &c, QChar sep, QStringList &fields, qint64 &firstLine, QString &fault) const
{
    const QChar quote = QLatin1Char('"');
    const qsizetype n = m_text.size();
    const QChar *t = m_text.constData();
    // A line end of one or two characters (CR LF, LF or CR).
    auto passLineEnd = [&] {
        if (t[c.pos] == QLatin1Char('\r') && c.pos + 1 < n && t[c.pos + 1] == QLatin1Char('\n'))
            ++c.pos;
        ++c.pos;
        ++c.line;
    };
    fault.clear();
    for (;;) {
        fields.clear();
        if (c.pos >= n)
            return false;
        firstLine = c.line;
        QString field;
        bool quoted = false;      // the field began with a quote
        bool inQuotes = false;
        bool any = false;         // the record holds a separator or a quote
        while (c.pos < n) {
            const QChar ch = t[c.pos];
            if (inQuotes) {
                if (ch == quote) {
                    if (c.pos + 1 < n && t[c.pos + 1] == quote) {
                        field += quote;
                        c.pos += 2;
                    } else {
                        inQuotes = false;
                        ++c.pos;
                    }
                } else if (isLineEnd(ch)) {
                    // A line break inside a value is kept as one "\n".
                    passLineEnd();
                    field += QLatin1Char('\n');
                } else {
                    qsizetype end = c.pos + 1;
                    while (end < n && t[end] != quote && !isLineEnd(t[end]))
                        ++end;
                    field += QStringView(t + c.pos, end - c.pos);
                    c.pos = end;
                }
                continue;
            }
            if (ch == sep) {
                fields.append(field);
                field.clear();
                quoted = false;
                any = true;
                ++c.pos;
            } else if (isLineEnd(ch)) {
                passLineEnd();
                break;
            } else if (ch == quote && !quoted && field.trimmed().isEmpty()) {
                // Blanks before the opening quote belong to no value.
                field.clear();
                quoted = true;
                inQuotes = true;
                any = true;
                ++c.pos;
            } else {
                // Text after a closing quote, or a quote inside an unquoted
                // value, is taken as it stands: the run up to the next
                // separator, quote or line end at once.
                qsizetype end = c.pos + 1;
                while (end < n && t[end] != sep && t[end] != quote && !isLineEnd(t[end]))
                    ++end;
                field += QStringView(t + c.pos, end - c.pos);
                c.pos = end;
            }
        }
        if (inQuotes)
            fault = QStringLiteral("a quoted value begun here is never closed, so the rest of the file was read into it");
        fields.append(field);
        if (!any && fields.size() == 1 && fields[0].isEmpty())
            continue;   // an empty line
        return true;
    }
}

QChar CsvSource::findSeparator(const Cursor &start) const
{
    // The separator whose records agree best with the first one in the
    // number of values, among those that make the first record hold more
    // than one value.
    const QChar candidates[] = {QLatin1Char(','), QLatin1Char(';'), QLatin1Char('\t')};
    QChar best = candidates[0];
    int bestAgreeing = -1;
    qsizetype bestColumns = 0;
    for (QChar sep : candidates) {
        Cursor c = start;
        QStringList fields;
        qint64 line = 0;
        QString fault;
        if (!readRecord(c, sep, fields, line, fault))
            break;
        const qsizetype columns = fields.size();
        if (columns < 2)
            continue;
        int agreeing = 0;
        for (int i = 0; i < kSampleRecords && readRecord(c, sep, fields, line, fault); ++i)
            agreeing += fields.size() == columns ? 1 : 0;
        if (agreeing > bestAgreeing || (agreeing == bestAgreeing && columns > bestColumns)) {
            best = sep;
            bestAgreeing = agreeing;
            bestColumns = columns;
        }
    }
    return best;
}

} // namespace Import
