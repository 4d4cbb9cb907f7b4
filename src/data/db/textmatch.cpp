// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/db/textmatch.h"
#include <QChar>
#include <QString>

namespace TextMatch {

// Folds letter case one code point at a time: ASCII takes the fast path, where only A to Z change,
// by adding 32 ('Q', 0x51, becomes 'q', 0x71); every other code point goes through Qt's case
// folding.
static inline char32_t fold(char32_t c)
{
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    return QChar::toCaseFolded(c);
}

// Decodes one code point; malformed bytes stand for themselves. An overlong
// form (C0 AA for "*") is malformed too: it would otherwise turn into the
// character it spells, a pattern character among them.
static inline char32_t decode(const unsigned char *&p, const unsigned char *end)
{
    const unsigned char c = *p++;
    if (c < 0x80)
        return c;
    int extra = 0;
    char32_t cp = 0;
    // The lead byte sets how many continuation bytes follow and keeps its own payload bits; a
    // stray continuation byte, or a lead of 0xF8 or above, stands for itself after advancing one
    // byte.
    if ((c & 0xE0) == 0xC0) { extra = 1; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { extra = 2; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { extra = 3; cp = c & 0x07; }
    else return c;
    // A sequence cut off by the end of the text gives its lead byte alone; p has moved past the
    // lead only, so the bytes after it are decoded on their own.
    if (end - p < extra)
        return c;
    for (int i = 0; i < extra; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return c;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Smallest code point each length may spell. C0 AA gives cp 0x2A, below 0x80, so 0xC0 is
    // returned and AA is decoded next as its own byte.
    static constexpr char32_t shortest[] = {0, 0x80, 0x800, 0x10000};
    if (cp < shortest[extra])
        return c;
    // Only a well-formed sequence consumes its continuation bytes.
    p += extra;
    return cp;
}

void foldInto(std::string_view utf8, std::u32string &out)
{
    out.clear();
    auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
    auto *end = p + utf8.size();
    while (p < end)
        out.push_back(fold(decode(p, end)));
}

// Compares folded code points in order. When both bytes are ASCII it skips decoding. When one text
// is a prefix of the other, the longer one is greater: "ab" against "A" gives 1.
int compareNoCase(const char *a, int lenA, const char *b, int lenB)
{
    auto *pa = reinterpret_cast<const unsigned char *>(a);
    auto *pb = reinterpret_cast<const unsigned char *>(b);
    auto *ea = pa + lenA;
    auto *eb = pb + lenB;
    while (pa < ea && pb < eb) {
        char32_t ca, cb;
        if (*pa < 0x80 && *pb < 0x80) {
            ca = fold(*pa++);
            cb = fold(*pb++);
        } else {
            ca = fold(decode(pa, ea));
            cb = fold(decode(pb, eb));
        }
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (pa < ea)
        return 1;
    if (pb < eb)
        return -1;
    return 0;
}

Pattern::Pattern(std::string_view utf8Pattern)
{
    std::u32string p;
    // The pattern is folded before it is parsed, so literals and class bounds are in the same case
    // as the folded text that matches() compares against.
    foldInto(utf8Pattern, p);
    for (size_t i = 0; i < p.size(); ++i) {
        const char32_t c = p[i];
        Token t{Kind::Literal, 0, false, {}};
        if (c == U'*') {
            // A run of stars becomes one token, so "a**b" gives a, *, b. The matching is the same,
            // with fewer places to fall back to.
            if (!m_tokens.empty() && m_tokens.back().kind == Kind::Star)
                continue;
            t.kind = Kind::Star;
        } else if (c == U'?') {
            t.kind = Kind::AnyOne;
        } else if (c == U'#') {
            t.kind = Kind::Digit;
        } else if (c == U'[') {
            // A class ends at the first ']' after its '['. "[]" is an empty class that matches no
            // character, and "[!]" matches any character.
            const size_t close = p.find(U']', i + 1);
            if (close == std::u32string::npos) {
                // The '[' is still stored as a literal, but an invalid pattern matches nothing and
                // has no literal runs.
                m_valid = false;        // an unclosed class: no pattern at all
                t.ch = c;
            } else {
                t.kind = Kind::Class;
                size_t k = i + 1;
                if (k < close && p[k] == U'!') {
                    t.negate = true;
                    ++k;
                }
                for (; k < close; ++k) {
                    // A range needs a character between the '-' and the ']', so "[a-cx]" gives
                    // (a,c) and (x,x), while "[a-]" gives 'a' and '-' as single characters.
                    if (k + 2 < close && p[k + 1] == U'-') {
                        t.ranges.emplace_back(p[k], p[k + 2]);
                        k += 2;
                    } else {
                        t.ranges.emplace_back(p[k], p[k]);
                    }
                }
                // The loop's ++i then resumes just after the ']'.
                i = close;
            }
        } else {
            t.ch = c;
        }
        m_tokens.push_back(std::move(t));
    }
}

std::vector<std::u32string> Pattern::literalRuns() const
{
    std::vector<std::u32string> runs;
    if (!m_valid)
        return runs;
    std::u32string run;
    // Any token that is not a literal ends a run: "ab?cd*e" gives "ab", "cd" and "e".
    for (const Token &t : m_tokens) {
        if (t.kind == Kind::Literal) {
            run.push_back(t.ch);
            continue;
        }
        if (!run.empty())
            runs.push_back(std::move(run));
        run.clear();
    }
    if (!run.empty())
        runs.push_back(std::move(run));
    return runs;
}

bool Pattern::matchClass(const Token &t, char32_t c) const
{
    bool in = false;
    for (const auto &r : t.ranges) {
        if (c >= r.first && c <= r.second) {
            in = true;
            break;
        }
    }
    // Comparing with negate inverts the result for a "[!...]" class.
    return in != t.negate;
}

bool Pattern::matches(std::string_view utf8Text) const
{
    if (!m_valid)
        return false;
    // One buffer per thread, reused from call to call.
    thread_local std::u32string text;
    foldInto(utf8Text, text);
    size_t ti = 0, pi = 0;
    size_t starP = std::string::npos, starT = 0;
    const size_t tn = text.size(), pn = m_tokens.size();
    while (ti < tn) {
        if (pi < pn) {
            const Token &t = m_tokens[pi];
            bool ok = false;
            switch (t.kind) {
            // Remembers the last star and the text position where it started matching. On a later
            // mismatch, the pattern restarts after that star, which now takes one more character.
            // For "a*c" against "abc": c fails on b, the star takes b, and c then matches c.
            case Kind::Star:
                starP = pi++;
                starT = ti;
                continue;
            case Kind::Literal: ok = text[ti] == t.ch; break;
            case Kind::AnyOne: ok = true; break;
            case Kind::Digit: ok = text[ti] >= U'0' && text[ti] <= U'9'; break;
            case Kind::Class: ok = matchClass(t, text[ti]); break;
            }
            if (ok) {
                ++ti;
                ++pi;
                continue;
            }
        }
        // With no star to fall back on, a mismatch or text left over means no match.
        if (starP == std::string::npos)
            return false;
        pi = starP + 1;
        ti = ++starT;
    }
    // Trailing stars match the empty rest, so "ab*" matches "ab".
    while (pi < pn && m_tokens[pi].kind == Kind::Star)
        ++pi;
    return pi == pn;
}

} // namespace TextMatch
