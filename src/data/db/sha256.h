// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// SHA-256 sums through OpenSSL's libcrypto, which uses the processor's own
// instructions for them where it has them: several times faster than Qt's
// portable one, for the history's hundreds of thousands of small records an
// import writes under the register's lock, and for a backup's files.

#include <QByteArray>
#include <QString>
#include <memory>

class QIODevice;

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void add(const char *data, qsizetype size);
    void add(const QByteArray &data) { add(data.constData(), data.size()); }
    // Adds what is left to read of a device. False when it cannot be read.
    bool add(QIODevice &device);
    // The sum of what was added (32 bytes); the sum starts again after.
    QByteArray result();

    // The sum of some bytes, in lower-case hexadecimal.
    static QString hexOf(const QByteArray &data);

private:
    struct Context;
    std::unique_ptr<Context> m_context;
};
