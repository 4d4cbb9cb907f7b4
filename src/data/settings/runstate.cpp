// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/settings/runstate.h"
#include "data/db/paths.h"

QString RunState::programFile(const QString &name) const
{
    // programDir gets a slash before join, so the name lands inside the program folder;
    // settingsFile() below does the same with settingsFolder().
    return Paths::resolve(Paths::join(programDir + QLatin1Char('/'), name));
}

QString RunState::settingsFile(const QString &name) const
{
    return Paths::resolve(Paths::join(settingsFolder() + QLatin1Char('/'), name));
}

QString RunState::dataFile(const QString &text) const
{
    // No slash is added here: DataPath is kept ending with a separator, and text is appended to it
    // as it stands.
    return Paths::resolve(Paths::join(DataPath, text));
}
