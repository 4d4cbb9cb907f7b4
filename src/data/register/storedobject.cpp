// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/register/storedobject.h"

#include <array>
#include <cstring>

namespace StoredObjects {

namespace {

// "\x89PLOB\r\n\x1a": the high byte and the line end catch a value that went
// through a text-only or line-end-converting copy.
constexpr std::array<char, 8> kMagic = {'\x89', 'P', 'L', 'O', 'B', '\r', '\n', '\x1a'};
// The header is the eight marker bytes, then the major and the minor version as two little-endian
// 16-bit numbers, which decode reads at offsets 8 and 10.
constexpr qsizetype kHeaderSize = 8 + 2 + 2;
// Each field is a 16-bit tag and a 32-bit length, both little-endian, followed by that many bytes
// of value.
constexpr qsizetype kFieldHeaderSize = 2 + 4;

// These numbers are written into stored values, so each must keep its meaning; decode skips any
// tag not listed here.
enum Tag : quint16 {
    TagKind = 1,
    TagFileName = 2,
    TagMediaType = 3,
    TagContent = 4,
    TagLinkPath = 5,
};

// Low byte first: 0x0102 is written as the bytes 02 01.
void putU16(QByteArray &out, quint16 v)
{
    out.append(char(v & 0xff));
    out.append(char(v >> 8));
}

void putU32(QByteArray &out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xff));
}

void putField(QByteArray &out, quint16 tag, QByteArrayView value)
{
    putU16(out, tag);
    putU32(out, quint32(value.size()));
    out.append(value.data(), value.size());
}

quint16 getU16(const char *p)
{
    // The quint8 casts keep a byte above 0x7f from being sign-extended where char is signed.
    return quint16(quint8(p[0]) | (quint8(p[1]) << 8));
}

quint32 getU32(const char *p)
{
    quint32 v = 0;
    // Reads from the last byte down, shifting each one in below the ones before, so the bytes 01
    // 00 00 00 give 1.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | quint8(p[i]);
    return v;
}

// The result carries no object, so ok() is false.
DecodeResult failure(DecodeError e, const QString &detail)
{
    DecodeResult r;
    r.error = e;
    r.detail = detail;
    return r;
}

} // namespace

QByteArray encode(const StoredObject &object)
{
    QByteArray out;
    const QByteArray name = object.fileName.toUtf8();
    const QByteArray type = object.mediaType.toUtf8();
    const QByteArray link = object.linkPath.toUtf8();
    // Room for up to five field headers, the one kind byte and every string and the content,
    // enough for whichever fields are written.
    out.reserve(kHeaderSize + 5 * kFieldHeaderSize + 1 + name.size() + type.size() + object.content.size()
                + link.size());
    out.append(kMagic.data(), qsizetype(kMagic.size()));
    putU16(out, kMajorVersion);
    putU16(out, kMinorVersion);
    const char kind = char(object.kind);
    putField(out, TagKind, QByteArrayView(&kind, 1));
    putField(out, TagFileName, name);
    putField(out, TagMediaType, type);
    // A linked object carries its path and no content; the other kinds carry content and no path,
    // whatever the unused member holds.
    if (object.kind == StoredObject::Kind::Linked)
        putField(out, TagLinkPath, link);
    else
        putField(out, TagContent, object.content);
    return out;
}

