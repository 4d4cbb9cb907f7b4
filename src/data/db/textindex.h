// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The register's index of text pieces: every run of three characters of the
// searchable text columns, so that a Like search for part of a word reads
// only the entries holding the pattern's pieces, not every entry.
//
// On a file it is an FTS5 table with the trigram tokenizer over the
// Documents table (its content stays in Documents). Triggers note every
// row a write adds, changes or deletes in a plain table, in the same
// transaction, by any program that writes the file; noted rows are
// candidates of every search until catchUp takes them into the index (at
// the register's opening and at the end of an import). On a server each searchable column has a GIN index of
// pg_trgm that serves the Like term itself.
//
// The index only narrows: the entries it names are matched by the Like
// term as before, so what a search finds, and in which order, is the same
// with or without it.

#include "data/db/query.h"

#include <QString>
#include <QStringList>
#include <functional>

class Database;

namespace TextIndex {

// The table whose texts are indexed, and the name of its index.
QString indexedTable();
QString indexName();
// The table of rows written since the index last took them in.
QString changedName();
// The columns kept in the index: the text columns a search may name.
const QStringList &columns();

// Whether a character of a pattern may be looked up in the index: the
// index folds its letter case to the same letter as the program does for
// every character the program takes as its equal.
bool foldsAlike(char32_t c);
// The pieces of three characters a Like pattern's plain runs hold that the
// index can look up (letter case folded); empty when there are none.
QStringList trigrams(const QString &pattern);

// An extra condition, on a file, that names the rows of the table that may
// match the Like pattern on the column, from the index; empty when the
// index cannot help (no index, a column outside it, a pattern without
// pieces of three characters). ANDed with the Like term itself.
SqlPart narrowing(Database &db, const QString &storedTable, const QString &storedColumn, const QString &pattern);

// Whether the register's index is there to be used.
bool present(Database &db);
// Makes the register's index ready when it is not: made, filled from the
// entries (progress told from 0 to 100) and kept in step from then on, in
// one transaction. Returns false when it cannot be made here (the server
// lacks pg_trgm, say); searches then read every entry as before.
bool keep(Database &db, const std::function<void(int)> &progress = {});
// Takes the rows noted since into the index, in one transaction (files).
void catchUp(Database &db);
// Removes the index (the register without it, as an older version left it).
void drop(Database &db);

} // namespace TextIndex
