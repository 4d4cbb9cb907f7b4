// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup.h"
#include "gui/frame/splashwindow.h"
#include "data/settings/messages.h"
#include "data/db/paths.h"
#include "data/settings/runstate.h"
#include "data/settings/settingsfile.h"
#include "data/users/signinrule.h"
#include "data/db/datafolder.h"
#include "data/db/dberror.h"
#include "gui/setup/datapatheditor.h"
#include "gui/users/signindialog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

Startup::Startup(RunState &state, Messages &messages, QWidget *parent)
    : m_state(state), m_messages(messages), m_parent(parent)
{
    signIn = [this] { return SignInDialog::signIn(m_state, m_messages, m_parent); };
    showPathEditor = [this] {
        DataPathEditor form(m_state, m_messages, m_parent);
        form.exec();
    };
    convertOlderFolder = [this] { return useConvertedFolder(); };
}

bool Startup::useConvertedFolder()
{
    QString converted;
    switch (OlderFolderOffer::offer(m_state.DataPath, m_messages, m_parent, &converted, olderDatabases)) {
    case OlderFolderOffer::Result::NotOlder:
        return true;
    case OlderFolderOffer::Result::Declined:
        return false;
    case OlderFolderOffer::Result::Converted:
        break;
    }
    // The new folder is the data folder from now on.
    m_state.DataPath = converted;
    QString error;
    const QString file = m_state.settingsFile(QStringLiteral("Document.dat"));
    if (SettingsFile::write(file, {m_state.DataPath}, &error))
        m_messages.inform(QStringLiteral("Pellory works on the new data folder %1 from now on.")
                              .arg(QDir::toNativeSeparators(m_state.DataPath)),
                          Title::manager(), m_parent);
    else
        m_messages.inform(QStringLiteral("Pellory works on the new data folder %1 for this run; it could not be "
                                         "noted for the next start, since %2 cannot be written (%3). Name it in "
                                         "Tools, Setup.")
                              .arg(QDir::toNativeSeparators(m_state.DataPath), file, error),
                          Title::manager(), m_parent);
    return true;
}

void Startup::readUserSettings()
{
    const auto items = SettingsFile::read(m_state.settingsFile(QStringLiteral("user.dat")), 2);
    if (items) {
        m_state.UserDatFirstItem = items->at(0);
        m_state.UsePasswords = items->at(1);
    } else {
        // Without a readable switch the run asks for a sign-in: that never
        // grants more than a valid file would, and an administrator can
        // still sign in and save the setup again.
        const auto first = SettingsFile::read(m_state.settingsFile(QStringLiteral("user.dat")), 1);
        m_state.UserDatFirstItem = first ? first->at(0) : QString();
        m_state.UsePasswords = QStringLiteral("Yes");
        m_messages.inform(QStringLiteral("The settings file user.dat in %1 is missing or damaged. "
                                         "Users must sign in until the setup is saved again "
                                         "(Tools, Setup).").arg(m_state.settingsFolder()),
                          Title::manager(), m_parent);
    }
    if (m_state.UsePasswords == QLatin1String("No"))
        m_state.CurrentLevel = QStringLiteral("Administrator");
}

std::optional<QString> Startup::namedDataFolder() const
{
    const QString file = m_state.settingsFile(QStringLiteral("Document.dat"));
    if (const auto items = SettingsFile::read(file, 1))
        return items->at(0);
    if (!QFileInfo::exists(file))
        return siteDataFolder;
    return std::nullopt;
}

bool Startup::useDataFolder(const QString &folder)
{
    m_state.DataPath = folder;
    if (!m_state.dataFolder().hasMarker())
        return false;
    // A folder text without a trailing separator still names the folder the
    // marker was found in: the run keeps it in the data folder's own form,
    // so that the files joined directly to it are found too.
    m_state.DataPath = DataFolder::folderText(m_state.DataPath);
    return true;
}

Startup::Result Startup::splashStep()
{
    std::optional<QString> folder = namedDataFolder();
    if (!folder && firstStart && !QFileInfo::exists(m_state.settingsFile(QStringLiteral("Document.dat")))) {
        if (!firstStart())
            return Result::EndProgram;
        folder = m_state.DataPath;
    }
    if (!folder || !useDataFolder(*folder) || (convertOlderFolder && !convertOlderFolder())) {
        showPathEditor();
        return Result::EndProgram;
    }
    if (signInRequired() && !signIn())
        return Result::EndProgram;
    return Result::Continue;
}

bool Startup::signInRequired()
{
    if (m_state.UsePasswords == QLatin1String("Yes"))
        return true;
    bool required = siteRequiresSignIn;
    if (!required) {
        try {
            required = SignInRule::registerRequires(m_state.dataFolder());
        } catch (const DbError &) {
            // Whether the register requires it cannot be told: ask, and the
            // sign-in window says that the roster cannot be opened.
            required = true;
        }
    }
    // A workstation's "No" grants no level where a sign-in is required.
    if (required)
        m_state.CurrentLevel.clear();
    return required;
}

Startup::Result Startup::run()
{
    readUserSettings();
    if (!showSplash)
        return splashStep();
    Result result = Result::EndProgram;
    SplashWindow intro(m_state.programDir, splashDelay);
    QObject::connect(&intro, &SplashWindow::timerFired, &intro, [&] {
        result = splashStep();
        intro.accept();
    });
    intro.exec();
    return result;
}
