// The database layer: record set moves, adding, deleting, finding, criteria
// with awkward values, text comparison and the bound data source.
#include "db/bounddatasource.h"
#include "db/database.h"
#include "db/recordset.h"
#include "db/textmatch.h"
#include "fixtures/datafixture.h"

#include <QFile>
#include <QSqlDriver>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

namespace {

// A small table of named items, added in the order given.
struct Items {
    // Owns the temporary folder, so the database file inside it lasts as long as the Items object.
    QTemporaryDir dir;
    QString path;
    // Creates the file and a table with an autoincrement key and a case-insensitive index on Name.
    // It then inserts the names in the given order, so IDs follow that order, and stores each
    // name's first character as its Code.
    explicit Items(const QStringList &names)
    {
        path = dir.filePath("Items.mdb");
        Database::create(path);
        Database db(path);
        db.execScript("CREATE TABLE Items (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT DEFAULT '', Code TEXT DEFAULT '');\n"
                      "CREATE INDEX Items_Name ON Items (Name COLLATE UNOCASE);");
        for (const QString &n : names)
            db.exec("INSERT INTO Items (Name, Code) VALUES (?, ?)", {n, n.left(1)});
    }
};

// Walks from the first row to eof and collects the column's text for each row. It moves the set,
// which is left at eof.
QStringList walk(RecordSet &rs, const QString &column = "Name")
{
    QStringList out;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        out << rs.text(column);
    return out;
}

} // namespace

class TstRecordSet : public QObject {
    Q_OBJECT
private slots:
    void orderIgnoresCaseForEveryAlphabet();
    void endsOfTheSet();
    void emptySet();
    void addedRowStandsLastUntilRefresh();
    void deleteThenFirst();
    void rowDeletedByAnotherConnectionIsSkipped();
    void findsFollowTheSetOrder();
    void findsWalkOnFromTheCurrentEntry();
    void nearFindReadsOnlyNearRows();
    void criteria_data();
    void criteria();
    void criteriaTextRoundTrip();
    void unknownColumnsAndTablesAreRefused();
    void likePatterns_data();
    void likePatterns();
    void malformedTextStandsForItself_data();
    void malformedTextStandsForItself();
    void missingOrDamagedFile();
    void boundSourceLoadsAndSaves();
    void boundSourceAddsThroughMoves();
    void boundSourceKeepsEditsWhenSaveFails();
    void twoConnectionsSaveDifferentEntries();
    void valueTooLongIsRefused();
};

void TstRecordSet::orderIgnoresCaseForEveryAlphabet()
{
    // Names mix letter case and accented capitals, so the order tests case folding beyond ASCII.
    Items t({"émile", "Zeta", "", "alpha", "Émile", "beta", "Alpha", "Ödön", "ödön"});
    Database db(t.path);
    // A bracketed column name in order by is accepted like a bare one.
    RecordSet rs(db, RecordSource::parse("select * from Items order by [Name]"));
    // Empty first; letters equal but for case keep the order they were added in.
    QCOMPARE(walk(rs), (QStringList{"", "alpha", "Alpha", "beta", "Zeta", "émile", "Émile", "Ödön", "ödön"}));
    // The lengths are byte counts: each accented letter here is two UTF-8 bytes.
    QCOMPARE(TextMatch::compareNoCase("É", 2, "é", 2), 0);
    RecordSet desc(db, RecordSource::parse("select * from Items order by Name desc"));
    // Ties are not reversed. The ascending order ends with Ödön then ödön, and the descending
    // order still starts with Ödön, the one added first.
    QCOMPARE(walk(desc).first(), QString("Ödön"));
}

void TstRecordSet::endsOfTheSet()
{
    Items t({"a", "b", "c"});
    Database db(t.path);
    RecordSet rs(db, RecordSource::parse("select * from Items order by Name"));
    QCOMPARE(rs.recordCount(), 3);
    // A fresh set that is not empty starts on its first row, with neither bof nor eof set.
    QVERIFY(!rs.bof() && !rs.eof());
    QCOMPARE(rs.text("name"), QString("a"));       // column names ignore case
    // Moving before the first row sets bof; moving next from there returns to the first row.
    rs.movePrevious();
    QVERIFY(rs.bof());
    rs.moveNext();
    QCOMPARE(rs.text("Name"), QString("a"));
    rs.moveLast();
    QCOMPARE(rs.text("Name"), QString("c"));
    rs.moveNext();
    QVERIFY(rs.eof());
    // At eof there is no current row, and text gives a null string rather than throwing.
    QCOMPARE(rs.text("Name"), QString());
    // movePrevious from eof lands on the last row.
    rs.movePrevious();
    QCOMPARE(rs.text("Name"), QString("c"));
}

