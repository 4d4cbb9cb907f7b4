// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The four access levels and the line that explains each.

#include <QString>
#include <QStringList>

namespace Levels {

inline QString administrator() { return QStringLiteral("Administrator"); }
inline QString editDelete() { return QStringLiteral("Edit Delete"); }
inline QString editLoan() { return QStringLiteral("Edit Loan"); }
inline QString edit() { return QStringLiteral("Edit"); }

// The levels the password editor offers for entries 2 to 15, in order.
inline QStringList editorChoices() { return {editDelete(), editLoan(), edit()}; }

// One grey line for each level, top to bottom, under the roster grid.
inline QStringList explanationLines()
{
    return {
        QStringLiteral("Administrator :- Allows full access to The system"),
        QStringLiteral("Edit Delete   :- Allows full access to the system except for Setup"),
        QStringLiteral("Edit Loan     :- Allows full access to the system except for Setup and Delete"),
        QStringLiteral("Edit              :- Allows full access to the system except for Setup, Delete and Loan"),
    };
}

} // namespace Levels
