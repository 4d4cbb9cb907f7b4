// SPDX-License-Identifier: GPL-3.0-or-later
// The history of changes: each kind of change leaves its records in the
// database it changed, in the same transaction; a change that fails leaves
// none; the chain stays whole when two workstations save at once and when
// the register moves; a record altered, removed or inserted by hand is named
// by the check; a deleted entry comes back with every field.
#include "data/db/catalog.h"
#include "data/db/database.h"
#include "data/db/datafolder.h"
#include "data/db/recordset.h"
#include "data/db/rowappender.h"
#include "data/db/transfer.h"
#include "data/history/history.h"
#include "data/register/storedobject.h"
#include "data/reports/engine/reportdocument.h"
#include "data/reports/engine/reportengine.h"
#include "data/reports/engine/reportoutput.h"
#include "fixtures/datafixture.h"

#include <QDate>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <atomic>
#include <thread>

using Id = Catalog::DatabaseId;

namespace {

// Counts every row of the History table; returns -1 when the count query yields no row, so a
// comparison with an expected count fails rather than matching zero.
qint64 recordCount(Database &db)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT count(*) FROM \"History\""));
    return q.next() ? q.value(0).toLongLong() : -1;
}

// Sets one column of the first row of a table as a window saves it.
qint64 editFirst(Database &db, const QString &table, const QString &column, const QVariant &value)
{
    RecordSet rs(db, RecordSource::ofTable(table));
    rs.moveFirst();
    // The key is taken before editing, and callers pass it to History::rowHistory to read back the
    // records of this one row.
    const qint64 key = rs.currentKey();
    rs.edit();
    rs.setValue(column, value);
    // update is the step that writes the row, and with it the history records, through the same
    // RecordSet path a window uses.
    rs.update();
    return key;
}

} // namespace

class TstHistory : public QObject {
    Q_OBJECT
private slots:
    void entryChangesAreRecorded();
    void everyTableIsRecorded_data();
    void everyTableIsRecorded();
    void failedChangeLeavesNoRecord();
    void importedEntryHasOneRecord();
    void checkNamesTampering_data();
    void checkNamesTampering();
    void workstationsAppendToOneChain();
    void deletedEntryIsRestored();
    void moveKeepsTheChain();
    void olderFileGetsTheTable();
    void changesReport();
};

void TstHistory::entryChangesAreRecorded()
{
    DataFixture fx;
    const auto db = DataFolder(fx.dataDir()).open(Id::Register);
    // While this scope lives, each record carries "main window" as its via value, which the loop
    // below checks on every record.
    const History::Scope via(QStringLiteral("main window"));

    // Added: one record for each field given.
    RecordSet rs(*db, RecordSource::ofTable(Catalog::documentsTable()));
    // A new entry with two fields given yields two Added records, one for Document_Title and one
    // for Author, as the first two expected lines show.
    rs.addNew();
    rs.setValue(QStringLiteral("Document_Title"), QStringLiteral("Quality Manual"));
    rs.setValue(QStringLiteral("Author"), QStringLiteral("J. Smith"));
    rs.update();
    // lastModified gives the key of the row just added; moving back to it makes the following
    // edits apply to that same entry.
    const qint64 entry = rs.lastModified();
    QVERIFY(rs.moveToBookmark(entry));

    // Changed: the old and the new value; a field written unchanged leaves none.
    rs.edit();
    rs.setValue(QStringLiteral("Author"), QStringLiteral("K. Jones"));
    // Document_Title is written with the value it already has; the expected list holds no Changed
    // line for it, so an unchanged field leaves no record.
    rs.setValue(QStringLiteral("Document_Title"), QStringLiteral("Quality Manual"));
    rs.update();

    // An object by its name, kind and size, never its bytes.
    StoredObjects::StoredObject o;
    o.fileName = QStringLiteral("scan.pdf");
    o.mediaType = QStringLiteral("application/pdf");
    // The content is "SECRET-BYTES" twelve characters long, repeated ten times: 120 bytes, which
    // the check below expects to see as "120 bytes" while no record may contain "SECRET".
    o.content = QByteArray("SECRET-BYTES").repeated(10);
    rs.edit();
    rs.setValue(Catalog::Col::object(), StoredObjects::encode(o));
    rs.update();

    // Deleted: the last values whole.
    QVERIFY(rs.moveToBookmark(entry));
    rs.deleteCurrent();

    QList<History::Record> rows = History::rowHistory(*db, Catalog::documentsTable(), entry);
    // Reversed because the expected lines run oldest first while rowHistory's first element is
    // read as the newest elsewhere in this test suite.
    std::reverse(rows.begin(), rows.end());
    QStringList lines;
    for (const History::Record &r : rows) {
        QCOMPARE(r.via, QStringLiteral("main window"));
        QCOMPARE(r.user, History::loginName());
        QCOMPARE(r.workstation, History::hostName());
        QVERIFY(!r.oldValue.contains(QStringLiteral("SECRET")) && !r.newValue.contains(QStringLiteral("SECRET")));
        // Object records are checked apart from the text list: the one that set it names scan.pdf
        // and its size in the new value, the one for the delete names scan.pdf in the old value.
        if (r.field != Catalog::Col::object())
            lines << QStringList{r.action, r.title, r.field, r.oldValue, r.newValue}.join(QLatin1Char('|'));
        else
            QVERIFY2((r.newValue.contains(QStringLiteral("scan.pdf")) && r.newValue.contains(QStringLiteral("120 bytes")))
                         || r.oldValue.contains(QStringLiteral("scan.pdf")),
                     qPrintable(r.newValue + r.oldValue));
    }
    const QStringList expected{
        "Added|Quality Manual|Document_Title||Quality Manual",
        "Added|Quality Manual|Author||J. Smith",
        "Changed|Quality Manual|Author|J. Smith|K. Jones",
        "Deleted|Quality Manual|Document_Title|Quality Manual|",
        "Deleted|Quality Manual|Author|K. Jones|",
    };
    QCOMPARE(lines, expected);
    // Five text records plus the two object records make seven.
    QCOMPARE(rows.size(), expected.size() + 2);   // the object set, and deleted with the entry
    // check walks the whole chain of the database; sound means no record was found changed,
    // removed or inserted.
    QVERIFY(History::check(*db).sound);
}

