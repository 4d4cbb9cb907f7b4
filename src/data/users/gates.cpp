// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/users/gates.h"
#include "data/settings/messages.h"
#include "data/settings/runstate.h"

namespace Gates {

// The plain Edit level appears in no list, so it passes no gate; LoanTab admits Edit Loan, while
// DeleteEntry, BackUp and Import do not.
QStringList admittedLevels(Command c)
{
    const QString admin = QStringLiteral("Administrator");
    const QString editDelete = QStringLiteral("Edit Delete");
    const QString editLoan = QStringLiteral("Edit Loan");
    switch (c) {
    case Command::DeleteEntry:
    case Command::LookupDelete:
    case Command::ReportDelete:
    case Command::BackUp:
    case Command::Import:
        return {admin, editDelete};
    case Command::LoanTab:
        return {admin, editDelete, editLoan};
    case Command::Setup:
    case Command::NewRegister:
    case Command::History:
    case Command::ReminderTemplates:
        return {admin};
    }
    // Reached only for a value outside the enum; the empty list admits no level.
    return {};
}

bool admits(const QString &level, Command c)
{
    // Exact match: a level stored as "administrator" is refused for every command.
    return admittedLevels(c).contains(level, Qt::CaseSensitive);
}

// Groups commands by wording: the three deletions, the loan tab, and every other option.
QString refusalSuffix(Command c)
{
    switch (c) {
    case Command::DeleteEntry:
    case Command::LookupDelete:
    case Command::ReportDelete:
        return QStringLiteral(" - Your password does not allow deletions");
    case Command::LoanTab:
        return QStringLiteral(" - Your password does not allow access to loans");
    case Command::Setup:
    case Command::BackUp:
    case Command::NewRegister:
    case Command::Import:
    case Command::History:
    case Command::ReminderTemplates:
        return QStringLiteral(" - Your password does not allow you to access this option");
    }
    return {};
}

bool pass(const RunState &state, Messages &messages, Command c, QObject *parent)
{
    if (admits(state.CurrentLevel, c))
        return true;
    // The refusal message is the user's text followed by the command's suffix; the caller's action
    // is expected to stop on false.
    messages.inform(userText(state, refusalSuffix(c)), Title::manager(), parent);
    return false;
}

} // namespace Gates
