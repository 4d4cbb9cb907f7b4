// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/db/collation.h"

#include <QList>

#include <array>
#include <vector>

namespace Collation {

namespace {

// The order is built from the characters' own Unicode properties alone
// (letter case folded, compatibility decomposition, general category),
// which Unicode promises never to change for a character once assigned.
// Every workstation therefore makes the same key for the same text,
// whatever library versions it runs, and no key is ever made again
// because another workstation's libraries are newer or older.
//
// A text's key: its base characters' weights in order (the primary level),
// then, for texts whose base characters are the same, the accents of each
// one (the secondary level). Letter case counts for nothing.

// Base characters sort by class first: spaces, punctuation, symbols,
// digits (by value, in any script), letters (by code point, which keeps
// each script together and puts Latin, Greek and Cyrillic in that order),
// anything else.
enum Class : uint { Space = 1, Punctuation, Symbol, Digit, Letter, Other };
constexpr int kClassShift = 21;

uint primaryOf(char32_t c)
{
    if (QChar::isSpace(c))
        return Space << kClassShift | c;
    if (const int digit = QChar::digitValue(c); digit >= 0)
        return Digit << kClassShift | uint(digit);
    if (QChar::isLetter(c))
        return Letter << kClassShift | c;
    if (QChar::isPunct(c))
        return Punctuation << kClassShift | c;
    if (QChar::isSymbol(c))
        return Symbol << kClassShift | c;
    return Other << kClassShift | c;
}

// Latin letters that Unicode does not decompose, sorted as their base
// letters: with their stroke as an accent, or as the two letters they join.
struct Joined {
    char32_t letter;
    char32_t first, second;   // base letters (second 0: one letter)
    char32_t mark;            // the stroke, or 0
};
constexpr Joined kJoined[] = {
    {U'\u00F8', U'o', 0, 0x0338},   // ø
    {U'\u0142', U'l', 0, 0x0338},   // ł
    {U'\u0111', U'd', 0, 0x0335},   // đ
    {U'\u0127', U'h', 0, 0x0335},   // ħ
    {U'\u0167', U't', 0, 0x0335},   // ŧ
    {U'\u0180', U'b', 0, 0x0335},   // ƀ
    {U'\u00E6', U'a', U'e', 0},     // æ
    {U'\u0153', U'o', U'e', 0},     // œ
    {U'\u00DF', U's', U's', 0},     // ß
};

struct Unit {
    uint primary;
    std::vector<char32_t> marks;
};

std::vector<Unit> unitsOf(QStringView text)
{
    std::vector<Unit> units;
    units.reserve(size_t(text.size()));
    const QString decomposed = text.toString().toCaseFolded().normalized(QString::NormalizationForm_KD);
    for (const uint code : decomposed.toUcs4()) {
        const char32_t c = char32_t(code);
        if (QChar::isMark(c)) {
            if (units.empty())
                units.push_back({Other << kClassShift | c, {}});
            else
                units.back().marks.push_back(c);
            continue;
        }
        const Joined *joined = nullptr;
        for (const Joined &j : kJoined)
            joined = j.letter == c ? &j : joined;
        if (!joined) {
            units.push_back({primaryOf(c), {}});
            continue;
        }
        units.push_back({primaryOf(joined->first), {}});
        if (joined->second)
            units.push_back({primaryOf(joined->second), {}});
        if (joined->mark)
            units.back().marks.push_back(joined->mark);
    }
    return units;
}

// 64 characters in ascending ASCII order, each above '!': six bits at a
// time, the text of a key orders as its bytes do.
constexpr char kDigits[] = "+/0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
// Ends the primary level and each base character's accents: below every
// digit, so that a shorter text, or one with fewer accents, sorts first.
constexpr char kEnd = '!';

void put(QString &out, uint value)
{
    for (int shift = 18; shift >= 0; shift -= 6)
        out += QLatin1Char(kDigits[(value >> shift) & 63]);
}

// The key without its tag.
QString keyText(QStringView text)
{
    const std::vector<Unit> units = unitsOf(text);
    QString out;
    out.reserve(qsizetype(units.size()) * 6 + 1);
    for (const Unit &u : units)
        put(out, u.primary);
    out += QLatin1Char(kEnd);
    for (const Unit &u : units) {
        for (const char32_t m : u.marks)
            put(out, uint(m));
        out += QLatin1Char(kEnd);
    }
    // Trailing ends add nothing to the order.
    qsizetype n = out.size();
    while (n > 0 && out.at(n - 1) == QLatin1Char(kEnd))
        --n;
    out.truncate(n);
    return out;
}

// Plain ASCII texts, the most common by far, are compared without making
// their keys: one base character each, no accents.
uint asciiPrimary(char c)
{
    static const auto table = [] {
        std::array<uint, 128> t{};
        for (int i = 0; i < 128; ++i)
            t[size_t(i)] = primaryOf(char32_t(i >= 'A' && i <= 'Z' ? i + 32 : i));
        return t;
    }();
    return table[size_t(uchar(c))];
}

template <typename Char>
bool ascii(const Char *s, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i) {
        if (uint(s[i]) >= 0x80)
            return false;
    }
    return true;
}

template <typename Char>
int compareAscii(const Char *a, qsizetype lenA, const Char *b, qsizetype lenB)
{
    const qsizetype n = qMin(lenA, lenB);
    for (qsizetype i = 0; i < n; ++i) {
        const uint pa = asciiPrimary(char(a[i])), pb = asciiPrimary(char(b[i]));
        if (pa != pb)
            return pa < pb ? -1 : 1;
    }
    return lenA == lenB ? 0 : lenA < lenB ? -1 : 1;
}

int sign(int c)
{
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

} // namespace

int compare(QStringView a, QStringView b)
{
    if (ascii(a.utf16(), a.size()) && ascii(b.utf16(), b.size()))
        return compareAscii(a.utf16(), a.size(), b.utf16(), b.size());
    return sign(keyText(a).compare(keyText(b)));
}

int compareUtf8(const char *a, int lenA, const char *b, int lenB)
{
    if (ascii(a, lenA) && ascii(b, lenB))
        return compareAscii(a, lenA, b, lenB);
    return sign(keyText(QString::fromUtf8(a, lenA)).compare(keyText(QString::fromUtf8(b, lenB))));
}

QByteArray sortKey(QStringView text)
{
    return keyText(text).toLatin1();
}

QString versionText()
{
    return QStringLiteral("1");
}

QString versionTag()
{
    return QStringLiteral("u1:");
}

QString versionTagEnd()
{
    return QStringLiteral("u1;");
}

QString storedKey(QStringView text)
{
    return versionTag() + keyText(text);
}

} // namespace Collation
