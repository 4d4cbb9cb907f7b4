// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/db/textindex.h"
#include "data/db/database.h"
#include "data/db/textmatch.h"

#include <QChar>
#include <QSet>
#include <QSqlQuery>
#include <limits>

namespace TextIndex {

namespace {

// Rows copied into a new index a batch at a time, so that its making can
// tell how far it is.
constexpr int kBatch = 20000;
// A pattern is looked up by at most this many of its pieces: the rows
// holding them all are few enough already, and each piece costs a read.
constexpr int kMostPieces = 12;

QString quoted(const QString &name) { return quoteIdent(name); }

// The register's columns that the index covers, as the table holds them.
QStringList storedColumns(Database &db)
{
    QStringList out;
    const QList<ColumnDesc> &have = db.columnDescs(indexedTable());
    for (const QString &c : columns()) {
        for (const ColumnDesc &d : have) {
            if (d.name.compare(c, Qt::CaseInsensitive) == 0 && d.type.contains(QLatin1String("TEXT"))) {
                out << d.name;
                break;
            }
        }
    }
    return out;
}

QString joined(const QStringList &columns, const QString &prefix)
{
    QStringList out;
    for (const QString &c : columns)
        out << prefix + quoted(c);
    return out.join(QLatin1Char(','));
}

// The schema that holds pg_trgm on the server, empty when it is not there.
QString trigramSchema(Database &db)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT n.nspname FROM pg_extension e JOIN pg_namespace n "
                                         "ON n.oid = e.extnamespace WHERE e.extname = 'pg_trgm'"));
    return q.next() ? q.value(0).toString() : QString();
}

QString serverIndexName(const QString &column) { return indexName() + QLatin1Char('_') + column; }

bool keepOnServer(Database &db, const std::function<void(int)> &progress)
{
    const QString table = db.tableName(indexedTable());
    if (table.isEmpty())
        return false;
    QString schema = trigramSchema(db);
    if (schema.isEmpty()) {
        // A trusted extension: the owner of the database may add it.
        try {
            inTransaction(db, [&] { db.exec(QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm SCHEMA public")); });
        } catch (const DbError &) {
            return false;
        }
        schema = trigramSchema(db);
        if (schema.isEmpty())
            return false;
    }
    QSet<QString> present;
    {
        QSqlQuery q = db.exec(QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema() "
                                             "AND tablename = ?"),
                              {table});
        while (q.next())
            present.insert(q.value(0).toString());
    }
    const QStringList cols = storedColumns(db);
    QStringList missing;
    for (const QString &c : cols) {
        if (!present.contains(serverIndexName(c)))
            missing << c;
    }
    if (missing.isEmpty())
        return true;
    inTransaction(db, [&] {
        // An index of text pieces is built several times faster with room
        // to sort its pieces in memory than with the server's default; the
        // room is taken for this transaction only.
        db.exec(QStringLiteral("SET LOCAL maintenance_work_mem = '256MB'"));
        int done = 0;
        for (const QString &c : missing) {
            if (progress)
                progress(100 * done / int(missing.size()));
            db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 USING gin ((coalesce(%3,'')) COLLATE "
                                   "\"und-x-icu\" %4.gin_trgm_ops)")
                        .arg(quoted(serverIndexName(c)), quoted(table), quoted(c), quoted(schema)));
            ++done;
        }
    });
    if (progress)
        progress(100);
    return true;
}

bool keepInFile(Database &db, const std::function<void(int)> &progress)
{
    const QString table = db.tableName(indexedTable());
    if (table.isEmpty())
        return false;
    if (present(db)) {
        catchUp(db);
        return true;
    }
    const QStringList cols = storedColumns(db);
    if (cols.isEmpty())
        return false;
    const QString t = quoted(table), x = quoted(indexName());
    const QString list = joined(cols, {});
    const QString oldValues = joined(cols, QStringLiteral("old."));
    inTransaction(db, [&] {
        if (!db.tableName(indexName()).isEmpty())
            return;   // another workstation made it meanwhile
        // Only the rows' numbers are kept for each piece (detail=none): the
        // index narrows, the Like term decides.
        db.exec(QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(%2, content=%3, "
                               "tokenize='trigram', detail=none, columnsize=0)")
                    .arg(x, list, quoted(table)));
        // The triggers note the rows a write changes, with the texts the
        // index holds for them, in a plain table: writing into the index
        // itself from a trigger costs every save and every imported row
        // a write of the index's own. The noted rows count as candidates of
        // every search until they are taken into the index (catchUp).
        const QString c = quoted(changedName());
        QStringList declared;
        for (const QString &col : cols)
            declared << quoted(col) + QStringLiteral(" TEXT");
        db.exec(QStringLiteral("CREATE TABLE %1 (rowid INTEGER PRIMARY KEY, Indexed INTEGER NOT NULL, %2)")
                    .arg(c, declared.join(QLatin1Char(','))));
        db.exec(QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN "
                               "INSERT OR IGNORE INTO %3 (rowid, Indexed) VALUES (new.rowid, 0); END")
                    .arg(quoted(indexName() + QStringLiteral("_Insert")), t, c));
        db.exec(QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 BEGIN "
                               "INSERT OR IGNORE INTO %3 (rowid, Indexed, %4) VALUES (old.rowid, 1, %5); END")
                    .arg(quoted(indexName() + QStringLiteral("_Delete")), t, c, list, oldValues));
        db.exec(QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF %4 ON %2 BEGIN "
                               "INSERT OR IGNORE INTO %3 (rowid, Indexed, %4) VALUES (old.rowid, 1, %5); END")
                    .arg(quoted(indexName() + QStringLiteral("_Update")), t, c, list, oldValues));
        qint64 total = 0;
        {
            QSqlQuery q = db.exec(QStringLiteral("SELECT count(*) FROM %1").arg(t));
            if (q.next())
                total = q.value(0).toLongLong();
        }
        qint64 last = std::numeric_limits<qint64>::min(), done = 0;
        const QString copy = QStringLiteral("INSERT INTO %1 (rowid, %2) SELECT rowid, %2 FROM %3 WHERE rowid > ?")
                                 .arg(x, list, t);
        while (true) {
            if (progress)
                progress(total > 0 ? int(100 * done / total) : 0);
            QSqlQuery end = db.exec(QStringLiteral("SELECT rowid FROM %1 WHERE rowid > ? ORDER BY rowid LIMIT 1 OFFSET %2")
                                        .arg(t)
                                        .arg(kBatch - 1),
                                    {last});
            if (!end.next()) {
                end.finish();
                db.exec(copy, {last});
                break;
            }
            const qint64 upTo = end.value(0).toLongLong();
            end.finish();
            db.exec(copy + QStringLiteral(" AND rowid <= ?"), {last, upTo});
            last = upTo;
            done += kBatch;
        }
    });
    if (progress)
        progress(100);
    return true;
}

} // namespace

