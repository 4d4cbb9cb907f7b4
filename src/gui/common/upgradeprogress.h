// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A window that shows how far a long step of opening a register has come
// (the index of text pieces built once for a register without one), so
// that a large register's first opening does not look like a program that
// hangs. Installed once at start; steps on other threads show nothing.

namespace UpgradeProgress {

void install();

} // namespace UpgradeProgress
