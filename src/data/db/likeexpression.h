// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A pattern of the program's pattern language (* any text, ? any one
// character, # a digit, [..] one of the characters or ranges, [!..] none
// of them; the whole text must match) as a regular expression of the
// PostgreSQL server, matched there ignoring letter case (~*).

#include <QString>

namespace LikeExpression {

// The expression matches the whole text: ^...$. Letters are folded to
// their case-folded form and every character but an ASCII letter or digit
// is written as its code (\uXXXX, \UXXXXXXXX), so that no text of the
// pattern can be read as the expression's own syntax. A class that is
// never closed matches nothing; a range given backwards ([z-a]) is left out.
QString fromPattern(const QString &pattern);

} // namespace LikeExpression
