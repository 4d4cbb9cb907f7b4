// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The lookup lists: which pick button fills which field from which lookup
// table, and how a chosen value goes into the field. The table of calling
// buttons is data; the pick list and its editor read it, nothing else
// repeats it.

#include "data/db/query.h"

#include <QString>
#include <span>

namespace LookupLists {

// The window a pick button stands on.
enum class Caller { Register, AddEntry };

// Replace: the field's text becomes the value. Append: the value is added
// after one blank, as long as the field stays within the row's limit.
enum class Rule { Replace, Append };

struct Invocation {
    const char *key;               // PickTarget, the button's object name
    Caller caller;
    const char *heading;           // the pick list's heading line
    const char *table;             // the lookup table of Data.MDB
    const char *target;            // the Documents column the field fills
    Rule rule = Rule::Replace;
    int appendLimit = 0;           // Append: the longest text picks may make
    const char *limitSuffix = "";  // Append: the refusal after the user's name

    QString keyText() const { return QString::fromLatin1(key); }
    QString headingText() const { return QString::fromLatin1(heading); }
    QString tableName() const { return QString::fromLatin1(table); }
    QString targetColumn() const { return QString::fromLatin1(target); }
    // The longest value the table holds (PickMaxLength).
    int maxLength() const;
};

// The fourteen calling buttons.
std::span<const Invocation> invocations();
// A calling button by its key (exact), or nullptr.
const Invocation *invocation(const QString &key);

// The whole table in value order.
RecordSource fullList(const Invocation &inv);
// The values beginning with typed text. The text is bound as a Like
// pattern followed by "*": * ? # and [..] keep their pattern meaning, every
// other character (a quote, % or _ included) stands for itself, and letter
// case is ignored.
RecordSource limitedList(const Invocation &inv, const QString &typed);

// What a pick makes of the field.
struct Transfer {
    bool accepted = true;   // false: the limit would be passed; the field stays
    QString text;           // the field's new text (accepted)
};
Transfer transfer(const Invocation &inv, const QString &fieldText, const QString &value);

// The Auto Select switch, in auto.dat beside the program: "True" (exactly)
// checks it; anything else, a missing, empty or unreadable file included,
// leaves it unchecked.
QString autoSelectFileName();
bool readAutoSelect(const QString &path);
// Replaces the file with "True" or "False". False (with the reason) when
// it cannot be written.
bool writeAutoSelect(const QString &path, bool on, QString *error = nullptr);

} // namespace LookupLists
