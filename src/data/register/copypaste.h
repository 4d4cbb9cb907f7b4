// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Copy and paste of entries, section by section, without the windows: the
// texts go from the main window's fields into the run's EntryClipboard and
// from there into the fields of another entry, which is saved when the user
// leaves it. The system clipboard is never used.

#include <QStringList>

class QObject;
class RegisterSession;

namespace CopyPaste {

// The sections the Copy / Paste Options window has ticked.
struct Sections {
    bool details = false;
    bool loan = false;
    bool any() const { return details || loan; }
};

// The columns of each section, in the order they are copied and pasted.
// Reviewer, Distribution, WebSite and Order_Number belong to neither, and
// ID, On_Loan and OLE_Picture are never copied: On_Loan follows the name.
const QStringList &detailsColumns();
const QStringList &loanColumns();

enum class Outcome {
    Done,
    NoSections,       // told; the caller shows the options window
    NothingToPaste,   // told: no marker was copied
    Cancelled,        // the user declined the paste
    NoEntry,          // told: there is no entry to copy from or paste into
};

// Copies the marker and the ticked sections of the entry shown; the texts of
// a section not ticked stay as an earlier copy left them.
Outcome copy(RegisterSession &session, Sections sections, QObject *parent = nullptr);
// After asking, writes the marker and the ticked sections into the fields
// of the entry shown; a section never copied empties its fields.
Outcome paste(RegisterSession &session, Sections sections, QObject *parent = nullptr);

} // namespace CopyPaste
