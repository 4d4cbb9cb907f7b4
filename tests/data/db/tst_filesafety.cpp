// SPDX-License-Identifier: GPL-3.0-or-later
// The register's files: readable and writable by the standard sqlite3 tool,
// looked over for damage before the first write, backed up.
#include "data/db/backup.h"
#include "data/db/catalog.h"
#include "data/db/database.h"
#include "data/db/datafolder.h"
#include "data/db/dialect.h"
#include "data/db/recordset.h"
#include "data/db/collation.h"
#include "fixtures/datafixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTest>

namespace {

// Runs the standard SQLite tool on a file; its output, or "<failed: ...>".
QString sqliteTool(const QString &path, const QString &sql)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), path, sql});
    if (!p.waitForFinished(20000))
        return QStringLiteral("<did not finish>");
    const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    if (p.exitCode() != 0)
        return QStringLiteral("<failed: %1>").arg(QString::fromUtf8(p.readAllStandardError()).trimmed());
    return out;
}

QStringList titlesInOrder(const QString &path)
{
    Database db(path);
    RecordSet rs(db, RecordSource::parse(QStringLiteral("select * from Documents order by Document_Title")));
    QStringList out;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        out << rs.text(QStringLiteral("Document_Title"));
    return out;
}

// The register cut down to eight entries whose titles, written by the
// standard tool, test the order's rules: punctuation, then digits as text,
// then letters without regard to case, an accented letter as its plain one.
const QStringList kTitlesByEntry = {
    QStringLiteral("Oslo depot"), QStringLiteral("apple policy"), QStringLiteral("Zebra"),
    QStringLiteral("10 Downing Street"), QStringLiteral("\u00D6lk\u00FChler Handbuch"), QStringLiteral("9 Elms"),
    QStringLiteral("(Draft) Budget"), QStringLiteral("\u00C9tude des mat\u00E9riaux")};
const QStringList kTitlesInOrder = {
    QStringLiteral("(Draft) Budget"), QStringLiteral("10 Downing Street"), QStringLiteral("9 Elms"),
    QStringLiteral("apple policy"), QStringLiteral("\u00C9tude des mat\u00E9riaux"),
    QStringLiteral("\u00D6lk\u00FChler Handbuch"), QStringLiteral("Oslo depot"), QStringLiteral("Zebra")};

void writeTitles(const QString &path)
{
    QString sql = QStringLiteral("DELETE FROM Documents WHERE ID NOT IN (SELECT ID FROM Documents ORDER BY ID LIMIT %1);")
                      .arg(kTitlesByEntry.size());
    for (qsizetype i = 0; i < kTitlesByEntry.size(); ++i)
        sql += QStringLiteral("UPDATE Documents SET Document_Title = '%1' WHERE ID = "
                              "(SELECT ID FROM Documents ORDER BY ID LIMIT 1 OFFSET %2);")
                   .arg(kTitlesByEntry[i])
                   .arg(i);
    QCOMPARE(sqliteTool(path, sql + QStringLiteral("SELECT count(*) FROM Documents;")),
             QString::number(kTitlesByEntry.size()));
    // The program keys the new titles as it orders them.
    QCOMPARE(titlesInOrder(path), kTitlesInOrder);
}

void damageLastPage(const QString &path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    const qint64 pageSize = 4096;
    QVERIFY(f.size() >= 2 * pageSize);
    f.seek(f.size() - pageSize);   // a table's page: its page type becomes nonsense
    f.write(QByteArray("\xff\x13\x00\x7f", 4));
    f.close();
}

