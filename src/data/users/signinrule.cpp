// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/users/signinrule.h"
#include "data/db/datafolder.h"
#include "data/db/paths.h"
#include "data/db/registersettings.h"
#include "data/settings/settingsfile.h"

namespace SignInRule {

namespace {

const QString kSetting = QStringLiteral("sign_in_required");
const QString kYes = QStringLiteral("Yes");

} // namespace

bool registerRequires(Database &users)
{
    // Only the exact text Yes counts; a missing setting or any other value means sign-in is not
    // required.
    return RegisterSettings::value(users, kSetting) == kYes;
}

bool registerRequires(const DataFolder &folder)
{
    // The DataFolder overloads open the user database just for this call; callers holding an open
    // Database use the other overload.
    const auto users = folder.open(Catalog::DatabaseId::Users);
    return registerRequires(*users);
}

void setRegisterRequires(Database &users, bool on)
{
    // Stored as Yes or No, the words registerRequires compares against.
    RegisterSettings::setValue(users, kSetting, on ? kYes : QStringLiteral("No"));
}

void setRegisterRequires(const DataFolder &folder, bool on)
{
    const auto users = folder.open(Catalog::DatabaseId::Users);
    setRegisterRequires(*users, on);
}

bool siteRequires(const QString &siteDir)
{
    if (siteDir.isEmpty())
        return false;
    // The second item of user.dat is the use-passwords item; a missing file or one with fewer than
    // two items means the site does not require sign-in.
    const auto items = SettingsFile::read(Paths::resolve(Paths::join(siteDir + QLatin1Char('/'), QStringLiteral("user.dat"))), 2);
    return items && items->at(1) == kYes;
}

} // namespace SignInRule
