// pellory-move: a register copied out of its files and back, with every row,
// number and value (binary objects included) checked, and a target that
// already holds a register refused. Against the test server when the suite
// runs on one; otherwise from one folder of files into another.
#include "data/db/database.h"
#include "data/db/datafolder.h"
#include "data/db/starterfolder.h"
#include "data/db/transfer.h"
#include "fixtures/datafixture.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

namespace {

struct MoveRun {
    int exitCode = -1;
    QString out, err;
};

MoveRun runMove(const QStringList &args)
{
    QProcess p;
    p.start(qEnvironmentVariable("PELLORY_MOVE"), args);
    MoveRun r;
    if (!p.waitForFinished(120000))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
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

} // namespace

class TstMove : public QObject {
    Q_OBJECT
private slots:
    void registerThereAndBack();
    void occupiedTargetRefused();
    void differenceFound();
};

void TstMove::registerThereAndBack()
{
    QTemporaryDir dir;
    const QString files = dir.filePath(QStringLiteral("Files")) + QLatin1Char('/');
    StarterData::writeDataFolder(files, StarterData::Content::Sample);
    // Awkward values: large objects of arbitrary bytes (more together than
    // one batch of the copy takes), texts of several alphabets, a column
    // without a value, and numbers with a gap left by deleted entries
    // (never handed out again).
    QByteArray object(6 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < object.size(); ++i)
        object[i] = char(QRandomGenerator::global()->bounded(256));
    object[0] = '\0';
    qint64 objectId = 0, lastHandedOut = 0;
    {
        Database db(files + QStringLiteral("Document.MDB"));
        objectId = value(db.path(), QStringLiteral("SELECT min(ID) FROM Documents")).toLongLong();
        db.exec(QStringLiteral("UPDATE Documents SET OLE_Picture = ?, Author = ?, Owner = NULL WHERE ID = ?"),
                {object, QStringLiteral("Zoë Ødegård \u4e2d\u6587 Σοφία O'Brien"), objectId});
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

QTEST_GUILESS_MAIN(TstMove)
#include "tst_move.moc"