QByteArray content(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TstFileSafety : public QObject {
    Q_OBJECT
private slots:
    void standardToolReadsAndWrites();
    void olderRegisterMovesToSortKeys();
    void keysThatCannotBeWrittenFallBack();
    void olderListsAndRosterGetRowKeys();
    void keysOfAnotherCollationAreMadeAgain();
    void oneOrderForEveryWorkstation();
    void alphabeticalOrder();
    void damagedDatabaseRefusedBeforeWriting_data();
    void damagedDatabaseRefusedBeforeWriting();
    void backupsTakenCheckedAndPruned();
    void backupOfDamagedDatabaseKeepsTheOlderOnes();
};

void TstFileSafety::standardToolReadsAndWrites()
{
    DataFixture fx;
    const DataFolder folder(fx.dataDir());
    const QHash<Catalog::DatabaseId, QString> table = {{Catalog::DatabaseId::Register, "Documents"},
                                                       {Catalog::DatabaseId::Lookup, "Author"},
                                                       {Catalog::DatabaseId::Users, "Passwords"},
                                                       {Catalog::DatabaseId::Reports, "Report_Selections"}};
    // The files as shipped, before the program has ever opened them.
    for (Catalog::DatabaseId id : Catalog::databases()) {
        const QString out = sqliteTool(folder.path(id), QStringLiteral("PRAGMA integrity_check; SELECT count(*) > 0 FROM %1;")
                                                            .arg(table.value(id)));
        QCOMPARE(out, QStringLiteral("ok\n1"));
    }
    // A title changed by the tool takes its place the next time the program
    // opens the register.
    const QString path = folder.path(Catalog::DatabaseId::Register);
    writeTitles(path);
    QCOMPARE(titlesInOrder(path), kTitlesInOrder);
    // "10 Downing Street" retitled.
    const QString id = sqliteTool(path, QStringLiteral("SELECT ID FROM Documents ORDER BY ID LIMIT 1 OFFSET 3;"));
    QCOMPARE(sqliteTool(path, QStringLiteral("UPDATE Documents SET Document_Title = 'AAA first by the tool' WHERE ID = %1; "
                                             "SELECT Title_Key IS NULL FROM Documents WHERE ID = %1;").arg(id)),
             QStringLiteral("1"));
    QCOMPARE(titlesInOrder(path),
             (QStringList{QStringLiteral("(Draft) Budget"), QStringLiteral("9 Elms"), QStringLiteral("AAA first by the tool"),
                          QStringLiteral("apple policy"), kTitlesInOrder[4], kTitlesInOrder[5],
                          QStringLiteral("Oslo depot"), QStringLiteral("Zebra")}));
    QCOMPARE(sqliteTool(path, QStringLiteral("SELECT Title_Key FROM Documents WHERE ID = %1;").arg(id)),
             sortKeyOf(QStringLiteral("AAA first by the tool")));
    // A title the program writes comes with its key; the tool still checks the file whole.
    {
        Database db(path);
        RecordSet rs(db, RecordSource::ofTable(QStringLiteral("Documents")));
        QVERIFY(rs.findFirst(Criteria::where(QStringLiteral("ID"), Term::Op::Equal, id.toLongLong())));
        rs.edit();
        rs.setValue(QStringLiteral("Document_Title"), QStringLiteral("zzz Last Now"));
        QVERIFY(rs.update());
    }
    QCOMPARE(sqliteTool(path, QStringLiteral("SELECT Title_Key FROM Documents WHERE ID = %1;").arg(id)),
             sortKeyOf(QStringLiteral("zzz Last Now")));
    QCOMPARE(titlesInOrder(path),
             (QStringList{QStringLiteral("(Draft) Budget"), QStringLiteral("9 Elms"), QStringLiteral("apple policy"),
                          kTitlesInOrder[4], kTitlesInOrder[5], QStringLiteral("Oslo depot"), QStringLiteral("Zebra"),
                          QStringLiteral("zzz Last Now")}));
    QCOMPARE(sqliteTool(path, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
}

void TstFileSafety::olderRegisterMovesToSortKeys()
{
    DataFixture fx;
    const QString path = fx.dataFile("Document.MDB");
    writeTitles(path);
    {
        // The layout of an older version: the title index used the
        // program's own collation, and there was no key column.
        Database db(path);
        db.exec(QStringLiteral("DROP TRIGGER Documents_Title_Key_Reset"));
        db.exec(QStringLiteral("DROP INDEX Documents_Title_Key"));
        db.exec(QStringLiteral("ALTER TABLE Documents DROP COLUMN Title_Key"));
        db.exec(QStringLiteral("CREATE INDEX Documents_Title ON Documents (Document_Title COLLATE UNOCASE)"));
    }
    QVERIFY(sqliteTool(path, QStringLiteral("PRAGMA integrity_check;")).contains(QStringLiteral("UNOCASE")));
    QCOMPARE(titlesInOrder(path), kTitlesInOrder);
    QCOMPARE(sqliteTool(path, QStringLiteral("PRAGMA integrity_check; SELECT count(*) FROM Documents WHERE Title_Key IS NULL;")),
             QStringLiteral("ok\n0"));
    QCOMPARE(sqliteTool(path, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE sql LIKE '%UNOCASE%';")),
             QStringLiteral("0"));
}

void TstFileSafety::keysThatCannotBeWrittenFallBack()
{
    DataFixture fx;
    const QString path = fx.dataFile("Document.MDB");
    writeTitles(path);
    sqliteTool(path, QStringLiteral("UPDATE Documents SET Title_Key = NULL;"));
    // No write can begin: the keys stay missing, and the order is still right.
    QVERIFY(blockWrites(path));
    QCOMPARE(titlesInOrder(path), kTitlesInOrder);
    QVERIFY(allowWrites(path));
    QCOMPARE(titlesInOrder(path), kTitlesInOrder);
    QCOMPARE(sqliteTool(path, QStringLiteral("SELECT count(*) FROM Documents WHERE Title_Key IS NULL;")),
             QStringLiteral("0"));
}

void TstFileSafety::olderListsAndRosterGetRowKeys()
{
    // Lookup lists and the roster as an older version laid them out: no key
    // of their own, the rows known by SQLite's hidden number alone.
    DataFixture fx;
    const QString dir = fx.root() + QStringLiteral("/Older/");
    QVERIFY(QDir().mkpath(dir));
    const QString data = dir + QStringLiteral("Data.MDB"), users = dir + QStringLiteral("User.mdb");
    QCOMPARE(sqliteTool(data, QStringLiteral(
                                  "CREATE TABLE Author (Data TEXT DEFAULT '' CHECK (length(Data) <= 35), "
                                  "Description TEXT DEFAULT '' CHECK (length(Description) <= 250), Vorne TEXT DEFAULT ''); "
                                  "CREATE INDEX Author_Data ON Author (Data); "
                                  "INSERT INTO Author (Data) VALUES ('One'), ('Two'), ('Three'), ('Four'); "
                                  "DELETE FROM Author WHERE Data = 'Two';")),
             QString());
    QCOMPARE(sqliteTool(users, QStringLiteral(
                                   "CREATE TABLE Passwords (ID INTEGER, User_Name TEXT DEFAULT '', User_Password TEXT "
                                   "DEFAULT '', User_Level TEXT DEFAULT ''); "
                                   "INSERT INTO Passwords (ID, User_Name) VALUES (1, 'Ann'), (2, 'Bob'), (3, 'Cy'); "
                                   "DELETE FROM Passwords WHERE ID = 1;")),
             QString());
    Database(data).exec(QStringLiteral("SELECT 1"));
    Database(users).exec(QStringLiteral("SELECT 1"));
    // Each row keeps its number, now a key of its own; the table keeps its
    // checks and index.
    QCOMPARE(sqliteTool(data, QStringLiteral("SELECT name FROM pragma_table_info('Author') WHERE pk = 1; "
                                             "SELECT rowid || ' ' || Data FROM Author ORDER BY rowid; "
                                             "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name <> 'History';")),
             QStringLiteral("rowid\n1 One\n3 Three\n4 Four\nAuthor_Data"));
    QCOMPARE(sqliteTool(users, QStringLiteral("SELECT rowid || ' ' || User_Name FROM Passwords ORDER BY rowid;")),
             QStringLiteral("2 Bob\n3 Cy"));
    QVERIFY(sqliteTool(data, QStringLiteral("INSERT INTO Author (Data) VALUES ('%1');").arg(QString(36, 'x')))
                .contains(QStringLiteral("CHECK")));
    // Compacting renumbers nothing any more, and a number is never handed out twice.
    QCOMPARE(sqliteTool(data, QStringLiteral("DELETE FROM Author WHERE Data = 'Four'; VACUUM; "
                                             "INSERT INTO Author (Data) VALUES ('Five'); "
                                             "SELECT rowid || ' ' || Data FROM Author ORDER BY rowid; PRAGMA integrity_check;")),
             QStringLiteral("1 One\n3 Three\n5 Five\nok"));
    // The program reads the lists as before, without the key among their columns.
    Database db(data);
    QCOMPARE(db.columns(QStringLiteral("Author")), (QStringList{"Data", "Description", "Vorne"}));
}

void TstFileSafety::keysOfAnotherCollationAreMadeAgain()
{
    // Keys an older version wrote (the title with letter case folded) and
    // keys of another version of the collation: all made again at opening.
    DataFixture fx;
    const QString path = fx.dataFile("Document.MDB");
    writeTitles(path);
    const QString count = sqliteTool(path, QStringLiteral("SELECT count(*) FROM Documents;"));
    QCOMPARE(sqliteTool(path, QStringLiteral("UPDATE Documents SET Title_Key = lower(Document_Title) WHERE ID % 2 = 0; "
                                             "UPDATE Documents SET Title_Key = '00000000s:' || Title_Key WHERE ID % 2 = 1; "
                                             "SELECT count(*) FROM Documents WHERE Title_Key >= '%1' AND Title_Key < '%2';")
                                  .arg(Collation::versionTag(), Collation::versionTagEnd())),
             QStringLiteral("0"));
    QCOMPARE(titlesInOrder(path), kTitlesInOrder);
    QCOMPARE(sqliteTool(path, QStringLiteral("SELECT count(*) FROM Documents WHERE Title_Key >= '%1' AND Title_Key < '%2';")
                                  .arg(Collation::versionTag(), Collation::versionTagEnd())),
             count);
    QCOMPARE(sqliteTool(path, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
}

void TstFileSafety::oneOrderForEveryWorkstation()
{
    // Two workstations share the register: one whose keys were made with
    // another version of the Unicode library (the tag of a collator's
    // version, as earlier versions of the program wrote them), and one of a
    // later version of the program whose keys are of a later form. This one
    // makes the first kind again once, leaves the later form alone, and a
    // second opening (another workstation of this version) writes nothing.
    DataFixture fx;
    const QString path = fx.dataFile("Document.MDB");
    QCOMPARE(sqliteTool(path, QStringLiteral("UPDATE Documents SET Title_Key = '99000000s:' || Title_Key WHERE ID % 3 = 0; "
                                             "UPDATE Documents SET Title_Key = 'u2:later' WHERE ID % 3 = 1; "
                                             "CREATE TABLE Rekeyed (n INTEGER); INSERT INTO Rekeyed VALUES (0); "
                                             "CREATE TRIGGER Count_Rekeyed AFTER UPDATE OF Title_Key ON Documents "
                                             "BEGIN UPDATE Rekeyed SET n = n + 1; END;")),
             QString());
    const QString made = sqliteTool(path, QStringLiteral("SELECT count(*) FROM Documents WHERE ID % 3 = 0;"));
    titlesInOrder(path);
    QCOMPARE(sqliteTool(path, QStringLiteral("SELECT n FROM Rekeyed;")), made);
    QCOMPARE(sqliteTool(path, QStringLiteral("SELECT count(*) FROM Documents WHERE ID % 3 = 1 AND Title_Key = 'u2:later';")),
             sqliteTool(path, QStringLiteral("SELECT count(*) FROM Documents WHERE ID % 3 = 1;")));
    titlesInOrder(path);
    QCOMPARE(sqliteTool(path, QStringLiteral("SELECT n FROM Rekeyed;")), made);
    // The key of a text is the same on every workstation: it is made from
    // Unicode's own fixed properties of the characters, not from a library
    // version, so it can be written down here.
    QCOMPARE(sortKeyOf(QStringLiteral("Ab")), QStringLiteral("u1:c+/Vc+/W"));
    QCOMPARE(sortKeyOf(QStringLiteral("\u00C1b")), QStringLiteral("u1:c+/Vc+/W!++A/"));
}

void TstFileSafety::alphabeticalOrder()
{
    // Empty first; spaces, punctuation, symbols, digits, letters; letter
    // case ignored; an accented letter beside its plain one, after it when
    // all else is equal; joined and stroked letters as their base letters;
    // Latin, Greek, Cyrillic.
    const QStringList ordered = {
        QString(), QStringLiteral(" x"), QStringLiteral("(x)"), QStringLiteral("+x"), QStringLiteral("10"),
        QStringLiteral("9"), QStringLiteral("a"), QStringLiteral("A b"), QStringLiteral("ab"),
        QStringLiteral("\u00E6b"), QStringLiteral("cote"), QStringLiteral("cot\u00E9"),
        QStringLiteral("c\u00F4te"), QStringLiteral("\u00C9tude"), QStringLiteral("Ezra"),
        QStringLiteral("Lodz"), QStringLiteral("\u0141\u00F3d\u017A"), QStringLiteral("Oslo"),
        QStringLiteral("\u00D8stersund"), QStringLiteral("Strasse"), QStringLiteral("Stra\u00DFe"),
        QStringLiteral("Zebra"), QStringLiteral("\u0391\u03B8\u03AE\u03BD\u03B1"),
        QStringLiteral("\u041C\u043E\u0441\u043A\u0432\u0430")};
    for (qsizetype i = 0; i + 1 < ordered.size(); ++i) {
        const QString &a = ordered[i], &b = ordered[i + 1];
        QVERIFY2(Collation::compare(a, b) <= 0 && Collation::compare(b, a) >= 0, qPrintable(a + " / " + b));
        QVERIFY2(sortKeyOf(a) <= sortKeyOf(b), qPrintable(a + " / " + b));
        const QByteArray ua = a.toUtf8(), ub = b.toUtf8();
        QCOMPARE(Collation::compareUtf8(ua.constData(), int(ua.size()), ub.constData(), int(ub.size())),
                 Collation::compare(a, b));
    }
    QCOMPARE(Collation::compare(QStringLiteral("ABC"), QStringLiteral("abc")), 0);
    QCOMPARE(Collation::compare(QStringLiteral("Strasse"), QStringLiteral("Stra\u00DFe")), 0);
    QVERIFY(Collation::compare(QStringLiteral("cote"), QStringLiteral("cot\u00E9")) < 0);
    QVERIFY(Collation::compare(QStringLiteral("Lodz"), QStringLiteral("\u0141\u00F3d\u017A")) < 0);
}

void TstFileSafety::damagedDatabaseRefusedBeforeWriting_data()
{
    QTest::addColumn<int>("database");
    QTest::addColumn<QString>("write");
    QTest::newRow("register") << int(Catalog::DatabaseId::Register)
                              << "UPDATE Documents SET Author = 'x' WHERE ID = (SELECT min(ID) FROM Documents)";
    QTest::newRow("lookup lists") << int(Catalog::DatabaseId::Lookup) << "INSERT INTO Author (Data) VALUES ('x')";
    QTest::newRow("users") << int(Catalog::DatabaseId::Users) << "UPDATE User SET User_Fax = 'x'";
    QTest::newRow("report definitions") << int(Catalog::DatabaseId::Reports)
                                        << "UPDATE Report_Selections SET Output = 'Printer'";
}

void TstFileSafety::damagedDatabaseRefusedBeforeWriting()
{
    QFETCH(int, database);
    QFETCH(QString, write);
    DataFixture fx;
    const DataFolder folder(fx.dataDir());
    const QString path = folder.path(Catalog::DatabaseId(database));
    damageLastPage(path);
    const QByteArray before = content(path);
    const auto db = folder.open(Catalog::DatabaseId(database));
    try {
        db->exec(write);
        QFAIL("wrote into a damaged file");
    } catch (const DbError &e) {
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(path)), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("damaged")), qPrintable(e.message()));
    }
    QVERIFY_THROWS_EXCEPTION(DbError, db->beginTrans());
    QVERIFY(content(path) == before);
    // What SQLite can still read stays readable.
    QSqlQuery q = db->exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    QVERIFY(q.next());
    QVERIFY(q.value(0).toInt() > 0);
}

void TstFileSafety::backupsTakenCheckedAndPruned()
{
    DataFixture fx;
    const DataFolder folder(fx.dataDir());
    QDateTime now(QDate(2026, 1, 1), QTime(9, 0));
    QVERIFY(Backup::isDue(folder, now));
    for (int day = 0; day < Backup::Kept + 2; ++day) {
        const Backup::Result r = Backup::run(folder, now.addDays(day));
        QVERIFY2(r.ok(), qPrintable(r.problems.join('\n')));
    }
    const QStringList backups = Backup::list(folder);
    QCOMPARE(backups.size(), Backup::Kept);
    QCOMPARE(backups.first(), QStringLiteral("2026-01-16 09.00.00"));
    QCOMPARE(backups.last(), QStringLiteral("2026-01-03 09.00.00"));
    QVERIFY(!Backup::isDue(folder, now.addDays(16)));
    QVERIFY(Backup::isDue(folder, now.addDays(16).addSecs(25 * 3600)));
    // Each backup holds the four databases, sound and the same as the originals.
    const QDir newest(QDir(Backup::root(folder)).filePath(backups.first()));
    for (Catalog::DatabaseId id : Catalog::databases()) {
        const QString copy = newest.filePath(Catalog::fileName(id));
        QCOMPARE(sqliteDialect().checkForDamage(copy).value_or(QStringLiteral("not looked at")), QString());
        Database original(folder.path(id));
        Database backup(copy);
        for (const QString &t : {QStringLiteral("Documents"), QStringLiteral("Author"), QStringLiteral("Passwords"),
                                 QStringLiteral("Report_Selections")}) {
            if (original.tableName(t).isEmpty())
                continue;
            QSqlQuery a = original.exec(QStringLiteral("SELECT count(*) FROM %1").arg(t));
            QSqlQuery b = backup.exec(QStringLiteral("SELECT count(*) FROM %1").arg(t));
            QVERIFY(a.next() && b.next());
            QCOMPARE(b.value(0).toInt(), a.value(0).toInt());
        }
    }
}

void TstFileSafety::backupOfDamagedDatabaseKeepsTheOlderOnes()
{
    DataFixture fx;
    const DataFolder folder(fx.dataDir());
    const QDateTime now(QDate(2026, 1, 1), QTime(9, 0));
    for (int day = 0; day < Backup::Kept; ++day)
        QVERIFY(Backup::run(folder, now.addDays(day)).ok());
    damageLastPage(folder.path(Catalog::DatabaseId::Lookup));
    const Backup::Result r = Backup::run(folder, now.addDays(30));
    QVERIFY(!r.ok());
    QVERIFY2(r.problems.join(' ').contains(QStringLiteral("Data.MDB")), qPrintable(r.problems.join('\n')));
    // Nothing of the failed one is kept, and none of the sound ones went.
    QVERIFY(r.folder.isEmpty());
    QVERIFY(Backup::unfinished(folder).isEmpty());
    QCOMPARE(Backup::list(folder).size(), Backup::Kept);
    QCOMPARE(Backup::list(folder).last(), QStringLiteral("2026-01-01 09.00.00"));
}

QTEST_MAIN(TstFileSafety)
#include "tst_filesafety.moc"
