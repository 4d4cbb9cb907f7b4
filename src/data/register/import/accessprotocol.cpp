// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/register/import/accessprotocol.h"
#include "data/db/dberror.h"

namespace Import {

QDataStream &operator<<(QDataStream &s, const SourceColumn &c)
{
    return s << c.name << qint32(c.kind);
}

QDataStream &operator>>(QDataStream &s, SourceColumn &c)
{
    qint32 kind = 0;
    s >> c.name >> kind;
    // A kind outside the range from Text to Binary is read as Binary rather than cast into a value
    // the enum does not name.
    c.kind = (kind >= qint32(ValueKind::Text) && kind <= qint32(ValueKind::Binary)) ? ValueKind(kind) : ValueKind::Binary;
    return s;
}

} // namespace Import

namespace Import::AccessProtocol {

QByteArray frame(const QByteArray &payload)
{
    QByteArray out;
    out.reserve(payload.size() + 4);
    const quint32 n = quint32(payload.size());
    // The length goes big-endian, most significant byte first: a 300-byte payload is preceded by
    // 00 00 01 2C.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((n >> shift) & 0xff));
    out.append(payload);
    return out;
}

bool takeFrame(const QByteArray &buffer, qsizetype &offset, QByteArray &payload)
{
    if (buffer.size() - offset < 4)
        return false;
    quint32 n = 0;
    for (int i = 0; i < 4; ++i)
        n = (n << 8) | quint8(buffer[offset + i]);
    // The limit is checked as soon as the length is known, before the payload arrives, so an
    // absurd length fails at once instead of waiting for bytes.
    if (n > kMostFrameBytes)
        throw DbError(QStringLiteral("its reader sent a value of %1 bytes, more than any value can hold.").arg(n));
    // This is compared in 64 bits so that n + 4 cannot wrap. An incomplete frame leaves offset
    // untouched, so the caller can append more bytes and call again.
    if (quint64(buffer.size() - offset) < quint64(n) + 4)
        return false;
    payload = buffer.mid(offset + 4, qsizetype(n));
    offset += qsizetype(n) + 4;
    return true;
}

} // namespace Import::AccessProtocol
