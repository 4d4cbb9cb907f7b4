// SPDX-License-Identifier: GPL-3.0-or-later
// A new register for an office: laid out whole (on the test server when the
// suite runs on one), its Administrator's password kept only as a hash,
// every reason to refuse it told, and nothing left behind by a failure.
#include "data/db/database.h"
#include "data/db/datafolder.h"
#include "data/register/newregister.h"
#include "data/users/passwordhash.h"
#include "data/users/roster.h"
#include "data/users/signinrule.h"
#include "fixtures/smalldisk.h"
#include "fixtures/datafixture.h"
#include "fixtures/filemodes.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Opens the database by id for this call only, runs the query and returns the first column of the
// first row, or a null QVariant when the query yields no row.
QVariant value(const DataFolder &folder, Catalog::DatabaseId id, const QString &sql)
{
    const auto db = folder.open(id);
    QSqlQuery q = db->exec(sql);
    return q.next() ? q.value(0) : QVariant();
}

// Creates an empty file, or truncates one already there; a failed open records the failure and
// returns from this helper only, so the calling test carries on.
void touch(const QString &path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
}

// The names in a folder, hidden ones included.
QStringList names(const QString &dir)
{
    // Sorted by name, so that two listings of the same folder compare equal whatever order the
    // file system gives.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// Each slot builds its own QTemporaryDir, so no test sees files left by another, and the directory
// is removed when the slot returns.
class TstNewRegister : public QObject {
    Q_OBJECT
private slots:
    void laysOutAWholeRegister_data();
    void laysOutAWholeRegister();
    void refusedWithReason_data();
    void refusedWithReason();
    void secondRegisterRefused();
    void filesBesideKeptAndFailureUndone();
    void folderTexts();
    void fullDiskToldInTheUsersWords();
};

// Each row runs laysOutAWholeRegister once: with the starter lookup lists filled, and with them
// left empty.
void TstNewRegister::laysOutAWholeRegister_data()
{
    QTest::addColumn<bool>("starterLists");
    QTest::newRow("starter lists") << true;
    QTest::newRow("empty lists") << false;
}

void TstNewRegister::laysOutAWholeRegister()
{
    QFETCH(bool, starterLists);
    QTemporaryDir dir;
    EmptyTarget target(dir, QStringLiteral("Office"));
    const QString password = QStringLiteral("Sesame 12");
    // Even a process that lets everyone read what it makes keeps the
    // register for its owner and the folder's group. (On a server the
    // folder and its connection file are the office's own.)
    {
        // The guard lives only in this inner block, so the checks that follow run under the
        // process's usual umask.
        UmaskGuard permissive(0);
        NewRegister::create({target.folder, QStringLiteral("Northgate Works"), password, starterLists});
    }
    // The fixture names a server database only when the suite runs against a server, so an empty
    // name means a register in files.
    const bool onServer = !target.database.isEmpty();
    // The connection file is left out of the check; the second argument also depends on whether
    // the register lives on a server.
    QCOMPARE(notPrivate(target.folder, !onServer, {DataFolder::connectionFileName()}), QStringList());

    const DataFolder folder(target.folder);
    QVERIFY(folder.hasMarker());
    using Id = Catalog::DatabaseId;
    QCOMPARE(value(folder, Id::Register, QStringLiteral("SELECT count(*) FROM Documents")).toInt(), 0);
    const int types = value(folder, Id::Lookup, QStringLiteral("SELECT count(*) FROM Type")).toInt();
    const int criticalities = value(folder, Id::Lookup, QStringLiteral("SELECT count(*) FROM Criticality")).toInt();
    // This line alone would also pass for empty lists if only one table were empty; the next line
    // adds that both are empty. For example, 0 types and 4 criticalities fail the next line when
    // starterLists is false.
    QCOMPARE(types > 0 && criticalities > 0, starterLists);
    QCOMPARE(types + criticalities > 0, starterLists);
    // The name passed to create is stored as User_Name, and the count below shows it is the
    // table's only row.
    QCOMPARE(value(folder, Id::Users, QStringLiteral("SELECT User_Name FROM \"User\"")).toString(),
             QStringLiteral("Northgate Works"));
    QCOMPARE(value(folder, Id::Users, QStringLiteral("SELECT count(*) FROM \"User\"")).toInt(), 1);

    // Every report definition names a layout that lies in the folder.
    {
        const auto reports = folder.open(Id::Reports);
        QSqlQuery q = reports->exec(QStringLiteral("SELECT Report_Type FROM Report_Selections"));
        int definitions = 0;
        while (q.next()) {
            ++definitions;
            // Layout names are resolved against the data folder, and a failure message names the
            // layout that is missing.
            QVERIFY2(QFile::exists(folder.filePath(q.value(0).toString())), qPrintable(q.value(0).toString()));
        }
        // Without at least one definition, the loop above would pass without checking anything.
        QVERIFY(definitions > 0);
    }

    // The roster: fifteen entries, the first the Administrator, who alone
    // can sign in, with the password kept only as its hash.
    const Roster::Loaded roster = Roster::load(folder);
    QCOMPARE(roster.stored, Roster::EditorRows);
    const Roster::Entry &admin = roster.entries.first();
    QCOMPARE(admin.id.toInt(), 1);
    QCOMPARE(admin.name, QStringLiteral("Administrator"));
    QCOMPARE(admin.level, QStringLiteral("Administrator"));
    QVERIFY(PasswordHash::isHash(admin.passwordHash));
    QVERIFY(PasswordHash::verify(admin.passwordHash, password));
    // A lower-cased password must not verify, so the check is case-sensitive.
    QVERIFY(!PasswordHash::verify(admin.passwordHash, password.toLower()));
    // Starts at 1 to skip the Administrator; every other slot has neither a name nor a hash.
    for (int i = 1; i < roster.entries.size(); ++i)
        QVERIFY(roster.entries[i].name.isEmpty() && roster.entries[i].passwordHash.isEmpty());
    // Only one account comes of the roster: the single entry with a name.
    QCOMPARE(Roster::accounts(folder).size(), 1);
    // Everyone signs in to it, on every workstation.
    QVERIFY(SignInRule::registerRequires(folder));
    // Without the Subdirectories flag, only files directly in the folder are read, each searched
    // for the password's UTF-8 bytes.
    QDirIterator files(target.folder, QDir::Files);
    while (files.hasNext()) {
        QFile f(files.next());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY2(!f.readAll().contains(password.toUtf8()), qPrintable(f.fileName()));
    }
    // No working folder is left beside it.
    QCOMPARE(names(dir.path()), QStringList{QStringLiteral("Office")});
}

void TstNewRegister::refusedWithReason_data()
{
    using Field = NewRegister::Problem::Field;
    QTest::addColumn<QString>("folder");       // inside the test's folder
    QTest::addColumn<QString>("inFolder");     // a file already there
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("says");
    const QString ok = QStringLiteral("Sesame 12");
    // An empty folder string becomes a null QString in Details, not a path inside the temporary
    // directory.
    QTest::newRow("no folder") << "" << "" << ok << int(Field::Folder) << "Name the data folder";
    QTest::newRow("no password") << "Office" << "" << "" << int(Field::Password) << "Type the Administrator's password";
    QTest::newRow("password that cannot be typed at sign-in")
        << "Office" << "" << "Pass\u0007word" << int(Field::Password) << "control character";
    // 129 characters is one past the 128-character limit.
    QTest::newRow("password too long") << "Office" << "" << QString(129, QLatin1Char('p')) << int(Field::Password)
                                       << "at most 128 characters";
    QTest::newRow("folder with a marker") << "Office" << "Document.PDP" << ok << int(Field::Folder)
                                          << "already holds a register (Document.PDP)";
    // The file name is lower case, but the message names Document.MDB, so the match ignores case.
    QTest::newRow("folder with a database, other case") << "Office" << "document.mdb" << ok << int(Field::Folder)
                                                        << "already holds a register (Document.MDB)";
    QTest::newRow("a file, not a folder") << "Office" << "" << ok << int(Field::Folder) << "is a file, not a folder";
    // Office is made as a plain file, so Office/Inner would have to be created under a file.
    QTest::newRow("under a file: cannot be written") << "Office/Inner" << "" << ok << int(Field::Folder)
                                                     << "cannot be written";
}

void TstNewRegister::refusedWithReason()
{
    QFETCH(QString, folder);
    QFETCH(QString, inFolder);
    QFETCH(QString, password);
    QFETCH(int, field);
    QFETCH(QString, says);
    QTemporaryDir dir;
    const QString office = dir.filePath(QStringLiteral("Office"));
    if (!inFolder.isEmpty()) {
        QDir().mkpath(office);
        touch(office + QLatin1Char('/') + inFolder);
    } else if (QTest::currentDataTag() == QLatin1String("a file, not a folder")
               || folder == QLatin1String("Office/Inner")) {
        // Serves both the file-not-folder row and the row whose folder lies under Office.
        touch(office);
    }
    // A snapshot of the test's folder, so the test can show that refusing the register created and
    // removed nothing.
    const QStringList before = names(dir.path());
    const NewRegister::Details details{folder.isEmpty() ? QString() : dir.filePath(folder), QStringLiteral("Office"),
                                       password, true};

    // problem() reports what is wrong without touching disk; create() must then throw a DbError
    // carrying the same text.
    const NewRegister::Problem why = NewRegister::problem(details);
    QCOMPARE(int(why.field), field);
    QVERIFY2(why.text.contains(says), qPrintable(why.text));
    try {
        NewRegister::create(details);
        QFAIL("made a register it should have refused");
    } catch (const DbError &e) {
        QCOMPARE(e.message(), why.text);
    }
    QCOMPARE(names(dir.path()), before);
    // An existing Office folder keeps only the one file the row put there, or stays empty.
    if (QFileInfo(office).isDir())
        QCOMPARE(names(office), inFolder.isEmpty() ? QStringList() : QStringList{inFolder});
}

void TstNewRegister::secondRegisterRefused()
{
    QTemporaryDir dir;
    EmptyTarget target(dir, QStringLiteral("Office"));
    NewRegister::create({target.folder, QStringLiteral("First"), QStringLiteral("one"), true});
    // A second create into the same folder throws, and the Users database still holds the first
    // register's name.
    QVERIFY_THROWS_EXCEPTION(DbError, NewRegister::create({target.folder, QStringLiteral("Second"),
                                                           QStringLiteral("two"), false}));
    QCOMPARE(value(DataFolder(target.folder), Catalog::DatabaseId::Users, QStringLiteral("SELECT User_Name FROM \"User\""))
                 .toString(),
             QStringLiteral("First"));
    if (!DataFixture::onServer())
        return;
    // Another folder naming the same server database: the server's register
    // is not laid out again.
    const QString other = dir.filePath(QStringLiteral("Other")) + QLatin1Char('/');
    QDir().mkpath(other);
    // The new folder holds only a connection file naming the first register's server database.
    DataFixture::writeConnectionFile(other, target.database);
    try {
        NewRegister::create({other, QStringLiteral("Second"), QStringLiteral("two"), false});
        QFAIL("laid a second register onto the server");
    } catch (const DbError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("already holds a register")), qPrintable(e.message()));
    }
    // The refused create writes no marker into the new folder.
    QVERIFY(!DataFolder(other).hasMarker());
}

