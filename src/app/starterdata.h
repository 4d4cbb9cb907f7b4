#pragma once
// Lays out a program folder beside a data folder: the settings files, the
// header picture and the help file.

#include "data/db/starterfolder.h"

#include <QString>

namespace StarterData {

// Writes the settings files, the header picture and the help file into
// programDir; Document.dat names dataDir (given with its trailing separator).
// Throws DbError when a file cannot be written.
void writeProgramFolder(const QString &programDir, const QString &dataDir,
                        const QString &usePasswords = QStringLiteral("No"));

// Writes the header picture.
bool writeHeaderPicture(const QString &path);

} // namespace StarterData
