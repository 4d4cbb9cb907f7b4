#pragma once
// Helpers of the report tests: reading PDF files back with poppler's tools
// and CSV files with the rules of RFC 4180.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace ReportTest {

// The text of a PDF file (pdftotext -layout), or of one page of it.
inline QString pdfText(const QString &path, int page = 0)
{
    QProcess p;
    QStringList args{QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    args << path << QStringLiteral("-");
    p.start(QStringLiteral("pdftotext"), args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The number of pages of a PDF file (pdfinfo), or -1.
inline int pdfPages(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    p.waitForFinished(60000);
    for (const QByteArray &line : p.readAllStandardOutput().split('\n'))
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// Records of a CSV text: fields separated by commas, records by CR LF,
// quoted fields with doubled quotes inside. Returns false for text that
// breaks those rules (a bare LF ending a record, a stray quote).
inline bool parseCsv(const QByteArray &bytes, QList<QStringList> &records)
{
    records.clear();
    QStringList record;
    QByteArray field;
    qsizetype i = 0;
    const qsizetype n = bytes.size();
    bool quoted = false, wasQuoted = false;
    while (i < n) {
        const char c = bytes[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < n && bytes[i + 1] == '"') {
                    field += '"';
                    i += 2;
                    continue;
                }
                quoted = false;
                ++i;
                continue;
            }
            field += c;
            ++i;
            continue;
        }
        if (c == '"') {
            if (!field.isEmpty() || wasQuoted)
                return false;
            quoted = wasQuoted = true;
            ++i;
        } else if (c == ',') {
            record << QString::fromUtf8(field);
            field.clear();
            wasQuoted = false;
            ++i;
        } else if (c == '\r') {
            if (i + 1 >= n || bytes[i + 1] != '\n')
                return false;
            record << QString::fromUtf8(field);
            records << record;
            record.clear();
            field.clear();
            wasQuoted = false;
            i += 2;
        } else if (c == '\n') {
            return false;
        } else {
            if (wasQuoted)
                return false;
            field += c;
            ++i;
        }
    }
    return !quoted && field.isEmpty() && record.isEmpty();
}

} // namespace ReportTest
