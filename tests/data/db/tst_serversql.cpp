// SPDX-License-Identifier: GPL-3.0-or-later
// The program's statements as a PostgreSQL server receives them: every
// kind the program sends, each written as the program writes it and as the
// server must get it, for the schema of the database it goes to.
#include "data/db/serversql.h"

#include <QTest>

// Two checks feed statements through the rewriting for one schema, and a third looks at each
// schema's table of names.
class TstServerSql : public QObject {
    Q_OBJECT
private slots:
    void statements_data();
    void statements();
    void namesOfEachDatabase();
};

// Rewriting quotes known names in their stored spelling and numbers the marks. The rows show that
// it leaves single-quoted texts (doubled quotes included), -- comments to the end of the line and
// $$ bodies untouched.
void TstServerSql::statements_data()
{
    // The schema picks the table of names through namesOf, and so decides which unquoted names get
    // rewritten.
    QTest::addColumn<QString>("schema");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("sent");
    // This is the number of ? marks that became $n parameters, counted left to right from $1. For
    // example, the find among rows has five ? and becomes $1 to $5 with marks 5.
    QTest::addColumn<int>("marks");

    // A connection's settings and the look at what a schema holds.
    QTest::newRow("session settings")
        << "register"
        << "SET search_path TO \"register\"; SET bytea_output = 'hex'; SET lock_timeout = '5s'; SET client_min_messages = warning"
        << "SET search_path TO \"register\"; SET bytea_output = 'hex'; SET lock_timeout = '5s'; SET client_min_messages = warning"
        << 0;
    // Only the ? becomes $1. The quoted letters 'r', 'v' and 'p' and the catalog names are not in
    // the lookup table, so they stay as written.
    QTest::newRow("tables present, and the unfinished mark")
        << "lookup"
        << "SELECT lower(c.relname), obj_description(n.oid, 'pg_namespace') FROM pg_class c JOIN pg_namespace n ON "
           "n.oid = c.relnamespace WHERE n.nspname = ? AND c.relkind IN ('r', 'v', 'p')"
        << "SELECT lower(c.relname), obj_description(n.oid, 'pg_namespace') FROM pg_class c JOIN pg_namespace n ON "
           "n.oid = c.relnamespace WHERE n.nspname = $1 AND c.relkind IN ('r', 'v', 'p')"
        << 1;
    // The two marks are numbered in order of appearance: the schema name is $1 and the table name
    // is $2.
    QTest::newRow("a table's stored name")
        << "users"
        << "SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = ? AND "
           "c.relkind IN ('r', 'v', 'p') AND lower(c.relname) = lower(?) ORDER BY c.relname LIMIT 1"
        << "SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = $1 AND "
           "c.relkind IN ('r', 'v', 'p') AND lower(c.relname) = lower($2) ORDER BY c.relname LIMIT 1"
        << 2;
    // 'rowid' here is a single-quoted text, so it is passed through even though it names a column.
    QTest::newRow("a table's columns")
        << "reports"
        << "SELECT a.attname, format_type(a.atttypid, a.atttypmod) FROM pg_attribute a JOIN pg_class c ON c.oid = "
           "a.attrelid JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = ? AND c.relname = ? AND "
           "a.attnum > 0 AND NOT a.attisdropped AND a.attname <> 'rowid' ORDER BY a.attnum"
        << "SELECT a.attname, format_type(a.atttypid, a.atttypmod) FROM pg_attribute a JOIN pg_class c ON c.oid = "
           "a.attrelid JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = $1 AND c.relname = $2 AND "
           "a.attnum > 0 AND NOT a.attisdropped AND a.attname <> 'rowid' ORDER BY a.attnum"
        << 2;

    // Transactions: the writers' turn, savepoints, the snapshot of a copy.
    QTest::newRow("begin a write")
        << "register" << "BEGIN; SELECT pg_advisory_xact_lock(hashtext('pellory.' || current_schema()))"
        << "BEGIN; SELECT pg_advisory_xact_lock(hashtext('pellory.' || current_schema()))" << 0;
    // pellory_1 is in no table of names, so savepoint statements pass unchanged with no marks.
    QTest::newRow("savepoint") << "lookup" << "SAVEPOINT pellory_1" << "SAVEPOINT pellory_1" << 0;
    QTest::newRow("release") << "lookup" << "RELEASE pellory_1" << "RELEASE pellory_1" << 0;
    QTest::newRow("commit") << "users" << "COMMIT" << "COMMIT" << 0;
    // Statements already in the server's form come back byte for byte.
    QTest::newRow("snapshot") << "reports" << "BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY"
                              << "BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY" << 0;

    // The record set: keys in an order, with criteria, rows by key.
    QTest::newRow("keys in title order")
        << "register" << "SELECT rowid FROM \"Documents\" ORDER BY \"Document_Title\" COLLATE pellory_nocase NULLS FIRST, rowid"
        << "SELECT rowid FROM \"Documents\" ORDER BY \"Document_Title\" COLLATE pellory_nocase NULLS FIRST, rowid" << 0;
    QTest::newRow("keys in number order")
        << "register" << "SELECT rowid FROM \"Documents\" ORDER BY \"ID\" NULLS FIRST, rowid"
        << "SELECT rowid FROM \"Documents\" ORDER BY \"ID\" NULLS FIRST, rowid" << 0;
    // The ~* operator and the "und-x-icu" collation pass through, and only the mark changes.
    QTest::newRow("keys of a limited pick list")
        << "lookup"
        << "SELECT rowid FROM \"Author\" WHERE coalesce(\"Data\",'') COLLATE \"und-x-icu\" ~* ? ORDER BY \"Data\" "
           "COLLATE pellory_nocase NULLS FIRST, rowid"
        << "SELECT rowid FROM \"Author\" WHERE coalesce(\"Data\",'') COLLATE \"und-x-icu\" ~* $1 ORDER BY \"Data\" "
           "COLLATE pellory_nocase NULLS FIRST, rowid"
        << 1;
    // The marks inside the IN list and those in the criteria share one count, so the last two
    // become $4 and $5.
    QTest::newRow("a find among rows")
        << "register"
        << "SELECT rowid FROM \"Documents\" WHERE rowid IN (?,?,?) AND (coalesce(\"Author\",'') COLLATE \"und-x-icu\" ~* ? "
           "AND coalesce(\"Date_Issue_\",'') COLLATE pellory_nocase > ?)"
        << "SELECT rowid FROM \"Documents\" WHERE rowid IN ($1,$2,$3) AND (coalesce(\"Author\",'') COLLATE \"und-x-icu\" ~* $4 "
           "AND coalesce(\"Date_Issue_\",'') COLLATE pellory_nocase > $5)"
        << 5;
    // The parameter list keeps its spacing: (?,?) becomes ($1,$2), with nothing added.
    QTest::newRow("a column of many rows")
        << "lookup" << "SELECT rowid, \"Data\" FROM \"Author\" WHERE rowid IN (?,?)"
        << "SELECT rowid, \"Data\" FROM \"Author\" WHERE rowid IN ($1,$2)" << 2;
    QTest::newRow("a row by its key")
        << "reports" << "SELECT \"ID\",\"Report_Type\",\"Output\" FROM \"Report_Selections\" WHERE rowid = ?"
        << "SELECT \"ID\",\"Report_Type\",\"Output\" FROM \"Report_Selections\" WHERE rowid = $1" << 1;
    QTest::newRow("an object, read when asked for")
        << "register" << "SELECT \"OLE_Picture\" FROM \"Documents\" WHERE rowid = ?"
        << "SELECT \"OLE_Picture\" FROM \"Documents\" WHERE rowid = $1" << 1;
    // FOR UPDATE and the already quoted names of this table stay as they are.
    QTest::newRow("the check before a save")
        << "lookup" << "SELECT \"Description\",\"Vorne\",\"Data\" FROM \"Owner\" WHERE rowid = ? FOR UPDATE"
        << "SELECT \"Description\",\"Vorne\",\"Data\" FROM \"Owner\" WHERE rowid = $1 FOR UPDATE" << 1;
    // RETURNING rowid is left alone, and rowid is never quoted in any expected text.
    QTest::newRow("a new row")
        << "register" << "INSERT INTO \"Documents\" (\"Document_Title\",\"Vorne\") VALUES (?,?) RETURNING rowid"
        << "INSERT INTO \"Documents\" (\"Document_Title\",\"Vorne\") VALUES ($1,$2) RETURNING rowid" << 2;
    // The number follows position in the text, not the clause, so the key in WHERE gets $4.
    QTest::newRow("a save")
        << "users" << "UPDATE \"Passwords\" SET \"ID\" = ?,\"User_Name\" = ?,\"User_Level\" = ? WHERE rowid = ?"
        << "UPDATE \"Passwords\" SET \"ID\" = $1,\"User_Name\" = $2,\"User_Level\" = $3 WHERE rowid = $4" << 4;
    QTest::newRow("a delete") << "reports" << "DELETE FROM \"Report_Selections\" WHERE rowid = ?"
                              << "DELETE FROM \"Report_Selections\" WHERE rowid = $1" << 1;
    // The unquoted ID is found in the reports table and written quoted, while the quoted table
    // name and count(*) stay as they are.
    QTest::newRow("rows of a number")
        << "reports" << "SELECT count(*) FROM \"Report_Selections\" WHERE ID = ?"
        << "SELECT count(*) FROM \"Report_Selections\" WHERE \"ID\" = $1" << 1;

    // Texts written as the legacy forms have them: names in any letter
    // case, unquoted, and the program's collation.
    QTest::newRow("the roster's last number") << "users" << "SELECT max(id) FROM passwords"
                                              << "SELECT max(\"ID\") FROM \"Passwords\"" << 0;
    // The unquoted User_Name is quoted, and the already quoted "User" is kept as written.
    QTest::newRow("the organisation's name")
        << "users" << "SELECT User_Name FROM \"User\" ORDER BY rowid LIMIT 1"
        << "SELECT \"User_Name\" FROM \"User\" ORDER BY rowid LIMIT 1" << 0;
    // Like becomes ILIKE and UNOCASE becomes the quoted "pellory_nocase". The brackets around
    // [Data] remain and only the name inside is quoted. Lowercase keywords keep their case.
    QTest::newRow("a pick list in the older form")
        << "lookup" << "select * from Author where Data Like ? order by [Data] COLLATE UNOCASE"
        << "select * from \"Author\" where \"Data\" ILIKE $1 order by [\"Data\"] COLLATE \"pellory_nocase\"" << 1;
    // A quoted name is also looked up without regard to case and replaced by its stored spelling.
    QTest::newRow("a quoted name in another letter case")
        << "register" << "SELECT \"document_title\" FROM \"DOCUMENTS\"" << "SELECT \"Document_Title\" FROM \"Documents\"" << 0;
    // The lookup schema's table lacks the register's names, so Documents and Document_Title are
    // left unquoted.
    QTest::newRow("a name of another database stays as written")
        << "lookup" << "SELECT Document_Title FROM Documents" << "SELECT Document_Title FROM Documents" << 0;

    // Numbers handed out, and set after a copy.
    QTest::newRow("the last number")
        << "register"
        << "SELECT (SELECT max(rowid) FROM \"register\".\"Documents\"), pg_sequence_last_value((SELECT "
           "pg_get_serial_sequence(?, a.attname) FROM pg_attribute a WHERE a.attrelid = ?::regclass AND a.attidentity <> '' "
           "LIMIT 1)::regclass)"
        << "SELECT (SELECT max(rowid) FROM \"register\".\"Documents\"), pg_sequence_last_value((SELECT "
           "pg_get_serial_sequence($1, a.attname) FROM pg_attribute a WHERE a.attrelid = $2::regclass AND a.attidentity <> '' "
           "LIMIT 1)::regclass)"
        << 2;
    // In ?::regclass only the ? is a mark, and the :: cast stays, giving four marks in all.
    QTest::newRow("setting the last number")
        << "lookup"
        << "SELECT setval((SELECT pg_get_serial_sequence(?, a.attname) FROM pg_attribute a WHERE a.attrelid = ?::regclass "
           "AND a.attidentity <> '' LIMIT 1), ?, ?)"
        << "SELECT setval((SELECT pg_get_serial_sequence($1, a.attname) FROM pg_attribute a WHERE a.attrelid = $2::regclass "
           "AND a.attidentity <> '' LIMIT 1), $3, $4)"
        << 4;

    // A register copied onto the server, and from it.
    QTest::newRow("a new schema, marked unfinished")
        << "reports" << "COMMENT ON SCHEMA \"reports\" IS 'pellory: unfinished copy'"
        << "COMMENT ON SCHEMA \"reports\" IS 'pellory: unfinished copy'" << 0;
    // Four marks in one IN list, with the catalog's own nspname and oid left alone.
    QTest::newRow("schemas present")
        << "register" << "SELECT nspname, obj_description(oid, 'pg_namespace') FROM pg_namespace WHERE nspname IN (?,?,?,?) ORDER BY nspname"
        << "SELECT nspname, obj_description(oid, 'pg_namespace') FROM pg_namespace WHERE nspname IN ($1,$2,$3,$4) ORDER BY nspname"
        << 4;
    // Newlines, the DEFAULT '' literal and the lowercase identity column survive the rewriting
    // unchanged.
    QTest::newRow("a lookup table laid out")
        << "lookup"
        << "CREATE TABLE \"Type\" (\n    rowid bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,\n    \"Data\" text DEFAULT '' "
           "CHECK (length(\"Data\") <= 20)\n);"
        << "CREATE TABLE \"Type\" (\n    rowid bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,\n    \"Data\" text DEFAULT '' "
           "CHECK (length(\"Data\") <= 20)\n);"
        << 0;
    // Inside the $$ body nothing is rewritten: the ? in the -- comment is no mark and the names
    // keep their quoting, so marks is 0.
    QTest::newRow("a function body stays the server's own")
        << "register"
        << "CREATE FUNCTION \"Documents_Title_Key_Reset\"() RETURNS trigger LANGUAGE plpgsql AS $$\nBEGIN\n    IF "
           "NEW.\"Document_Title\" IS DISTINCT FROM OLD.\"Document_Title\" THEN\n        NEW.title_key := NULL;  -- why?\n    "
           "END IF;\n    RETURN NEW;\nEND\n$$;"
        << "CREATE FUNCTION \"Documents_Title_Key_Reset\"() RETURNS trigger LANGUAGE plpgsql AS $$\nBEGIN\n    IF "
           "NEW.\"Document_Title\" IS DISTINCT FROM OLD.\"Document_Title\" THEN\n        NEW.title_key := NULL;  -- why?\n    "
           "END IF;\n    RETURN NEW;\nEND\n$$;"
        << 0;
    // The coalesce and length calls around a quoted column pass through unchanged.
    QTest::newRow("the sizes of the objects")
        << "register" << "SELECT rowid, coalesce(length(\"OLE_Picture\"),0) FROM \"Documents\" ORDER BY rowid"
        << "SELECT rowid, coalesce(length(\"OLE_Picture\"),0) FROM \"Documents\" ORDER BY rowid" << 0;
    // The two bounds of the range become $1 and $2 in the order they appear.
    QTest::newRow("a range of rows")
        << "lookup" << "SELECT rowid,\"Data\",\"Description\",\"Vorne\" FROM \"Keywords\" WHERE rowid > ? AND rowid <= ? ORDER BY rowid"
        << "SELECT rowid,\"Data\",\"Description\",\"Vorne\" FROM \"Keywords\" WHERE rowid > $1 AND rowid <= $2 ORDER BY rowid" << 2;
    // A copied row gives rowid explicitly, and the statement still comes back as written apart
    // from the four marks.
    QTest::newRow("a row copied with its number")
        << "lookup" << "INSERT INTO \"Keywords\" (rowid,\"Data\",\"Description\",\"Vorne\") VALUES (?,?,?,?)"
        << "INSERT INTO \"Keywords\" (rowid,\"Data\",\"Description\",\"Vorne\") VALUES ($1,$2,$3,$4)" << 4;
    // Maintenance statements with already quoted names pass through unchanged.
    QTest::newRow("after a copy") << "register" << "VACUUM (ANALYZE) \"Documents\"" << "VACUUM (ANALYZE) \"Documents\"" << 0;

    // What the rewriting leaves alone.
    QTest::newRow("marks and names inside a text")
        << "register" << "SELECT count(*) FROM \"Documents\" WHERE Author = 'Who? Documents -- ''ID'' $$' AND ID > ?"
        << "SELECT count(*) FROM \"Documents\" WHERE \"Author\" = 'Who? Documents -- ''ID'' $$' AND \"ID\" > $1" << 1;
    // Everything after -- up to the newline is kept, the ? and Author included, while ID and FROM
    // Documents on either side are quoted.
    QTest::newRow("a comment")
        << "register" << "SELECT ID -- the Author? \nFROM Documents"
        << "SELECT \"ID\" -- the Author? \nFROM \"Documents\"" << 0;
}

