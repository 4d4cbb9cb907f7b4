// SPDX-License-Identifier: GPL-3.0-or-later
// The register's index of text pieces: finds by part of a word answer the
// same with it as without it, in the same order; the index follows every
// save, delete and copy; a register without one gets one when opened; and
// the index folds letter case as the program does for every character it
// is asked for.
#include "data/db/catalog.h"
#include "data/db/database.h"
#include "data/db/datafolder.h"
#include "data/db/recordset.h"
#include "data/db/textindex.h"
#include "data/db/textmatch.h"
#include "data/db/transfer.h"
#include "fixtures/datafixture.h"

#include <QChar>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <map>
#include <sqlite3.h>

namespace {

// Entries beyond the first batches a find reads by their keys, so that the
// pass over the whole register is taken too.
constexpr int kFillers = 300;

struct Entry {
    const char *title;
    const char *author;
};

// Titles in several alphabets and cases, with the signs a pattern uses.
const Entry kEntries[] = {
    {"Pump station manual", "Ann Smith"},
    {"PUMP HOUSE DRAWING", "ann smith"},
    {"pumpkin field", "Bo"},
    {"Électrique tableau", "Émile Zola"},
    {"électrique cable", "ÉMILE ZOLA"},
    {"Electrique sans accent", "Emile"},
    {"Straße und Strasse", "Jürgen Groß"},
    {"ΣΟΦΙΑ Σοφία", "Νίκος"},
    {"Москва план", "Иван"},
    {"東京 計画書 2024", "山田"},
    {"Kelvin \u212A scale", "K"},
    {"ſtrange long s", "x"},
    {"50% [draft] *star* ?what #1", "Sign Maker"},
    {"quote \" and 'single'", "Q"},
    {"a5b7 code 1999", "Digit"},
    {"", "Nobody"},
};

QString register_(const DataFixture &f) { return f.dataFile(QStringLiteral("Document.MDB")); }

void fill(Database &db)
{
    inTransaction(db, [&] {
        for (const Entry &e : kEntries)
            db.exec(QStringLiteral("INSERT INTO Documents (Document_Title, Author) VALUES (?, ?)"),
                    {QString::fromUtf8(e.title), QString::fromUtf8(e.author)});
        for (int i = 0; i < kFillers; ++i)
            db.exec(QStringLiteral("INSERT INTO Documents (Document_Title, Author) VALUES (?, ?)"),
                    {QStringLiteral("Filler %1 valve").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Crowd")});
    });
}

// The numbers of the entries a search finds, in the order Find First and
// Find Next reach them, in title order.
QList<qint64> findAll(Database &db, const Criteria &c)
{
    RecordSet rs(db, RecordSource::parse(QStringLiteral("select * from Documents order by Document_Title")));
    QList<qint64> out;
    for (bool found = rs.findFirst(c); found && out.size() <= kFillers + 50; found = rs.findNext(c))
        out << rs.currentKey();
    return out;
}

struct Case {
    const char *column;
    const char *pattern;
    int matches;   // on a file, as the program matches
};

// Contains, starts-with and other wildcards, letter case, accents, short
// patterns and patterns of signs only, on the title and the author.
const Case kCases[] = {
    {"Document_Title", "*pump*", 3},
    {"Document_Title", "*PUMP*", 3},
    {"Document_Title", "pump*", 3},
    {"Document_Title", "*pump", 0},
    {"Document_Title", "*p?mp*", 3},
    {"Document_Title", "*pump s*", 1},
    {"Document_Title", "*[pk]umpkin*", 1},
    {"Document_Title", "*[!x]ump h*", 1},
    {"Document_Title", "*élec*", 2},
    {"Document_Title", "*ÉLECTRIQUE*", 2},
    {"Document_Title", "*elec*", 1},
    {"Document_Title", "*straße*", 1},
    {"Document_Title", "*STRASSE*", 1},
    {"Document_Title", "*σοφία*", 1},
    {"Document_Title", "*софия*", 0},
    {"Document_Title", "*МОСКВА*", 1},
    {"Document_Title", "*計画書*", 1},
    {"Document_Title", "*kelvin k s*", 1},
    {"Document_Title", "*strange*", 1},
    {"Document_Title", "*[[]draft]*", 1},
    {"Document_Title", "*\"*", 1},
    {"Document_Title", "*quote \" and*", 1},
    {"Document_Title", "*'single'*", 1},
    {"Document_Title", "*[#]1*", 1},
    {"Document_Title", "*a#b#*", 1},
    {"Document_Title", "*199#*", 1},
    {"Document_Title", "*filler 29# valve*", 10},
    {"Document_Title", "*valve*", kFillers},
    {"Document_Title", "*pu*", 3},
    {"Document_Title", "*p*", 3},
    {"Document_Title", "*", int(std::size(kEntries)) + kFillers},
    {"Document_Title", "?*", int(std::size(kEntries)) - 1 + kFillers},
    {"Document_Title", "*zzz*", 0},
    {"Author", "*smith*", 2},
    {"Author", "*émile*", 2},
    {"Author", "*GROSS*", 0},
    {"Author", "*groß*", 1},
};

QStringList sqliteLines(const QString &path, const char *sql)
{
    sqlite3 *h = nullptr;
    QStringList out;
    if (sqlite3_open_v2(path.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) == SQLITE_OK) {
            int rc;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW)
                out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            if (rc != SQLITE_DONE)
                out << QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(h));
        } else {
            out << QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(h));
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return out;
}

// The index of a file agrees with the entries it indexes, as FTS5 itself
// checks it (without the program's own functions).
QString indexCheck(const QString &path)
{
    {
        Database db(path);
        TextIndex::catchUp(db);
    }
    const QStringList r = sqliteLines(path, "INSERT INTO Documents_Text (Documents_Text) VALUES ('integrity-check')");
    return r.join(QLatin1Char('\n'));
}

} // namespace

