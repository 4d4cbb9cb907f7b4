// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/register/newregister.h"
#include "data/db/catalog.h"
#include "data/db/database.h"
#include "data/db/datafolder.h"
#include "data/db/stagedfolder.h"
#include "data/db/starterfolder.h"
#include "data/db/transfer.h"
#include "data/users/levels.h"
#include "data/users/roster.h"
#include "data/users/signinrule.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace NewRegister {

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The nearest folder that exists, the folder itself included.
QString nearestExisting(const QString &folder)
{
    QString p = folder;
    // Climbs parent by parent until a path exists or the root, its own parent, is reached: /a/b/c
    // with only /a present gives /a.
    while (!QFileInfo::exists(p) && QFileInfo(p).absolutePath() != p)
        p = QFileInfo(p).absolutePath();
    return p;
}

// What of a register the folder holds already: its marker or a database.
QString registerFileIn(const QString &folder)
{
    // The marker is named first when both it and a database file are present.
    const DataFolder f(folderText(folder));
    if (QFileInfo::exists(f.markerPath()))
        return DataFolder::markerName();
    // The first database file found names what is there.
    for (Catalog::DatabaseId id : Catalog::databases()) {
        if (QFileInfo::exists(f.path(id)))
            return Catalog::fileName(id);
    }
    return {};
}

} // namespace

QString administratorName()
{
    return Levels::administrator();
}

QString absoluteFolder(const QString &folder)
{
    // A leading ~ alone or as ~/ means the home folder; ~user stays a plain name.
    QString text = folder.trimmed();
    if (text == QLatin1String("~"))
        text = QDir::homePath();
    else if (text.startsWith(QLatin1String("~/")))
        text = QDir::homePath() + text.mid(1);
    // A relative path is taken from the home folder, not the working folder: Registers becomes the
    // home folder's Registers.
    return QDir::cleanPath(QDir(QDir::homePath()).absoluteFilePath(text));
}

QString folderText(const QString &folder)
{
    return DataFolder::folderText(absoluteFolder(folder));
}

Problem problem(const Details &d)
{
    using Field = Problem::Field;
    // The first failing check is the only one reported; an empty Problem means the details pass.
    if (d.folder.trimmed().isEmpty())
        return {Field::Folder, QStringLiteral("Name the data folder of the new register.")};
    // The organisation goes into User_Name, so it keeps that column's limit.
    const int orgLimit = Catalog::limit(QStringLiteral("User"), QStringLiteral("User_Name"));
    if (d.organisation.size() > orgLimit)
        return {Field::Organisation,
                QStringLiteral("The organisation's name may be at most %1 characters long.").arg(orgLimit)};
    if (d.password.isEmpty())
        return {Field::Password, QStringLiteral("Type the Administrator's password.")};
    if (d.password.size() > Roster::passwordLimit())
        return {Field::Password, QStringLiteral("The Administrator's password may be at most %1 characters long.")
                                     .arg(Roster::passwordLimit())};
    if (!Roster::isPasswordText(d.password))
        return {Field::Password,
                QStringLiteral("The Administrator's password holds a control character, which cannot be typed "
                               "when signing in. Type the password again.")};

    const QString folder = absoluteFolder(d.folder);
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir())
        return {Field::Folder, QStringLiteral("%1 is a file, not a folder. Choose a folder for the new register.")
                                   .arg(native(folder))};
    // A folder that does not exist yet holds nothing and is left to the writable check below.
    const QString held = info.isDir() ? registerFileIn(folder) : QString();
    if (!held.isEmpty())
        return {Field::Folder, QStringLiteral("The folder %1 already holds a register (%2). "
                                              "Choose a new or empty folder.")
                                   .arg(native(folder), held)};
    // A new folder is judged by its nearest existing ancestor, which must be a writable folder.
    const QString existing = nearestExisting(folder);
    const QFileInfo where(existing);
    if (!where.isDir() || !where.isWritable())
        return {Field::Folder, QStringLiteral("The folder %1 cannot be written. "
                                              "Choose a folder of your own, such as one in %2.")
                                   .arg(native(existing), native(QDir::homePath()))};
    return {};
}

void layOut(const QString &dir, const Details &d)
{
    for (Catalog::DatabaseId id : Catalog::databases()) {
        // Only the Lookup database can be left without starter lists; every other gets its starter
        // content.
        const bool lists = id == Catalog::DatabaseId::Lookup;
        const StarterData::Content content = lists && !d.starterLists ? StarterData::Content::SchemaOnly
                                                                     : StarterData::Content::Starter;
        StarterData::writeDatabase(dir, Catalog::fileName(id), content);
    }
    const DataFolder folder = DataFolder::at(dir);
    {
        // The Users connection lives only for this insert.
        const auto users = folder.open(Catalog::DatabaseId::Users);
        // The organisation is bound as a parameter; the other User columns are written empty.
        users->exec(QStringLiteral("INSERT INTO \"User\" (User_Name, User_Address, User_Telephone, User_Fax, "
                                   "Type_of_Business) VALUES (?, '', '', '', '')"),
                    {d.organisation});
    }
    // The roster's fifteen entries: the first is the Administrator, with
    // the password's hash; the others are free.
    const Roster::Loaded roster = Roster::load(folder);
    QList<Roster::Edit> edits;
    // One edit for each loaded entry, in their order: index 0 becomes the Administrator with the
    // typed password, each other is cleared with no password.
    for (int i = 0; i < roster.entries.size(); ++i) {
        if (i == 0)
            edits.append({administratorName(), d.password, Levels::administrator()});
        else
            edits.append({QString(), std::nullopt, QString()});
    }
    Roster::save(folder, roster.entries, edits);
    // Everyone who opens the register signs in, on every workstation.
    SignInRule::setRegisterRequires(folder, true);
    // The folder's own files are written after the databases and the roster.
    StarterData::writeFolderFiles(dir);
}

void create(const Details &d)
{
    // Checked again here, so a caller that skipped problem() still gets its message, as DbError.
    if (const Problem why = problem(d))
        throw DbError(why.text);
    const QString folder = absoluteFolder(d.folder);
    const DataFolder target(folderText(folder));
    if (target.onServer()) {
        // Made in files first, then copied onto the server as pellory-move
        // copies a register; a failed copy leaves nothing there.
        QTemporaryDir work;
        if (!work.isValid())
            throw DbError(QStringLiteral("A working folder cannot be made: %1").arg(work.errorString()));
        layOut(work.path(), d);
        // Only the finished copy goes to the server; the temporary folder is removed when work
        // goes out of scope.
        Transfer::copyRegister(DataFolder::at(work.path()), target);
        return;
    }
    // A local register is laid out in the staged folder and committed only after layOut returns; a
    // throw from layOut skips the commit.
    StagedFolder staged(folder);
    layOut(staged.path(), d);
    staged.commit();
}

} // namespace NewRegister