void TstRecordSet::emptySet()
{
    Items t({});
    Database db(t.path);
    // ofTable builds a source from a table name and an order column without parsing any text.
    RecordSet rs(db, RecordSource::ofTable("Items", "Name"));
    QVERIFY(rs.bof() && rs.eof());
    QCOMPARE(rs.recordCount(), 0);
    // Moves on an empty set do nothing and throw nothing; bof and eof both stay true.
    rs.moveNext();
    rs.movePrevious();
    rs.moveLast();
    QVERIFY(rs.bof() && rs.eof());
    // Even a pattern that matches everything finds nothing.
    QVERIFY(!rs.findFirst(Criteria::where("Name", Term::Op::Like, "*")));
}

void TstRecordSet::addedRowStandsLastUntilRefresh()
{
    Items t({"b", "c"});
    Database db(t.path);
    RecordSet rs(db, RecordSource::parse("select * from Items order by Name"));
    // addNew starts a new row, setValue fills it, and update writes it.
    rs.addNew();
    rs.setValue("Name", "a");
    QVERIFY(rs.update());
    // lastModified gives the key of the row update just wrote. Here it is the autoincrement ID,
    // since text("ID") equals it.
    const qint64 added = rs.lastModified();
    QCOMPARE(rs.text("Name"), QString("b"));      // the current row stays
    rs.moveLast();
    QCOMPARE(rs.text("Name"), QString("a"));
    QCOMPARE(rs.currentKey(), added);
    QCOMPARE(rs.text("ID"), QString::number(added));
    // Until a refresh, an added row is appended after the rows read at open rather than placed by
    // the order. "a" comes last although it sorts first.
    QCOMPARE(walk(rs), (QStringList{"b", "c", "a"}));
    rs.refresh();
    // refresh rereads the ordered keys, so "a" moves to its sorted place.
    QCOMPARE(walk(rs), (QStringList{"a", "b", "c"}));
    // A bookmark is the row's key, so it still finds the row after the refresh has changed its
    // position.
    QVERIFY(rs.moveToBookmark(added));
    QCOMPARE(rs.text("Name"), QString("a"));
}

void TstRecordSet::deleteThenFirst()
{
    Items t({"a", "b", "c"});
    Database db(t.path);
    RecordSet rs(db, RecordSource::parse("select * from Items order by Name"));
    rs.moveNext();
    // After deleteCurrent there is no current row until the next move.
    rs.deleteCurrent();
    QVERIFY(!rs.hasCurrent());
    rs.moveFirst();
    QCOMPARE(rs.text("Name"), QString("a"));
    // recordCount drops with the delete without needing a refresh.
    QCOMPARE(rs.recordCount(), 2);
    QCOMPARE(walk(rs), (QStringList{"a", "c"}));
    // Next after a delete reaches the row that followed it.
    rs.moveFirst();
    rs.deleteCurrent();
    // From the deleted first row, next goes to "c", the row that followed it.
    rs.moveNext();
    QCOMPARE(rs.text("Name"), QString("c"));
    // Queries the table directly, showing the deletes reached the file and not only the set.
    QSqlQuery count = db.exec("SELECT count(*) FROM Items");
    QVERIFY(count.next());
    QCOMPARE(count.value(0).toInt(), 1);
}

void TstRecordSet::rowDeletedByAnotherConnectionIsSkipped()
{
    Items t({"a", "b", "c", "d"});
    Database mine(t.path);
    RecordSet rs(mine, RecordSource::parse("select * from Items order by Name"));
    {
        // A second connection on the same file, scoped to the braces, deletes two rows behind the
        // set's back.
        Database other(t.path);
        other.exec("DELETE FROM Items WHERE Name IN ('b', 'd')");
    }
    rs.moveNext();
    // From "a", next skips the deleted "b" and lands on "c"; the following next passes the deleted
    // "d" and reaches eof.
    QCOMPARE(rs.text("Name"), QString("c"));
    rs.moveNext();
    QVERIFY(rs.eof());
    rs.moveLast();
    QCOMPARE(rs.text("Name"), QString("c"));
    // recordCount also leaves out rows deleted elsewhere: four read at open minus two gone gives
    // 2.
    QCOMPARE(rs.recordCount(), 2);
    // An edit of a row deleted elsewhere reports that nothing was kept.
    {
        Database other(t.path);
        other.exec("DELETE FROM Items WHERE Name = 'c'");
    }
    rs.edit();
    rs.setValue("Code", "x");
    // update returns false rather than throwing when the row being edited no longer exists.
    QVERIFY(!rs.update());
}

