// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/db/datafolder.h"
#include "data/db/paths.h"

#include <QFile>
#include <QFileInfo>

QString DataFolder::folderText(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder;
    return folder + QLatin1Char('/');
}

QString DataFolder::filePath(const QString &name) const
{
    // The name always goes in after one separator: a folder text without a
    // trailing one still names the folder (repeated separators count once).
    return Paths::resolve(Paths::join(m_text, QLatin1Char('/') + name));
}

QString DataFolder::markerPath() const
{
    return filePath(markerName());
}

bool DataFolder::hasMarker() const
{
    if (m_text.isEmpty())
        return false;
    QFile marker(markerPath());
    if (!marker.open(QIODevice::ReadOnly))
        return false;
    marker.close();
    return true;
}

QString DataFolder::connectionFilePath() const
{
    return filePath(connectionFileName());
}

bool DataFolder::onServer() const
{
    return !m_text.isEmpty() && QFileInfo(connectionFilePath()).isFile();
}

QString DataFolder::path(Catalog::DatabaseId id) const
{
    return filePath(Catalog::fileName(id));
}

std::unique_ptr<Database> DataFolder::open(Catalog::DatabaseId id) const
{
    return std::make_unique<Database>(path(id));
}
