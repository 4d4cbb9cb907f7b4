// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/common/markerpicker.h"
#include "data/db/datafolder.h"
#include "data/db/paths.h"
#include <QFileDialog>

QString pickMarkerFolder(QWidget *parent, const QString &startFolder)
{
    // The marker may lie on the disk in any letter case.
    const QString marker = DataFolder::markerName();
    const QString file = QFileDialog::getOpenFileName(
        parent, QStringLiteral("Open"), startFolder,
        QStringLiteral("Pellory Project Data Path (%1 %2 %3 %4)")
            .arg(marker, marker.toLower(), marker.left(marker.size() - 3) + marker.right(3).toLower(), marker.toUpper()));
    if (file.isEmpty())
        return {};
    return Paths::folderOfMarker(file);
}