void TstRecordSet::findsFollowTheSetOrder()
{
    Items t({"pear", "apple", "plum", "peach", "apricot"});
    Database db(t.path);
    RecordSet rs(db, RecordSource::parse("select * from Items order by Name"));
    // Order: apple apricot peach pear plum
    const Criteria p = Criteria::parse("Name Like 'p*'");
    // findFirst searches from the start in the set's order, not in ID order. "peach" is the first
    // name starting with p in sorted order, although "pear" was inserted first.
    QVERIFY(rs.findFirst(p));
    QCOMPARE(rs.text("Name"), QString("peach"));
    QVERIFY(rs.findNext(p));
    QCOMPARE(rs.text("Name"), QString("pear"));
    QVERIFY(rs.findNext(p));
    QCOMPARE(rs.text("Name"), QString("plum"));
    // A failed find sets noMatch and leaves the current row unchanged.
    QVERIFY(!rs.findNext(p));
    QVERIFY(rs.noMatch());
    QCOMPARE(rs.text("Name"), QString("plum"));    // stays where it was
    QVERIFY(rs.findPrevious(p));
    QCOMPARE(rs.text("Name"), QString("pear"));
    // Terms are joined by or. Searching back from "pear", "peach" fails and "apricot" matches
    // first; "plum" lies ahead of "pear", so it is never reached.
    QVERIFY(rs.findPrevious(Criteria::parse("Name Like 'a*' or Name = 'PLUM'")));
    QCOMPARE(rs.text("Name"), QString("apricot"));
    QVERIFY(!rs.findFirst(Criteria::parse("Name = 'kiwi'")));
    QCOMPARE(rs.text("Name"), QString("apricot"));
    // ID 3 is "plum", the third name inserted, so criteria on the key column match the stored ID.
    QVERIFY(rs.findFirst(Criteria::parse("ID = 3")));
    QCOMPARE(rs.text("Name"), QString("plum"));
}

namespace {

// Items "n0000" to "n<count-1>", with Code "m" at the given places.
struct Numbered : Items {
    // Calls Items with an empty list so that it only creates the table, then inserts every row
    // inside one transaction.
    Numbered(int count, const QList<int> &marked) : Items({})
    {
        Database db(path);
        db.beginTrans();
        // Names are zero-padded to four digits so that text order equals numeric order: n0009
        // sorts before n0010.
        for (int i = 0; i < count; ++i)
            db.exec("INSERT INTO Items (Name, Code) VALUES (?, ?)",
                    {QString("n%1").arg(i, 4, 10, QChar('0')), marked.contains(i) ? "m" : ""});
        db.commitTrans();
    }
};

// Reads the number back from a name, so "n0300" gives 300. A name without digits after its first
// letter gives 0.
int place(RecordSet &rs) { return rs.text("Name").mid(1).toInt(); }

// Counts the engine's steps while it runs a statement.
int countSteps(void *steps)
{
    ++*static_cast<qint64 *>(steps);
    return 0;
}

// Gets the raw sqlite3 handle through the Qt driver; the QVariant holds a sqlite3 pointer, which
// is read out of its data.
sqlite3 *handleOf(Database &db)
{
    const QVariant h = db.sql().driver()->handle();
    return *static_cast<sqlite3 *const *>(h.data());
}

} // namespace

