// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The report layout files a definition may run: the ordinary files of the
// data folder named "Document" followed by any text and ".rpt", letters in
// any case.

#include <QString>
#include <QStringList>

namespace ReportFiles {

// The name pattern of the files offered.
inline QString pattern() { return QStringLiteral("Document*.rpt"); }

// True when a file name (without folder) matches the pattern.
bool matches(const QString &name);

// The matching files of a folder, names only, in alphabetical order
// (letters in any case). A folder that does not exist has none.
QStringList list(const QString &folder);

} // namespace ReportFiles