QString indexedTable() { return QStringLiteral("Documents"); }
QString indexName() { return QStringLiteral("Documents_Text"); }
QString changedName() { return QStringLiteral("Documents_Text_Changed"); }

const QStringList &columns()
{
    // The text columns of the search window and of report criteria.
    static const QStringList names = {
        QStringLiteral("Document_Title"), QStringLiteral("Document_Type"), QStringLiteral("Document_File_Number"),
        QStringLiteral("Document_Code_ISBN"), QStringLiteral("Database_Reference_Number"),
        QStringLiteral("Document_Criticality"), QStringLiteral("Work_Station_File"),
        QStringLiteral("Location_Building"), QStringLiteral("Office_Department"), QStringLiteral("Owner"),
        QStringLiteral("Job_Title"), QStringLiteral("Document_Description"), QStringLiteral("Reviewer"),
        QStringLiteral("Project_Applicability"), QStringLiteral("Issuing_Authority"), QStringLiteral("Author"),
        QStringLiteral("Issue_Edition"), QStringLiteral("Date_Issue_"), QStringLiteral("Revision"),
        QStringLiteral("KeyWords"), QStringLiteral("On_Loan"), QStringLiteral("On_Loan_To_Name"),
        QStringLiteral("On_Loan_To_Company"), QStringLiteral("On_Loan_To_Telephone"),
        QStringLiteral("On_Loan_To_Fax"), QStringLiteral("On_Loan_To_EMail"), QStringLiteral("On_Loan_To_Date_"),
        QStringLiteral("On_Loan_To_Return_Date_"), QStringLiteral("Order_Details_Company"),
        QStringLiteral("Order_Account_Number"), QStringLiteral("Order_Telephone"), QStringLiteral("Order_Fax"),
        QStringLiteral("Order_EMail"),
    };
    return names;
}

bool foldsAlike(char32_t c)
{
    if (c == 0 || c > 0x10FFFF)
        return false;
    const char32_t folded = QChar::toCaseFolded(c);
    // Latin: the index folds every letter the program takes as an equal.
    if (folded < 0x250)
        return true;
    // Greek, Cyrillic and its supplement, but for the few letters whose
    // other forms were added to Unicode after the index's own table.
    if (folded >= 0x370 && folded < 0x530) {
        switch (folded) {
        case 0x3F3: case 0x432: case 0x434: case 0x43E: case 0x441: case 0x442: case 0x44A: case 0x463:
        case 0x529: case 0x52B: case 0x52D: case 0x52F:
            return false;
        default:
            return true;
        }
    }
    // A character without letter case (a digit, a sign, Han, Kana...)
    // stands for itself in both.
    return folded == c && QChar::toUpper(c) == c && QChar::toLower(c) == c && QChar::toTitleCase(c) == c;
}