void TstRecordSet::findsWalkOnFromTheCurrentEntry()
{
    // Matches close by, beyond the entries a find tests one by one, and at
    // both ends of the set.
    const QList<int> marked = {0, 5, 300, 1500, 1999};
    Numbered t(2000, marked);
    Database db(t.path);
    RecordSet rs(db, RecordSource::parse("select * from Items order by Name"));
    // The criterion asks for upper-case "M" while the rows hold "m"; the finds still match, so
    // Equal ignores case.
    const Criteria m = Criteria::where("Code", Term::Op::Equal, "M");
    QList<int> forward, backward;
    for (bool ok = rs.findFirst(m); ok; ok = rs.findNext(m))
        forward << place(rs);
    QCOMPARE(forward, marked);
    QCOMPARE(place(rs), 1999);                     // no match: stays on the last one
    // The loop records the current entry, 1999, then keeps finding previous matches down to the
    // first. prepend keeps the list ascending.
    for (bool ok = true; ok; ok = rs.findPrevious(m))
        backward.prepend(place(rs));
    QCOMPARE(backward, marked);
    QCOMPARE(place(rs), 0);

    // From an entry that does not match, in both directions.
    rs.moveFirst();
    while (place(rs) != 1000)
        rs.moveNext();
    // From entry 1000, which does not match, findNext skips ahead to 1500.
    QVERIFY(rs.findNext(m));
    QCOMPARE(place(rs), 1500);
    // Steps back to 1499 so that findPrevious also starts from an entry that does not match; it
    // reaches 300.
    rs.movePrevious();
    QVERIFY(rs.findPrevious(m));
    QCOMPARE(place(rs), 300);

    // Rows changed elsewhere are judged by what they hold now, at the place
    // they had when the keys were read; rows deleted elsewhere are passed.
    {
        Database other(t.path);
        // Entry 310 now matches and its new name sorts elsewhere, yet the set still finds it at
        // its old place, between 300 and 1999.
        other.exec("UPDATE Items SET Code = 'm', Name = 'a moved' WHERE Name = 'n0310'");
        // Deletes 1500 and 5, so the later searches have to pass over them.
        other.exec("DELETE FROM Items WHERE Name IN ('n1500', 'n0005')");
    }
    QVERIFY(rs.findNext(m));
    QCOMPARE(rs.text("Name"), QString("a moved"));
    QVERIFY(rs.findNext(m));
    QCOMPARE(place(rs), 1999);
    rs.moveFirst();
    // From entry 0, the deleted 5 is passed and the next match is 300.
    QVERIFY(rs.findNext(m));
    QCOMPARE(place(rs), 300);
    // A criterion that matches nowhere leaves the set on 300.
    QVERIFY(!rs.findNext(Criteria::where("Code", Term::Op::Equal, "none")));
    QCOMPARE(place(rs), 300);
}

void TstRecordSet::nearFindReadsOnlyNearRows()
{
    // A find whose match is a few entries on reads a few rows, not the
    // table: far fewer engine steps than one pass over the table takes.
    Numbered t(5000, {2497, 2503});
    Database db(t.path);
    RecordSet rs(db, RecordSource::parse("select * from Items order by Name"));
    const Criteria m = Criteria::where("Code", Term::Op::Like, "m*");
    while (place(rs) != 2500)
        rs.moveNext();
    qint64 steps = 0;
    // Installs the step counter on this test's connection with a period of 1, so each engine step
    // is counted.
    sqlite3_progress_handler(handleOf(db), 1, countSteps, &steps);
    QVERIFY(rs.findNext(m));
    const qint64 nextSteps = steps;
    steps = 0;
    QVERIFY(rs.findPrevious(m));
    const qint64 previousSteps = steps;
    steps = 0;
    // The baseline is one full scan that calls the registered like function on every row's Code.
    QSqlQuery whole = db.exec("SELECT rowid FROM Items WHERE pellory_like(?, coalesce(Code,''))", {"m*"});
    while (whole.next()) {
    }
    const qint64 wholeSteps = steps;
    // Removes the handler so that the statements run by the checks below are not counted.
    sqlite3_progress_handler(handleOf(db), 0, nullptr, nullptr);
    // findNext went forward to 2503, then findPrevious went back past 2500 to 2497.
    QCOMPARE(place(rs), 2497);
    // Each find must take fewer than one twentieth of the full scan's steps.
    QVERIFY2(nextSteps * 20 < wholeSteps, qPrintable(QString("%1 steps against %2").arg(nextSteps).arg(wholeSteps)));
    QVERIFY2(previousSteps * 20 < wholeSteps, qPrintable(QString("%1 steps against %2").arg(previousSteps).arg(wholeSteps)));
}

