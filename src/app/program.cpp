#include "app/program.h"
#include "app/firstrun.h"
#include "app/settingslocation.h"
#include "app/startup.h"
#include "data/settings/messages.h"
#include "data/settings/runstate.h"
#include "gui/common/windowgeometry.h"
#include "gui/frame/serverpassword.h"
#include "gui/register/mainwindow.h"

bool startProgram(MainWindow &window, int splashDelay)
{
    ServerPasswordDialog::install(&window);
    RunState &state = window.state();
    const SettingsLocation where = SettingsLocation::find(state.programDir);
    QString why;
    if (!where.prepare(&why)) {
        window.messages().stop(why, Title::manager(), &window);
        return false;
    }
    where.apply(state);
    // The sizes and places of the windows are the user's own, wherever the
    // settings files lie.
    WindowGeometry::setStoreFile(where.userDir() + QStringLiteral("/windows.conf"));
    Startup startup(state, window.messages(), &window);
    startup.splashDelay = splashDelay;
    if (!where.besideProgram()) {
        startup.siteDataFolder = where.siteDataFolder();
        startup.firstStart = [&] { return FirstRun(state, window.messages(), where.sampleDir(), &window).run(); };
    }
    if (startup.run() == Startup::Result::EndProgram)
        return false;
    if (!window.openRegister())
        return false;
    window.backUpIfDue();
    return true;
}
