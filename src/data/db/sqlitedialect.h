// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The SQLite side of the data layer, for the few places outside it that
// open SQLite directly (the benchmarks compare against plain SQLite).

struct sqlite3;

// Registers the program's text comparison on a raw SQLite connection: the
// collation ALPHABETICAL (the program's alphabetical order, see Collation),
// the collation UNOCASE that finds compare with (letter case ignored for
// every alphabet) and the function pellory_like(pattern, value).
void registerTextFunctions(sqlite3 *handle);