// Each row gives a comparison and a value, with the names expected in table order. The table holds
// values with quotes, percent, underscore, brackets, hash and accents.
void TstRecordSet::criteria_data()
{
    QTest::addColumn<Term::Op>("op");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("matches");
    QTest::newRow("typed quote, equal") << Term::Op::Equal << "O'Brien" << QStringList{"O'Brien"};
    QTest::newRow("typed quote, like") << Term::Op::Like << "O'*" << QStringList{"O'Brien"};
    // The value is taken as data: its quotes cannot end the string, so the row matches nothing.
    QTest::newRow("injection text is only text") << Term::Op::Equal << "x' or '1'='1" << QStringList{};
    QTest::newRow("like star matches all") << Term::Op::Like << "*" << QStringList{"O'Brien", "50% off", "a?b", "#1 item", "[x]", "Émile", "a_b", ""};
    // The % and _ characters are ordinary characters here; only *, ?, # and brackets act as
    // pattern characters.
    QTest::newRow("percent is no wildcard") << Term::Op::Like << "50%*" << QStringList{"50% off"};
    QTest::newRow("underscore is no wildcard") << Term::Op::Like << "a_*" << QStringList{"a_b"};
    // ? stands for any one character, so it matches both the literal ? and the underscore.
    QTest::newRow("question mark is one character") << Term::Op::Like << "a?b" << QStringList{"a?b", "a_b"};
    QTest::newRow("bracketed question mark is literal") << Term::Op::Like << "a[?]b" << QStringList{"a?b"};
    // # stands for one digit, so only the name starting with "50" matches.
    QTest::newRow("hash is one digit") << Term::Op::Like << "#*" << QStringList{"50% off"};
    QTest::newRow("bracketed hash is literal") << Term::Op::Like << "[#]*" << QStringList{"#1 item"};
    // "[[]" is a literal opening bracket, so the pattern matches the text "[x]".
    QTest::newRow("bracketed bracket") << Term::Op::Like << "[[]x]" << QStringList{"[x]"};
    QTest::newRow("equal ignores case for accents") << Term::Op::Equal << "émile" << QStringList{"Émile"};
    // In text order the empty text, digits, punctuation and names starting with "a" sort before
    // "b". The accented name and the name with a quote sort after it.
    QTest::newRow("less than in text order") << Term::Op::Less << "b" << QStringList{"50% off", "a?b", "#1 item", "[x]", "a_b", ""};
}

void TstRecordSet::criteria()
{
    QFETCH(Term::Op, op);
    QFETCH(QString, value);
    QFETCH(QStringList, matches);
    Items t({"O'Brien", "50% off", "a?b", "#1 item", "[x]", "Émile", "a_b", ""});
    Database db(t.path);
    // ofTable without an order column, so finds run in insertion order here, as the expected lists
    // show.
    RecordSet rs(db, RecordSource::ofTable("Items"));
    const Criteria c = Criteria::where("Name", op, value);
    QStringList found;
    for (bool ok = rs.findFirst(c); ok; ok = rs.findNext(c))
        found << rs.text("Name");
    QCOMPARE(found, matches);
    // The same through the text form, which doubles the quotes.
    RecordSet again(db, RecordSource::ofTable("Items"));
    // toText renders the criterion as text; parsing that back must give the same value, quotes
    // included.
    const Criteria parsed = Criteria::parse(c.toText());
    QCOMPARE(parsed.terms.first().value.toString(), value);
    QStringList found2;
    for (bool ok = again.findFirst(parsed); ok; ok = again.findNext(parsed))
        found2 << again.text("Name");
    QCOMPARE(found2, matches);
    // Finding never changes the table.
    QSqlQuery count = db.exec("SELECT count(*) FROM Items");
    QVERIFY(count.next());
    QCOMPARE(count.value(0).toInt(), 8);
}

void TstRecordSet::criteriaTextRoundTrip()
{
    // Three terms joined by and, then or. toText reproduces the input exactly.
    const Criteria c = Criteria::parse("Document_Type Like 'Man*' and Date_Issue_ > '1990,01,01' or ID = 7");
    QCOMPARE(c.terms.size(), 3);
    QCOMPARE(c.joins, (QList<Criteria::Join>{Criteria::Join::And, Criteria::Join::Or}));
    // An unquoted number parses to an integer value.
    QCOMPARE(c.terms[2].value.toLongLong(), 7);
    QCOMPARE(c.toText(), QString("Document_Type Like 'Man*' and Date_Issue_ > '1990,01,01' or ID = 7"));
    const RecordSource r = RecordSource::parse("select * from Passwords where user_Name > '' and User_Level > ''");
    QCOMPARE(r.table, QString("Passwords"));
    QCOMPARE(r.where.terms.size(), 2);
    // The doubled quote becomes a single quote in the value, and the bracketed order column loses
    // its brackets.
    const RecordSource lookup = RecordSource::parse("select * from Author where Data Like 'O''B*' order by [Data]");
    QCOMPARE(lookup.where.terms[0].value.toString(), QString("O'B*"));
    QCOMPARE(lookup.orderBy, QString("Data"));
    // Each text must throw DbError: a second statement, an unclosed quote, an unknown operator, a
    // column list instead of *, and an unknown join word.
    for (const char *bad : {"select * from Items; drop table Items", "Name = 'unclosed", "Name ~ 'x'",
                            "select Name from Items", "Name = 'a' xor Code = 'b'"})
        QVERIFY_THROWS_EXCEPTION(DbError, bad[0] == 's' ? (void)RecordSource::parse(bad) : (void)Criteria::parse(bad));
}

