// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/users/passwordhash.h"

#include <sodium.h>

namespace PasswordHash {

namespace {

bool ready()
{
    static const bool ok = sodium_init() >= 0;
    return ok;
}

} // namespace

namespace {

// One form for one typed text: a letter with an accent arrives as one
// character from one keyboard and as two from another.
QByteArray typedBytes(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C).toUtf8();
}

} // namespace

QString hash(const QString &password)
{
    if (!ready())
        return {};
    const QByteArray bytes = typedBytes(password);
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, bytes.constData(), static_cast<unsigned long long>(bytes.size()),
                          OpsLimit, MemLimitKiB * 1024) != 0)
        return {};
    return QString::fromLatin1(out);
}

bool isHash(const QString &stored)
{
    return stored.startsWith(QLatin1String(crypto_pwhash_STRPREFIX))
        && stored.size() < int(crypto_pwhash_STRBYTES);
}

bool verify(const QString &stored, const QString &typed)
{
    if (stored.isEmpty())
        return typed.isEmpty();
    if (!isHash(stored) || !ready())
        return false;
    const QByteArray s = stored.toLatin1();
    const QByteArray bytes = typedBytes(typed);
    return crypto_pwhash_str_verify(s.constData(), bytes.constData(),
                                    static_cast<unsigned long long>(bytes.size())) == 0;
}

} // namespace PasswordHash
