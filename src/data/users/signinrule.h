// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether a run asks for a sign-in. The register decides first: one that
// requires sign-in asks on every workstation, whatever that workstation's
// user.dat says. The site (user.dat in the site's settings folder,
// /etc/pellory) may require it for every register, and a workstation may
// turn it on for a register that does not require it; neither can turn off
// what the register requires.

#include <QString>

class DataFolder;
class Database;

namespace SignInRule {

// Whether the register requires sign-in. A register that holds no such
// setting (laid out by an earlier version, the sample) does not. Throws
// DbError when the user database cannot be read.
bool registerRequires(Database &users);
bool registerRequires(const DataFolder &folder);
// Stores the register's requirement. Throws DbError.
void setRegisterRequires(Database &users, bool on);
void setRegisterRequires(const DataFolder &folder, bool on);

// Whether the site's settings folder requires sign-in for every register:
// its user.dat holds "Yes" as the use-passwords item.
bool siteRequires(const QString &siteDir);

} // namespace SignInRule
