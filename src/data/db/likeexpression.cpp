// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/db/likeexpression.h"

#include <cctype>
#include <string>

namespace LikeExpression {

QString fromPattern(const QString &pattern)
{
    auto literal = [](char32_t c) {
        if (c < 0x80 && (std::isalnum(int(c)) != 0))
            return QString(QChar(char16_t(c)));
        if (c <= 0xFFFF)
            return QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
        return QStringLiteral("\\U%1").arg(uint(c), 8, 16, QLatin1Char('0'));
    };
    std::u32string p = pattern.toStdU32String();
    // Folding the pattern's case lets it meet ~*, which folds the text's case itself.
    for (char32_t &c : p)
        c = QChar::toCaseFolded(c);
    QString re = QStringLiteral("^");
    for (size_t i = 0; i < p.size(); ++i) {
        const char32_t c = p[i];
        if (c == U'*') {
            re += QStringLiteral(".*");
        } else if (c == U'?') {
            re += QLatin1Char('.');
        } else if (c == U'#') {
            re += QStringLiteral("[0-9]");
        } else if (c == U'[') {
            // The class ends at the first "]" after "[", so "]" cannot be a member. If no "]"
            // follows, the whole pattern matches nothing.
            const size_t close = p.find(U']', i + 1);
            if (close == std::u32string::npos)
                return QStringLiteral("^(?!)");   // an unclosed class: matches nothing
            size_t k = i + 1;
            bool negate = false;
            if (k < close && p[k] == U'!') {
                negate = true;
                ++k;
            }
            QString items;
            for (; k < close; ++k) {
                // A "-" is a range only between two members. In "[a-]" both "a" and "-" are
                // literal.
                if (k + 2 < close && p[k + 1] == U'-') {
                    if (p[k] <= p[k + 2])
                        items += literal(p[k]) + QLatin1Char('-') + literal(p[k + 2]);
                    k += 2;
                } else {
                    items += literal(p[k]);
                }
            }
            // "[]" matches nothing, while "[!]" matches any one character.
            if (items.isEmpty())
                re += negate ? QStringLiteral(".") : QStringLiteral("(?!)");
            else
                re += (negate ? QStringLiteral("[^") : QStringLiteral("[")) + items + QLatin1Char(']');
            // Tracing "A#[!x-z]*" through here gives "^a[0-9][^x-z].*$".
            i = close;
        } else {
            re += literal(c);
        }
    }
    return re + QLatin1Char('$');
}

} // namespace LikeExpression
