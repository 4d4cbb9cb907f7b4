// SPDX-License-Identifier: GPL-3.0-or-later
// pellory-move: a register copied out of its files and back, with every row,
// number and value (binary objects included) checked, and a target that
// already holds a register refused. Against the test server when the suite
// runs on one; otherwise from one folder of files into another.
#include "data/db/database.h"
#include "data/db/datafolder.h"
#include "data/db/starterfolder.h"
#include "data/db/transfer.h"
#include "fixtures/datafixture.h"
#include "fixtures/savingworkstation.h"
#include "fixtures/toolrun.h"

#include <QDir>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

namespace {

using MoveRun = ToolRun;

MoveRun runMove(const QStringList &args)
{
    return runTool(qEnvironmentVariable("PELLORY_MOVE"), args);
}

MoveRun runMove(const QString &from, const QString &to)
{
    return runMove(QStringList{from, to});
}

QVariant value(const QString &path, const QString &sql, const QVariantList &values = {})
{
    Database db(path);
    QSqlQuery q = db.exec(sql, values);
    return q.next() ? q.value(0) : QVariant();
}

const QString kEscaped = QStringLiteral("C:\\Temp\\new\tfile\r\nsecond line\nthird \\\\N end\\");

// Adds entries to a register of files, for a move that takes a while.
void addEntries(const QString &folder, int count)
{
    Database db(folder + QStringLiteral("Document.MDB"));
    inTransaction(db, [&] {
        for (int i = 0; i < count; ++i)
            db.exec(QStringLiteral("INSERT INTO Documents (Document_Title, Author, Document_Description) VALUES (?, ?, ?)"),
                    {QStringLiteral("Added entry %1").arg(i), QStringLiteral("Author %1").arg(i % 50),
                     QStringLiteral("An entry added so that the move has something to do.")});
    });
}

// The move has begun writing its target: its working folder, or its first
// schema on the server.
bool targetBegun(const EmptyTarget &t)
{
    if (t.database.isEmpty())
        return !QDir(t.folder + QStringLiteral("..")).entryList({QStringLiteral(".There.new-*")}, QDir::Dirs | QDir::Hidden).isEmpty();
    ServerAddress a = DataFixture::testServer();
    a.database = t.database;
    Database admin(a, false);
    QSqlQuery q = admin.exec(QStringLiteral("SELECT count(*) FROM pg_namespace WHERE nspname = 'register'"));
    return q.next() && q.value(0).toInt() > 0;
}

} // namespace

class TstMove : public QObject {
    Q_OBJECT
private slots:
    void registerThereAndBack();
    void occupiedTargetRefused();
    void differenceFound();
    void writerBesideTheMove();
    void killedMoveReplacedByTheNext();
};

