// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Brings a database file laid out by an earlier version of Pellory up to
// the present layout when it is opened. Each step looks whether it is
// needed, does its work in one transaction and can run again without harm;
// the steps run in order, once a run for each file. A file that cannot be
// changed now (read-only, busy, damaged) is used as it is and looked at
// again at its next opening. A schema on a database server is looked at
// the same way for the tables added since it was laid out.

#include <QString>
#include <functional>

class Database;

namespace Upgrade {

void apply(Database &db);

// Told how far a long step has come (the index of text pieces built for a
// large register at its first opening, some seconds for a million
// entries): what is done, and the percentage. The program's windows show
// it; it is called on the thread that opens the database.
using Progress = std::function<void(const QString &what, int percent)>;
void setProgress(Progress progress);

} // namespace Upgrade