void TstNewRegister::filesBesideKeptAndFailureUndone()
{
    if (DataFixture::onServer())
        QSKIP("moving files into place concerns a register in files");
    QTemporaryDir dir;
    const QString office = dir.filePath(QStringLiteral("Office"));
    QDir().mkpath(office);
    touch(office + QStringLiteral("/notes.txt"));

    // A folder with other files gets the register beside them.
    NewRegister::create({office, QStringLiteral("Office"), QStringLiteral("pw"), true});
    QVERIFY(DataFolder(office + QLatin1Char('/')).hasMarker());
    QVERIFY(QFile::exists(office + QStringLiteral("/notes.txt")));
    QCOMPARE(names(dir.path()), QStringList{QStringLiteral("Office")});

    // A file of the register that cannot be moved in: every one moved
    // before it is taken out again, and the working folder goes.
    const QString blocked = dir.filePath(QStringLiteral("Blocked"));
    // A directory named DocumentList.rpt sits where a layout file must go, so moving that layout
    // into place fails.
    QDir().mkpath(blocked + QStringLiteral("/DocumentList.rpt"));
    touch(blocked + QStringLiteral("/notes.txt"));
    try {
        NewRegister::create({blocked, QStringLiteral("Office"), QStringLiteral("pw"), true});
        QFAIL("made a register where a layout could not go");
    } catch (const DbError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("DocumentList.rpt is already there")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("Nothing was changed")), qPrintable(e.message()));
    }
    // After the failure the folder holds only what was there before, so any register file already
    // moved in was taken out again.
    QCOMPARE(names(blocked), (QStringList{QStringLiteral("DocumentList.rpt"), QStringLiteral("notes.txt")}));
    // No working folder is left beside Blocked or Office.
    QCOMPARE(names(dir.path()), (QStringList{QStringLiteral("Blocked"), QStringLiteral("Office")}));
}

