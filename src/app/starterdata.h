// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Lays out a program folder beside a data folder (the settings files, the
// header picture and the help file), or the share folder of an installed
// program (the same files with the default settings, the sample register
// and the stock report layouts).

#include "data/db/starterfolder.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace StarterData {

// Writes the settings files, the header picture and the help file into
// programDir; Document.dat names dataDir (given with its trailing separator).
// Throws DbError when a file cannot be written.
void writeProgramFolder(const QString &programDir, const QString &dataDir,
                        const QString &usePasswords = QStringLiteral("No"));

// Writes the share folder of an installed program: the default settings
// (no Document.dat: each user names a data folder at the first start), the
// header picture, the help file, the sample register in Sample/ and the
// stock report layouts in layouts/. Throws DbError.
void writeShareFolder(const QString &shareDir);

// The settings files every program folder starts with, but Document.dat.
// A new user of an installed program starts with use-passwords "Yes": no
// register opens at the Administrator's level by a default nobody chose.
QList<QPair<QString, QStringList>> defaultSettings(const QString &usePasswords = QStringLiteral("Yes"));

// Writes the header picture.
bool writeHeaderPicture(const QString &path);

} // namespace StarterData
