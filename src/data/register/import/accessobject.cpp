// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/register/import/accessobject.h"
#include "data/register/objectfiles.h"

#include <QFileInfo>
#include <QMimeDatabase>

namespace Import {

using StoredObjects::StoredObject;

namespace {

// A reader of little-endian fields that never reads past the end.
class Reader {
public:
    explicit Reader(QByteArrayView data, qsizetype pos = 0) : m_data(data), m_pos(pos) {}

    bool ok() const { return m_ok; }
    qsizetype pos() const { return m_pos; }
    qsizetype left() const { return m_ok ? m_data.size() - m_pos : 0; }

    quint32 u16() { return quint32(take(2)); }
    quint32 u32() { return quint32(take(4)); }
    QByteArrayView bytes(qint64 n)
    {
        if (!m_ok || n < 0 || n > left()) {
            m_ok = false;
            return {};
        }
        const QByteArrayView out = m_data.sliced(m_pos, qsizetype(n));
        m_pos += qsizetype(n);
        return out;
    }
    // A text that ends with a zero byte (the zero is read, not returned).
    QByteArray zeroEnded()
    {
        if (!m_ok)
            return {};
        const qsizetype end = m_data.indexOf('\0', m_pos);
        if (end < 0) {
            m_ok = false;
            return {};
        }
        const QByteArray out = m_data.sliced(m_pos, end - m_pos).toByteArray();
        m_pos = end + 1;
        return out;
    }

private:
    quint64 take(int n)
    {
        if (!m_ok || left() < n) {
            m_ok = false;
            return 0;
        }
        quint64 v = 0;
        for (int i = n - 1; i >= 0; --i)
            v = (v << 8) | quint8(m_data[m_pos + i]);
        m_pos += n;
        return v;
    }

    QByteArrayView m_data;
    qsizetype m_pos;
    bool m_ok = true;
};

// The kinds of file that are known by their first bytes.
bool knownFile(QByteArrayView d)
{
    static const QByteArrayView heads[] = {
        QByteArrayView("BM", 2),       QByteArrayView("\x89PNG\r\n\x1a\n", 8), QByteArrayView("\xff\xd8\xff", 3),
        QByteArrayView("GIF87a", 6),   QByteArrayView("GIF89a", 6),             QByteArrayView("%PDF-", 5),
        QByteArrayView("RIFF", 4),     QByteArrayView("II*\0", 4),              QByteArrayView("MM\0*", 4),
        QByteArrayView("ID3", 3),      QByteArrayView("PK\x03\x04", 4),
    };
    for (QByteArrayView h : heads) {
        if (d.startsWith(h))
            return true;
    }
    return false;
}

StoredObject embedded(QByteArrayView bytes, QString fileName, const QString &columnName)
{
    StoredObject o;
    o.kind = StoredObject::Kind::Embedded;
    // A bitmap's header gives its file's size; the paint program's native
    // data may run on past it.
    if (bytes.startsWith("BM") && bytes.size() >= 14) {
        const quint32 size = Reader(bytes, 2).u32();
        if (size >= 14 && size < quint64(bytes.size()))
            bytes = bytes.first(qsizetype(size));
    }
    o.content = bytes.toByteArray();
    fileName = ObjectFiles::safeFileName(QFileInfo(fileName.replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName());
    if (fileName.isEmpty() || fileName == QLatin1String("object")) {
        const QString suffix = QMimeDatabase().mimeTypeForData(o.content).preferredSuffix();
        fileName = ObjectFiles::safeFileName(columnName) + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
    }
    o.fileName = fileName;
    o.mediaType = ObjectFiles::mediaTypeOf(fileName, o.content.left(4096));
    return o;
}

// A packaged file (class "Package"): a label, the file's original path,
// then the file itself.
std::optional<StoredObject> package(QByteArrayView native, const QString &columnName)
{
    Reader r(native);
    if (r.u16() != 2)
        return std::nullopt;
    const QByteArray label = r.zeroEnded();
    const QByteArray original = r.zeroEnded();
    r.u16();
    if (r.u16() != 3)   // 3: an embedded file; 1 would be a link to one
        return std::nullopt;
    r.bytes(r.u32());   // the path the packager copied it to
    const quint32 size = r.u32();
    const QByteArrayView file = r.bytes(size);
    if (!r.ok())
        return std::nullopt;
    const QString name = QString::fromLocal8Bit(original.isEmpty() ? label : original);
    return embedded(file, name, columnName);
}

// The OLE 1 form of an embedded object: its class, then its native data.
std::optional<StoredObject> ole1(QByteArrayView data, qsizetype at, const QString &columnName, QString *why)
{
    Reader r(data, at);
    r.u32();   // the OLE version
    const quint32 format = r.u32();
    const QByteArray className = r.bytes(r.u32()).toByteArray();
    if (!r.ok()) {
        *why = QStringLiteral("an embedded object that is cut short");
        return std::nullopt;
    }
    const QString cls = QString::fromLatin1(className).remove(QChar(0));
    if (format != 2) {
        *why = format == 1 ? QStringLiteral("a link to a file (%1), not an embedded object").arg(cls)
                           : QStringLiteral("an object of the kind %1 that holds no file").arg(cls);
        return std::nullopt;
    }
    r.bytes(r.u32());   // topic
    r.bytes(r.u32());   // item
    const QByteArrayView native = r.bytes(r.u32());
    if (!r.ok()) {
        *why = QStringLiteral("an object of the kind %1 that is cut short").arg(cls);
        return std::nullopt;
    }
    if (cls == QLatin1String("Package")) {
        if (auto o = package(native, columnName))
            return o;
    } else if (knownFile(native)) {
        return embedded(native, QString(), columnName);
    }
    *why = QStringLiteral("an object of the kind %1, whose content Pellory cannot show").arg(cls);
    return std::nullopt;
}

} // namespace

ObjectReading readObject(const QByteArray &value, const QString &name)
{
    ObjectReading out;
    if (value.isEmpty())
        return out;
    const StoredObjects::DecodeResult own = StoredObjects::decode(value);
    if (own.ok()) {
        out.object = own.object;
        return out;
    }
    if (own.error != StoredObjects::DecodeError::NotAnObject) {
        out.why = QStringLiteral("a Pellory object that cannot be read (%1)").arg(own.detail);
        return out;
    }
    Reader head(value);
    if (head.u16() == 0x1C15) {
        // Access's own header: its size, then the OLE 1 form.
        const quint32 size = head.u16();
        if (size < 4 || size >= quint32(value.size())) {
            out.why = QStringLiteral("an object whose header is damaged");
            return out;
        }
        out.object = ole1(value, qsizetype(size), name, &out.why);
        return out;
    }
    if (Reader(value).u32() == 0x0501) {
        // The OLE 1 form without Access's header.
        out.object = ole1(value, 0, name, &out.why);
        return out;
    }
    if (knownFile(value)) {
        out.object = embedded(value, QString(), name);
        return out;
    }
    out.why = QStringLiteral("data of a kind Pellory does not know");
    return out;
}

} // namespace Import
