// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

// Joining texts to the data folder and finding files without regard to
// letter case.
namespace Paths {

// The folder text followed directly by the fixed text. A backslash in either
// stands for the path separator and repeated separators count as one, so
// "D:/x/" + "\Data.MDB" and "D:/x/" + "Data.MDB" name the same file. Nothing
// is inserted between the two texts: a folder text without a trailing
// separator runs into the file name.
QString join(const QString &folder, const QString &text);

// The existing file or folder whose path equals the given one, comparing each
// name without regard to letter case. When nothing matches, the path is
// returned as given (normalised), so the open that follows fails cleanly.
QString resolve(const QString &path);

// The data folder named by a picked marker file: its full name less the
// last 12 characters (the length of "Document.PDP"), blanks trimmed.
QString folderOfMarker(const QString &markerFile);

} // namespace Paths
