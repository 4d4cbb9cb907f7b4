// SPDX-License-Identifier: GPL-3.0-or-later
// The bytes an entry's OLE_Picture column holds: read back as an object, or
// refused with a reason.

#include "data/register/storedobject.h"
#include "fuzzcheck.h"

using namespace StoredObjects;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const DecodeResult r = decode(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    Fuzz::check(r.ok() == r.object.has_value(), "an object is given exactly when there is no error");
    if (!r.ok()) {
        Fuzz::check(!r.detail.isEmpty(), "a refusal says why");
        return 0;
    }
    // What is read, written again, reads back the same; a linked object
    // keeps no content and the others no link.
    StoredObject o = *r.object;
    if (o.kind == StoredObject::Kind::Linked)
        o.content.clear();
    else
        o.linkPath.clear();
    const DecodeResult again = decode(encode(o));
    Fuzz::check(again.ok() && *again.object == o, "an object read and written again reads back the same",
                again.detail);
    return 0;
}
