// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The access gates: every command that depends on the user's level asks
// here, so the whole table lives in one place.

#include <QString>
#include <QStringList>

class Messages;
class QObject;
struct RunState;

namespace Gates {

enum class Command {
    DeleteEntry,      // main window, Controls, Delete entry
    LoanTab,          // main window, Loan tab and File, Loan Tab
    Setup,            // main window, Tools, Setup
    LookupDelete,     // lookup table editor, delete
    ReportDelete,     // Print Supervisor, Entries, Delete Entry
    BackUp,           // main window, Tools, Back Up Now
    NewRegister,      // main window, Tools, New Register
    Import,           // main window, File, Import Entries (and the import service)
    History,          // main window, Tools, Check History and Restore Deleted Entry
    ReminderTemplates,  // Loans window, Templates (the wording of the reminders)
};

// Level names the command admits (exact, case-sensitive comparison).
QStringList admittedLevels(Command c);
bool admits(const QString &level, Command c);
// The text after the user's name in the refusal message.
QString refusalSuffix(Command c);

// Tests the run's level. On refusal shows " " + user + suffix (title
// "Pellory Manager", information icon) and returns false.
bool pass(const RunState &state, Messages &messages, Command c, QObject *parent = nullptr);

} // namespace Gates
