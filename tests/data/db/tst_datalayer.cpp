// SPDX-License-Identifier: GPL-3.0-or-later
// The data library as a whole: typed values, the column catalogue against
// the shipped schema, the data folder, transactions, and two workstations
// saving the same entry (as two connections and as two processes).
#include "data/settings/runstate.h"
#include "data/db/textindex.h"
#include "data/register/loans.h"
#include "data/db/bounddatasource.h"
#include "data/db/catalog.h"
#include "data/db/database.h"
#include "data/db/datafolder.h"
#include "data/db/recordset.h"
#include "fixtures/datafixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>

namespace {

// Opens a fresh connection on each call, so it reads what the file or server holds now, not any
// data source's cached row. An ID that matches nothing yields the text "<no row>" rather than a
// null, so a comparison against an expected value fails visibly.
QVariant stored(const QString &path, const QString &column, qint64 id)
{
    Database db(path);
    QSqlQuery q = db.exec(QStringLiteral("SELECT \"%1\" FROM Documents WHERE ID = ?").arg(column), {id});
    return q.next() ? q.value(0) : QVariant(QStringLiteral("<no row>"));
}

// One workstation: a data source on the register showing the first entry,
// with three of its fields.
struct Workstation {
    BoundDataSource source;
    TestField title, author, owner;
    // Each conflict put to the resolver, in the order asked; tests count these to tell whether a
    // save had to ask at all.
    QList<BoundDataSource::Conflict> conflicts;
    // Returned for every conflict; tests set it before the move or save that meets the conflict.
    BoundDataSource::Choice answer = BoundDataSource::Choice::KeepTheirs;

    // Fields are bound and the resolver is set before the source is opened and refreshed. Passing
    // withResolver as false leaves no resolver, which is how a conflict is made to reach the error
    // path.
    Workstation(const QString &path, bool withResolver = true)
    {
        title.bind(source, "Document_Title");
        author.bind(source, "Author");
        owner.bind(source, "Owner");
        if (withResolver)
            source.setConflictResolver([this](const BoundDataSource::Conflict &c) {
                conflicts << c;
                return answer;
            });
        source.setDatabaseName(path);
        source.setRecordSource("select * from Documents order by ID");
        source.refresh();
    }
    // The recordset's current key; right after construction this is the first entry in ID order.
    qint64 id() { return source.recordset()->currentKey(); }
};

} // namespace

// Each slot builds its own DataFixture, so no test sees another's changes.
class TstDataLayer : public QObject {
    Q_OBJECT
private slots:
    void typedValuesRoundTrip();
    void catalogueMatchesSchema();
    void dataFolderNamesIgnoreCase();
    void nestedTransactions();
    void savesMergeChangesMadeElsewhere_data();
    void savesMergeChangesMadeElsewhere();
    void entryDeletedElsewhere_data();
    void entryDeletedElsewhere();
    void conflictWithoutResolverKeepsTypedText();
    void secondProcessChangesTheEntry();
};

void TstDataLayer::typedValuesRoundTrip()
{
    DataFixture fx;
    const QString path = fx.dataFile("Document.MDB");
    // 5 MiB is 5,242,880 bytes, a multiple of 4, so the last 4-byte memcpy ends exactly at the
    // buffer's end.
    QByteArray big(5 * 1024 * 1024, Qt::Uninitialized);
    auto *rng = QRandomGenerator::global();
    for (qsizetype i = 0; i < big.size(); i += 4) {
        const quint32 r = rng->generate();
        memcpy(big.data() + i, &r, 4);
    }
    big[0] = '\0';   // binary, not text: a leading zero byte and invalid UTF-8 throughout
    qint64 id = 0;
    {
        Database db(path);
        RecordSet rs(db, RecordSource::ofTable("Documents"));
        id = rs.currentKey();
        rs.edit();
        rs.setValue("OLE_Picture", big);
        rs.setValue("Author", QStringLiteral("Zoë \u4e2d O'Brien"));
        QVERIFY(rs.update());
    }
    // Through the bound data source, as a window reads and writes it.
    BoundDataSource src;
    TestField object, author, number;
    object.bind(src, "OLE_Picture");
    author.bind(src, "Author");
    number.bind(src, "ID");
    src.setDatabaseName(path);
    src.setRecordSource(RecordSource::ofTable("Documents"));
    src.refresh();
    // The picture must come back as bytes, not as text.
    QCOMPARE(object.value.typeId(), int(QMetaType::QByteArray));
    QVERIFY(object.value.toByteArray() == big);
    QCOMPARE(author.text(), QStringLiteral("Zoë \u4e2d O'Brien"));
    QCOMPARE(number.value.toLongLong(), id);
    // The key may arrive as either integer type; only its value is held to an exact match.
    QVERIFY(number.value.typeId() == QMetaType::LongLong || number.value.typeId() == QMetaType::Int);
    // Moving off the entry is what saves the edited field, which is then read back over a separate
    // connection.
    big[1] = char(0xff);
    object.value = big;
    src.moveNext();
    QVERIFY(stored(path, "OLE_Picture", id).toByteArray() == big);
    // Emptying the object leaves the entry without one.
    src.moveFirst();
    // A null QVariant of byte-array type; saveBoundFields writes it without moving, and the entry
    // must end up NULL rather than holding an empty blob.
    object.value = QVariant(QMetaType(QMetaType::QByteArray));
    src.saveBoundFields();
    QVERIFY(stored(path, "OLE_Picture", id).isNull());
}

