// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A new register for an office: the marker, the four databases without
// entries, the organisation's details, the report definitions and layouts,
// the pick lists (empty, or with a starter set of common values) and a
// roster whose one account is the Administrator.

#include <QString>

namespace NewRegister {

struct Details {
    QString folder;           // the data folder to make (a leading "~/" is the home folder)
    QString organisation;     // the organisation's name
    QString password;         // the Administrator's password; stored only as its hash
    bool starterLists = true; // pick lists with common values, or empty
};

// The name of the roster's one account.
QString administratorName();

// The folder as an absolute path without a trailing separator ("~/" read
// as the home folder, a relative path taken from the home folder).
QString absoluteFolder(const QString &folder);
// The same folder as the settings name a data folder: with the separator.
QString folderText(const QString &folder);

// What stands in the way of making the register as asked: the detail at
// fault and a message for the user (empty when nothing does). Changes nothing.
struct Problem {
    enum class Field { None, Folder, Organisation, Password };
    Field field = Field::None;
    QString text;
    explicit operator bool() const { return field != Field::None; }
};
Problem problem(const Details &details);

// Lays the register out in dir, an existing folder that holds none, without
// any check. Throws DbError.
void layOut(const QString &dir, const Details &details);

// Checks, lays the register out beside the folder and moves it into place:
// the folder gets a whole register or nothing. A folder holding a
// connection file gets the register on its server (which must not hold one
// yet), with the marker and layouts in the folder. Throws DbError.
void create(const Details &details);

} // namespace NewRegister
