// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/db/paths.h"
#include <QDir>
#include <QFileInfo>

namespace Paths {

static QString normalise(QString p)
{
    // Backslashes become slashes and runs of slashes collapse to one, so "D:\\x\\\\y" becomes
    // "D:/x/y".
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString out;
    out.reserve(p.size());
    for (QChar c : p) {
        if (c == QLatin1Char('/') && out.endsWith(QLatin1Char('/')))
            continue;
        out.append(c);
    }
    return out;
}

QString join(const QString &folder, const QString &text)
{
    return normalise(folder + text);
}

QString resolve(const QString &path)
{
    const QString p = normalise(path);
    // An exact match, or an empty path, needs no search folder by folder.
    if (p.isEmpty() || QFileInfo::exists(p))
        return p;
    const bool absolute = p.startsWith(QLatin1Char('/'));
    const QStringList parts = p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current = absolute ? QStringLiteral("/") : QString();
    for (int i = 0; i < parts.size(); ++i) {
        const QString &part = parts[i];
        // A relative path is searched from the current folder.
        const QString base = current.isEmpty() ? QStringLiteral(".") : current;
        QString candidate = current + part;
        // "." and ".." are kept as they stand, and an existing name needs no search.
        if (!QFileInfo::exists(candidate) && part != QLatin1String(".") && part != QLatin1String("..")) {
            const QStringList entries = QDir(base).entryList(
                QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            QString found;
            for (const QString &e : entries) {
                if (e.compare(part, Qt::CaseInsensitive) == 0) {
                    // When several entries differ only in case, the lowest by code points wins.
                    // "DATA.MDB" is chosen over "Data.mdb", so the choice does not depend on
                    // listing order.
                    if (found.isEmpty() || e < found)
                        found = e;
                }
            }
            // If any level has no match, the whole normalised path comes back unresolved.
            if (found.isEmpty())
                return p;
            candidate = current + found;
        }
        current = candidate;
        // The separator is put back between names, and after the last one only if the given path
        // ended in one.
        if (i + 1 < parts.size() || p.endsWith(QLatin1Char('/')))
            current += QLatin1Char('/');
    }
    return current;
}

QString folderOfMarker(const QString &markerFile)
{
    // "/srv/x/Document.PDP" gives "/srv/x/". A name shorter than 12 characters gives empty text.
    return markerFile.left(qMax(0, markerFile.size() - 12)).trimmed();
}

} // namespace Paths