class TstTextIndex : public QObject {
    Q_OBJECT
private slots:
    void findsAsWithoutTheIndex();
    void indexFollowsSavesAndDeletes();
    void registerWithoutIndexGetsOne();
    void copiesCarryTheIndex();
    void piecesOfPatterns();
    void indexFoldsLettersAsTheProgram();
};

void TstTextIndex::findsAsWithoutTheIndex()
{
    DataFixture f(StarterData::Content::SchemaOnly);
    Database db(register_(f));
    QVERIFY(TextIndex::present(db));
    fill(db);
    TextIndex::catchUp(db);   // as an import does: the rows are in the index itself
    std::map<int, QList<qint64>> withIndex;
    for (int k = 0; k < int(std::size(kCases)); ++k) {
        const Case &c = kCases[k];
        const Criteria crit = Criteria::where(QString::fromLatin1(c.column), Term::Op::Like, QString::fromUtf8(c.pattern));
        withIndex[k] = findAll(db, crit);
        if (!DataFixture::onServer())
            QVERIFY2(withIndex[k].size() == c.matches,
                     qPrintable(QStringLiteral("%1: %2 found").arg(QString::fromUtf8(c.pattern)).arg(withIndex[k].size())));
    }
    if (DataFixture::onServer()) {
        // The Like term itself is served by the index of its column (on a
        // column without an index of another kind).
        db.exec(QStringLiteral("SET enable_seqscan = off"));
        QSqlQuery plan = db.exec(QStringLiteral("EXPLAIN SELECT rowid FROM \"Documents\" WHERE ")
                                     + db.dialect().likeTerm(QStringLiteral("\"Author\"")),
                                 {db.dialect().likeValue(QStringLiteral("*pump*"))});
        QString text;
        while (plan.next())
            text += plan.value(0).toString() + QLatin1Char('\n');
        plan.finish();
        db.exec(QStringLiteral("SET enable_seqscan = on"));
        QVERIFY2(text.contains(QLatin1String("Documents_Text_Author")), qPrintable(text));
    } else {
        QVERIFY(!TextIndex::narrowing(db, "Documents", "Document_Title", "*pump*").sql.isEmpty());
        QVERIFY(TextIndex::narrowing(db, "Documents", "Document_Title", "*pu*").sql.isEmpty());
        QVERIFY(TextIndex::narrowing(db, "Documents", "Vorne", "*pump*").sql.isEmpty());
    }
    TextIndex::drop(db);
    QVERIFY(!TextIndex::present(db));
    for (int k = 0; k < int(std::size(kCases)); ++k) {
        const Case &c = kCases[k];
        const Criteria crit = Criteria::where(QString::fromLatin1(c.column), Term::Op::Like, QString::fromUtf8(c.pattern));
        QVERIFY2(findAll(db, crit) == withIndex[k], c.pattern);
    }
    // Two conditions, either joined: the same entries as without the index.
    Criteria both = Criteria::where("Document_Title", Term::Op::Like, "*pump*");
    both.add(Term{"Author", Term::Op::Like, "*smith*"}, Criteria::Join::Or);
    Criteria either = Criteria::where("Author", Term::Op::Like, "*crowd*");
    either.add(Term{"Document_Title", Term::Op::Like, "*filler 00*"}, Criteria::Join::And);
    const QList<qint64> bothBefore = findAll(db, both), eitherBefore = findAll(db, either);
    QVERIFY(TextIndex::keep(db));
    QCOMPARE(findAll(db, both), bothBefore);
    QCOMPARE(findAll(db, either), eitherBefore);
    QCOMPARE(eitherBefore.size(), 10);
}

