// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The password of a database server, asked for on the terminal when neither
// the password file nor the environment holds it (the tools' answer to the
// server login; the program asks in a window).

#include <QString>
#include <optional>

// Asks on the terminal without showing what is typed; nothing when there is
// no terminal or nothing was read.
std::optional<QString> askOnTerminal(const QString &server, const QString &user);
