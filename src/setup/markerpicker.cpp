#include "setup/markerpicker.h"
#include "db/paths.h"
#include <QFileDialog>

QString pickMarkerFolder(QWidget *parent, const QString &startFolder)
{
    // The marker may lie on the disk in any letter case.
    const QString file = QFileDialog::getOpenFileName(
        parent, QStringLiteral("Open"), startFolder,
        QStringLiteral("Pellory Project Data Path (Document.PDP document.pdp Document.pdp DOCUMENT.PDP)"));
    if (file.isEmpty())
        return {};
    return Paths::folderOfMarker(file);
}
