// SPDX-License-Identifier: GPL-3.0-or-later
// The Like matcher and the letter-case-blind comparison of the database
// layer, and the alphabetical order with its stored sort keys. The input is a pattern and a text separated by a NUL byte
// (without one, the input is both).

#include "data/db/collation.h"
#include "data/db/textmatch.h"
#include "fuzzcheck.h"

#include <QString>

#include <string_view>

namespace {

int sign(int v) { return (v > 0) - (v < 0); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view all(reinterpret_cast<const char *>(data), size);
    const size_t nul = all.find('\0');
    const std::string_view pattern = all.substr(0, nul);
    const std::string_view text = nul == std::string_view::npos ? all : all.substr(nul + 1);

    const TextMatch::Pattern p(pattern);
    const bool matched = p.matches(text);
    Fuzz::check(!matched || p.isValid(), "an unusable pattern matches nothing");

    const int ab = TextMatch::compareNoCase(pattern.data(), int(pattern.size()), text.data(), int(text.size()));
    const int ba = TextMatch::compareNoCase(text.data(), int(text.size()), pattern.data(), int(pattern.size()));
    Fuzz::check(sign(ab) == -sign(ba), "compareNoCase(a, b) is the opposite of compareNoCase(b, a)");

    // Sort keys, as bytes and as stored text, order texts as the collation does.
    const QString a = QString::fromUtf8(pattern.data(), qsizetype(pattern.size()));
    const QString b = QString::fromUtf8(text.data(), qsizetype(text.size()));
    const int order = sign(Collation::compare(a, b));
    Fuzz::check(order == -sign(Collation::compare(b, a)), "compare(a, b) is the opposite of compare(b, a)");
    Fuzz::check(sign(Collation::sortKey(a).compare(Collation::sortKey(b))) == order,
                "sort keys order texts as the collation does");
    Fuzz::check(sign(Collation::storedKey(a).compare(Collation::storedKey(b))) == order,
                "stored keys order texts as the collation does");

    // A pattern without *, ?, # and [ stands for itself: it matches exactly
    // the texts equal to it but for letter case.
    if (pattern.find_first_of("*?#[") == std::string_view::npos)
        Fuzz::check(matched == (ab == 0), "a pattern of plain characters matches the texts equal to it");
    return 0;
}
