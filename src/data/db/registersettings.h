// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Settings that belong to a register rather than to a workstation, kept in
// the user database beside the roster: table register_settings, one row for
// each setting, a name and its text. Every workstation that opens the
// register reads the same values, on files and on a database server alike.
// A register laid out before the table existed simply holds no setting.

#include <QString>
#include <optional>

class Database;

namespace RegisterSettings {

// Makes the table in the user database when it lacks it (a register of an
// earlier version). Throws DbError.
void ensureTable(Database &users);

// The setting's text; nothing when the register holds none. Throws DbError.
std::optional<QString> value(Database &users, const QString &name);
// Sets the setting, making the table first if need be. Throws DbError.
void setValue(Database &users, const QString &name, const QString &text);

// Copies every setting of one user database into another (copying a
// register onto a server or into files). Throws DbError.
void copyAll(Database &from, Database &to);

} // namespace RegisterSettings
