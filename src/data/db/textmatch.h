// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text comparison of the database layer: letter case is ignored for every
// alphabet (é equals É), and Like patterns use *, ?, #, [...] and [!...].

#include <string>
#include <string_view>
#include <vector>

namespace TextMatch {

// Compares two UTF-8 texts ignoring letter case: <0, 0 or >0.
int compareNoCase(const char *a, int lenA, const char *b, int lenB);

// A compiled Like pattern. "*" any run of characters, "?" one character,
// "#" one digit, "[abc]" or "[a-z]" one character of a class, "[!...]" one
// character outside it; every other character stands for itself, ignoring
// letter case. The pattern must match the whole text. A pattern with a "["
// that is never closed cannot be used: it matches nothing.
class Pattern {
public:
    explicit Pattern(std::string_view utf8Pattern);
    bool matches(std::string_view utf8Text) const;
    bool isValid() const { return m_valid; }
    // The runs of plain characters the pattern holds (letter case folded),
    // in order: every text the pattern matches holds each of them.
    std::vector<std::u32string> literalRuns() const;

private:
    enum class Kind { Literal, AnyOne, Digit, Class, Star };
    struct Token {
        Kind kind;
        char32_t ch = 0;
        bool negate = false;
        std::vector<std::pair<char32_t, char32_t>> ranges;
    };
    bool matchClass(const Token &t, char32_t c) const;
    std::vector<Token> m_tokens;
    bool m_valid = true;
};

// Decodes UTF-8 and folds letter case (exposed for tests).
void foldInto(std::string_view utf8, std::u32string &out);

} // namespace TextMatch
