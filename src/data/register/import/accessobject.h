// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The object an Access "OLE Object" value holds, as an object of Pellory's
// own. Access wraps an embedded object in a header of its own and then in
// the OLE 1 stream form; inside lies the server's native data, which for a
// picture embedded by a paint program is the bitmap file and for a packaged
// file is the file itself. Values of another Pellory register are taken as
// they are. Anything else is unreadable here: the caller says so.

#include "data/register/storedobject.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace Import {

struct ObjectReading {
    std::optional<StoredObjects::StoredObject> object;
    QString why;   // when there is no object: what the value turned out to be
};

// The object of a value; name is the source column's, for a file name when
// the value carries none.
ObjectReading readObject(const QByteArray &value, const QString &name);

} // namespace Import
