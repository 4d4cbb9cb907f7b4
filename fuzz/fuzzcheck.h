// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the fuzz targets share: turning the fuzzer's bytes into the reader's
// input, and stopping the run when a reader breaks a promise its header
// makes (libFuzzer keeps the input that did it).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace Fuzz {

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The input cut at its first NUL byte: the part before it and the rest.
// Without a NUL the whole input is the first part and the rest is empty.
inline QByteArrayView head(const uint8_t *data, size_t size)
{
    const QByteArrayView all(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype nul = all.indexOf('\0');
    return nul < 0 ? all : all.first(nul);
}

inline QByteArrayView tail(const uint8_t *data, size_t size)
{
    const QByteArrayView all(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype nul = all.indexOf('\0');
    return nul < 0 ? QByteArrayView() : all.sliced(nul + 1);
}

[[noreturn]] inline void broken(const char *promise, const QString &detail = {})
{
    std::fprintf(stderr, "\n*** broken promise: %s\n%s\n", promise, qUtf8Printable(detail));
    std::abort();
}

inline void check(bool holds, const char *promise, const QString &detail = {})
{
    if (!holds)
        broken(promise, detail);
}

} // namespace Fuzz
