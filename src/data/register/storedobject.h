// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The object an entry carries in its OLE_Picture column, and the bytes that
// column holds for it. The layout is described in docs/stored-objects.md;
// encode() writes it, decode() reads it back and answers any value it cannot
// read with an error, never by crashing. Nothing here needs a widget.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariant>
#include <optional>

namespace StoredObjects {

// The largest file that can be embedded, and the longest note.
inline constexpr qint64 kMaxFileBytes = qint64(64) * 1024 * 1024;
inline constexpr int kMaxNoteCharacters = 10000;

// The format this version writes. A reader takes every value of its own
// major version, whatever the minor one, and skips the fields it does not
// know; a value of a later major version is refused.
inline constexpr quint16 kMajorVersion = 1;
inline constexpr quint16 kMinorVersion = 0;

struct StoredObject {
    enum class Kind : quint8 { Embedded = 1, Linked = 2, Note = 3 };

    Kind kind = Kind::Embedded;
    QString fileName;      // the original file's name without its folder; empty for a note
    QString mediaType;     // e.g. "image/png"; "text/plain" for a note
    QByteArray content;    // the embedded file's bytes, or the note's text in UTF-8
    QString linkPath;      // the linked file's full path (linked objects only)

    QString noteText() const { return QString::fromUtf8(content); }
    bool operator==(const StoredObject &) const = default;
};

enum class DecodeError {
    None,
    NotAnObject,      // no magic: not a value this program wrote
    Damaged,          // cut short, or fields that contradict the format
    NewerVersion,     // written by a later major version
    UnknownKind,      // a kind of object this version cannot show
};

struct DecodeResult {
    DecodeError error = DecodeError::None;
    QString detail;                      // for logs and tests; never shown alone
    std::optional<StoredObject> object;  // set exactly when error is None

    bool ok() const { return error == DecodeError::None; }
};

QByteArray encode(const StoredObject &object);
DecodeResult decode(QByteArrayView data);

// What the column holds: nothing (a null value), or the bytes of an object.
// A value of another type (text, a number) is taken as its bytes, so that it
// is refused as "not an object" rather than misread.
std::optional<QByteArray> columnBytes(const QVariant &value);

// The note of a given text (cut to kMaxNoteCharacters).
StoredObject note(const QString &text);

} // namespace StoredObjects