void TstRecordSet::unknownColumnsAndTablesAreRefused()
{
    Items t({"a"});
    Database db(t.path);
    // Opening a set on a missing table throws, and so does an order column that is not a column
    // name.
    QVERIFY_THROWS_EXCEPTION(DbError, RecordSet(db, RecordSource::ofTable("Nope")));
    QVERIFY_THROWS_EXCEPTION(DbError, RecordSet(db, RecordSource::ofTable("Items", "Name; DROP TABLE Items")));
    RecordSet rs(db, RecordSource::ofTable("Items"));
    // A column name that is not a real column throws when the find runs.
    QVERIFY_THROWS_EXCEPTION(DbError, rs.findFirst(Criteria::where("Name = 'a' OR 1", Term::Op::Equal, "a")));
    QVERIFY_THROWS_EXCEPTION(DbError, rs.text("Nope"));
    // After the refused calls the table is unchanged and the set is still usable.
    QCOMPARE(walk(rs), QStringList{"a"});
}

// The matcher is tested directly. * matches any run, ? one character and # one digit, and [...] is
// a class with ranges and ! for negation. The whole text must match.
void TstRecordSet::likePatterns_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("match");
    QTest::newRow("star empty") << "*" << "" << true;
    QTest::newRow("prefix") << "Ab*" << "abc" << true;
    QTest::newRow("whole text") << "ab" << "abc" << false;
    // The several b's force the inner stars to retry later positions before the final c matches.
    QTest::newRow("inner star backtracks") << "*a*b*c" << "xaxbxbxc" << true;
    // Class ranges ignore case, so the capital B falls inside a-c.
    QTest::newRow("class range") << "[a-c]x" << "Bx" << true;
    QTest::newRow("negated class") << "[!a-c]x" << "dx" << true;
    QTest::newRow("negated class refuses") << "[!a-c]x" << "ax" << false;
    QTest::newRow("digit") << "##" << "42" << true;
    QTest::newRow("digit refuses letter") << "#" << "a" << false;
    // An unclosed bracket makes the pattern match nothing, not even its own text.
    QTest::newRow("unclosed bracket matches nothing") << "[ab" << "[ab" << false;
    QTest::newRow("accents fold") << "ÉCOLE*" << "école normale" << true;
    // Case folding also covers accented Greek capitals.
    QTest::newRow("greek folds") << "σοφία" << "ΣΟΦΊΑ" << true;
}

void TstRecordSet::likePatterns()
{
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QFETCH(bool, match);
    // Pattern and matches work on UTF-8 bytes through string_view, so both strings are converted
    // first.
    const QByteArray p = pattern.toUtf8();
    const QByteArray t = text.toUtf8();
    QCOMPARE(TextMatch::Pattern(std::string_view(p.constData(), p.size()))
                 .matches(std::string_view(t.constData(), t.size())), match);
}

void TstRecordSet::malformedTextStandsForItself_data()
{
    // Text another program stored as bytes that are not UTF-8: each such
    // byte is a character of its own, never the character an overlong form
    // spells (C0 A3 spells "#", C0 AA "*").
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("match");
    QTest::addColumn<bool>("equal");   // equal but for letter case
    QTest::newRow("overlong # is no digit, matches itself")
        << QByteArray("\xa3-\xed\xc0\xa3\xa0\x80") << QByteArray("\xa3-\xed\xc0\xa3\xa0\x80") << true << true;
    QTest::newRow("overlong # is no digit") << QByteArray("a\xc0\xa3") << QByteArray("a5") << false << false;
    QTest::newRow("overlong * is no star") << QByteArray("a\xc0\xaa") << QByteArray("abc") << false << false;
    QTest::newRow("overlong [ opens no class") << QByteArray("\xc0\x9b\xc3\x89]") << QByteArray("\xc0\x9b\xc3\xa9]")
                                               << true << true;
    QTest::newRow("overlong # in a text is not #") << QByteArray("#") << QByteArray("\xc0\xa3") << false << false;
    QTest::newRow("... nor in a class") << QByteArray("[#]") << QByteArray("\xc0\xa3") << false << false;
    // The star still acts as a wildcard in the match, but compareNoCase takes it as an ordinary
    // character, so the texts are not equal.
    QTest::newRow("lone byte, star after it") << QByteArray("\xe9*") << QByteArray("\xe9t\xe9") << true << false;
}

