// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The data folders of the older program that Pellory replaces: the same
// four databases under the same names (Document.MDB, Data.MDB, User.mdb,
// Prt_Head.mdb), but as Access files. Pellory cannot work on them; it
// recognises such a folder and converts it into a new data folder of its
// own, leaving the older files as they are.

#include "data/db/catalog.h"
#include "data/register/import/importsource.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

namespace Import {

// The tables of an older data folder, one database at a time.
class OlderDatabases {
public:
    virtual ~OlderDatabases() = default;
    // How messages name the folder.
    virtual QString name() const = 0;
    // The tables of one database. Throws DbError.
    virtual QStringList tables(Catalog::DatabaseId id) = 0;
    // The rows of a table (named as tables() names it). Throws DbError.
    virtual std::unique_ptr<Source> open(Catalog::DatabaseId id, const QString &table) = 0;
};

// The Access files of a folder, read through the Access reader.
class AccessFolder : public OlderDatabases {
public:
    explicit AccessFolder(QString folderText) : m_folder(std::move(folderText)) {}
    QString name() const override;
    QStringList tables(Catalog::DatabaseId id) override;
    std::unique_ptr<Source> open(Catalog::DatabaseId id, const QString &table) override;

private:
    QString m_folder;
};

namespace OlderFolder {

// A quick look: one of the folder's four database files is an Access file.
bool holdsAccessFiles(const QString &folderText);

struct Examination {
    bool olderLayout = false;   // all four databases hold the older program's tables
    QString found;              // what the folder holds, for a message when it is not
};
// Reads the folder's tables and holds them against the older program's
// layout. Throws DbError when a file cannot be read.
Examination examine(const QString &folderText);
Examination examine(OlderDatabases &databases, const QStringList &otherAccessFiles = {});

struct TableCount {
    QString database;   // the database's file name
    QString table;
    qint64 read = 0;     // rows of the older table
    qint64 written = 0;  // rows of the new one
};

struct Report {
    QString folder;             // the new data folder
    QList<TableCount> counts;
    QStringList notes;          // objects that could not be read, passwords hashed
    // "Document.MDB, Documents: 120 rows read, 120 written" for each table,
    // then the notes.
    QStringList lines() const;
};

using Progress = std::function<void(const QString &step, double fraction)>;

// Converts every table of the four databases into a new data folder at
// target (a folder that does not exist yet, or an empty one): the entries
// with every field and their numbers, their objects where they can be read,
// the lookup tables, the report definitions, the organisation's details and
// the roster, whose passwords are stored only as hashes. Each table's rows
// are counted on both sides and must agree.
//
// The new folder is made in a working folder beside the target and renamed
// at the end (see StagedFolder), so the target holds a whole data folder or
// nothing, and what a killed conversion left goes at the next one. A value
// the new tables cannot hold (a text longer than its field) stops the
// conversion with the list of such values. Throws DbError; a set cancel
// flag stops it the same way.
Report convert(OlderDatabases &from, const QString &target, const Progress &progress = {},
               const std::atomic_bool *cancel = nullptr);

// A name for the new folder beside an older one: "<folder> (Pellory)".
QString suggestedTarget(const QString &folderText);

} // namespace OlderFolder

} // namespace Import
