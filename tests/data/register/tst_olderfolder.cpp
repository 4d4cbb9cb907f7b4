// SPDX-License-Identifier: GPL-3.0-or-later
// The older program's data folders: recognised by their Access files, held
// against the older layout, and converted into a new data folder whole or
// not at all. No tool writes Access files, so the older layout comes from
// tables made here; the reading of Access files is tested on real ones.

#include "data/db/dialect.h"
#include "data/db/catalog.h"
#include "data/db/database.h"
#include "data/db/datafolder.h"
#include "data/db/stagedfolder.h"
#include "data/register/import/accessobject.h"
#include "data/register/import/accesssource.h"
#include "data/register/import/olderfolder.h"
#include "data/register/storedobject.h"
#include "data/users/passwordhash.h"
#include "fixtures/filemodes.h"
#include "fixtures/oldertables.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include <sys/time.h>

using namespace Import;

namespace {

QVariant value(const DataFolder &folder, Catalog::DatabaseId id, const QString &sql, const QVariantList &args = {})
{
    const auto db = folder.open(id);
    QSqlQuery q = db->exec(sql, args);
    return q.next() ? q.value(0) : QVariant(QStringLiteral("<none>"));
}

// Lists only the hidden or plain folders whose names StagedFolder takes for working folders, such
// as the ".New Data.new-1" made below.
QStringList leftovers(const QString &dir)
{
    QStringList out;
    for (const QString &name : QDir(dir).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (StagedFolder::isWorkingName(name))
            out << name;
    }
    return out;
}

} // namespace

class TstOlderFolder : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void convertsEveryTable();
    void wholeOrNothing_data();
    void wholeOrNothing();
    void cancelled();
    void recognisesAccessFiles();
};

void TstOlderFolder::initTestCase()
{
    // The reader program comes from the environment and is used where real Access files are read.
    Access::setReaderProgram(qEnvironmentVariable("PELLORY_ACCESS_READER"));
}