void TstRecordSet::malformedTextStandsForItself()
{
    QFETCH(QByteArray, pattern);
    QFETCH(QByteArray, text);
    QFETCH(bool, match);
    QFETCH(bool, equal);
    // Pattern, compareNoCase and sortKey are given the raw bytes, not decoded text.
    const std::string_view p(pattern.constData(), size_t(pattern.size()));
    const std::string_view t(text.constData(), size_t(text.size()));
    QCOMPARE(TextMatch::Pattern(p).matches(t), match);
    // Ordering and sort keys read the bytes the same way.
    const int order = TextMatch::compareNoCase(p.data(), int(p.size()), t.data(), int(t.size()));
    QCOMPARE(order == 0, equal);
    // The plain comparison of two sort keys must give the same sign as compareNoCase, so keys can
    // stand in for that comparison.
    const int keys = TextMatch::sortKey(p).compare(TextMatch::sortKey(t));
    // Only the signs are compared, since the two results may differ in size.
    QCOMPARE((order > 0) - (order < 0), (keys > 0) - (keys < 0));
}

void TstRecordSet::missingOrDamagedFile()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("Document.MDB");
    try {
        // Opening a path that does not exist throws instead of creating a database.
        Database db(missing);
        QFAIL("opened a missing file");
    } catch (const DbError &e) {
        QVERIFY(e.message().contains("cannot be found"));
    }
    QVERIFY(!QFile::exists(missing));     // never created by an open
    QFile f(missing);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // 4096 copies of one letter make a file that is not a database.
    f.write(QByteArray(4096, 'x'));
    f.close();
    try {
        Database db(missing);
        QFAIL("opened a damaged file");
    } catch (const DbError &e) {
        QVERIFY2(e.message().contains("damaged"), qPrintable(e.message()));
    }
}

void TstRecordSet::boundSourceLoadsAndSaves()
{
    Items t({"a", "b", "c"});
    BoundDataSource src;
    // Each TestField is bound to one column of the source, whose current row it shows and edits.
    TestField name, code;
    name.bind(src, "Name");
    code.bind(src, "Code");
    // The file and the record source are set first; refresh then opens the set and loads the first
    // row into the bound fields.
    src.setDatabaseName(t.path);
    src.setRecordSource("select * from Items order by Name");
    int arrivals = 0;
    connect(&src, &BoundDataSource::rowLoaded, this, [&] { ++arrivals; });
    src.refresh();
    QCOMPARE(name.text(), QString("a"));
    QVERIFY(!src.isDirty());
    // Editing a bound field marks the source dirty.
    code.setText("edited");
    QVERIFY(src.isDirty());
    src.moveNext();                       // leaving saves
    QCOMPARE(name.text(), QString("b"));
    src.moveNext();
    src.moveNext();                       // past the end: nothing loaded, nothing saved
    QVERIFY(src.eof());
    QCOMPARE(name.text(), QString("c"));
    src.movePrevious();
    // From eof, movePrevious loads the last row again.
    QCOMPARE(name.text(), QString("c"));
    code.setText("explicit");
    // saveBoundFields writes the edits without moving and clears the dirty mark.
    src.saveBoundFields();
    QVERIFY(!src.isDirty());
    QVERIFY(src.findFirst(Criteria::where("Name", Term::Op::Equal, "b")));
    QCOMPARE(name.text(), QString("b"));
    // The refresh, the moves onto b and c, the move back to c and the find each load a row; at
    // least four loads are required.
    QVERIFY(arrivals >= 4);

    // A separate connection reads what reached the file. Each edit landed on its own row, and "b"
    // was never changed.
    Database check(t.path);
    QSqlQuery q = check.exec("SELECT Name, Code FROM Items ORDER BY Name");
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString() + "=" + q.value(1).toString();
    QCOMPARE(rows, (QStringList{"a=edited", "b=b", "c=explicit"}));
}

