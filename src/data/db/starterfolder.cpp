// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/db/starterfolder.h"
#include "data/db/catalog.h"
#include "data/db/database.h"
#include "data/db/datafolder.h"
#include "data/db/resources.h"
#include "data/db/textindex.h"
#include "data/history/history.h"
#include "data/register/loans.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace StarterData {

// Creates the database file, then fills it in one transaction: the schema script named after the
// file's base name (for "x.db", ":/schema/x.sql"), the history table, the loans table for the
// register alone, and then either the seed script or the optional starter script, as content says.
void writeDatabase(const QString &dir, const QString &name, Content content)
{
    const QString base = QFileInfo(name).completeBaseName();
    const QString path = QDir(dir).filePath(name);
    Database::create(path);
    {
        Database db(path);
        inTransaction(db, [&] {
            db.execScript(resourceText(QStringLiteral(":/schema/%1.sql").arg(base)));
            History::createTable(db);
            // The name is compared without regard to letter case.
            if (name.compare(Catalog::fileName(Catalog::DatabaseId::Register), Qt::CaseInsensitive) == 0)
                Loans::createTable(db);
            if (content == Content::Sample)
                db.execScript(resourceText(QStringLiteral(":/seed/%1.sql").arg(base)));
            const QString starter = QStringLiteral(":/starter/%1.sql").arg(base);
            // A starter script is run only when one exists for this database.
            if (content == Content::Starter && QFileInfo::exists(starter))
                db.execScript(resourceText(starter));
        });
        // The register searches through its index of text pieces from the start.
        TextIndex::keep(db);
        // The sample content comes with the sort keys the program keeps.
        for (const Catalog::Table &t : Catalog::tables()) {
            for (const Catalog::Column &c : t.columns) {
                // Sort key columns are kept only for catalog tables this database holds, judged by
                // a non-empty table name.
                if (c.sortKey && !db.tableName(t.nameText()).isEmpty())
                    db.sortKeyColumn(t.nameText(), QString::fromLatin1(c.name));
            }
        }
    }
    // The inner block has closed db before this point.
    Database::forgetDamageCheck(path);
}

static void copyResource(const QString &src, const QString &dst)
{
    // An earlier file at dst is removed first, because QFile::copy will not replace an existing
    // file.
    if (QFileInfo::exists(dst) && !QFile::remove(dst))
        throw DbError(QStringLiteral("The file %1 is in the way and cannot be replaced.").arg(dst));
    if (!QFile::copy(src, dst))
        throw DbError(QStringLiteral("The file %1 cannot be written.").arg(dst));
    // The owner may write the copy and everyone else may read it, whatever permissions the source
    // had.
    if (!QFile::setPermissions(dst, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther))
        throw DbError(QStringLiteral("The permissions of %1 cannot be set.").arg(dst));
}

void writeFolderFiles(const QString &dir)
{
    initPelloryResources();
    // Report layouts kept with the program go beside the databases.
    QDirIterator it(QStringLiteral(":/reports"), QDir::Files);
    // Each report layout goes flat into dir under its own file name.
    while (it.hasNext()) {
        const QString src = it.next();
        copyResource(src, QDir(dir).filePath(QFileInfo(src).fileName()));
    }
    // The marker comes last: a folder holds a register only once it is whole.
    QFile marker(QDir(dir).filePath(DataFolder::markerName()));
    const QByteArray text("Pellory data folder\r\n");
    // A short write or a failed flush counts as failure, so an incomplete marker never passes
    // silently.
    if (!marker.open(QIODevice::WriteOnly) || marker.write(text) != text.size() || !marker.flush())
        throw DbError(QStringLiteral("The marker file cannot be written in %1.").arg(dir));
}

void writeDataFolder(const QString &dir, Content content)
{
    initPelloryResources();
    // An existing folder is accepted, since mkpath also succeeds then.
    if (!QDir().mkpath(dir))
        throw DbError(QStringLiteral("The data folder %1 cannot be made.").arg(dir));
    for (Catalog::DatabaseId id : Catalog::databases())
        writeDatabase(dir, Catalog::fileName(id), content);
    // Runs after every database, so the marker is written only once they all exist.
    writeFolderFiles(dir);
}

} // namespace StarterData
