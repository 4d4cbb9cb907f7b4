// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Files going into an entry's object and coming out of it: embedding a file
// (within the size limit), linking one, describing sizes, and the temporary
// copies through which an embedded file is handed to another program.

#include "data/register/storedobject.h"

#include <QString>

namespace ObjectFiles {

enum class Failure { None, NotValid, TooLarge };

struct Result {
    Failure failure = Failure::None;
    StoredObjects::StoredObject object;
    qint64 size = 0;        // the file's size in bytes (also when it is too large)
    QString detail;         // what went wrong, for the message
};

// Reads a file into an embedded object. The size is checked before a byte is
// read, and again while reading, so a file that grows meanwhile is refused too.
Result embed(const QString &path, qint64 limit = StoredObjects::kMaxFileBytes);
// A linked object for an existing file: only its full path is kept.
Result link(const QString &path);

// The media type of a name and, when given, its leading bytes.
QString mediaTypeOf(const QString &fileName, const QByteArray &data = {});

// "1,234 bytes (1.2 KiB)"; "12 bytes" below one KiB.
QString sizeText(qint64 bytes);

// A file name that is safe to create in a folder of our own: the last part
// of the stored name, without path separators, control characters or a
// leading dot; "object" when nothing usable is left.
QString safeFileName(const QString &storedName);

// Writes the bytes to a new, read-only temporary file under the given name
// (made safe) in a folder of its own; the copies are removed when the
// program ends. Returns the file's path, or an empty text with the reason.
QString temporaryCopy(const QString &fileName, const QByteArray &bytes, QString *error = nullptr);

} // namespace ObjectFiles
