// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/application.h"
#include "data/db/resources.h"

#include <QIcon>

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Pellory"));
    setOrganizationName(QStringLiteral("Pellory"));
    // Ties the windows to the menu entry and its icon on the desktop.
    setDesktopFileName(QStringLiteral("org.pellory.Pellory"));
    initPelloryResources();
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
    setWindowIcon(QIcon::fromTheme(QStringLiteral("org.pellory.Pellory"), icon));
}
