#include "app/program.h"
#include "app/startup.h"
#include "register/mainwindow.h"

bool startProgram(MainWindow &window)
{
    Startup startup(window.state(), window.messages(), &window);
    if (startup.run() == Startup::Result::EndProgram)
        return false;
    return window.openRegister();
}
