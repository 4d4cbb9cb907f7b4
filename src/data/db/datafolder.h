// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The data folder: its marker file and its four databases. The one place
// that knows their file names; names are matched without regard to letter
// case, and the folder text may use either separator.

#include "data/db/catalog.h"
#include "data/db/database.h"

#include <QString>
#include <memory>

class DataFolder {
public:
    // The data folder text as the settings hold it (DataPath).
    explicit DataFolder(QString folderText = {}) : m_text(std::move(folderText)) {}

    QString text() const { return m_text; }

    // A folder's path in the form a data folder's text is kept (DataPath):
    // ending in a separator (either one), one added where there is none, so
    // that a file name joined straight to it still lands inside the folder.
    // An empty text stays empty.
    static QString folderText(const QString &folder);
    // The data folder at a folder's path.
    static DataFolder at(const QString &folder) { return DataFolder(folderText(folder)); }

    static QString markerName() { return QStringLiteral("Document.PDP"); }
    // Beside the marker, the connection file puts the four databases on a
    // database server (see ServerAddress); without it they are files here.
    static QString connectionFileName() { return QStringLiteral("Server.conf"); }
    QString connectionFilePath() const;
    bool onServer() const;
    QString markerPath() const;
    // True when the marker file can be opened for reading.
    bool hasMarker() const;

    // The path of a database, resolved to the existing file of any letter case.
    QString path(Catalog::DatabaseId id) const;
    // Any other file of the folder (a report layout), resolved likewise.
    QString filePath(const QString &name) const;

    // Opens a database shared (on the server when the folder names one). Throws DbError (missing, locked, damaged).
    std::unique_ptr<Database> open(Catalog::DatabaseId id) const;

private:
    QString m_text;
};
