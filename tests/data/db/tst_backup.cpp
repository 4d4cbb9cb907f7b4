// SPDX-License-Identifier: GPL-3.0-or-later
// Backups that are whole or not there at all: a backup killed half way
// leaves nothing that counts as one, and the next one is whole; a backup
// ends while another connection saves all the time; one that is stopped or
// runs out of time keeps nothing; only finished backups count towards the
// daily backup and the fourteen kept.
#include "data/db/backup.h"
#include "data/db/catalog.h"
#include "data/db/database.h"
#include "data/db/datafolder.h"
#include "data/db/dialect.h"
#include "data/db/stagedfolder.h"
#include "fixtures/smalldisk.h"
#include "fixtures/datafixture.h"
#include "fixtures/savingworkstation.h"
#include "fixtures/filemodes.h"

#include <QDirIterator>
#include <QProcess>
#include <QSqlQuery>
#include <QTest>
#include <QSysInfo>

#include <atomic>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

const QDateTime kNow(QDate(2026, 3, 2), QTime(10, 0));

// The test program run again as a workstation that takes a backup.
int backupChild(const QString &folder)
{
    const Backup::Result r = Backup::run(DataFolder(folder), kNow);
    return r.ok() ? 0 : 1;
}

bool holds(const QString &folder, const QString &name)
{
    QDirIterator it(folder, {name}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    return it.hasNext();
}

// The files of a finished backup: the four databases (a server register's
// backup is a data folder of its own, with the marker and the layouts too),
// each sound, and no journal beside them.
void checkWhole(const QString &backup)
{
    const QStringList files = QDir(backup).entryList(QDir::Files | QDir::Hidden);
    for (const QString &f : files)
        QVERIFY2(!f.endsWith(QLatin1String("-journal")), qPrintable(f));
    QVERIFY(QDir(backup).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    for (Catalog::DatabaseId id : Catalog::databases()) {
        const QString copy = QDir(backup).filePath(Catalog::fileName(id));
        QVERIFY2(files.contains(Catalog::fileName(id)), qPrintable(copy));
        QCOMPARE(sqliteDialect().checkForDamage(copy).value_or(QStringLiteral("not looked at")), QString());
    }
}

void setAge(const QString &path, int seconds)
{
    const qint64 when = QDateTime::currentSecsSinceEpoch() - seconds;
    const timeval times[2] = {{time_t(when), 0}, {time_t(when), 0}};
    QVERIFY(::utimes(QFile::encodeName(path).constData(), times) == 0);
}

} // namespace

class TstBackup : public QObject {
    Q_OBJECT
private slots:
    void killedBackupLeavesNothing();
    void finishesBesideAWriter();
    void stoppedBackupKeepsNothing_data();
    void stoppedBackupKeepsNothing();
    void onlyFinishedBackupsCount();
    void fullDiskToldInTheUsersWords();
    void oneMomentOfAllFour();
    void sumsVerified();
};

void TstBackup::killedBackupLeavesNothing()
{
    DataFixture fx;
    const DataFolder folder(fx.dataDir());
    // The copy stops at the user database, held by another workstation's
    // long write, after the register and the lookup lists are copied.
    auto block = std::make_unique<ReadBlock>(folder.path(Catalog::DatabaseId::Users), QStringLiteral("Passwords"));
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--backup-child"), fx.dataDir()});
    QVERIFY(child.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(holds(Backup::root(folder), QStringLiteral("Data.MDB")), 20000);
    // Held up by the block, it cannot have finished.
    QCOMPARE(child.state(), QProcess::Running);
    child.kill();
    QVERIFY(child.waitForFinished());
    block->release();

    // What the killed backup left does not count as one.
    QVERIFY(Backup::list(folder).isEmpty());
    QVERIFY(Backup::isDue(folder, kNow));
    QCOMPARE(Backup::unfinished(folder).size(), 1);

    // The next backup is whole, and takes the leftover away. Made with a
    // umask that would let everyone read it, it is still only for the
    // owner and the folder's group.
    Backup::Result r;
    {
        UmaskGuard permissive(0);
        r = Backup::run(folder, kNow.addSecs(60));
    }
    QVERIFY2(r.ok(), qPrintable(r.problems.join('\n')));
    QCOMPARE(Backup::list(folder), QStringList{QStringLiteral("2026-03-02 10.01.00")});
    QVERIFY(Backup::unfinished(folder).isEmpty());
    checkWhole(r.folder);
    QCOMPARE(notPrivate(r.folder), QStringList());
    QVERIFY(!Backup::isDue(folder, kNow.addSecs(3600)));
}

void TstBackup::finishesBesideAWriter()
{
    DataFixture fx;
    const DataFolder folder(fx.dataDir());
    // A register of some size: many steps of a copy a little at a time,
    // each started over by every save of the other workstation.
    {
        const auto db = folder.open(Catalog::DatabaseId::Register);
        db->exec(QStringLiteral("UPDATE Documents SET OLE_Picture = ? WHERE ID = (SELECT max(ID) FROM Documents)"),
                 {QByteArray(40 * 1024 * 1024, 'p')});
    }
    SavingWorkstation writer(folder.path(Catalog::DatabaseId::Register), 50, [](Database &db, int n) {
        db.exec(QStringLiteral("UPDATE Documents SET Author = ? WHERE ID = (SELECT min(ID) FROM Documents)"),
                {QStringLiteral("Save %1").arg(n)});
    });
    QTRY_VERIFY(writer.saves > 2);
    Backup::Options options;
    options.timeLimitSeconds = 120;
    const Backup::Result r = Backup::run(folder, kNow, options);
    const int savedDuring = writer.saves;
    // The other workstation goes on saving after the backup.
    QTRY_VERIFY(writer.saves > savedDuring);
    writer.stop();
    QVERIFY2(r.ok(), qPrintable(r.problems.join('\n')));
    checkWhole(r.folder);
    // The other workstation saved without a failure.
    QVERIFY2(writer.failures.load() == 0, qPrintable(writer.lastError()));
    // The copy holds one of its saves, whole.
    Database copy(QDir(r.folder).filePath(QStringLiteral("Document.MDB")));
    QSqlQuery q = copy.exec(QStringLiteral("SELECT Author FROM Documents WHERE ID = (SELECT min(ID) FROM Documents)"));
    QVERIFY(q.next());
    QVERIFY2(q.value(0).toString().startsWith(QLatin1String("Save ")), qPrintable(q.value(0).toString()));
}

void TstBackup::stoppedBackupKeepsNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("cancelled") << "cancelled";
    QTest::newRow("out of time") << "out of time";
    QTest::newRow("held up by another workstation") << "held up";
}

void TstBackup::stoppedBackupKeepsNothing()
{
    QFETCH(QString, how);
    DataFixture fx;
    const DataFolder folder(fx.dataDir());
    std::atomic_bool cancel{how == QLatin1String("cancelled")};
    Backup::Options options;
    options.cancel = &cancel;
    options.timeLimitSeconds = how == QLatin1String("out of time") ? 0 : 1;
    std::unique_ptr<ReadBlock> block;
    if (how == QLatin1String("held up"))
        block = std::make_unique<ReadBlock>(folder.path(Catalog::DatabaseId::Lookup), QStringLiteral("Author"));
    const Backup::Result r = Backup::run(folder, kNow, options);
    block.reset();
    QVERIFY(!r.ok());
    QCOMPARE(r.cancelled, how == QLatin1String("cancelled"));
    if (how == QLatin1String("out of time"))
        QVERIFY2(r.problems.join(' ').contains(QStringLiteral("did not finish within")), qPrintable(r.problems.join('\n')));
    QVERIFY(r.folder.isEmpty());
    QVERIFY(Backup::list(folder).isEmpty());
    QVERIFY(Backup::unfinished(folder).isEmpty());
    QVERIFY(Backup::isDue(folder, kNow));
}

void TstBackup::onlyFinishedBackupsCount()
{
    DataFixture fx;
    const DataFolder folder(fx.dataDir());
    const QDir root(Backup::root(folder));
    QVERIFY(root.mkpath(QStringLiteral(".")));
    for (int day = 0; day < Backup::Kept; ++day)
        QVERIFY(Backup::run(folder, kNow.addDays(-30 + day)).ok());
    // Working folders: one another workstation may still be writing and one
    // it abandoned long ago (both from a version that left no lock, judged
    // by age); one whose writer was killed (its lock free) and one whose
    // process number now belongs to another program (its lock free too);
    // and one that a workstation of this one's host name writes now (its
    // process number is nobody here, but it holds the lock).
    const QString host = QSysInfo::machineHostName();
    const QString running = QStringLiteral(".2026-03-02 09.59.00.new-otherhost-4242-a1");
    const QString abandoned = QStringLiteral(".2026-02-01 09.00.00.new-otherhost-4243-b2");
    const QString dead = QStringLiteral(".2026-03-01 09.00.00.new-%1-999999-c3").arg(host);
    const QString recycled = QStringLiteral(".2026-03-01 09.30.00.new-%1-1-e5").arg(host);
    const QString twin = QStringLiteral(".2026-03-02 09.58.00.new-%1-999998-d4").arg(host);
    for (const QString &name : {running, abandoned, dead, recycled, twin}) {
        QVERIFY(root.mkpath(name));
        QFile journal(root.filePath(name + QStringLiteral("/Document.MDB-journal")));
        QVERIFY(journal.open(QIODevice::WriteOnly));
        if (name != running && name != abandoned) {
            QFile lock(root.filePath(name + QStringLiteral("/.pellory-writer.lock")));
            QVERIFY(lock.open(QIODevice::WriteOnly));
        }
    }
    QProcess writer;   // the other workstation's writer, as far as locks go
    writer.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--hold-lock"), root.filePath(twin + QStringLiteral("/.pellory-writer.lock"))});
    QVERIFY(writer.waitForStarted());
    QTRY_VERIFY(!StagedFolder::abandoned(root.filePath(twin), 0));
    QVERIFY(StagedFolder::abandoned(root.filePath(dead), 3600));
    setAge(root.filePath(abandoned), 3 * 24 * 3600);
    // A backup dated a year ahead, by a workstation whose clock is wrong.
    QVERIFY(root.mkpath(QStringLiteral("2027-03-02 10.00.00")));

    QCOMPARE(Backup::list(folder).size(), Backup::Kept + 1);
    QVERIFY(!Backup::list(folder).join(' ').contains(QStringLiteral(".new-")));
    // Neither the working folders nor the backup from the future stop the
    // daily backup: the newest finished one is seventeen days old.
    QVERIFY(Backup::isDue(folder, kNow));
    const Backup::Result r = Backup::run(folder, kNow);
    QVERIFY2(r.ok(), qPrintable(r.problems.join('\n')));
    QVERIFY(!Backup::isDue(folder, kNow.addSecs(3600)));
    const QStringList kept = Backup::list(folder);
    QCOMPARE(kept.size(), Backup::Kept);
    QCOMPARE(kept.first(), QStringLiteral("2027-03-02 10.00.00"));
    QCOMPARE(kept.at(1), QStringLiteral("2026-03-02 10.00.00"));
    QStringList left = Backup::unfinished(folder);
    left.sort();
    QCOMPARE(left, (QStringList{twin, running}));
    // Once that writer has gone, its folder goes with the next backup.
    writer.kill();
    QVERIFY(writer.waitForFinished());
    QVERIFY(Backup::run(folder, kNow.addSecs(60)).ok());
    QCOMPARE(Backup::unfinished(folder), QStringList{running});
}

void TstBackup::fullDiskToldInTheUsersWords()
{
    DataFixture fx;
    const DataFolder folder(fx.dataDir());
    const QString root = Backup::root(folder);
    QVERIFY(QDir().mkpath(root));
    // The backups' folder on a disk too small for even one database.
    const SmallDisk small(root, QStringLiteral("12k"));
    if (!small.mounted())
        QSKIP("a small file system cannot be mounted here");
    const Backup::Result r = Backup::run(folder, kNow);
    QVERIFY(!r.ok());
    QCOMPARE(r.problems.size(), 1);
    const QString told = r.problems.first();
    QVERIFY2(told.startsWith(QStringLiteral("The disk holding %1 is full").arg(QDir::toNativeSeparators(QDir::cleanPath(root)))), qPrintable(told));
    QVERIFY2(told.contains(QStringLiteral("; nothing was changed")), qPrintable(told));
    QVERIFY2(!told.contains(QStringLiteral(".new-")) && !told.contains(QStringLiteral("not an error")), qPrintable(told));
    QVERIFY(Backup::list(folder).isEmpty());
    QVERIFY(Backup::unfinished(folder).isEmpty());
}

void TstBackup::oneMomentOfAllFour()
{
    if (DataFixture::onServer())
        QSKIP("the files of a register in files");
    // Another workstation writes one number into the register and the
    // lookup lists in one transaction, 50 times a second, while a register
    // of some size is copied: the backup's register and lists hold the same
    // number, as they stood together at one moment.
    DataFixture fx;
    const DataFolder folder(fx.dataDir());
    const QString lists = folder.path(Catalog::DatabaseId::Lookup);
    {
        const auto db = folder.open(Catalog::DatabaseId::Register);
        db->exec(QStringLiteral("UPDATE Documents SET OLE_Picture = ? WHERE ID = (SELECT max(ID) FROM Documents)"),
                 {QByteArray(40 * 1024 * 1024, 'p')});
        db->exec(QStringLiteral("CREATE TABLE Moment (n INTEGER)"));
        db->exec(QStringLiteral("INSERT INTO Moment VALUES (0)"));
        Database other(lists);
        other.exec(QStringLiteral("CREATE TABLE Moment (n INTEGER)"));
        other.exec(QStringLiteral("INSERT INTO Moment VALUES (0)"));
    }
    SavingWorkstation writer(folder.path(Catalog::DatabaseId::Register), 20, [lists](Database &db, int n) {
        if (n == 1)
            db.exec(QStringLiteral("ATTACH DATABASE ? AS lists"), {lists});
        inTransaction(db, [&] {
            db.exec(QStringLiteral("UPDATE main.Moment SET n = ?"), {n});
            db.exec(QStringLiteral("UPDATE lists.Moment SET n = ?"), {n});
        });
    });
    QTRY_VERIFY(writer.saves > 2);
    Backup::Options options;
    options.timeLimitSeconds = 120;
    const Backup::Result r = Backup::run(folder, kNow, options);
    const int savedDuring = writer.saves;
    QTRY_VERIFY(writer.saves > savedDuring);
    writer.stop();
    QVERIFY2(r.ok(), qPrintable(r.problems.join('\n')));
    checkWhole(r.folder);
    auto numberIn = [&](const QString &file) {
        Database copy(QDir(r.folder).filePath(file));
        QSqlQuery q = copy.exec(QStringLiteral("SELECT n FROM Moment"));
        return q.next() ? q.value(0).toInt() : -1;
    };
    const int inRegister = numberIn(Catalog::fileName(Catalog::DatabaseId::Register));
    QVERIFY(inRegister > 0);
    QCOMPARE(numberIn(Catalog::fileName(Catalog::DatabaseId::Lookup)), inRegister);
    QVERIFY2(writer.failures.load() == 0, qPrintable(writer.lastError()));
}

void TstBackup::sumsVerified()
{
    // Each backup lists its files' SHA-256 sums as sha256sum does; a file
    // changed or gone afterwards is named, by the check and by the next
    // backup, which is still taken.
    DataFixture fx;
    const DataFolder folder(fx.dataDir());
    const Backup::Result first = Backup::run(folder, kNow);
    QVERIFY2(first.ok(), qPrintable(first.problems.join('\n')));
    QVERIFY(first.newestMismatches.isEmpty());
    QCOMPARE(Backup::verify(first.folder), QStringList());
    QProcess sums;
    sums.setWorkingDirectory(first.folder);
    sums.start(QStringLiteral("sha256sum"), {QStringLiteral("--quiet"), QStringLiteral("-c"), Backup::sumsFileName()});
    QVERIFY(sums.waitForFinished());
    QCOMPARE(sums.exitCode(), 0);
    QFile list(QDir(first.folder).filePath(Backup::sumsFileName()));
    QVERIFY(list.open(QIODevice::ReadOnly));
    QCOMPARE(list.readAll().count('\n'), QDir(first.folder).entryList(QDir::Files).size() - 1);

    const QString users = QDir(first.folder).filePath(Catalog::fileName(Catalog::DatabaseId::Users));
    {
        QFile f(users);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.seek(f.size() - 1));
        const char last = f.read(1).at(0);
        QVERIFY(f.seek(f.size() - 1));
        f.write(QByteArray(1, char(last ^ 1)));
    }
    QVERIFY(QFile::remove(QDir(first.folder).filePath(Catalog::fileName(Catalog::DatabaseId::Lookup))));
    QCOMPARE(Backup::verify(first.folder),
             (QStringList{QStringLiteral("%1 is missing.").arg(Catalog::fileName(Catalog::DatabaseId::Lookup)),
                          QStringLiteral("%1 no longer matches what was written.").arg(Catalog::fileName(Catalog::DatabaseId::Users))}));
    const Backup::Result next = Backup::run(folder, kNow.addDays(1));
    QVERIFY2(next.ok(), qPrintable(next.problems.join('\n')));
    QCOMPARE(next.newestChecked, QStringLiteral("2026-03-02 10.00.00"));
    QCOMPARE(next.newestMismatches.size(), 2);
    QCOMPARE(Backup::verify(next.folder), QStringList());
    QVERIFY(QFile::remove(QDir(next.folder).filePath(Backup::sumsFileName())));
    QCOMPARE(Backup::verify(next.folder).value(0), QStringLiteral("It has no list of sums (SHA256SUMS) to be checked against."));
}

int main(int argc, char *argv[])
{
    if (argc == 3 && qstrcmp(argv[1], "--hold-lock") == 0) {
        // Holds the lock until killed.
        const int fd = ::open(argv[2], O_RDWR);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
            return 1;
        for (;;)
            ::pause();
    }
    if (argc == 3 && qstrcmp(argv[1], "--backup-child") == 0) {
        QCoreApplication app(argc, argv);
        return backupChild(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    TstBackup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_backup.moc"
