// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/register/import/csvsource.h"
#include "data/db/dberror.h"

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
// The file is read a piece at a time; the first piece, larger, decides
// whether the text is UTF-8.
constexpr qint64 kFirstPieceBytes = 4 * 1024 * 1024;
constexpr qint64 kPieceBytes = 1024 * 1024;
// The longest record read: a quote never closed ends there.
constexpr qsizetype kMostRecordChars = 64 * 1000 * 1000;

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

CsvSource::CsvSource(const QString &path) : m_path(path), m_file(path)
{
    if (const QFileInfo info(path); info.exists() && !info.isFile())
        throw DbError(QStringLiteral("%1 is not a regular file (a device, a pipe, a socket or a folder), so it is not "
                                     "read as a CSV file.")
                          .arg(QDir::toNativeSeparators(path)));
    if (!m_file.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("The file %1 cannot be read: %2").arg(QDir::toNativeSeparators(path), m_file.errorString()));
    m_size = m_file.size();
    bool found = false;
    const QStringList header = [&] {
        QStringList h;
        m_separator = QChar();
        h = start();
        found = m_cursor.line > 0 && !h.isEmpty();
        return h;
    }();
    if (!found)
        throw DbError(QStringLiteral("The file %1 is empty: it has no line that names the columns.")
                          .arg(QDir::toNativeSeparators(path)));
    for (const QString &n : uniqueColumnNames(header))
        m_columns.append({n, ValueKind::Text});
}

