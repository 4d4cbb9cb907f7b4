// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The search and goto commands on the main window's register, without the
// windows: each tells the user what the register answers (through the
// session's message service) and throws DbError when the database fails.
// Conditions that cannot be searched with are refused before anything is
// saved or moved.

#include "data/search/searchcriteria.h"

class QObject;
class RegisterSession;

namespace RegisterSearch {

enum class Outcome {
    Found,      // the entry found is the current one
    NotFound,   // told; the current entry stays
    Refused,    // the conditions or the typed text cannot be used (told)
};

// The first matching entry in the current order. parent: the window the
// messages stand over.
Outcome findFirst(RegisterSession &session, const SearchConditions &c, QObject *parent = nullptr);
// The next or previous matching entry from the current one.
Outcome findNext(RegisterSession &session, const SearchConditions &c, QObject *parent = nullptr);
Outcome findPrevious(RegisterSession &session, const SearchConditions &c, QObject *parent = nullptr);

// The message for conditions that cannot be searched with (empty for none).
QString problemText(const SearchConditions &c);

// Goto: the entry whose number is typed (blanks around it ignored).
Outcome gotoEntry(RegisterSession &session, const QString &typed, QObject *parent = nullptr);
// The longest text the entry number input takes.
inline int maxEntryNumberLength() { return 20; }

} // namespace RegisterSearch