void TstHistory::everyTableIsRecorded_data()
{
    QTest::addColumn<Id>("database");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("recorded");

    // Each row edits the first row of a table in a different database, so every database keeps its
    // own history.
    QTest::newRow("pick list value") << Id::Lookup << "Type" << "Data" << "Procedure X" << "Procedure X";
    QTest::newRow("roster name") << Id::Users << "Passwords" << "User_Name" << "Auditor" << "Auditor";
    // The stored password hash must never reach the history: the record shows only the marker text
    // instead.
    QTest::newRow("roster password") << Id::Users << "Passwords" << "User_Password" << "$argon2id$v=19$secret-hash"
                                     << "(password changed)";
    QTest::newRow("organisation") << Id::Users << "User" << "User_Name" << "Acme Quality" << "Acme Quality";
    QTest::newRow("report definition") << Id::Reports << "Report_Selections" << "Report_Title" << "Audit 2026"
                                       << "Audit 2026";
}

void TstHistory::everyTableIsRecorded()
{
    QFETCH(Id, database);
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(QString, recorded);
    DataFixture fx;
    const auto db = DataFolder(fx.dataDir()).open(database);
    // Counted before and after so that exactly one new record is required for one changed column,
    // no more.
    const qint64 before = recordCount(*db);
    const qint64 key = editFirst(*db, table, column, value);
    const QList<History::Record> rows = History::rowHistory(*db, table, key);
    QCOMPARE(recordCount(*db), before + 1);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].action, QStringLiteral("Changed"));
    QCOMPARE(rows[0].field, column);
    QCOMPARE(rows[0].newValue, recorded);
    // For the password the old value is empty too, so neither the old nor the new hash is kept.
    if (column == QLatin1String("User_Password"))
        QVERIFY(rows[0].oldValue.isEmpty());
    QVERIFY(History::check(*db).sound);
}

void TstHistory::failedChangeLeavesNoRecord()
{
    DataFixture fx;
    const auto db = DataFolder(fx.dataDir()).open(Id::Register);
    // Both saves below must leave the count as it is here.
    const qint64 before = recordCount(*db);
    // Longer than the field takes: the database refuses the save.
    QVERIFY_THROWS_EXCEPTION(DbError, editFirst(*db, Catalog::documentsTable(), QStringLiteral("Revision"),
                                                QStringLiteral("1234567")));
    // Work given up: the record goes with the change.
    db->beginTrans();
    // This save succeeds inside the outer transaction; the rollback then undoes the change and its
    // record together.
    editFirst(*db, Catalog::documentsTable(), QStringLiteral("Revision"), QStringLiteral("B"));
    db->rollback();
    QCOMPARE(recordCount(*db), before);
}

