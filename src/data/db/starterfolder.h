// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Lays out a data folder from the schema and sample content kept with the
// program, so that the shipped sample data and the tests' fixtures come
// from one source.

#include <QString>

namespace StarterData {

enum class Content {
    SchemaOnly,   // the tables alone
    Sample,       // the sample register's content
    Starter,      // what a new register starts with: the report definitions
                  // of the stock layouts and common pick list values
};

// Writes the marker file, the four databases and the report layouts into
// dir (created if needed), replacing files already there. Throws DbError.
void writeDataFolder(const QString &dir, Content content = Content::Sample);

// Writes one database of a data folder, by its file name.
void writeDatabase(const QString &dir, const QString &name, Content content);

// Writes the stock report layouts and then the marker file into dir.
void writeFolderFiles(const QString &dir);

} // namespace StarterData
