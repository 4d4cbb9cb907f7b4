// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/db/csvwriter.h"

#include <QSaveFile>

namespace Csv {

QString guardFormula(const QString &text)
{
    if (text.isEmpty())
        return text;
    const QChar first = text.front();
    if (first == QLatin1Char('=') || first == QLatin1Char('+') || first == QLatin1Char('-') || first == QLatin1Char('@')
        || first == QLatin1Char('\t') || first == QLatin1Char('\r'))
        return QLatin1Char('\'') + text;
    return text;
}

QByteArray field(const QString &text)
{
    QByteArray v = text.toUtf8();
    // Only a field holding a comma, quote, CR or LF is quoted, with each inner quote doubled: a"b
    // becomes "a""b", while abc stays bare.
    if (v.contains(',') || v.contains('"') || v.contains('\n') || v.contains('\r')) {
        v.replace("\"", "\"\"");
        return '"' + v + '"';
    }
    return v;
}

// m_bytes starts with the three bytes of the UTF-8 byte-order mark, so bytes() holds them even
// before any record is added.
Writer::Writer() : m_bytes("\xEF\xBB\xBF") {}

void Writer::add(const QStringList &texts, const QList<bool> &plain)
{
    QByteArrayList fields;
    fields.reserve(texts.size());
    // plain.value(i) gives false for an index past its end, so with the default empty list every
    // text of the record is guarded.
    for (qsizetype i = 0; i < texts.size(); ++i)
        fields << field(plain.value(i) ? texts[i] : guardFormula(texts[i]));
    m_bytes += fields.join(',') + "\r\n";
}

QString saveFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // A short write counts as a failure; when commit is not reached or fails, QSaveFile discards
    // the new file and the target keeps its old contents.
    if (file.write(bytes) != bytes.size() || !file.commit())
        return file.errorString();
    return {};
}

} // namespace Csv
