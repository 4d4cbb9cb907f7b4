#include "app/program.h"
#include "gui/frame/serverpassword.h"
#include "app/startup.h"
#include "gui/register/mainwindow.h"

bool startProgram(MainWindow &window)
{
    ServerPasswordDialog::install(&window);
    Startup startup(window.state(), window.messages(), &window);
    if (startup.run() == Startup::Result::EndProgram)
        return false;
    if (!window.openRegister())
        return false;
    window.backUpIfDue();
    return true;
}
