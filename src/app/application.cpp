#include "app/application.h"

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Pellory"));
    setOrganizationName(QStringLiteral("Pellory"));
}