void TstTextIndex::indexFollowsSavesAndDeletes()
{
    DataFixture f(StarterData::Content::SchemaOnly);
    const QString path = register_(f);
    {
        Database db(path);
        fill(db);
    }
    Database db(path);
    const Criteria quetzal = Criteria::where("Document_Title", Term::Op::Like, "*quetzal*");
    const Criteria pumpkin = Criteria::where("Document_Title", Term::Op::Like, "*pumpkin*");
    QCOMPARE(findAll(db, quetzal).size(), 0);
    // A save: the new title is found, the old one no longer.
    {
        RecordSet rs(db, RecordSource::parse("select * from Documents order by Document_Title"));
        QVERIFY(rs.findFirst(pumpkin));
        rs.edit();
        rs.setValue("Document_Title", "Quetzal feather");
        QVERIFY(rs.update());
    }
    QCOMPARE(findAll(db, quetzal).size(), 1);
    QCOMPARE(findAll(db, pumpkin).size(), 0);
    // A new entry, then a delete.
    {
        RecordSet rs(db, RecordSource::parse("select * from Documents order by Document_Title"));
        rs.addNew();
        rs.setValue("Document_Title", "Second quetzal");
        QVERIFY(rs.update());
    }
    QCOMPARE(findAll(db, quetzal).size(), 2);
    {
        RecordSet rs(db, RecordSource::parse("select * from Documents order by Document_Title"));
        QVERIFY(rs.findFirst(quetzal));
        rs.deleteCurrent();
    }
    QCOMPARE(findAll(db, quetzal).size(), 1);
    // A write that fails leaves the index as the entries are.
    try {
        inTransaction(db, [&] {
            db.exec("UPDATE Documents SET Document_Title = 'Quetzal again' WHERE Document_Title LIKE 'Filler 00%'");
            throw DbError("stopped");
        });
    } catch (const DbError &) {
    }
    QCOMPARE(findAll(db, quetzal).size(), 1);
    if (!DataFixture::onServer()) {
        // The rows written since are candidates until the index takes them
        // in; after that it finds the same.
        QSqlQuery noted = db.exec("SELECT count(*) FROM Documents_Text_Changed");
        QVERIFY(noted.next() && noted.value(0).toInt() > 0);
        noted.finish();
        TextIndex::catchUp(db);
        QCOMPARE(findAll(db, quetzal).size(), 1);
        QCOMPARE(findAll(db, pumpkin).size(), 0);
        QCOMPARE(indexCheck(path), QString());
        // Another program's write keeps it in step as well.
        QCOMPARE(sqliteLines(path, "UPDATE Documents SET Author = 'Ximena quetzal' WHERE Document_Title = 'Pump station manual'"), QStringList());
        QCOMPARE(findAll(db, Criteria::where("Author", Term::Op::Like, "*ximena*")).size(), 1);
        QCOMPARE(indexCheck(path), QString());
    }
}

void TstTextIndex::registerWithoutIndexGetsOne()
{
    DataFixture f(StarterData::Content::SchemaOnly);
    QTemporaryDir other;
    QString path;
    {
        Database db(register_(f));
        fill(db);
        TextIndex::drop(db);
        QVERIFY(!TextIndex::present(db));
    }
    if (DataFixture::onServer()) {
        // Another register of the same layout: opened for the first time.
        Database::closeIdleConnections();
        const QString copy = DataFixture::createDatabase(f.serverDatabase());
        DataFixture::writeConnectionFile(other.path(), copy);
        path = other.filePath("Document.MDB");
        {
            Database db(path);
            QVERIFY(TextIndex::present(db));
            QCOMPARE(findAll(db, Criteria::where("Document_Title", Term::Op::Like, "*pump*")).size(), 3);
        }
        Database::closeIdleConnections();
        DataFixture::dropDatabase(copy);
        return;
    }
    path = other.filePath("Document.MDB");
    QVERIFY(QFile::copy(register_(f), path));
    Database db(path);
    QVERIFY(TextIndex::present(db));
    QCOMPARE(indexCheck(path), QString());
    QCOMPARE(findAll(db, Criteria::where("Document_Title", Term::Op::Like, "*pump*")).size(), 3);
    QCOMPARE(findAll(db, Criteria::where("Document_Title", Term::Op::Like, "*valve*")).size(), kFillers);
    // The file stays one that SQLite's own tool reads and checks whole.
    QCOMPARE(sqliteLines(path, "PRAGMA integrity_check"), QStringList{"ok"});
}