void TstMove::registerThereAndBack()
{
    QTemporaryDir dir;
    const QString files = dir.filePath(QStringLiteral("Files")) + QLatin1Char('/');
    StarterData::writeDataFolder(files, StarterData::Content::Sample);
    // Awkward values: large objects of arbitrary bytes (more together than
    // one batch of the copy takes), texts of several alphabets, texts with
    // the characters a stream of rows escapes (a backslash, a tab, line
    // breaks, the text \N), a column without a value beside an empty one,
    // and numbers with a gap left by deleted entries (never handed out
    // again).
    QByteArray object(6 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < object.size(); ++i)
        object[i] = char(QRandomGenerator::global()->bounded(256));
    object[0] = '\0';
    qint64 objectId = 0, lastHandedOut = 0;
    {
        Database db(files + QStringLiteral("Document.MDB"));
        objectId = value(db.path(), QStringLiteral("SELECT min(ID) FROM Documents")).toLongLong();
        db.exec(QStringLiteral("UPDATE Documents SET OLE_Picture = ?, Author = ?, Owner = NULL, Job_Title = '', "
                               "Document_Description = ?, KeyWords = ? WHERE ID = ?"),
                {object, QStringLiteral("Zoë Ødegård \u4e2d\u6587 Σοφία O'Brien"), kEscaped, QStringLiteral("\\N"),
                 objectId});
        QByteArray reversed = object;
        std::reverse(reversed.begin(), reversed.end());
        db.exec(QStringLiteral("UPDATE Documents SET OLE_Picture = ? WHERE ID IN (SELECT ID FROM Documents "
                               "WHERE ID > ? ORDER BY ID LIMIT 2)"),
                {reversed, objectId});
        for (int i = 0; i < 3; ++i)
            db.exec(QStringLiteral("INSERT INTO Documents (Document_Title) VALUES ('to be deleted')"));
        lastHandedOut = value(db.path(), QStringLiteral("SELECT max(ID) FROM Documents")).toLongLong();
        db.exec(QStringLiteral("DELETE FROM Documents WHERE Document_Title = 'to be deleted'"));
    }
    Database(files + QStringLiteral("Data.MDB")).exec(QStringLiteral("INSERT INTO Author (Data) VALUES (?)"),
                                                       {QStringLiteral("Ünal Çelik")});

    EmptyTarget there(dir, QStringLiteral("There"));
    const MoveRun out = runMove(files, there.folder);
    QVERIFY2(out.exitCode == 0, qPrintable(out.out + out.err));
    QVERIFY(out.out.contains(QStringLiteral("Copied and checked")));
    QVERIFY(QRegularExpression(QStringLiteral("Documents\\s+\\d+ rows")).match(out.out).hasMatch());
    QCOMPARE(DataFolder(there.folder).onServer(), DataFixture::onServer());
    QVERIFY(DataFolder(there.folder).hasMarker());
    QVERIFY(QFile::exists(there.folder + QStringLiteral("DocumentList.rpt")));

    // Read back apart from the tool: every value as it was.
    Transfer::compareRegisters(DataFolder(files), DataFolder(there.folder));
    const QString moved = there.folder + QStringLiteral("Document.MDB");
    QCOMPARE(value(moved, QStringLiteral("SELECT OLE_Picture FROM Documents WHERE ID = ?"), {objectId}).toByteArray(),
             object);
    QVERIFY(value(moved, QStringLiteral("SELECT Owner FROM Documents WHERE ID = ?"), {objectId}).isNull());
    QCOMPARE(value(moved, QStringLiteral("SELECT Author FROM Documents WHERE ID = ?"), {objectId}).toString(),
             QStringLiteral("Zoë Ødegård \u4e2d\u6587 Σοφία O'Brien"));
    QCOMPARE(value(moved, QStringLiteral("SELECT Document_Description FROM Documents WHERE ID = ?"), {objectId}).toString(),
             kEscaped);
    QCOMPARE(value(moved, QStringLiteral("SELECT KeyWords FROM Documents WHERE ID = ?"), {objectId}).toString(),
             QStringLiteral("\\N"));
    const QVariant empty = value(moved, QStringLiteral("SELECT Job_Title FROM Documents WHERE ID = ?"), {objectId});
    QVERIFY(!empty.isNull() && empty.toString().isEmpty());
    // The next entry gets a number never handed out before.
    {
        Database db(moved);
        QSqlQuery q = db.exec(QStringLiteral("INSERT INTO Documents (Document_Title) VALUES ('after the move')")
                                  + db.dialect().insertReturning());
        QCOMPARE(db.dialect().insertedKey(q), lastHandedOut + 1);
    }

    // And back into files: the same register, the new entry included.
    const QString back = dir.filePath(QStringLiteral("Back")) + QLatin1Char('/');
    const MoveRun home = runMove(there.folder, back);
    QVERIFY2(home.exitCode == 0, qPrintable(home.out + home.err));
    QVERIFY(!DataFolder(back).onServer());
    Transfer::compareRegisters(DataFolder(there.folder), DataFolder(back));
    QCOMPARE(value(back + QStringLiteral("Document.MDB"), QStringLiteral("SELECT OLE_Picture FROM Documents WHERE ID = ?"),
                   {objectId})
                 .toByteArray(),
             object);
    QCOMPARE(value(back + QStringLiteral("Document.MDB"),
                   QStringLiteral("SELECT ID FROM Documents WHERE Document_Title = 'after the move'"))
                 .toLongLong(),
             lastHandedOut + 1);
    {
        Database db(back + QStringLiteral("Document.MDB"));
        QSqlQuery q = db.exec(QStringLiteral("INSERT INTO Documents (Document_Title) VALUES ('back home')")
                                  + db.dialect().insertReturning());
        QCOMPARE(db.dialect().insertedKey(q), lastHandedOut + 2);
    }
}

