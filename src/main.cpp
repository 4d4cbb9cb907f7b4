#include "app/application.h"
#include "app/messages.h"
#include "app/runstate.h"
#include "register/collect.h"

int main(int argc, char *argv[])
{
    Application app(argc, argv);
    RunState state;
    state.programDir = QCoreApplication::applicationDirPath();
    DialogMessages messages;
    app.setMessages(&messages);

    Collect window(state, messages);
    if (!window.startUp())
        return 0;
    QObject::connect(&window, &Collect::ended, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    window.show();
    return app.exec();
}