void TstOlderFolder::convertsEveryTable()
{
    OlderTables older;
    fillOlderTables(older);
    // A column the office added to the older register.
    older.columns[QStringLiteral("Documents")] << QStringLiteral("Shelf");
    // The extra Shelf column does not stop examine from taking the tables for the older layout.
    QVERIFY(OlderFolder::examine(older).olderLayout);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("New Data"));
    // What a conversion killed two days ago left goes now.
    const QString killed = dir.filePath(QStringLiteral(".New Data.new-1"));
    QVERIFY(QDir().mkpath(killed));
    const qint64 then = QDateTime::currentSecsSinceEpoch() - 2 * 24 * 3600;
    const timeval times[2] = {{time_t(then), 0}, {time_t(then), 0}};
    // Sets both the access and modification times two days back, so convert takes the folder for a
    // stale leftover and removes it.
    QVERIFY(::utimes(QFile::encodeName(killed).constData(), times) == 0);
    QStringList steps;
    // The guard is held in an optional so it can be reset right after convert, before the
    // permission check.
    std::optional<UmaskGuard> permissive(std::in_place, 0);
    const OlderFolder::Report report
        = OlderFolder::convert(older, target, [&](const QString &step, double) { steps << step; });
    permissive.reset();
    // The reported folder carries a trailing slash that the target given did not.
    QCOMPARE(report.folder, target + QLatin1Char('/'));
    // Only for the owner and the folder's group, whatever the umask allows.
    QCOMPARE(notPrivate(target), QStringList());
    QVERIFY(steps.contains(QStringLiteral("Converting Passwords ...")));
    QVERIFY(leftovers(dir.path()).isEmpty());

    // Every table, counted on both sides.
    QCOMPARE(report.counts.size(), qsizetype(Catalog::tables().size()));
    QHash<QString, qint64> counts;
    for (const OlderFolder::TableCount &c : report.counts) {
        QCOMPARE(c.written, c.read);
        counts.insert(c.table, c.written);
    }
    QCOMPARE(counts.value(QStringLiteral("Documents")), 3);
    QCOMPARE(counts.value(QStringLiteral("Type")), 2);
    QCOMPARE(counts.value(QStringLiteral("Author")), 0);
    QCOMPARE(counts.value(QStringLiteral("Passwords")), 15);
    QCOMPARE(counts.value(QStringLiteral("Report_Selections")), 2);
    QVERIFY(report.lines().contains(QStringLiteral("Document.MDB, Documents: 3 rows read, 3 written")));

    const DataFolder to(report.folder);
    QVERIFY(to.hasMarker());
    using D = Catalog::DatabaseId;
    // Entries keep their numbers and every field, and the numbering goes on
    // after the highest.
    QCOMPARE(value(to, D::Register, "SELECT Document_Title FROM Documents WHERE ID = 9").toString(), QStringLiteral("valve list"));
    QCOMPARE(value(to, D::Register, "SELECT Date_Issue_ FROM Documents WHERE ID = 5").toString(), QStringLiteral("1998,03,05"));
    QCOMPARE(value(to, D::Register, "SELECT On_Loan FROM Documents WHERE ID = 5").toString(), QStringLiteral("On Loan"));
    QCOMPARE(value(to, D::Register, "SELECT length(Document_Contents_Summary) FROM Documents WHERE ID = 9").toInt(), 5000);
    // Title_Key is derived from the title by sortKeyOf, not copied from the older data.
    QCOMPARE(value(to, D::Register, "SELECT Title_Key FROM Documents WHERE ID = 12").toString(),
             sortKeyOf(value(to, D::Register, "SELECT Document_Title FROM Documents WHERE ID = 12").toString()));
    {
        const auto db = to.open(D::Register);
        QSqlQuery q = db->exec(QStringLiteral("INSERT INTO Documents (Document_Title) VALUES ('Next')"));
        // The highest converted ID is 12, so the next insert gets 13.
        QCOMPARE(q.lastInsertId().toLongLong(), 13);
    }
    // The picture is an embedded bitmap; the object that cannot be read is
    // left out and told of.
    const auto photo = StoredObjects::decode(
        value(to, D::Register, "SELECT OLE_Picture FROM Documents WHERE ID = 5").toByteArray());
    QVERIFY2(photo.ok(), qPrintable(photo.detail));
    QCOMPARE(photo.object->content, smallBitmap());
    QCOMPARE(photo.object->mediaType, QStringLiteral("image/bmp"));
    // The unreadable object of entry 9 is stored as NULL, and the notes say so.
    QVERIFY(value(to, D::Register, "SELECT OLE_Picture FROM Documents WHERE ID = 9").isNull());
    QVERIFY(report.notes.join(QLatin1Char('\n')).contains(QStringLiteral("The object of entry 9 cannot be read")));

    QCOMPARE(value(to, D::Lookup, "SELECT Description FROM Type WHERE Data = 'Manual'").toString(), QStringLiteral("Books"));
    QCOMPARE(value(to, D::Users, "SELECT User_Address FROM User").toString(), QStringLiteral("1 Quay\nHarbour"));
    QCOMPARE(value(to, D::Reports, "SELECT Report_Title FROM Report_Selections WHERE ID = 7").toString(), QStringLiteral("Loans"));

    // Passwords are kept only as hashes: the typed text is nowhere in the file.
    const QString hash = value(to, D::Users, "SELECT User_Password FROM Passwords WHERE ID = 1").toString();
    QVERIFY(PasswordHash::isHash(hash));
    QVERIFY(PasswordHash::verify(hash, QStringLiteral("Secret7")));
    QVERIFY(!PasswordHash::verify(hash, QStringLiteral("secret7")));
    // An empty password stays empty rather than being hashed, which is why the notes count 1
    // hashed password.
    QCOMPARE(value(to, D::Users, "SELECT User_Password FROM Passwords WHERE ID = 2").toString(), QString());
    QCOMPARE(value(to, D::Users, "SELECT User_Level FROM Passwords WHERE ID = 2").toString(), QStringLiteral("Edit Loan"));
    QFile users(to.path(D::Users));
    QVERIFY(users.open(QIODevice::ReadOnly));
    // Checks the raw bytes of the Users database file, not just the values read back through SQL.
    QVERIFY(!users.readAll().contains("Secret7"));
    QVERIFY(report.notes.contains(QStringLiteral("1 password of the roster is stored as a hash only.")));
    QVERIFY(report.notes.contains(QStringLiteral("These report definitions name layouts the new folder does not have; "
                                                 "choose a layout for each in the Print Supervisor: 7 \"Loans\" (Lent.rpt).")));
    QVERIFY(report.notes.contains(QStringLiteral("The columns shelf of Documents have no field in Pellory; their values "
                                                 "stay in the older Document.MDB.")));
}

void TstOlderFolder::wholeOrNothing_data()
{
    // The damage column chooses which of the changes below is applied to the older tables or the
    // target.
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("says");
    QTest::newRow("a value too long") << "long" << "Documents, row 4, Document_Title: too long: 151 characters, at most 150";
    QTest::newRow("a table missing") << "missing" << "has no table Keywords";
    QTest::newRow("a folder in the way") << "occupied" << "is not an empty folder";
    QTest::newRow("a number that is none") << "number" << "Report_Selections, row 1, ID: not a whole number";
}

