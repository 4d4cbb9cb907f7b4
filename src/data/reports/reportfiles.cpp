// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/reports/reportfiles.h"
#include "data/db/collation.h"
#include "data/db/paths.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace ReportFiles {

bool matches(const QString &name)
{
    // 12 is the length of "Document" plus ".rpt", so the two ends cannot overlap. "Document.rpt"
    // itself matches. Both tests ignore letter case.
    return name.size() >= 12 && name.startsWith(QLatin1String("Document"), Qt::CaseInsensitive)
           && name.endsWith(QLatin1String(".rpt"), Qt::CaseInsensitive);
}

QStringList list(const QString &folder)
{
    // The folder text may end without a separator or use backslashes.
    const QString path = Paths::resolve(Paths::join(folder, QStringLiteral("/")));
    QDir dir(path);
    // Empty folder text lists nothing, whatever the joined path resolves to.
    if (folder.isEmpty() || !dir.exists())
        return {};
    QStringList names;
    // Hidden files are included. Directories are left out by the filter and again by isFile.
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &fi : entries) {
        if (fi.isFile() && matches(fi.fileName()))
            names << fi.fileName();
    }
    // Names the collation ranks equal fall back to plain QString comparison, so the order does not
    // depend on the listing's order.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int c = Collation::compare(a, b);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

} // namespace ReportFiles
