// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A source's values as the texts a register stores.

#include <QString>
#include <QVariant>

namespace Import {

// The text a text field holds for a value: text as it is, Yes or No, a date
// in the register's display form, a number in digits. Bytes have no text:
// binary is then set and the empty text returned.
QString textOf(const QVariant &value, bool *binary = nullptr);

// A value that holds nothing: no value, empty text or no bytes.
bool isEmptyValue(const QVariant &value);

// A value as a problem names it: in quotes, on one line, shortened.
QString quotedValue(const QString &text);

} // namespace Import
