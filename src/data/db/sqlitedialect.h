// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The SQLite side of the data layer, for the few places outside it that
// open SQLite directly (the benchmarks compare against plain SQLite).

#include <QStringList>
#include <functional>

class Database;
struct sqlite3;

// The SQLite connection under a database opened on a file, for work that
// goes to SQLite directly; null on a server.
sqlite3 *sqliteHandle(Database &db);

// Registers the program's text comparison on a raw SQLite connection: the
// collation ALPHABETICAL (the program's alphabetical order, see Collation),
// the collation UNOCASE that finds compare with (letter case ignored for
// every alphabet) and the function pellory_like(pattern, value).
void registerTextFunctions(sqlite3 *handle);

// Copies SQLite databases (from) into new files (to) as they all stood at one
// moment, while others go on working: each is copied on its own, and the
// copies are kept only when, with all of them read-locked together for an
// instant, none has changed since; one that has is copied again. Throws
// DbError when a copy fails, DbStopped when stop says so.
void copyDatabasesTogether(const QStringList &from, const QStringList &to, const std::function<bool()> &stop);
