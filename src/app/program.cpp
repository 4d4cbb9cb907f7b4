// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/program.h"
#include "app/firstrun.h"
#include "app/settingslocation.h"
#include "app/startup.h"
#include "data/db/privatefiles.h"
#include "data/db/registersettings.h"
#include "data/settings/messages.h"
#include "data/settings/runstate.h"
#include "data/users/signinrule.h"
#include "gui/common/windowgeometry.h"
#include "gui/frame/serverpassword.h"
#include "gui/register/mainwindow.h"

#include <QDir>

void warnReadableRegisterFiles(RunState &state, Messages &messages, QWidget *parent)
{
    // Only an Administrator is warned. Others return before the folder is even checked.
    if (state.CurrentLevel != QLatin1String("Administrator"))
        return;
    const DataFolder folder = state.dataFolder();
    const QStringList files = PrivateFiles::readableByOthers(folder);
    if (files.isEmpty())
        return;
    // The flag is kept in the register's Users database, so the warning is shown once per
    // register, whichever Administrator opens it.
    const QString key = QStringLiteral("readable_files_warned");
    try {
        const auto users = folder.open(Catalog::DatabaseId::Users);
        if (RegisterSettings::value(*users, key) == QLatin1String("Yes"))
            return;
        RegisterSettings::setValue(*users, key, QStringLiteral("Yes"));
    } catch (const DbError &) {
        // Told now, and again at the next opening.
    }
    QStringList shown;
    for (const QString &f : files)
        shown << QDir::toNativeSeparators(f);
    messages.inform(QStringLiteral("Every user of this computer can read these files of the register, the "
                                   "passwords' hashes of the roster included:\n%1\n\nTo keep them for the people "
                                   "who share the register (you and the folder's group), run:\n%2\n\nThis warning "
                                   "is not shown again.")
                        .arg(shown.join(QLatin1Char('\n')), PrivateFiles::mendCommand(folder, files)),
                    Title::manager(), parent);
}

bool startProgram(MainWindow &window, int splashDelay)
{
    ServerPasswordDialog::install(&window);
    RunState &state = window.state();
    const SettingsLocation where = SettingsLocation::find(state.programDir);
    QString why;
    // prepare's message already names the folder and says what to do, so it is shown as it stands
    // and the program ends.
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
    startup.siteRequiresSignIn = SignInRule::siteRequires(where.siteDir());
    // firstStart and the site's data folder stay unset beside the program, so only an installed
    // program offers the Welcome window.
    if (!where.besideProgram()) {
        startup.siteDataFolder = where.siteDataFolder();
        // The lambda captures state, window and where by reference. All of them outlive startup,
        // which ends with this function.
        startup.firstStart = [&] { return FirstRun(state, window.messages(), where.sampleDir(), &window).run(); };
    }
    // An ended start returns false before the main window's register is opened.
    if (startup.run() == Startup::Result::EndProgram)
        return false;
    if (!window.openRegister())
        return false;
    // The warning comes after openRegister, so a register that fails to open gives no warning.
    warnReadableRegisterFiles(state, window.messages(), &window);
    // The backup check comes last, after any warning has been closed.
    window.backUpIfDue();
    return true;
}
