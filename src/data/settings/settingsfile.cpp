// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/settings/settingsfile.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace SettingsFile {

// Walks the text once and stops as soon as count items are collected, so anything after them is
// never read. Example: "A","B" CR LF with count 2 gives A and B; with count 3 the text runs out
// first and nothing is returned.
std::optional<QStringList> parse(const QByteArray &content, int count)
{
    // Decoded with the local 8-bit codec, the same one format() encodes with, so a file written
    // here reads back the same.
    const QString text = QString::fromLocal8Bit(content);
    QStringList items;
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto atLineEnd = [&](qsizetype k) {
        return k < n && (text[k] == QLatin1Char('\r') || text[k] == QLatin1Char('\n'));
    };
    while (items.size() < count) {
        while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
            ++i;
        // Between items a line end acts like a comma.
        while (atLineEnd(i))
            ++i;
        while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
            ++i;
        // Only blanks and line ends were left: the text holds fewer than count items, and the
        // whole read fails rather than returning a short list.
        if (i >= n)
            return std::nullopt;
        QString item;
        if (text[i] == QLatin1Char('"')) {
            const qsizetype close = text.indexOf(QLatin1Char('"'), i + 1);
            // With no closing quote, the rest of the text, line end included, becomes the item.
            if (close < 0) {
                item = text.mid(i + 1);
                i = n;
            } else {
                item = text.mid(i + 1, close - i - 1);
                i = close + 1;
            }
            // Skip anything up to the separator that follows the item.
            while (i < n && text[i] != QLatin1Char(',') && !atLineEnd(i))
                ++i;
        } else {
            // Unquoted items keep any trailing blanks; only the leading ones were skipped above.
            const qsizetype start = i;
            while (i < n && text[i] != QLatin1Char(',') && !atLineEnd(i))
                ++i;
            item = text.mid(start, i - start);
        }
        // Only a comma is consumed here; a line end is left for the next pass, which skips it. So
        // "A,,B" gives an empty middle item, while "A," followed by CR LF and "B" gives just A and
        // B.
        if (i < n && text[i] == QLatin1Char(','))
            ++i;
        items << item;
    }
    return items;
}

std::optional<QStringList> read(const QString &path, int count)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parse(f.readAll(), count);
}

QByteArray format(const QStringList &items)
{
    QByteArray line;
    for (int k = 0; k < items.size(); ++k) {
        if (k)
            line += ',';
        // Every item is quoted, so a comma inside it survives: the items a and b,c become
        // "a","b,c".
        line += '"' + items[k].toLocal8Bit() + '"';
    }
    line += "\r\n";
    return line;
}

bool write(const QString &path, const QStringList &items, QString *error)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    f.write(format(items));
    // commit() also fails when an earlier write() failed, so the result of write() is not checked
    // separately; the old file stays until commit succeeds.
    if (!f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

bool writeAll(const QList<QPair<QString, QStringList>> &files, QString *error)
{
    // When one file cannot be written, the ones already written get their
    // old content back (or are removed if they did not exist), so the
    // files never disagree.
    struct Old {
        QString path;
        bool existed;
        QByteArray content;
    };
    QList<Old> written;
    for (const auto &[path, items] : files) {
        // Whether the file existed decides how it is restored: a new file is removed, an existing
        // one gets back the bytes read here before the write.
        Old old{path, QFileInfo::exists(path), {}};
        if (old.existed) {
            QFile f(path);
            if (f.open(QIODevice::ReadOnly))
                old.content = f.readAll();
        }
        QString why;
        if (!write(path, items, &why)) {
            *error = QStringLiteral("%1 cannot be written (%2).").arg(QDir::toNativeSeparators(path), why);
            // Only files written before the failing one are undone; the failing one was left whole
            // by write().
            for (const Old &o : written) {
                if (!o.existed) {
                    QFile::remove(o.path);
                    continue;
                }
                QSaveFile back(o.path);
                // A failed restore does not stop the loop: each remaining file is still tried, and
                // the message names every file left changed.
                if (!back.open(QIODevice::WriteOnly) || back.write(o.content) != o.content.size()
                    || !back.commit())
                    *error += QStringLiteral(" %1 could not be put back as it was.")
                                  .arg(QDir::toNativeSeparators(o.path));
            }
            return false;
        }
        // Recorded only after its write succeeded, so a failure undoes exactly the files already
        // changed.
        written << old;
    }
    return true;
}

} // namespace SettingsFile