void TstRecordSet::boundSourceAddsThroughMoves()
{
    Items t({"b"});
    BoundDataSource src;
    TestField name;
    name.bind(src, "Name");
    src.setDatabaseName(t.path);
    src.setRecordSource("select * from Items order by Name");
    src.refresh();
    src.moveLast();
    // addNew clears the bound fields for the new row.
    src.addNew();
    QCOMPARE(name.text(), QString());
    name.setText("a");
    src.moveLast();                          // saves the new row and makes it current
    QCOMPARE(name.text(), QString("a"));
    QCOMPARE(src.recordCount(), 2);
    name.setText("a2");                      // later edits reach the new row
    // Moving away saves "a2" over the new row.
    src.moveFirst();
    QCOMPARE(name.text(), QString("b"));
    src.refresh();
    // After the refresh the set is back in order and starts on "a2", which sorts before "b"; this
    // shows the save went through.
    QCOMPARE(name.text(), QString("a2"));

    // An empty table opens and takes a first row.
    Items empty({});
    BoundDataSource src2;
    TestField name2;
    name2.bind(src2, "Name");
    src2.setDatabaseName(empty.path);
    src2.setRecordSource("select * from Items order by Name");
    src2.refresh();
    // An empty table sets bof and eof together, yet addNew still works.
    QVERIFY(src2.bof() && src2.eof());
    src2.addNew();
    name2.setText("first");
    src2.moveLast();
    QCOMPARE(src2.recordCount(), 1);
    QCOMPARE(name2.text(), QString("first"));
}

void TstRecordSet::boundSourceKeepsEditsWhenSaveFails()
{
    Items t({"a", "b"});
    BoundDataSource src;
    TestField name;
    name.bind(src, "Name");
    src.setDatabaseName(t.path);
    src.setRecordSource("select * from Items order by Name");
    src.refresh();
    name.setText("changed");
    {
        // Another program holds a write lock for longer than the busy wait.
        Database other(t.path);
        // The other connection fails at once instead of waiting when it meets a lock.
        other.exec("PRAGMA busy_timeout = 0");
        // Its open transaction holds the write lock until the rollback.
        other.beginTrans();
        other.exec("UPDATE Items SET Code = 'locked'");
        // Sets a 100 ms busy wait on the source's own connection, so its save gives up quickly.
        QSqlQuery q(src.database()->sql());
        q.exec("PRAGMA busy_timeout = 100");
        // The move tries to save, meets the lock after the wait, and throws DbError.
        QVERIFY_THROWS_EXCEPTION(DbError, src.moveNext());
        QCOMPARE(name.text(), QString("changed"));   // still there, still on the row
        QVERIFY(src.isDirty());
        // The rollback frees the lock, so the next move saves the edit that was kept.
        other.rollback();
    }
    src.moveNext();
    Database check(t.path);
    QSqlQuery q = check.exec("SELECT count(*) FROM Items WHERE Name = 'changed'");
    QVERIFY(q.next());
    // Exactly one row carries the edit.
    QCOMPARE(q.value(0).toInt(), 1);
}

void TstRecordSet::twoConnectionsSaveDifferentEntries()
{
    // DataFixture supplies a data file with a Documents table.
    DataFixture fx;
    const QString path = fx.dataFile("Document.MDB");
    BoundDataSource one, two;
    TestField title1, title2, author2;
    title1.bind(one, "Document_Title");
    title2.bind(two, "Document_Title");
    author2.bind(two, "Author");
    // Both sources open the same file and the same ordered record source.
    for (BoundDataSource *s : {&one, &two}) {
        s->setDatabaseName(path);
        s->setRecordSource("select * from Documents order by Document_Title");
        s->refresh();
    }
    // The second source moves to the next entry, so the two sources edit different rows.
    two.moveNext();
    const QString firstTitle = title1.text();
    title1.setText(firstTitle + " (rev)");
    title2.setText("Second entry retitled");
    author2.setText("Ada Lovelace");
    // Each source saves its row by moving away, and neither save overwrites the other's row.
    two.moveNext();
    one.moveNext();
    Database check(path);
    QSqlQuery q = check.exec("SELECT count(*) FROM Documents WHERE Document_Title IN (?, ?)",
                             {firstTitle + " (rev)", "Second entry retitled"});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 2);
    // The author set through the second source reached the row that source retitled.
    q = check.exec("SELECT Author FROM Documents WHERE Document_Title = ?", {"Second entry retitled"});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QString("Ada Lovelace"));
}

void TstRecordSet::valueTooLongIsRefused()
{
    DataFixture fx;
    Database db(fx.dataFile("Document.MDB"));
    RecordSet rs(db, RecordSource::parse("select * from Documents order by Document_Title"));
    const QString before = rs.text("Revision");
    rs.edit();
    rs.setValue("Revision", "123456");                  // the limit is 5
    // A value over the limit makes update throw instead of being cut short.
    QVERIFY_THROWS_EXCEPTION(DbError, rs.update());
    // cancelUpdate drops the pending edit; the refresh rereads the row, showing the stored value
    // is unchanged.
    rs.cancelUpdate();
    rs.refresh();
    QCOMPARE(rs.text("Revision"), before);
}

QTEST_MAIN(TstRecordSet)
#include "tst_recordset.moc"
