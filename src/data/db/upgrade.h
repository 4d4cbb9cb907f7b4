// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Brings a database file laid out by an earlier version of Pellory up to
// the present layout when it is opened. Each step looks whether it is
// needed, does its work in one transaction and can run again without harm;
// the steps run in order, once a run for each file. A file that cannot be
// changed now (read-only, busy, damaged) is used as it is and looked at
// again at its next opening. A schema on a database server is looked at
// the same way for the tables added since it was laid out.

class Database;

namespace Upgrade {

void apply(Database &db);

} // namespace Upgrade
