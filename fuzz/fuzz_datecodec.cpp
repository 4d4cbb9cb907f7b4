// SPDX-License-Identifier: GPL-3.0-or-later
// The two stored forms of a date: the display text ("05,Mar,1998") and its
// sortable twin ("1998,03,05").

#include "data/calendar/datecodec.h"
#include "fuzzcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    int day = 0, month = 0, year = 0;
    // Every text read as a date is the text the codec writes for that date,
    // and the date is one the calendar has.
    if (DateCodec::parseDisplay(text, day, month, year)) {
        Fuzz::check(day >= 1 && day <= DateCodec::daysInMonth(month, year), "a read date exists", text);
        Fuzz::check(DateCodec::display(day, month, year) == text, "a display date reads back as written", text);
    }
    if (DateCodec::parseSortable(text, day, month, year)) {
        Fuzz::check(day >= 1 && day <= DateCodec::daysInMonth(month, year), "a read date exists", text);
        Fuzz::check(DateCodec::sortable(day, month, year) == text, "a sortable date reads back as written", text);
    }
    return 0;
}
