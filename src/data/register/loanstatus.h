// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The rules of an entry's loan status and of its marker, in one place for
// the loan page, the main window's header, the import and the loans
// overview: an entry is on loan while its borrower's name holds any text
// (a blank counts), whatever its dates say; an entry added through Pellory
// carries the marker "Vorne" that copy and paste look for.

#include <QString>

namespace LoanStatus {

inline QString onLoanText() { return QStringLiteral("On Loan"); }
inline QString offLoanText() { return QStringLiteral("Off Loan"); }

// True when the borrower's name holds any text.
bool isOnLoan(const QString &name);
// "On Loan" when the name holds any text, else "Off Loan".
QString forName(const QString &name);

// The marker text of an entry added through Pellory (the Add Entry dialog,
// an import).
inline QString addedMarker() { return QStringLiteral("Vorne"); }

} // namespace LoanStatus
