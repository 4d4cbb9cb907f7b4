// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/db/sha256.h"
#include "data/db/dberror.h"

#include <QIODevice>
#include <openssl/evp.h>

namespace {

// The digest, looked up once: looking it up again for each sum costs as much
// as a small sum.
const EVP_MD *digest()
{
    // A static local is initialised once, even across threads. If the fetch fails, md stays null
    // and every later call throws again.
    static EVP_MD *const md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    if (!md)
        throw DbError(QStringLiteral("SHA-256 sums are not available from libcrypto."));
    return md;
}

} // namespace

struct Sha256::Context {
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(ctx); }
};

Sha256::Sha256() : m_context(std::make_unique<Context>())
{
    // A Sha256 that was built always has a started digest; any failure throws out of the
    // constructor.
    if (!m_context->ctx || !EVP_DigestInit_ex2(m_context->ctx, digest(), nullptr))
        throw DbError(QStringLiteral("A SHA-256 sum could not be started."));
}

Sha256::~Sha256() = default;

void Sha256::add(const char *data, qsizetype size)
{
    EVP_DigestUpdate(m_context->ctx, data, size_t(size));
}

bool Sha256::add(QIODevice &device)
{
    // The device is read in 1 MiB pieces.
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = device.read(buffer.data(), buffer.size());
        if (n < 0)
            return false;
        // A read of zero bytes counts as success only at the end of the device. A device that
        // merely has nothing available yet gives false.
        if (n == 0)
            return device.atEnd();
        add(buffer.constData(), n);
    }
}

QByteArray Sha256::result()
{
    QByteArray out(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int size = 0;
    EVP_DigestFinal_ex(m_context->ctx, reinterpret_cast<unsigned char *>(out.data()), &size);
    out.truncate(int(size));
    // The digest is started again, so that the same object can sum the next data.
    EVP_DigestInit_ex2(m_context->ctx, digest(), nullptr);
    return out;
}

QString Sha256::hexOf(const QByteArray &data)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // This is a one-shot sum that does not touch any instance. toHex gives 64 lower-case
    // hexadecimal characters.
    if (!EVP_Digest(data.constData(), size_t(data.size()), md, &size, digest(), nullptr))
        throw DbError(QStringLiteral("A SHA-256 sum could not be taken."));
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(md), int(size)).toHex());
}
