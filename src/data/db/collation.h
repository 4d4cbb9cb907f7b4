// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one alphabetical order of the program: letter case ignored, accented
// letters beside their plain ones ("Étude" among the E's, after "Etude"),
// spaces and punctuation before digits before letters. It is made from the
// characters' own Unicode properties (case folding, compatibility
// decomposition, general category), which Unicode never changes for a
// character once assigned, and from no library's collation tables: every
// workstation orders, and keys, every text the same way whatever versions
// of Qt or ICU it runs. The database server keeps its own order (its ICU
// collation "und-u-ks-level2"), which is the same for all its
// workstations and differs from this one only between punctuation marks
// and symbols.
//
// Finds and Like matching do not use it: they compare with letter case
// folded (see TextMatch).

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace Collation {

// <0, 0 or >0 in alphabetical order. Texts that differ only in letter case
// compare equal.
int compare(QStringView a, QStringView b);
int compareUtf8(const char *a, int lenA, const char *b, int lenB);

// The collation's sort key of a text: plain byte order of two keys is the
// alphabetical order of their texts.
QByteArray sortKey(QStringView text);

// The key kept in a register's key column: the tag of the key's form, then
// the sort key written in characters whose plain order is the order of the
// bytes, so that every SQLite tool reads it as ordinary text and the
// column's plain index gives alphabetical order.
QString storedKey(QStringView text);
// What every stored key of this form begins with ("u1:"). Keys that begin
// otherwise were made by an earlier version of the program (which tagged
// them with its workstation's collator version) and are made again; keys
// of a later form ("u2:" on) are a later version's and are left alone.
QString versionTag();
// The first text after every key of this form in plain order: keys of
// this form lie in [versionTag(), versionTagEnd()).
QString versionTagEnd();

// The form of the key ("1").
QString versionText();

} // namespace Collation