void TstHistory::importedEntryHasOneRecord()
{
    DataFixture fx;
    const auto db = DataFolder(fx.dataDir()).open(Id::Register);
    // With the imported action an appended row gives a single Imported record, not one Added
    // record per field: the first row has two fields yet rows.size() must be 1.
    const History::Scope via(QStringLiteral("import of office-list.csv"), History::Action::imported());
    qint64 number = 0;
    inTransaction(*db, [&] {
        RowAppender appender(*db, Catalog::documentsTable(), {QStringLiteral("Document_Title"), QStringLiteral("Author")});
        // append returns the new row's key; only the first row's is kept, to read its history.
        number = appender.append({QStringLiteral("Imported Manual"), QStringLiteral("A. Author")});
        appender.append({QStringLiteral("Second"), QString()});
    });
    const QList<History::Record> rows = History::rowHistory(*db, Catalog::documentsTable(), number);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].action, QStringLiteral("Imported"));
    QCOMPARE(rows[0].title, QStringLiteral("Imported Manual"));
    QCOMPARE(rows[0].via, QStringLiteral("import of office-list.csv"));
    QVERIFY(History::check(*db).sound);

    // Values for two pick lists, added in turns: one chain.
    const auto lists = DataFolder(fx.dataDir()).open(Id::Lookup);
    const qint64 before = recordCount(*lists);
    inTransaction(*lists, [&] {
        const QStringList columns{QStringLiteral("Data")};
        // Two appenders on one database written in turns; three rows give three records, and check
        // confirms they still form one chain across both tables.
        RowAppender types(*lists, QStringLiteral("Type"), columns), authors(*lists, QStringLiteral("Author"), columns);
        types.append({QStringLiteral("Form")});
        authors.append({QStringLiteral("Ann")});
        types.append({QStringLiteral("Plan")});
    });
    QCOMPARE(recordCount(*lists), before + 3);
    QVERIFY(History::check(*lists).sound);

    // A row whose savepoint was rolled back takes its records with it: the
    // next row follows on from the chain as it is, not as it was.
    inTransaction(*db, [&] {
        RowAppender appender(*db, Catalog::documentsTable(), {QStringLiteral("Document_Title")});
        appender.append({QStringLiteral("Kept")});
        // The inner beginTrans and rollback discard only the "Rolled back" row and its records;
        // "Kept too" must then link to the record of "Kept".
        db->beginTrans();
        appender.append({QStringLiteral("Rolled back")});
        db->rollback();
        appender.append({QStringLiteral("Kept too")});
    });
    const History::CheckResult after = History::check(*db);
    // The problem text is printed on failure so a broken link can be located.
    QVERIFY2(after.sound, qPrintable(after.problem));
}

void TstHistory::checkNamesTampering_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("bad");     // from the end: 0 the newest record
    QTest::addColumn<QString>("word");

    // The target is the record just before the newest; changing any recorded column breaks its own
    // hash, so bad 1 names it.
    QTest::newRow("changed") << "UPDATE \"History\" SET \"New_Value\" = 'x' WHERE \"ID\" = %1" << 1 << "changed";
    QTest::newRow("changed time") << "UPDATE \"History\" SET \"Changed_At\" = '2020-01-01T00:00:00.000Z' WHERE \"ID\" = %1"
                                  << 1 << "changed";
    // Removing the target leaves the newest record pointing at a hash that no longer exists, so
    // bad 0 names the newest.
    QTest::newRow("removed") << "DELETE FROM \"History\" WHERE \"ID\" = %1" << 0 << "removed";
    // The forged row takes ID target + 2, one past the newest, and bad -1 names that ID.
    QTest::newRow("inserted") << "INSERT INTO \"History\" (\"ID\", \"Changed_At\", \"Action\", \"Previous_Hash\", \"Hash\") "
                                 "VALUES (%1 + 2, '2026-01-01T00:00:00.000Z', 'Changed', 'x', 'y')"
                              << -1 << "inserted";
}

