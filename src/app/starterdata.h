#pragma once
// Lays out a program folder and a data folder from the schema and sample
// content kept with the program, so that the shipped sample data and the
// tests' fixtures come from one source.

#include <QString>

namespace StarterData {

enum class Content { SchemaOnly, Sample };

// The four database names, as they lie in a data folder.
inline const char *const databases[] = {"Document.MDB", "Data.MDB", "User.mdb", "Prt_Head.mdb"};

// Writes the marker file and the four databases into dir (created if needed),
// replacing databases already there. Throws DbError.
void writeDataFolder(const QString &dir, Content content = Content::Sample);

// Writes one database of a data folder.
void writeDatabase(const QString &dir, const QString &name, Content content);

// Writes the settings files, the header picture and the help file into
// programDir; Document.dat names dataDir (given with its trailing separator).
void writeProgramFolder(const QString &programDir, const QString &dataDir,
                        const QString &usePasswords = QStringLiteral("No"));

// Writes the header picture.
bool writeHeaderPicture(const QString &path);

} // namespace StarterData
