// SPDX-License-Identifier: GPL-3.0-or-later
// The legacy query and criteria texts: "select * from T where ... order by
// ..." and bare criteria "column op value and/or ...".

#include "data/db/database.h"
#include "data/db/query.h"
#include "fuzzcheck.h"

namespace {

bool plainWord(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
            return false;
    return true;
}

bool same(const Criteria &a, const Criteria &b)
{
    if (a.terms.size() != b.terms.size() || a.joins != b.joins)
        return false;
    for (qsizetype k = 0; k < a.terms.size(); ++k) {
        const Term &x = a.terms[k], &y = b.terms[k];
        if (x.column != y.column || x.op != y.op || x.value != y.value)
            return false;
    }
    return true;
}

void roundTrip(const Criteria &c)
{
    // The text form of criteria whose columns are plain words and whose
    // values are texts or whole numbers reads back as the same criteria.
    Fuzz::check(c.joins.size() == (c.terms.isEmpty() ? 0 : c.terms.size() - 1), "one join fewer than terms");
    for (const Term &t : c.terms) {
        if (!plainWord(t.column))
            return;
        const int type = t.value.typeId();
        if (type != QMetaType::QString && type != QMetaType::LongLong)
            return;
    }
    const QString text = c.toText();
    try {
        Fuzz::check(same(Criteria::parse(text), c), "toText reads back as the same criteria", text);
    } catch (const DbError &e) {
        Fuzz::broken("toText reads back", text + QLatin1Char('\n') + QString::fromUtf8(e.what()));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        roundTrip(Criteria::parse(text));
    } catch (const DbError &) {
    }
    try {
        roundTrip(RecordSource::parse(text).where);
    } catch (const DbError &) {
    }
    return 0;
}
