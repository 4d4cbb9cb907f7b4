// SPDX-License-Identifier: GPL-3.0-or-later
// The one-line settings files beside the program (Document.dat, user.dat,
// WebB.dat, auto.dat): any bytes, read for as many items as the program
// asks and a few more.

#include "data/settings/settingsfile.h"
#include "fuzzcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray content = Fuzz::bytes(data, size);
    for (int count : {1, 2, 3, 64}) {
        const auto items = SettingsFile::parse(content, count);
        if (!items)
            continue;
        Fuzz::check(items->size() == count, "parse gives exactly the items asked for");
        // Items without a quote in them are written as they were read.
        bool quoteFree = true;
        for (const QString &item : *items)
            quoteFree = quoteFree && !item.contains(QLatin1Char('"'));
        if (quoteFree) {
            const auto again = SettingsFile::parse(SettingsFile::format(*items), count);
            Fuzz::check(again && *again == *items, "what is written reads back the same",
                        items->join(QLatin1Char('|')));
        }
    }
    return 0;
}