DecodeResult decode(QByteArrayView data)
{
    const qsizetype size = data.size();
    // The marker is checked before the header length, so a short value that does not start with
    // the marker is NotAnObject, not Damaged.
    if (size < qsizetype(kMagic.size()) || std::memcmp(data.data(), kMagic.data(), kMagic.size()) != 0)
        return failure(DecodeError::NotAnObject, QStringLiteral("no object marker"));
    if (size < kHeaderSize)
        return failure(DecodeError::Damaged, QStringLiteral("the header is cut short"));
    const char *p = data.data();
    const quint16 major = getU16(p + 8);
    const quint16 minor = getU16(p + 10);
    if (major == 0)
        return failure(DecodeError::Damaged, QStringLiteral("format version 0"));
    // The minor version is not checked: with kMajorVersion 1, a value of version 1.7 is read and
    // its unknown fields skipped, while 2.0 is refused.
    if (major > kMajorVersion)
        return failure(DecodeError::NewerVersion,
                       QStringLiteral("format version %1.%2 is newer than %3")
                           .arg(major).arg(minor).arg(kMajorVersion));

    StoredObject object;
    bool haveKind = false, haveName = false, haveType = false, haveContent = false, haveLink = false;
    quint8 kind = 0;
    qsizetype pos = kHeaderSize;
    while (pos < size) {
        if (size - pos < kFieldHeaderSize)
            return failure(DecodeError::Damaged, QStringLiteral("a field header is cut short at %1").arg(pos));
        const quint16 tag = getU16(p + pos);
        const quint32 declared = getU32(p + pos + 2);
        pos += kFieldHeaderSize;
        // The declared length is checked against what is there before any
        // byte is copied.
        if (quint64(declared) > quint64(size - pos))
            return failure(DecodeError::Damaged,
                           QStringLiteral("field %1 claims %2 bytes, %3 remain").arg(tag).arg(declared).arg(size - pos));
        // The view points into data; a case copies the bytes out only when it keeps them.
        const QByteArrayView value(p + pos, qsizetype(declared));
        pos += qsizetype(declared);

        // Returns false the second time a flag is passed, so a repeated field makes the value
        // Damaged instead of the later one replacing the earlier.
        auto once = [&](bool &seen) {
            if (seen)
                return false;
            seen = true;
            return true;
        };
        switch (tag) {
        case TagKind:
            // The kind must be exactly one byte.
            if (!once(haveKind) || value.size() != 1)
                return failure(DecodeError::Damaged, QStringLiteral("a repeated or malformed kind"));
            kind = quint8(value[0]);
            break;
        case TagFileName:
            if (!once(haveName))
                return failure(DecodeError::Damaged, QStringLiteral("a repeated file name"));
            object.fileName = QString::fromUtf8(value);
            break;
        case TagMediaType:
            if (!once(haveType))
                return failure(DecodeError::Damaged, QStringLiteral("a repeated media type"));
            object.mediaType = QString::fromUtf8(value);
            break;
        case TagContent:
            if (!once(haveContent))
                return failure(DecodeError::Damaged, QStringLiteral("repeated content"));
            object.content = value.toByteArray();
            break;
        case TagLinkPath:
            if (!once(haveLink))
                return failure(DecodeError::Damaged, QStringLiteral("a repeated link path"));
            object.linkPath = QString::fromUtf8(value);
            break;
        default:
            // A field of a later version: skipped.
            break;
        }
    }

    // Fields may come in any order, so which ones are required is checked only after all are read.
    if (!haveKind)
        return failure(DecodeError::Damaged, QStringLiteral("no kind"));
    switch (kind) {
    case quint8(StoredObject::Kind::Embedded):
    case quint8(StoredObject::Kind::Note):
        // Empty content is accepted as long as the field is there; a stray link path on such an
        // object is kept as read.
        if (!haveContent)
            return failure(DecodeError::Damaged, QStringLiteral("no content"));
        break;
    case quint8(StoredObject::Kind::Linked):
        if (!haveLink || object.linkPath.isEmpty())
            return failure(DecodeError::Damaged, QStringLiteral("no link path"));
        break;
    default:
        // For example a kind byte of 0 or 4.
        return failure(DecodeError::UnknownKind, QStringLiteral("kind %1").arg(kind));
    }
    // The cast is made only once the byte is known to name a kind.
    object.kind = StoredObject::Kind(kind);
    DecodeResult r;
    r.object = std::move(object);
    return r;
}

std::optional<QByteArray> columnBytes(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    // A number such as 42 becomes the bytes "42", which decode then refuses for lacking the
    // marker.
    QByteArray bytes = value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
    // An empty text or byte array counts as no object, like a null.
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

StoredObject note(const QString &text)
{
    StoredObject o;
    o.kind = StoredObject::Kind::Note;
    o.mediaType = QStringLiteral("text/plain");
    // The cut counts UTF-16 characters before encoding, so the stored UTF-8 may be up to three
    // times as many bytes.
    o.content = text.left(kMaxNoteCharacters).toUtf8();
    return o;
}

} // namespace StoredObjects
