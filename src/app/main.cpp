#include "app/application.h"
#include "gui/common/dialogmessages.h"
#include "app/program.h"
#include "data/settings/runstate.h"
#include "gui/register/mainwindow.h"

int main(int argc, char *argv[])
{
    Application app(argc, argv);
    RunState state;
    state.programDir = QCoreApplication::applicationDirPath();
    DialogMessages messages;

    MainWindow window(state, messages);
    if (!startProgram(window))
        return 0;
    QObject::connect(&window, &MainWindow::ended, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    window.show();
    return app.exec();
}