void TstHistory::checkNamesTampering()
{
    QFETCH(QString, sql);
    QFETCH(int, bad);
    QFETCH(QString, word);
    DataFixture fx;
    const auto db = DataFolder(fx.dataDir()).open(Id::Register);
    for (const char *v : {"A", "B", "C"})
        editFirst(*db, Catalog::documentsTable(), QStringLiteral("Revision"), QString::fromLatin1(v));
    const History::CheckResult sound = History::check(*db);
    QVERIFY(sound.sound);
    // The record count serves as the newest record's ID. With last = 10, target is 9: changed
    // names 9, removed names 10, inserted adds ID 11 and names 11.
    const qint64 last = sound.records;
    const qint64 target = last - 1;
    // %1 in each SQL row is replaced by the target ID.
    db->exec(sql.arg(target));
    const History::CheckResult r = History::check(*db);
    QVERIFY(!r.sound);
    QCOMPARE(r.badRecord, last - bad);
    QVERIFY2(r.problem.contains(word), qPrintable(r.problem));
}

void TstHistory::workstationsAppendToOneChain()
{
    DataFixture fx;
    const QString path = DataFolder(fx.dataDir()).path(Id::Register);
    // The count is taken in its own scope so this connection is gone before the threads open
    // theirs.
    qint64 before = 0;
    {
        Database db(path);
        before = recordCount(db);
    }
    constexpr int kSaves = 20;
    // Atomic because both threads may increment it.
    std::atomic<int> failures{0};
    // Each thread opens its own Database on the same file and edits row n, so they write different
    // rows but append to one History table.
    auto workstation = [&](int n) {
        try {
            Database db(path);
            RecordSet rs(db, RecordSource::ofTable(Catalog::documentsTable()));
            for (int i = 0; i < kSaves; ++i) {
                rs.moveFirst();
                for (int step = 0; step < n; ++step)
                    rs.moveNext();
                rs.edit();
                rs.setValue(QStringLiteral("Owner"), QStringLiteral("ws%1-%2").arg(n).arg(i));
                rs.update();
            }
        } catch (const DbError &e) {
            qWarning("%s", qPrintable(e.message()));
            ++failures;
        }
    };
    std::thread a(workstation, 0), b(workstation, 1);
    a.join();
    b.join();
    QCOMPARE(failures.load(), 0);
    Database db(path);
    const History::CheckResult r = History::check(db);
    QVERIFY2(r.sound, qPrintable(r.problem));
    // Every save changes Owner to a new value, one record each: 2 × 20 = 40 records more than
    // before.
    QCOMPARE(r.records, before + 2 * kSaves);
}

void TstHistory::deletedEntryIsRestored()
{
    DataFixture fx;
    const auto db = DataFolder(fx.dataDir()).open(Id::Register);
    RecordSet rs(*db, RecordSource::ofTable(Catalog::documentsTable()));
    rs.moveFirst();
    const qint64 entry = rs.currentKey();
    QHash<QString, QString> values;
    // Only text columns not marked internal are kept, to compare after the restore.
    for (const Catalog::Column &c : Catalog::documents().columns) {
        if (c.type == Catalog::Type::Text && !c.internal)
            values.insert(QString::fromLatin1(c.name), rs.text(QString::fromLatin1(c.name)));
    }
    // A non-empty title makes the title comparison on deletedRows meaningful.
    QVERIFY(!values.value(QStringLiteral("Document_Title")).isEmpty());
    rs.deleteCurrent();

    const QList<History::DeletedRow> deleted = History::deletedRows(*db, Catalog::documentsTable());
    QCOMPARE(deleted.size(), 1);
    QCOMPARE(deleted[0].row, entry);
    QCOMPARE(deleted[0].title, values.value(QStringLiteral("Document_Title")));

    // restore returns the number the entry got back; it must equal the old key here.
    const qint64 number = History::restore(*db, Catalog::documentsTable(), entry);
    QCOMPARE(number, entry);   // its number was free
    RecordSet back(*db, RecordSource::ofTable(Catalog::documentsTable()));
    QVERIFY(back.moveToBookmark(entry));
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        QCOMPARE(back.text(it.key()), it.value());
    if (!DataFixture::onServer())
        QVERIFY(!back.text(QStringLiteral("Title_Key")).isEmpty());   // the title order finds it again

    // The entry's newest record is the Restored one.
    QCOMPARE(History::rowHistory(*db, Catalog::documentsTable(), entry).first().action, QStringLiteral("Restored"));
    QVERIFY(History::deletedRows(*db, Catalog::documentsTable()).isEmpty());
    // Once restored the entry is no longer deleted, so a second restore throws.
    QVERIFY_THROWS_EXCEPTION(DbError, History::restore(*db, Catalog::documentsTable(), entry));
    QVERIFY(History::check(*db).sound);
}

