// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/register/loanstatus.h"

namespace LoanStatus {

bool isOnLoan(const QString &name)
{
    // Any text counts, a lone blank too: only the empty name is off loan.
    return !name.isEmpty();
}

QString forName(const QString &name)
{
    return isOnLoan(name) ? onLoanText() : offLoanText();
}

} // namespace LoanStatus
