// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/register/import/values.h"
#include "data/calendar/datecodec.h"

#include <QDate>

namespace Import {

QString textOf(const QVariant &v, bool *binary)
{
    if (binary)
        *binary = false;
    if (v.isNull() || !v.isValid())
        return QString();
    // Dates and date-times alike lose their time and go through DateCodec::display; an invalid one
    // gives the empty text.
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString();
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("Yes") : QStringLiteral("No");
    case QMetaType::QDate:
    case QMetaType::QDateTime: {
        const QDate d = v.toDate();
        return d.isValid() ? DateCodec::display(d.day(), d.month(), d.year()) : QString();
    }
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen significant digits in the shortest form: 2.5 gives "2.5", 1e20 gives "1e+20".
        return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::QByteArray:
        if (binary)
            *binary = true;
        return QString();
    default:
        return v.toString();
    }
}

bool isEmptyValue(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return true;
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray().isEmpty();
    // Only text and bytes can be empty: a zero number or a false yes/no still holds a value.
    return v.typeId() == QMetaType::QString && v.toString().isEmpty();
}

QString quotedValue(const QString &text)
{
    const QString line = text.simplified();
    // A line of 50 characters keeps its first 37 and gains "...", 40 in all; one of 40 or fewer is
    // kept whole.
    return QStringLiteral("\"%1\"").arg(line.size() > 40 ? line.left(37) + QStringLiteral("...") : line);
}

} // namespace Import
