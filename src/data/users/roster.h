// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The roster of user entries in table Passwords of the user database: the
// accounts offered at sign-in, and the fifteen entries the password editor
// loads and writes.

#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

class DataFolder;

namespace Roster {

// The editor shows and writes the first fifteen entries in ID order.
constexpr int EditorRows = 15;

// Longest name and password the editor and the sign-in window take.
int nameLimit();
int passwordLimit();

// What a password may hold: every printable character (letters of any
// script, digits, punctuation, symbols, spaces), but no control or format
// character, which no one can type again at sign-in.
bool isPasswordCharacter(char32_t c);
bool isPasswordText(const QString &text);

// An account one can sign in with: an entry with a name and a level.
struct Account {
    QString name;
    QString passwordHash;   // as stored: a hash, or empty for no password
    QString level;
};
// Every account in the roster, rows past the fifteenth included, in ID
// order. Throws DbError when the file or table cannot be read.
QList<Account> accounts(const DataFolder &folder);

struct Entry {
    qint64 key = -1;        // the row's key; -1 for an entry that is not stored yet
    QVariant id;            // ID as stored (for a missing entry: the number it will get)
    QString name;
    QString passwordHash;   // as stored: a hash, or empty for no password
    QString level;
};

struct Loaded {
    QList<Entry> entries;   // always EditorRows long
    int stored = 0;         // how many of them the table holds
};

// Reads the first fifteen entries in ID order. Entries the table lacks are
// filled in after the last one with the next numbers (and, if the table has
// no entry at all, entry 1 with the administrator's level), to be added by
// save(). Throws DbError when the file or table cannot be read.
Loaded load(const DataFolder &folder);

// What the editor holds for one entry when it is saved.
struct Edit {
    QString name;
    std::optional<QString> newPassword;   // typed in this session; nothing: keep
    QString level;
};

// The password text to store for an entry: the hash of a newly typed
// password; otherwise the stored hash, except that an entry whose name has
// been cleared loses its password, so that whoever gets the entry next does
// not inherit it. Returns nothing when hashing fails.
std::optional<QString> storedPassword(const Entry &entry, const Edit &edit);

// Writes the fifteen entries in one transaction: every stored entry by its
// key (written again if another workstation has removed it meanwhile), every
// missing entry added with its number. Nothing is written when anything
// fails. Throws DbError.
void save(const DataFolder &folder, const QList<Entry> &entries, const QList<Edit> &edits);

} // namespace Roster