bool CsvSource::readMore()
{
    if (m_atEnd)
        return false;
    // The first piece is larger: it decides the encoding.
    const qint64 piece = m_firstPiece ? kFirstPieceBytes : kPieceBytes;
    QByteArray bytes = m_file.read(piece);
    if (m_file.error() != QFileDevice::NoError)
        throw DbError(QStringLiteral("The file %1 cannot be read: %2")
                          .arg(QDir::toNativeSeparators(m_path), m_file.errorString()));
    if (m_firstPiece) {
        m_firstPiece = false;
        qsizetype skip = 0;
        if (bytes.startsWith("\xEF\xBB\xBF")) {
            m_encoding = Encoding::Utf8;
            skip = 3;
        } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
            m_encoding = Encoding::Utf16;
            skip = 2;
        } else {
            // The piece may end inside a character: its last bytes are left
            // out of the look unless the file ends there.
            QStringDecoder probe(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
            [[maybe_unused]] const QString sample =
                probe.decode(m_file.atEnd() ? QByteArrayView(bytes) : QByteArrayView(bytes).chopped(qMin<qsizetype>(3, bytes.size())));
            m_encoding = probe.hasError() ? Encoding::Windows1252 : Encoding::Utf8;
        }
        if (m_encoding == Encoding::Utf16)
            m_decoder.emplace(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        else if (m_encoding == Encoding::Utf8)
            m_decoder.emplace(QStringConverter::Utf8);
        else
            m_decoder.reset();
        bytes.remove(0, skip);
    }
    if (m_decoder)
        m_text += QString(m_decoder->decode(bytes));
    else
        m_text += fromWindows1252(bytes);
    if (m_file.atEnd())
        m_atEnd = true;
    return true;
}

QStringList CsvSource::start()
{
    m_file.seek(0);
    m_text.clear();
    m_atEnd = false;
    m_firstPiece = true;
    m_decoder.reset();
    readMore();
    Cursor c;
    // A first line "sep=;" (as some spreadsheets write) names the separator.
    const bool named = m_text.startsWith(QLatin1String("sep="), Qt::CaseInsensitive) && m_text.size() > 4
        && !isLineEnd(m_text[4]) && (m_text.size() == 5 || isLineEnd(m_text[5]));
    if (named) {
        m_separator = m_text[4];
        c.pos = 5;
        if (c.pos < m_text.size() && m_text[c.pos] == QLatin1Char('\r'))
            ++c.pos;
        if (c.pos < m_text.size() && m_text[c.pos] == QLatin1Char('\n'))
            ++c.pos;
        c.line = 2;
    } else if (m_separator.isNull()) {
        m_separator = findSeparator(c);
    }
    QStringList header;
    qint64 line = 0;
    QString fault;
    if (readRecord(c, m_separator, header, line, fault) == Read::End) {
        m_cursor = Cursor{0, 0};
        return {};
    }
    m_cursor = c;
    return header;
}

QString CsvSource::name() const
{
    return QStringLiteral("the file %1").arg(QFileInfo(m_path).fileName());
}

void CsvSource::rewind()
{
    start();
}

double CsvSource::progress() const
{
    if (m_size <= 0)
        return 1.0;
    // The bytes read, less the text read ahead and not yet passed.
    const double ahead = double(m_text.size() - m_cursor.pos);
    return qBound(0.0, (double(m_file.pos()) - ahead) / double(m_size), 1.0);
}

bool CsvSource::next(SourceRow &row)
{
    QStringList fields;
    if (readRecord(m_cursor, m_separator, fields, row.number, row.fault) == Read::End)
        return false;
    // The text passed is let go, so that only a piece of the file is held.
    if (m_cursor.pos > kPieceBytes) {
        m_text.remove(0, m_cursor.pos);
        m_cursor.pos = 0;
    }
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

CsvSource::Read CsvSource::readRecord(Cursor &c, QChar sep, QStringList &fields, qint64 &firstLine, QString &fault)
{
    const QChar quote = QLatin1Char('"');
    fault.clear();
    for (;;) {
        fields.clear();
        while (c.pos >= m_text.size() && readMore()) {
        }
        if (c.pos >= m_text.size())
            return Read::End;
        const Cursor begin = c;
        bool any = false;   // the record holds a separator or a quote
        bool inQuotes = false;
        // Reads the record from its beginning; false when the text ends
        // before the record does and more of the file is to come.
        auto parse = [&]() -> bool {
            c = begin;
            fields.clear();
            any = false;
            inQuotes = false;
            const qsizetype n = m_text.size();
            const QChar *t = m_text.constData();
            const bool last = m_atEnd;
            // A line end of one or two characters (CR LF, LF or CR).
            auto passLineEnd = [&] {
                if (t[c.pos] == QLatin1Char('\r') && c.pos + 1 < n && t[c.pos + 1] == QLatin1Char('\n'))
                    ++c.pos;
                ++c.pos;
                ++c.line;
            };
            QString field;
            bool quoted = false;   // the field began with a quote
            while (c.pos < n) {
                const QChar ch = t[c.pos];
                // A CR, or a quote, at the end of the text read so far may
                // be followed by what decides its meaning.
                if (!last && c.pos + 1 >= n && (ch == QLatin1Char('\r') || (inQuotes && ch == quote)))
                    return false;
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
                    fields.append(field);
                    return true;
                } else if (ch == quote && !quoted && field.trimmed().isEmpty()) {
                    // Blanks before the opening quote belong to no value.
                    field.clear();
                    quoted = true;
                    inQuotes = true;
                    any = true;
                    ++c.pos;
                } else {
                    // Text after a closing quote, or a quote inside an
                    // unquoted value, is taken as it stands: the run up to
                    // the next separator, quote or line end at once.
                    qsizetype end = c.pos + 1;
                    while (end < n && t[end] != sep && t[end] != quote && !isLineEnd(t[end]))
                        ++end;
                    field += QStringView(t + c.pos, end - c.pos);
                    c.pos = end;
                }
            }
            if (!last)
                return false;
            fields.append(field);
            return true;
        };
        while (!parse()) {
            if (m_text.size() - begin.pos > kMostRecordChars) {
                // A quote never closed would take the rest of the file into
                // one value: the record ends where the reading stops.
                fault = QStringLiteral("a quoted value begun here is not closed within %1 million characters")
                            .arg(kMostRecordChars / 1000000);
                c.pos = m_text.size();
                any = true;
                break;
            }
            readMore();
        }
        firstLine = begin.line;
        if (inQuotes && fault.isEmpty())
            fault = QStringLiteral("a quoted value begun here is never closed, so the rest of the file was read into it");
        if (!any && fields.size() == 1 && fields[0].isEmpty())
            continue;   // an empty line
        return Read::Record;
    }
}

QChar CsvSource::findSeparator(Cursor start)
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
        if (readRecord(c, sep, fields, line, fault) == Read::End)
            break;
        const qsizetype columns = fields.size();
        if (columns < 2)
            continue;
        int agreeing = 0;
        for (int i = 0; i < kSampleRecords && readRecord(c, sep, fields, line, fault) == Read::Record; ++i)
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