void TstOlderFolder::wholeOrNothing()
{
    QFETCH(QString, damage);
    QFETCH(QString, says);
    OlderTables older;
    fillOlderTables(older);
    if (damage == QLatin1String("long"))
        older.add(QStringLiteral("Documents"), {{"ID", "20"}, {"Document_Title", QString(151, QLatin1Char('t'))}});
    if (damage == QLatin1String("missing"))
        older.dropped << QStringLiteral("Keywords");
    if (damage == QLatin1String("number"))
        older.rows[QStringLiteral("Report_Selections")][0][0] = QStringLiteral("three");
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("New Data"));
    if (damage == QLatin1String("occupied")) {
        QVERIFY(QDir().mkpath(target));
        QFile other(target + QStringLiteral("/notes.txt"));
        QVERIFY(other.open(QIODevice::WriteOnly));
    }
    try {
        OlderFolder::convert(older, target);
        QFAIL("converted");
    } catch (const DbError &e) {
        QVERIFY2(e.message().contains(says), qPrintable(e.message()));
    }
    // On every failure no working folder remains; an occupied target keeps only its own file, and
    // any other target is never created.
    QVERIFY(leftovers(dir.path()).isEmpty());
    if (damage == QLatin1String("occupied"))
        QCOMPARE(QDir(target).entryList(QDir::Files), QStringList{QStringLiteral("notes.txt")});
    else
        QVERIFY(!QFileInfo::exists(target));
}

void TstOlderFolder::cancelled()
{
    OlderTables older;
    fillOlderTables(older);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("New Data"));
    // An empty folder named as the target stays as it was.
    QVERIFY(QDir().mkpath(target));
    // convert is handed a pointer to the flag; the callback raises it when the Passwords step
    // begins, and convert then throws an error mentioning "cancelled".
    std::atomic_bool cancel = false;
    try {
        OlderFolder::convert(older, target, [&](const QString &step, double) {
            if (step.contains(QStringLiteral("Passwords")))
                cancel = true;
        }, &cancel);
        QFAIL("converted");
    } catch (const DbError &e) {
        QVERIFY(e.message().contains(QStringLiteral("cancelled")));
    }
    QVERIFY(leftovers(dir.path()).isEmpty());
    // The empty target made above is still there and still empty.
    QVERIFY(QDir(target).isEmpty());
}

void TstOlderFolder::recognisesAccessFiles()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    // A folder with no Access files is not recognised.
    QVERIFY(!OlderFolder::holdsAccessFiles(folder));
    // Copied under a lower-case name, yet reported as Document.MDB.
    QVERIFY(QFile::copy(qEnvironmentVariable("PELLORY_FIXTURES") + QStringLiteral("/access/nwind.mdb"), folder + QStringLiteral("document.mdb")));
    QVERIFY(QFile::copy(qEnvironmentVariable("PELLORY_FIXTURES") + QStringLiteral("/access/DateTestDatabase.mdb"), folder + QStringLiteral("Data.MDB")));
    QVERIFY(QFile::copy(qEnvironmentVariable("PELLORY_FIXTURES") + QStringLiteral("/access/ASampleDatabase.accdb"), folder + QStringLiteral("Assets.accdb")));
    {
        QFile text(folder + QStringLiteral("User.mdb"));
        // A text file with an Access name, for the "not an Access database" line.
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a database\n");
    }
    QVERIFY(OlderFolder::holdsAccessFiles(folder));
    const OlderFolder::Examination e = OlderFolder::examine(folder);
    QVERIFY(!e.olderLayout);
    const QStringList lines = e.found.split(QLatin1Char('\n'));
    // One line each for Document.MDB, Data.MDB, User.mdb and Prt_Head.mdb, then one for the Access
    // files not among them.
    QCOMPARE(lines.size(), 5);
    QVERIFY2(lines[0].startsWith(QStringLiteral("Document.MDB holds the tables Order Details, Orders")), qPrintable(lines[0]));
    // The real file holds tables, but not the Documents table the older layout needs.
    QVERIFY(lines[0].endsWith(QStringLiteral(", but not Documents.")));
    QCOMPARE(lines[1], QStringLiteral("Data.MDB holds the tables DateTest, but not Type, Author, Criticality, Location, "
                                      "Office, Station, Owner, Title, Reviewer, Authority, People, Keywords."));
    QCOMPARE(lines[2], QStringLiteral("User.mdb is not an Access database."));
    QCOMPARE(lines[3], QStringLiteral("Prt_Head.mdb is missing."));
    QCOMPARE(lines[4], QStringLiteral("Other Access databases in the folder: Assets.accdb."));
}

QTEST_MAIN(TstOlderFolder)
#include "tst_olderfolder.moc"