// For each database, lists its tables with their declaring text (from sqlite_master, or from
// pg_constraint on a server) and holds the catalogue's columns, types and length limits against
// them.
void TstDataLayer::catalogueMatchesSchema()
{
    DataFixture fx(StarterData::Content::SchemaOnly);
    const DataFolder folder(fx.dataDir());
    // "CHECK (length(Data) <= 20)" in SQLite's text of the table,
    // "CHECK ((length(\"Data\") <= 20))" in the server's.
    const QRegularExpression check(QStringLiteral("CHECK \\(+length\\(\"?(\\w+)\"?\\) <= (\\d+)\\)"));
    // Counts schema tables found in the catalogue. Matching the catalogue's size at the end means
    // no catalogue table is absent from the schema.
    int tables = 0;
    for (Catalog::DatabaseId id : Catalog::databases()) {
        const auto db = folder.open(id);
        // Each table with the text that declares its limits.
        QSqlQuery q = db->server()
                          ? db->exec("SELECT c.relname, (SELECT string_agg(pg_get_constraintdef(k.oid), ' ') "
                                     "FROM pg_constraint k WHERE k.conrelid = c.oid) "
                                     "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                     "WHERE n.nspname = current_schema() AND c.relkind = 'r'")
                          : db->exec("SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
        // Column 0 is the table name; column 1 is the text the CHECK limits are read from.
        while (q.next()) {
            const QString name = q.value(0).toString();
            // The history's own table, in every database (tst_history), and
            // the register's reminders (tst_reminders).
            if (name == QLatin1String("History") || name == Loans::remindersTable())
                continue;
            if (name.startsWith(TextIndex::indexName()))
                continue;   // the index of text pieces and its own tables (tst_textindex)
            // Any table not skipped above must be known to the catalogue and belong to this
            // database.
            const Catalog::Table *t = Catalog::table(name);
            QVERIFY2(t, qPrintable("table missing from the catalogue: " + name));
            QCOMPARE(t->database, id);
            ++tables;
            // Every stored column, in order, with its type.
            QStringList schemaColumns, catalogueColumns;
            // Order matters: both lists are compared as wholes. Any catalogue type other than Text
            // or Integer is written as BLOB.
            for (const ColumnDesc &c : db->columnDescs(name))
                schemaColumns << c.name + ":" + c.type;
            for (const Catalog::Column &c : t->columns) {
                const char *type = c.type == Catalog::Type::Text ? "TEXT"
                                   : c.type == Catalog::Type::Integer ? "INTEGER" : "BLOB";
                catalogueColumns << QString::fromLatin1(c.name) + ":" + type;
            }
            QCOMPARE(catalogueColumns, schemaColumns);
            // Every CHECK limit is the catalogue's, and every catalogue limit is checked.
            QHash<QString, int> limits;
            // Each match gives the column in capture 1 and the limit in capture 2. For example,
            // "CHECK (length(Data) <= 20)" stores Data → 20; a later match for the same column
            // overwrites the earlier one.
            auto it = check.globalMatch(q.value(1).toString());
            while (it.hasNext()) {
                const auto m = it.next();
                limits.insert(m.captured(1), m.captured(2).toInt());
            }
            // A missing limit reads as 0, so a schema-checked column with no CHECK fails unless
            // its catalogue limit is 0.
            for (const Catalog::Column &c : t->columns) {
                const QString col = QString::fromLatin1(c.name);
                if (c.schemaChecked)
                    QVERIFY2(limits.value(col, 0) == c.limit, qPrintable(name + "." + col));
                else
                    QVERIFY2(!limits.contains(col), qPrintable(name + "." + col));
            }
        }
    }
    QCOMPARE(tables, int(Catalog::tables().size()));
}

// Renames the folder's files to other letter cases, then opens the folder under three spellings of
// its path.
void TstDataLayer::dataFolderNamesIgnoreCase()
{
    DataFixture fx;
    QDir dir(fx.dataDir());
    // On a server the folder holds the connection file in place of the
    // database files; its name too is matched in any letter case.
    const bool server = DataFixture::onServer();
    if (server) {
        QVERIFY(dir.rename(DataFolder::connectionFileName(), "SERVER.conf"));
    } else {
        QVERIFY(dir.rename("Document.MDB", "document.mdb"));
        QVERIFY(dir.rename("User.mdb", "USER.MDB"));
    }
    QVERIFY(dir.rename("Document.PDP", "document.pdp"));
    // The fixture's text, the same without its final separator, and the same with backslashes as
    // separators.
    for (const QString &text : {fx.dataDir(), fx.dataDir().chopped(1), QString(fx.dataDir()).replace('/', '\\')}) {
        const DataFolder folder(text);
        QVERIFY2(folder.hasMarker(), qPrintable(text));
        QCOMPARE(folder.onServer(), server);
        if (!server) {
            // path() gives each file's name as it is on disk, not the catalogue's spelling.
            QCOMPARE(folder.path(Catalog::DatabaseId::Register), fx.dataDir() + "document.mdb");
            QCOMPARE(folder.path(Catalog::DatabaseId::Users), fx.dataDir() + "USER.MDB");
        }
        // Table names are also matched in any case and come back in their stored spelling.
        QVERIFY(folder.open(Catalog::DatabaseId::Users)->tableName("passwords") == "Passwords");
        QVERIFY(Database(fx.dataDir() + "USER.mdb").tableName("PASSWORDS") == "Passwords");
    }
    // A folder's path in the form the data folder's text is kept: one
    // separator at its end, added only where there is none.
    QCOMPARE(DataFolder::folderText(fx.dataDir().chopped(1)), fx.dataDir());
    QCOMPARE(DataFolder::folderText(fx.dataDir()), fx.dataDir());
    // A path already ending in a backslash gains nothing.
    QCOMPARE(DataFolder::folderText(QStringLiteral("D:\\Registers\\")), QStringLiteral("D:\\Registers\\"));
    // An empty text stays empty; no separator is added.
    QCOMPARE(DataFolder::folderText(QString()), QString());
    QCOMPARE(DataFolder::at(fx.dataDir().chopped(1)).text(), fx.dataDir());
    // With the report file gone, opening that database must throw and must not create the file.
    QVERIFY(removeDatabase(fx.dataDir() + "Prt_Head.mdb"));
    const DataFolder folder(fx.dataDir());
    QVERIFY_THROWS_EXCEPTION(DbError, folder.open(Catalog::DatabaseId::Reports));
    QVERIFY(!QFile::exists(fx.dataDir() + "Prt_Head.mdb"));   // never made by an open
    // Neither the fixture's root nor a default-constructed folder counts as a data folder.
    QVERIFY(!DataFolder(fx.root()).hasMarker());
    QVERIFY(!DataFolder().hasMarker());
}

// An inner inTransaction that throws undoes only its own insert. The outer one catches the error
// and commits 'kept', so the count rises by exactly one.
void TstDataLayer::nestedTransactions()
{
    DataFixture fx;
    Database db(fx.dataFile("Data.MDB"));
    auto count = [&] {
        QSqlQuery q = db.exec("SELECT count(*) FROM Author");
        q.next();
        return q.value(0).toInt();
    };
    const int before = count();
    inTransaction(db, [&] {
        db.exec("INSERT INTO Author (Data) VALUES ('kept')");
        try {
            inTransaction(db, [&] {
                db.exec("INSERT INTO Author (Data) VALUES ('undone')");
                throw DbError("inner work failed");
            });
        } catch (const DbError &) {
        }
    });
    QCOMPARE(count(), before + 1);
    // Here the second insert breaks the length check and throws. That undoes 'gone' as well and
    // the error leaves inTransaction, so the count stays at before + 1.
    QVERIFY_THROWS_EXCEPTION(DbError, inTransaction(db, [&] {
        db.exec("INSERT INTO Author (Data) VALUES ('gone')");
        db.exec("INSERT INTO Author (Data) VALUES (?)", {QString(40, 'x')});   // longer than 35
    }));
    QCOMPARE(count(), before + 1);
    // No transaction is left open after either failure.
    QVERIFY(!db.inTransaction());
}

void TstDataLayer::savesMergeChangesMadeElsewhere_data()
{
    QTest::addColumn<QString>("theirAuthor");    // what the other workstation writes
    QTest::addColumn<QString>("myAuthor");       // what is typed here ("" = not touched)
    QTest::addColumn<int>("answer");             // the resolver's choice
    QTest::addColumn<int>("asked");              // conflicts put to the resolver
    QTest::addColumn<QString>("finalAuthor");
    using C = BoundDataSource::Choice;
    // An empty myAuthor means only Owner changes here, so Author takes the other side's value with
    // nothing asked. In "both changed, keep theirs", "Theirs" is saved there, "Mine" is typed
    // here, one conflict is asked, KeepTheirs is answered, and "Theirs" is stored.
    QTest::newRow("changed there only: theirs, silently") << "Theirs" << "" << int(C::KeepTheirs) << 0 << "Theirs";
    // Both sides wrote the same value, so there is nothing to ask.
    QTest::newRow("same change on both sides") << "Same" << "Same" << int(C::KeepTheirs) << 0 << "Same";
    QTest::newRow("both changed, keep theirs") << "Theirs" << "Mine" << int(C::KeepTheirs) << 1 << "Theirs";
    QTest::newRow("both changed, write mine") << "Theirs" << "Mine" << int(C::WriteMine) << 1 << "Mine";
}

void TstDataLayer::savesMergeChangesMadeElsewhere()
{
    QFETCH(QString, theirAuthor);
    QFETCH(QString, myAuthor);
    QFETCH(int, answer);
    QFETCH(int, asked);
    QFETCH(QString, finalAuthor);
    DataFixture fx;
    const QString path = fx.dataFile("Document.MDB");
    // Both workstations open on the same first entry of one file.
    Workstation here(path), there(path);
    const qint64 id = here.id();
    const QString title = here.title.text();

    // The other side saves first; this side's cached row still holds the old Author.
    there.author.setText(theirAuthor);
    there.source.saveBoundFields();

    here.answer = BoundDataSource::Choice(answer);
    // Owner changed on this side only, so it must be written whatever the resolver answers. Title,
    // changed on neither side, must stay as it was.
    here.owner.setText("Owner typed here");            // a field only this side changed
    if (!myAuthor.isEmpty())
        here.author.setText(myAuthor);
    // Moving on saves this side's edits; conflicts are found at that point.
    here.source.moveNext();

    QCOMPARE(here.conflicts.size(), asked);
    if (asked) {
        const auto &f = here.conflicts.first();
        QCOMPARE(f.kind, BoundDataSource::Conflict::Kind::Changed);
        // Only Author is reported, because Owner changed on one side alone.
        QCOMPARE(f.fields.size(), 1);
        QCOMPARE(f.fields.first().column, QString("Author"));
        QCOMPARE(f.fields.first().theirs.toString(), theirAuthor);
        QCOMPARE(f.fields.first().mine.toString(), myAuthor);
    }
    QCOMPARE(stored(path, "Author", id).toString(), finalAuthor);
    QCOMPARE(stored(path, "Owner", id).toString(), QString("Owner typed here"));
    QCOMPARE(stored(path, "Document_Title", id).toString(), title);
    // Moving back rereads the entry, so the field shows what was stored.
    here.source.movePrevious();
    QCOMPARE(here.author.text(), finalAuthor);
}

void TstDataLayer::entryDeletedElsewhere_data()
{
    QTest::addColumn<bool>("keep");
    QTest::newRow("kept as a new entry") << true;
    QTest::newRow("dropped") << false;
}

// Another connection deletes the shown entry, then an edit is saved here. KeepAsNew must insert
// the whole row under a new ID and move to it; Drop must discard the edit and show another
// existing entry.
void TstDataLayer::entryDeletedElsewhere()
{
    QFETCH(bool, keep);
    DataFixture fx;
    const QString path = fx.dataFile("Document.MDB");
    Workstation here(path);
    const qint64 id = here.id();
    const int before = here.source.recordCount();
    {
        Database other(path);
        other.exec("DELETE FROM Documents WHERE ID = ?", {id});
    }
    here.answer = keep ? BoundDataSource::Choice::KeepAsNew : BoundDataSource::Choice::Drop;
    here.title.setText("Typed on a deleted entry");
    here.source.saveBoundFields();
    QCOMPARE(here.conflicts.size(), 1);
    QCOMPARE(here.conflicts.first().kind, BoundDataSource::Conflict::Kind::Deleted);
    Database db(path);
    // Found by the typed title, since a kept entry has a new ID.
    QSqlQuery q = db.exec("SELECT ID, Author FROM Documents WHERE Document_Title = ?", {"Typed on a deleted entry"});
    if (keep) {
        QVERIFY(q.next());
        QVERIFY(q.value(0).toLongLong() != id);
        QCOMPARE(q.value(1).toString(), here.author.text());   // the whole entry, not only the edit
        QCOMPARE(here.source.recordset()->currentKey(), q.value(0).toLongLong());
        QCOMPARE(here.source.recordCount(), before + 1);
    } else {
        QVERIFY(!q.next());
        QVERIFY(here.source.hasRow());                          // a real entry shows again
        QVERIFY(here.title.text() != "Typed on a deleted entry");
    }
}

// With no resolver, a conflict makes moveNext throw. The typed text and the position survive, and
// the stored value stays the other side's.
void TstDataLayer::conflictWithoutResolverKeepsTypedText()
{
    DataFixture fx;
    const QString path = fx.dataFile("Document.MDB");
    Workstation here(path, false), there(path);
    const qint64 id = here.id();
    there.author.setText("Theirs");
    there.source.saveBoundFields();
    here.author.setText("Mine");
    QVERIFY_THROWS_EXCEPTION(DbError, here.source.moveNext());
    QCOMPARE(here.author.text(), QString("Mine"));
    QCOMPARE(here.id(), id);
    QCOMPARE(stored(path, "Author", id).toString(), QString("Theirs"));
}

// An external program changes Author and Owner. Writing mine then puts "Typed here" in Author,
// while Owner keeps the other program's value because it was not touched here.
void TstDataLayer::secondProcessChangesTheEntry()
{
    DataFixture fx;
    const QString path = fx.dataFile("Document.MDB");
    Workstation here(path);
    const qint64 id = here.id();
    // Another program on another workstation: the standard SQLite tool, or
    // PostgreSQL's own client.
    QProcess other;
    // An address is returned for a server database path; otherwise the sqlite3 tool works on the
    // file. psql's -X skips the user's startup file and ON_ERROR_STOP=1 turns a failed statement
    // into a non-zero exit. The table is named within the address's schema.
    if (const auto a = ServerAddress::ofDatabasePath(path)) {
        other.start("psql", {"-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", a->host, "-p", QString::number(a->port),
                             "-U", a->user, "-d", a->database, "-c",
                             QStringLiteral("UPDATE %1.\"Documents\" SET \"Author\" = 'From the other process', "
                                            "\"Owner\" = 'Also theirs' WHERE \"ID\" = %2;").arg(a->schema).arg(id)});
    } else {
        other.start("sqlite3", {path, QStringLiteral("UPDATE Documents SET Author = 'From the other process', "
                                                     "Owner = 'Also theirs' WHERE ID = %1;").arg(id)});
    }
    // Waits up to 10 seconds; on failure, the tool's error output becomes the message.
    QVERIFY2(other.waitForFinished(10000), "the other program did not run");
    QVERIFY2(other.exitCode() == 0, other.readAllStandardError().constData());
    QCOMPARE(other.exitCode(), 0);
    here.answer = BoundDataSource::Choice::WriteMine;
    here.author.setText("Typed here");
    here.source.moveNext();
    // One conflict, whose other-side value is what the external program wrote.
    QCOMPARE(here.conflicts.size(), 1);
    QCOMPARE(here.conflicts.first().fields.first().theirs.toString(), QString("From the other process"));
    QCOMPARE(stored(path, "Author", id).toString(), QString("Typed here"));
    QCOMPARE(stored(path, "Owner", id).toString(), QString("Also theirs"));
}

QTEST_MAIN(TstDataLayer)
#include "tst_datalayer.moc"
