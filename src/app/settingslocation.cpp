// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settingslocation.h"
#include "app/starterdata.h"
#include "data/db/paths.h"
#include "data/settings/runstate.h"
#include "data/settings/settingsfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString fileIn(const QString &dir, const QString &name)
{
    // Existence tests and copy sources go through Paths::resolve. Files are written at
    // QDir(dir).filePath(name) instead.
    return Paths::resolve(Paths::join(dir + QLatin1Char('/'), name));
}

} // namespace

SettingsLocation SettingsLocation::find(const QString &programDir)
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // An empty PELLORY_SITE_CONFIG counts as unset, so /etc/pellory is used.
    const QString site = qEnvironmentVariableIsEmpty("PELLORY_SITE_CONFIG")
                             ? QStringLiteral("/etc/pellory")
                             : qEnvironmentVariable("PELLORY_SITE_CONFIG");
    return make(programDir, config + QStringLiteral("/Pellory"), site);
}

SettingsLocation SettingsLocation::make(const QString &programDir, const QString &userDir, const QString &siteDir)
{
    SettingsLocation l;
    l.m_programDir = QDir::cleanPath(programDir);
    l.m_userDir = QDir::cleanPath(userDir);
    l.m_siteDir = QDir::cleanPath(siteDir);
    // The share folder lies beside the program's bin folder: /usr/bin gives /usr/share/pellory
    // after cleanPath.
    l.m_shareDir = QDir::cleanPath(l.m_programDir + QStringLiteral("/../share/pellory"));
    // Either settings file beside the program is enough to keep the settings in the program's
    // folder.
    l.m_beside = QFileInfo::exists(fileIn(l.m_programDir, QStringLiteral("Document.dat")))
                 || QFileInfo::exists(fileIn(l.m_programDir, QStringLiteral("user.dat")));
    return l;
}

QString SettingsLocation::sampleDir() const
{
    return m_shareDir + QStringLiteral("/Sample");
}

bool SettingsLocation::prepare(QString *message) const
{
    // Beside the program, nothing is made or written and message is left untouched.
    if (m_beside)
        return true;
    // Every failure below ends in refuse, which fills message and returns false, so a false return
    // always comes with a message.
    auto refuse = [&](const QString &why) {
        *message = QStringLiteral("Pellory keeps your settings in the folder %1, but cannot write there: %2.\n\n"
                                  "Make the folder one you can write, or set XDG_CONFIG_HOME to such a folder, "
                                  "and start Pellory again.")
                       .arg(QDir::toNativeSeparators(m_userDir), why);
        return false;
    };
    const QFileInfo dir(m_userDir);
    // This is checked before mkpath so that the message names the real cause.
    if (dir.exists() && !dir.isDir())
        return refuse(QStringLiteral("a file of that name is in the way"));
    if (!QDir().mkpath(m_userDir))
        return refuse(QStringLiteral("the folder cannot be made"));
    // The user's own: other users of the machine have no business there.
    QFile::setPermissions(m_userDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Writability is tested after the folder has been set to owner-only permissions.
    if (!QFileInfo(m_userDir).isWritable())
        return refuse(QStringLiteral("the folder is not writable"));
    // A default file that already exists is kept as the user left it, so the defaults never
    // overwrite a user's settings.
    for (const auto &[name, items] : StarterData::defaultSettings()) {
        const QString target = fileIn(m_userDir, name);
        if (QFileInfo::exists(target))
            continue;
        const QString source = fileIn(m_shareDir, name);
        QString why;
        // A copy of the share folder's file comes first, made readable by everyone and writable
        // only by the owner. Without such a file, the built-in items are written instead.
        const bool written = QFileInfo::exists(source)
                                 ? QFile::copy(source, QDir(m_userDir).filePath(name))
                                       && QFile::setPermissions(QDir(m_userDir).filePath(name),
                                                                QFile::ReadOwner | QFile::WriteOwner
                                                                    | QFile::ReadGroup | QFile::ReadOther)
                                 : SettingsFile::write(QDir(m_userDir).filePath(name), items, &why);
        // The first file that cannot be written ends the loop. Files written before it stay.
        if (!written)
            return refuse(QStringLiteral("%1 cannot be written%2").arg(name, why.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(why)));
    }
    return true;
}

std::optional<QString> SettingsLocation::siteDataFolder() const
{
    if (m_beside)
        return std::nullopt;
    // Only the first item of the site's Document.dat is read. An unreadable file or a blank first
    // item gives no site folder.
    const auto items = SettingsFile::read(fileIn(m_siteDir, QStringLiteral("Document.dat")), 1);
    if (!items || items->at(0).trimmed().isEmpty())
        return std::nullopt;
    // The item is returned untrimmed, as the file holds it.
    return items->at(0);
}

void SettingsLocation::apply(RunState &state) const
{
    // Beside the program, programDir stays the program's folder and settingsDir is emptied. When
    // installed, programDir points at the share folder, which holds the program's own files.
    if (m_beside) {
        state.programDir = m_programDir;
        state.settingsDir.clear();
    } else {
        state.programDir = m_shareDir;
        state.settingsDir = m_userDir;
    }
}