void TstNewRegister::folderTexts()
{
    const QString home = QDir::homePath();
    // A leading ~ is expanded to the home directory and the trailing slash is dropped.
    QCOMPARE(NewRegister::absoluteFolder(QStringLiteral("~/Pellory/Data/")), home + QStringLiteral("/Pellory/Data"));
    // Surrounding spaces are trimmed, the double slash is collapsed, and the relative path is
    // resolved against the home directory.
    QCOMPARE(NewRegister::absoluteFolder(QStringLiteral("  Pellory//Data ")), home + QStringLiteral("/Pellory/Data"));
    // folderText adds a single trailing slash, and leaves a path that already ends in one
    // unchanged.
    QCOMPARE(NewRegister::folderText(QStringLiteral("/srv/pellory/Data")), QStringLiteral("/srv/pellory/Data/"));
    QCOMPARE(NewRegister::folderText(QStringLiteral("/srv/pellory/Data/")), QStringLiteral("/srv/pellory/Data/"));
}

void TstNewRegister::fullDiskToldInTheUsersWords()
{
    if (DataFixture::onServer())
        QSKIP("a register on files");
    QTemporaryDir dir;
    const QString disk = dir.filePath(QStringLiteral("disk"));
    QVERIFY(QDir().mkpath(disk));
    // A disk with room for the marker and little more.
    const SmallDisk small(disk, QStringLiteral("48k"));
    if (!small.mounted())
        QSKIP("a small file system cannot be mounted here");
    const QString folder = QDir(disk).filePath(QStringLiteral("Register"));
    try {
        NewRegister::create({folder, QStringLiteral("Office"), QStringLiteral("secret word"), true});
        QFAIL("made on a full disk");
    } catch (const DbError &e) {
        // The message names the disk's own folder in native separators, not the Register folder
        // beneath it.
        QVERIFY2(e.message().startsWith(QStringLiteral("The disk holding %1 is full; nothing was changed")
                                            .arg(QDir::toNativeSeparators(disk))),
                 qPrintable(e.message()));
    }
    // Even the Register folder that create made is gone, so the disk is left empty.
    QCOMPARE(QDir(disk).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

QTEST_GUILESS_MAIN(TstNewRegister)
#include "tst_newregister.moc"
