#include "app/program.h"
#include "app/serverpassword.h"
#include "app/startup.h"
#include "db/serveraddress.h"
#include "register/mainwindow.h"

bool startProgram(MainWindow &window)
{
    // A register on a database server whose password is in neither the
    // password file nor the environment: asked for once, at the first
    // connection.
    ServerLogin::setPrompt([&window](const QString &server, const QString &user) {
        return ServerPasswordDialog::ask(server, user, &window);
    });
    Startup startup(window.state(), window.messages(), &window);
    if (startup.run() == Startup::Result::EndProgram)
        return false;
    if (!window.openRegister())
        return false;
    window.backUpIfDue();
    return true;
}
