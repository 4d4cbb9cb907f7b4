#pragma once
// The one alphabetical order of the program: the Unicode root collation at
// secondary strength, so accented letters stand beside their plain ones
// ("Étude" among the E's) and letter case is ignored. The database server's
// collation (ICU "und-u-ks-level2") gives the same order, so lists read the
// same from files and from the server.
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

// The key kept in a register's key column: the version tag, then the sort
// key written in characters whose plain order is the order of the bytes,
// so that every SQLite tool reads it as ordinary text and the column's
// plain index gives alphabetical order.
QString storedKey(QStringView text);
// What every stored key of this collation begins with: its version (the
// collator's own, which changes when the order of some texts does) and
// strength. Keys that begin otherwise were made by another version and are
// made again.
QString versionTag();
// The first text after every key of this version in plain order: keys of
// this version lie in [versionTag(), versionTagEnd()).
QString versionTagEnd();

// The collator's version as ICU writes it ("153.112.0.0").
QString versionText();

} // namespace Collation
