// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Access reader's confinement: a file handed to it may be made to
// attack the library that reads it, so the reader gives up, before it
// opens the file, what it never needs: writing files (Linux's Landlock:
// no file or folder may be written, made or removed anywhere), the network
// (Landlock on kernels that restrict it, and a seccomp filter that refuses
// every socket but a local one) and gaining privileges (no new privileges,
// so a set-user-ID program it might start runs as the user). Each layer is
// taken where the kernel has it; where it has none, the memory limit alone
// stands.

#include <string>

namespace Confinement {

// Takes every layer the kernel has. Returns what is in force, in words
// ("Landlock (files and network), seccomp"), or "the memory limit only".
std::string apply();

} // namespace Confinement