void TstHistory::moveKeepsTheChain()
{
    DataFixture fx;
    {
        const auto db = DataFolder(fx.dataDir()).open(Id::Register);
        // One edit before copying so the register's chain is not empty.
        editFirst(*db, Catalog::documentsTable(), QStringLiteral("Revision"), QStringLiteral("Z"));
    }
    QTemporaryDir dir;
    EmptyTarget there(dir, QStringLiteral("There"));
    Transfer::copyRegister(DataFolder(fx.dataDir()), DataFolder(there.folder));
    // For every database the copy must hold the same number of records and end on the same hash.
    for (Id id : Catalog::databases()) {
        const auto a = DataFolder(fx.dataDir()).open(id);
        const auto b = DataFolder(there.folder).open(id);
        const History::CheckResult from = History::check(*a);
        const History::CheckResult to = History::check(*b);
        QVERIFY2(to.sound, qPrintable(to.problem));
        QCOMPARE(to.records, from.records);
        QCOMPARE(to.lastHash, from.lastHash);
    }
    // The copy's chain goes on from where the original's ended.
    const auto b = DataFolder(there.folder).open(Id::Register);
    // The new record on the copy must link to the copied last hash, so the check stays sound.
    editFirst(*b, Catalog::documentsTable(), QStringLiteral("Revision"), QStringLiteral("Y"));
    QVERIFY(History::check(*b).sound);
}

void TstHistory::olderFileGetsTheTable()
{
    if (DataFixture::onServer())
        QSKIP("files only");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Document.MDB"));
    {
        // A raw SQLite connection under its own name builds a file without a History table; it is
        // closed and removed before Database opens the same file.
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("older"));
        raw.setDatabaseName(path);
        QVERIFY(raw.open());
        QSqlQuery q(raw);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE Documents (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                                      "Document_Title TEXT DEFAULT '', Author TEXT DEFAULT '')")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO Documents (Document_Title) VALUES ('Old')")));
        raw.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("older"));
    Database db(path);
    // Opening through Database is what adds the History table.
    QVERIFY(!db.tableName(History::tableName()).isEmpty());
    editFirst(db, Catalog::documentsTable(), QStringLiteral("Author"), QStringLiteral("New"));
    // Row 1 is the single row inserted above, since AUTOINCREMENT starts at 1.
    QCOMPARE(History::rowHistory(db, Catalog::documentsTable(), 1).size(), 1);
}

void TstHistory::changesReport()
{
    DataFixture fx;
    {
        const auto db = DataFolder(fx.dataDir()).open(Id::Register);
        QString user;
        // The lambda holds a reference to user and is asked at each save, so the first edit is
        // recorded as ann and the second as bob.
        History::setUserSource([&] { return user; });
        user = QStringLiteral("ann");
        editFirst(*db, Catalog::documentsTable(), QStringLiteral("Revision"), QStringLiteral("R1"));
        user = QStringLiteral("bob");
        editFirst(*db, Catalog::documentsTable(), QStringLiteral("Revision"), QStringLiteral("R2"));
        // Cleared while user still exists, since the lambda refers to it.
        History::setUserSource({});
    }
    // Every change this year by one user, through the stock layout.
    ReportEngine engine;
    engine.setReportFileName(fx.dataDir() + QStringLiteral("DocumentChanges.rpt"));
    const QString year = QString::number(QDate::currentDate().year());
    // Changed_At is compared as text: for year Y the range is from 'Y' up to but not including
    // 'Y+1', so bob's change is left out by the user test alone.
    engine.setSelectionFormula(QStringLiteral("{History.User_Name} = 'ann' And {History.Changed_At} >= '%1' "
                                              "And {History.Changed_At} < '%2'")
                                   .arg(year, QString::number(year.toInt() + 1)));
    std::unique_ptr<ReportDocument> doc = engine.prepare();
    QTemporaryDir out;
    ReportOutput::writeCsv(*doc, out.filePath(QStringLiteral("changes.csv")));
    ReportOutput::writePdf(*doc, out.filePath(QStringLiteral("changes.pdf")), QStringLiteral("Changes"));
    QFile csv(out.filePath(QStringLiteral("changes.csv")));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(csv.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // bob's change is left out by the selection.
    QCOMPARE(lines.size(), 2);   // the headings and ann's one change
    QVERIFY2(lines[1].contains(QStringLiteral("ann")) && lines[1].contains(QStringLiteral("R1")), qPrintable(lines[1]));
    QVERIFY(QFileInfo(out.filePath(QStringLiteral("changes.pdf"))).size() > 0);
}

QTEST_MAIN(TstHistory)
#include "tst_history.moc"