void TstTextIndex::copiesCarryTheIndex()
{
    // From a file register to the server and back, or from the server to
    // files: the copy searches through its own index.
    DataFixture f(StarterData::Content::SchemaOnly);
    {
        Database db(register_(f));
        fill(db);
    }
    QTemporaryDir dir;
    EmptyTarget there(dir, "there");
    Transfer::copyRegister(DataFolder(f.dataDir()), DataFolder(there.folder));
    QTemporaryDir back;
    const QString files = back.filePath("files/");
    QDir().mkpath(files);
    Transfer::copyRegister(DataFolder(there.folder), DataFolder(files));
    for (const QString &copy : {there.folder, files}) {
        Database db(copy + "Document.MDB");
        QVERIFY2(TextIndex::present(db), qPrintable(copy));
        QCOMPARE(findAll(db, Criteria::where("Document_Title", Term::Op::Like, "*élec*")).size(), 2);
        if (!db.server())
            QCOMPARE(indexCheck(copy + "Document.MDB"), QString());
    }
}

void TstTextIndex::piecesOfPatterns()
{
    QCOMPARE(TextIndex::trigrams("*PuMp*"), QStringList({"pum", "ump"}));
    QCOMPARE(TextIndex::trigrams("ab?cd*efg"), QStringList({"efg"}));
    QCOMPARE(TextIndex::trigrams("*[abc]de*"), QStringList());
    QCOMPARE(TextIndex::trigrams("*ÉLÉ*"), QStringList({"élé"}));
    QCOMPARE(TextIndex::trigrams("*a\"b*"), QStringList({"a\"b"}));
    QCOMPARE(TextIndex::trigrams("*[unclosed abc*"), QStringList());
    QCOMPARE(TextIndex::trigrams("*#12*"), QStringList());
    QCOMPARE(TextIndex::trigrams("*ab*"), QStringList());
}

void TstTextIndex::indexFoldsLettersAsTheProgram()
{
    // Every character whose letter case the program folds, and what it
    // folds to, through the index's own tokenizer: wherever the program
    // takes two characters as equal and a pattern may name one of them,
    // the index must fold them alike, or a find through it would miss.
    sqlite3 *h = nullptr;
    QCOMPARE(sqlite3_open(":memory:", &h), SQLITE_OK);
    QCOMPARE(sqlite3_exec(h, "CREATE VIRTUAL TABLE t USING fts5(a, tokenize='trigram'); "
                             "CREATE VIRTUAL TABLE v USING fts5vocab(t, 'instance'); BEGIN",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    std::map<char32_t, std::vector<char32_t>> classes;
    for (char32_t c = 1; c < 0x110000; ++c) {
        if (c >= 0xD800 && c < 0xE000)
            continue;
        const char32_t folded = QChar::toCaseFolded(c);
        if (folded != c)
            classes[folded].push_back(c);
    }
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(h, "INSERT INTO t (rowid, a) VALUES (?, ?)", -1, &st, nullptr);
    auto add = [&](char32_t c) {
        const QString one = QString::fromUcs4(&c, 1);
        const QByteArray three = (one + one + one).toUtf8();
        sqlite3_bind_int64(st, 1, c);
        sqlite3_bind_text(st, 2, three.constData(), int(three.size()), SQLITE_TRANSIENT);
        QCOMPARE(sqlite3_step(st), SQLITE_DONE);
        sqlite3_reset(st);
    };
    for (const auto &[folded, members] : classes) {
        add(folded);
        for (char32_t m : members)
            add(m);
    }
    sqlite3_finalize(st);
    std::map<char32_t, QString> indexed;
    sqlite3_prepare_v2(h, "SELECT doc, term FROM v", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        indexed[char32_t(sqlite3_column_int64(st, 0))] = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
    sqlite3_finalize(st);
    sqlite3_close(h);
    int usable = 0;
    for (const auto &[folded, members] : classes) {
        bool anyUsable = TextIndex::foldsAlike(folded);
        for (char32_t m : members)
            anyUsable = anyUsable || TextIndex::foldsAlike(m);
        if (!anyUsable)
            continue;
        ++usable;
        for (char32_t m : members)
            QVERIFY2(indexed[m] == indexed[folded],
                     qPrintable(QStringLiteral("U+%1 and U+%2").arg(uint(m), 4, 16).arg(uint(folded), 4, 16)));
    }
    QVERIFY(usable > 200);
}

QTEST_GUILESS_MAIN(TstTextIndex)
#include "tst_textindex.moc"