void TstServerSql::statements()
{
    QFETCH(QString, schema);
    QFETCH(QString, sql);
    QFETCH(QString, sent);
    QFETCH(int, marks);
    // The rewritten text is kept as UTF-8 bytes, so it is decoded before being compared with the
    // expected QString.
    const ServerSql::Statement st = ServerSql::rewrite(sql, ServerSql::namesOf(schema));
    QCOMPARE(QString::fromUtf8(st.text), sent);
    QCOMPARE(st.marks, marks);
    // Kept for the next time, the same.
    QCOMPARE(ServerSql::forSchema(schema, sql).text, st.text);
}

// The keys of a table of names are lowercase, and each value is the stored spelling used in the
// rewritten text.
void TstServerSql::namesOfEachDatabase()
{
    // Each schema knows its own database's names, and the collation.
    const auto lookup = ServerSql::namesOf(QStringLiteral("lookup"));
    QCOMPARE(lookup.value(QStringLiteral("keywords")), QStringLiteral("Keywords"));
    QCOMPARE(lookup.value(QStringLiteral("vorne")), QStringLiteral("Vorne"));
    // The lookup schema's table holds only the lookup database's names, so a register table is
    // absent.
    QVERIFY(!lookup.contains(QStringLiteral("documents")));
    // The collation alias is an entry in the same table, which is why UNOCASE is rewritten like a
    // name.
    QCOMPARE(lookup.value(QStringLiteral("unocase")), QStringLiteral("pellory_nocase"));
    QCOMPARE(ServerSql::databaseOfSchema(QStringLiteral("users")), Catalog::DatabaseId::Users);
    // A schema that belongs to none of the databases gives an empty result, tested here with !.
    QVERIFY(!ServerSql::databaseOfSchema(QStringLiteral("public")));
    // Any other schema knows the names of all four.
    const auto all = ServerSql::namesOf(QStringLiteral("public"));
    // Such a schema gets a table that joins the names of all four databases.
    QVERIFY(all.contains(QStringLiteral("documents")) && all.contains(QStringLiteral("report_selections")));
}

// Runs the slots without a GUI application. The .moc include is needed because the Q_OBJECT class
// lives in this .cpp.
QTEST_GUILESS_MAIN(TstServerSql)
#include "tst_serversql.moc"