void TstMove::occupiedTargetRefused()
{
    QTemporaryDir dir;
    const QString files = dir.filePath(QStringLiteral("Files")) + QLatin1Char('/');
    StarterData::writeDataFolder(files, StarterData::Content::Sample);
    EmptyTarget there(dir, QStringLiteral("There"));
    QCOMPARE(runMove(files, there.folder).exitCode, 0);
    const QString moved = there.folder + QStringLiteral("Document.MDB");
    const QVariant count = value(moved, QStringLiteral("SELECT count(*) FROM Documents"));

    // A second copy onto it is refused, and leaves it as it was.
    Database(files + QStringLiteral("Document.MDB")).exec(QStringLiteral("UPDATE Documents SET Author = 'changed since'"));
    const MoveRun again = runMove(files, there.folder);
    QCOMPARE(again.exitCode, 1);
    QVERIFY2(again.err.contains(QStringLiteral("already holds")), qPrintable(again.err));
    QCOMPARE(value(moved, QStringLiteral("SELECT count(*) FROM Documents")), count);
    QCOMPARE(value(moved, QStringLiteral("SELECT count(*) FROM Documents WHERE Author = 'changed since'")).toInt(), 0);
    Transfer::compareRegisters(DataFolder(there.folder), DataFolder(there.folder));

    // So is a folder that holds one of the four files, and a register onto itself.
    const QString half = dir.filePath(QStringLiteral("Half")) + QLatin1Char('/');
    QDir().mkpath(half);
    QVERIFY(QFile::copy(files + QStringLiteral("User.mdb"), half + QStringLiteral("User.mdb")));
    const MoveRun partial = runMove(there.folder, half);
    QCOMPARE(partial.exitCode, 1);
    QVERIFY2(partial.err.contains(QStringLiteral("User.mdb")), qPrintable(partial.err));
    QCOMPARE(QDir(half).entryList(QDir::Files), QStringList{QStringLiteral("User.mdb")});
    QCOMPARE(runMove(files, files).exitCode, 1);
    // Wrong use is told apart from a refusal.
    QCOMPARE(runMove(QStringList{files}).exitCode, 2);
    QCOMPARE(runMove(files, QString()).exitCode, 2);
}

void TstMove::differenceFound()
{
    // The check after the copy finds a single changed byte of an object.
    QTemporaryDir dir;
    const QString files = dir.filePath(QStringLiteral("Files")) + QLatin1Char('/');
    StarterData::writeDataFolder(files, StarterData::Content::Sample);
    const QString original = files + QStringLiteral("Document.MDB");
    const qint64 id = value(original, QStringLiteral("SELECT max(ID) FROM Documents")).toLongLong();
    QByteArray object(100000, 'x');
    Database(original).exec(QStringLiteral("UPDATE Documents SET OLE_Picture = ? WHERE ID = ?"), {object, id});
    EmptyTarget there(dir, QStringLiteral("There"));
    QCOMPARE(runMove(files, there.folder).exitCode, 0);
    object[77777] = 'y';
    Database(there.folder + QStringLiteral("Document.MDB"))
        .exec(QStringLiteral("UPDATE Documents SET OLE_Picture = ? WHERE ID = ?"), {object, id});
    try {
        Transfer::compareRegisters(DataFolder(files), DataFolder(there.folder));
        QFAIL("a changed object was not noticed");
    } catch (const DbError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("OLE_Picture")) && e.message().contains(QString::number(id)),
                 qPrintable(e.message()));
    }
    // A missing row, too.
    Database(there.folder + QStringLiteral("Data.MDB")).exec(QStringLiteral("DELETE FROM Author WHERE rowid = 1"));
    QVERIFY_THROWS_EXCEPTION(DbError, Transfer::compareRegisters(DataFolder(files), DataFolder(there.folder)));
}

