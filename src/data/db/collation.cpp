#include "data/db/collation.h"

#include <unicode/ucol.h>
#include <unicode/uversion.h>

#include <cstdio>
#include <memory>

namespace Collation {

namespace {

struct CloseCollator {
    void operator()(UCollator *c) const { ucol_close(c); }
};

UCollator *openCollator()
{
    UErrorCode status = U_ZERO_ERROR;
    UCollator *c = ucol_open("", &status);
    if (U_FAILURE(status) || !c)
        qFatal("The Unicode collation cannot be opened (%s)", u_errorName(status));
    ucol_setStrength(c, UCOL_SECONDARY);
    return c;
}

// A collator is not shared between threads: each has its own.
UCollator *collator()
{
    thread_local std::unique_ptr<UCollator, CloseCollator> c(openCollator());
    return c.get();
}

const UChar *uchars(QStringView s)
{
    return reinterpret_cast<const UChar *>(s.utf16());
}

// 64 characters in ascending ASCII order: six bits at a time, the text of a
// key orders as its bytes do.
constexpr char kDigits[] = "+/0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

} // namespace

int compare(QStringView a, QStringView b)
{
    return ucol_strcoll(collator(), uchars(a), int32_t(a.size()), uchars(b), int32_t(b.size()));
}

int compareUtf8(const char *a, int lenA, const char *b, int lenB)
{
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = ucol_strcollUTF8(collator(), a, lenA, b, lenB, &status);
    return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

QByteArray sortKey(QStringView text)
{
    UCollator *c = collator();
    QByteArray key(qMax<qsizetype>(64, text.size() * 3 + 16), Qt::Uninitialized);
    int32_t n = ucol_getSortKey(c, uchars(text), int32_t(text.size()), reinterpret_cast<uint8_t *>(key.data()),
                                int32_t(key.size()));
    if (n > key.size()) {
        key.resize(n);
        n = ucol_getSortKey(c, uchars(text), int32_t(text.size()), reinterpret_cast<uint8_t *>(key.data()),
                            int32_t(key.size()));
    }
    // The length counts the closing zero byte, which adds nothing to the order.
    key.resize(qMax(0, n - 1));
    return key;
}

QString versionText()
{
    UVersionInfo v;
    ucol_getVersion(collator(), v);
    char text[U_MAX_VERSION_STRING_LENGTH];
    u_versionToString(v, text);
    return QString::fromLatin1(text);
}

QString versionTag()
{
    static const QString tag = [] {
        UVersionInfo v;
        ucol_getVersion(collator(), v);
        char text[16];
        std::snprintf(text, sizeof text, "%02x%02x%02x%02x", v[0], v[1], v[2], v[3]);
        // "s": secondary strength.
        return QString::fromLatin1(text) + QStringLiteral("s:");
    }();
    return tag;
}

QString versionTagEnd()
{
    QString end = versionTag();
    end.back() = QLatin1Char(':' + 1);
    return end;
}

QString storedKey(QStringView text)
{
    const QByteArray key = sortKey(text);
    const auto *b = reinterpret_cast<const uchar *>(key.constData());
    const qsizetype n = key.size();
    QString out = versionTag();
    const qsizetype head = out.size();
    out.resize(head + (n * 4 + 2) / 3);
    QChar *d = out.data() + head;
    // Three bytes become four characters; a last, shorter group is filled
    // with zero bits and written only as far as it reaches, so a key that
    // begins another still sorts before it.
    for (qsizetype i = 0; i < n; i += 3) {
        const uint b0 = b[i];
        const uint b1 = i + 1 < n ? b[i + 1] : 0;
        const uint b2 = i + 2 < n ? b[i + 2] : 0;
        *d++ = QLatin1Char(kDigits[b0 >> 2]);
        *d++ = QLatin1Char(kDigits[((b0 & 3) << 4) | (b1 >> 4)]);
        if (i + 1 < n)
            *d++ = QLatin1Char(kDigits[((b1 & 15) << 2) | (b2 >> 6)]);
        if (i + 2 < n)
            *d++ = QLatin1Char(kDigits[b2 & 63]);
    }
    out.resize(d - out.constData());
    return out;
}

} // namespace Collation