QStringList trigrams(const QString &pattern)
{
    QStringList out;
    const QByteArray utf8 = pattern.toUtf8();
    const TextMatch::Pattern compiled(std::string_view(utf8.constData(), size_t(utf8.size())));
    for (const std::u32string &run : compiled.literalRuns()) {
        for (size_t i = 0; i + 3 <= run.size(); ++i) {
            if (!foldsAlike(run[i]) || !foldsAlike(run[i + 1]) || !foldsAlike(run[i + 2]))
                continue;
            const QString piece = QString::fromUcs4(run.data() + i, 3);
            if (!out.contains(piece))
                out << piece;
        }
    }
    // Spread over the pattern when there are many.
    if (out.size() > kMostPieces) {
        QStringList some;
        for (int k = 0; k < kMostPieces; ++k)
            some << out[k * int(out.size()) / kMostPieces];
        out = some;
    }
    return out;
}

SqlPart narrowing(Database &db, const QString &storedTable, const QString &storedColumn, const QString &pattern)
{
    if (db.server() || storedTable.compare(indexedTable(), Qt::CaseInsensitive) != 0)
        return {};
    bool covered = false;
    for (const QString &c : columns())
        covered = covered || c.compare(storedColumn, Qt::CaseInsensitive) == 0;
    if (!covered)
        return {};
    const QStringList pieces = trigrams(pattern);
    if (pieces.isEmpty() || !present(db))
        return {};
    QStringList quotedPieces;
    for (QString p : pieces)
        quotedPieces << QLatin1Char('"') + p.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    // Every column's text is in the index together: a row holding the
    // pieces anywhere is a candidate, and the Like term decides.
    SqlPart part;
    part.sql = QStringLiteral("(rowid IN (SELECT rowid FROM %1 WHERE %1 MATCH ?) OR rowid IN (SELECT rowid FROM %2))")
                   .arg(quoted(indexName()), quoted(changedName()));
    part.values << quotedPieces.join(QStringLiteral(" AND "));
    return part;
}

bool present(Database &db)
{
    if (db.server()) {
        QSqlQuery q = db.exec(QStringLiteral("SELECT 1 FROM pg_indexes WHERE schemaname = current_schema() "
                                             "AND indexname = ?"),
                              {serverIndexName(columns().first())});
        return q.next();
    }
    return !db.tableName(indexName()).isEmpty() && !db.tableName(changedName()).isEmpty();
}

void catchUp(Database &db)
{
    if (db.server() || !present(db))
        return;
    {
        QSqlQuery any = db.exec(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(quoted(changedName())));
        if (!any.next())
            return;
    }
    const QString table = db.tableName(indexedTable());
    QStringList cols;
    for (const ColumnDesc &d : db.columnDescs(changedName())) {
        if (d.name.compare(QLatin1String("rowid"), Qt::CaseInsensitive) != 0
            && d.name.compare(QLatin1String("Indexed"), Qt::CaseInsensitive) != 0)
            cols << d.name;
    }
    const QString list = joined(cols, {});
    const QString x = quoted(indexName()), c = quoted(changedName());
    // A batch of rows a transaction, so that other workstations' saves do
    // not wait long for the index of a large import: between two, a save
    // waiting for the lock has it.
    const QString upTo = QStringLiteral(" WHERE rowid <= ?");
    for (bool first = true;; first = false) {
        if (!first)
            db.letWaitingWritersIn();
        qint64 last = 0;
        bool more = false;
        {
            QSqlQuery end = db.exec(QStringLiteral("SELECT rowid FROM %1 ORDER BY rowid LIMIT 1 OFFSET %2")
                                        .arg(c)
                                        .arg(kBatch - 1));
            more = end.next();
            last = more ? end.value(0).toLongLong() : std::numeric_limits<qint64>::max();
        }
        inTransaction(db, [&] {
            // What the index holds for the rows goes, then what they hold
            // now comes in: a few statements, whatever the number of rows.
            db.exec(QStringLiteral("INSERT INTO %1 (%1, rowid, %2) SELECT 'delete', rowid, %2 FROM %3 "
                                   "WHERE Indexed = 1 AND rowid <= ?")
                        .arg(x, list, c),
                    {last});
            db.exec(QStringLiteral("INSERT INTO %1 (rowid, %2) SELECT rowid, %2 FROM %3 WHERE rowid IN "
                                   "(SELECT rowid FROM %4%5)")
                        .arg(x, list, quoted(table), c, upTo),
                    {last});
            db.exec(QStringLiteral("DELETE FROM %1%2").arg(c, upTo), {last});
        });
        if (!more)
            break;
    }
}

bool keep(Database &db, const std::function<void(int)> &progress)
{
    return db.server() ? keepOnServer(db, progress) : keepInFile(db, progress);
}

void drop(Database &db)
{
    inTransaction(db, [&] {
        if (db.server()) {
            for (const QString &c : columns())
                db.exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(quoted(serverIndexName(c))));
            return;
        }
        for (const char *suffix : {"_Insert", "_Delete", "_Update"})
            db.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(quoted(indexName() + QLatin1String(suffix))));
        db.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(quoted(indexName())));
        db.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(quoted(changedName())));
    });
}

} // namespace TextIndex