void TstMove::writerBesideTheMove()
{
    // Another workstation saves the first and the last entry together,
    // every 50 ms, all through the move: the copy holds both as they stood
    // at one moment, and says that later saves are not in it.
    QTemporaryDir dir;
    const QString files = dir.filePath(QStringLiteral("Files")) + QLatin1Char('/');
    StarterData::writeDataFolder(files, StarterData::Content::Sample);
    addEntries(files, 5000);
    SavingWorkstation writer(files + QStringLiteral("Document.MDB"), 50, [](Database &db, int n) {
        inTransaction(db, [&] {
            db.exec(QStringLiteral("UPDATE Documents SET Author = ? WHERE ID = (SELECT min(ID) FROM Documents)"),
                    {QStringLiteral("Save %1").arg(n)});
            db.exec(QStringLiteral("UPDATE Documents SET Author = ? WHERE ID = (SELECT max(ID) FROM Documents)"),
                    {QStringLiteral("Save %1").arg(n)});
        });
    });
    QTRY_VERIFY(writer.lastSaved > 0);
    EmptyTarget there(dir, QStringLiteral("There"));
    const int before = writer.lastSaved;
    const MoveRun out = runMove(files, there.folder);
    const int after = writer.lastSaved;
    writer.stop();
    QVERIFY2(out.exitCode == 0, qPrintable(out.out + out.err));
    QVERIFY(after > before);
    QVERIFY2(out.out.contains(QStringLiteral("as it stood when the copy of its database began")), qPrintable(out.out));
    QVERIFY2(out.out.contains(QStringLiteral("not in the copy")), qPrintable(out.out));
    QVERIFY2(out.out.contains(QStringLiteral("Close Pellory on every workstation")), qPrintable(out.out));
    // A move that succeeds says nothing on the standard error (cron mails it).
    QVERIFY2(out.err.isEmpty(), qPrintable(out.err));
    const QString moved = there.folder + QStringLiteral("Document.MDB");
    const QString first = value(moved, QStringLiteral("SELECT Author FROM Documents WHERE ID = (SELECT min(ID) FROM Documents)")).toString();
    const QString last = value(moved, QStringLiteral("SELECT Author FROM Documents WHERE ID = (SELECT max(ID) FROM Documents)")).toString();
    QCOMPARE(first, last);
    const int copied = first.mid(5).toInt();
    QVERIFY2(copied >= before && copied <= after, qPrintable(first));
}

void TstMove::killedMoveReplacedByTheNext()
{
    QTemporaryDir dir;
    const QString files = dir.filePath(QStringLiteral("Files")) + QLatin1Char('/');
    StarterData::writeDataFolder(files, StarterData::Content::Sample);
    addEntries(files, 20000);
    EmptyTarget there(dir, QStringLiteral("There"));
    QProcess move;
    move.start(qEnvironmentVariable("PELLORY_MOVE"), {files, there.folder});
    QVERIFY(move.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(targetBegun(there), 60000);
    QCOMPARE(move.state(), QProcess::Running);
    move.kill();
    QVERIFY(move.waitForFinished());

    // What it left is no register: nothing opens there.
    try {
        Database(there.folder + QStringLiteral("Document.MDB"));
        QFAIL("an unfinished move opened as a register");
    } catch (const DbError &e) {
        if (DataFixture::onServer())
            QVERIFY2(e.message().contains(QStringLiteral("not whole")) || e.message().contains(QStringLiteral("does not hold")),
                     qPrintable(e.message()));
    }
    // The next move replaces it, and is whole.
    const MoveRun again = runMove(files, there.folder);
    QVERIFY2(again.exitCode == 0, qPrintable(again.out + again.err));
    Transfer::compareRegisters(DataFolder(files), DataFolder(there.folder));
    // What the killed one left is gone.
    QVERIFY(QDir(dir.path()).entryList({QStringLiteral(".There.new-*")}, QDir::Dirs | QDir::Hidden).isEmpty());
}

QTEST_GUILESS_MAIN(TstMove)
#include "tst_move.moc"
