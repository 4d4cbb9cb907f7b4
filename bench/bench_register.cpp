// SPDX-License-Identifier: GPL-3.0-or-later
// Measures the register on 100,000 synthetic entries: opening in title order,
// moving, finding, counting and re-reading, each beside the same query run
// straight on SQLite; the search's finds near by and far away, re-ordering
// by each order column and goto; and the process's peak memory with the
// register open. Then the same register on a private PostgreSQL server:
// opening, Next, Find First and a save, each beside the same statements run
// straight through libpq (see benchserver.cpp).
//
//   build/bench_register [entries] [--files-only]
//
// With 1000000 entries (or any other count) the same figures come for a
// register of that size; the register's file size and the making of its
// index of text pieces (as for a register opened without one) come first.

#include "benchserver.h"
#include "benchsupport.h"
#include "data/settings/messages.h"
#include "data/settings/runstate.h"
#include "gui/common/widgetbinding.h"
#include "data/register/registersession.h"
#include "data/search/registersearch.h"
#include "data/calendar/datecodec.h"
#include "data/db/backup.h"
#include "data/db/catalog.h"
#include "data/db/datafolder.h"
#include "data/db/dialect.h"
#include "data/db/sqlitedialect.h"
#include "data/db/starterfolder.h"
#include "data/db/bounddatasource.h"
#include "data/db/database.h"
#include "data/db/recordset.h"
#include "data/db/textindex.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sqlite3.h>

namespace {



void fill(const QString &path, int n)
{
    Database db(path);
    db.beginTrans();
    QSqlQuery q(db.sql());
    // The title's sort key is written as Pellory writes it with every title.
    q.prepare(QStringLiteral("INSERT INTO Documents (Document_Title, Title_Key, Document_Type, Author, Date_Issue, "
                             "Date_Issue_, Document_Description, KeyWords, On_Loan, Vorne) "
                             "VALUES (?,?,?,?,?,?,?,?,?,?)"));
    for (int i = 0; i < n; ++i) {
        const QString title = syntheticTitle();
        q.addBindValue(title);
        q.addBindValue(sortKeyOf(title));
        bindSyntheticFields(q, i);
        q.exec();
    }
    // One entry that sorts near the end and is found by its unusual word.
    db.exec(QStringLiteral("INSERT INTO Documents (Document_Title, Title_Key, KeyWords, Date_Issue_) "
                           "VALUES ('Öl zzneedle report', ?, 'x', '2001,02,03')"), {sortKeyOf(QStringLiteral("Öl zzneedle report"))});
    // And one that sorts at the start.
    db.exec(QStringLiteral("INSERT INTO Documents (Document_Title, Title_Key, KeyWords, Date_Issue_) "
                           "VALUES ('aaa zzearly report', ?, 'x', '2001,02,03')"), {sortKeyOf(QStringLiteral("aaa zzearly report"))});
    db.commitTrans();
    // The rows go into the index of text pieces as at the end of an import.
    QElapsedTimer t;
    t.start();
    TextIndex::catchUp(db);
    std::printf("the written rows taken into the index of text pieces in %.0f ms\n", ms(t));
}

struct Raw {
    sqlite3 *db = nullptr;
    explicit Raw(const QString &path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        registerTextFunctions(db);
    }
    ~Raw() { sqlite3_close(db); }
    // Runs a query to its end; returns the number of rows.
    long run(const char *sql, const char *param = nullptr, const char *param2 = nullptr)
    {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        if (param)
            sqlite3_bind_text(st, 1, param, -1, SQLITE_TRANSIENT);
        if (param2)
            sqlite3_bind_text(st, 2, param2, -1, SQLITE_TRANSIENT);
        long rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW)
            ++rows;
        sqlite3_finalize(st);
        return rows;
    }
};


SearchConditions twoTerms(const QString &title)
{
    SearchConditions c;
    c.top = {QStringLiteral("Document_Title"), Term::Op::Like, title};
    c.join = Criteria::Join::And;
    c.bottom = {QStringLiteral("Date_Issue_"), Term::Op::Greater, QStringLiteral("2000,01,01")};
    return c;
}

// The search, goto and entry order as the main window runs them, through a
// register session with every column bound to a field.
void searchAndOrder(const QString &folder, Raw &raw)
{
    RunState state;
    state.DataPath = folder + QLatin1Char('/');
    ScriptedMessages messages;
    RegisterSession session(state, messages);
    QList<QLineEdit *> fields;
    for (const Catalog::Column &c : Catalog::documents().columns) {
        if (c.type == Catalog::Type::Blob)
            continue;
        auto *e = new QLineEdit;
        fields << e;
        WidgetBinding::bind(session.source(), e, QString::fromLatin1(c.name));
    }
    // As the main window opens it: the title keys and the date twins are
    // looked over first.
    QElapsedTimer opening;
    opening.start();
    session.open();
    std::printf("\nopen through the register session, keys and date twins checked %8.2f ms\n", ms(opening));
    RecordSet *rs = session.source().recordset();
    const int n = rs->recordCount();
    std::printf("\nsearch: Document_Title Like '*V*' and Date_Issue_ > '2000,01,01', on the register in title order\n");

    using namespace RegisterSearch;
    // Titles holding 42 in their number: one entry in 40 or so, spread over
    // every order.
    const SearchConditions near = twoTerms(QStringLiteral("42"));
    int missed = 0;
    auto found = [&](Outcome o) { missed += o != Outcome::Found; };

    // How far each find moved, to show the matches were near.
    int farthest = 0;
    int from = 0;
    auto mark = [&] { from = rs->position(); };
    auto moved = [&] { farthest = std::max(farthest, std::abs(rs->position() - from)); };

    const double firstNear = medianMs(21, [&] { found(findFirst(session, near)); }, mark);
    moved();
    // Next and Previous from the middle of the register.
    while (rs->position() < n / 2)
        found(findNext(session, near));
    const int middle = rs->position();
    const double nextNear = medianMs(51, [&] { mark(); found(findNext(session, near)); moved(); });
    const double previousNear = medianMs(51, [&] { mark(); found(findPrevious(session, near)); moved(); });
    std::printf("Find First, match near                    %8.2f ms\n", firstNear);
    std::printf("Find Next, match near (from %d)        %8.2f ms a press\n", middle + 1, nextNear);
    std::printf("Find Previous, match near                 %8.2f ms a press\n", previousNear);
    std::printf("   (each of these matches lay at most %d entries away)\n", farthest);

    // Matches at the far end of the register: one entry sorts last, one first.
    const SearchConditions last = twoTerms(QStringLiteral("zzneedle"));
    const SearchConditions first = twoTerms(QStringLiteral("zzearly"));
    const double rawFar = medianMs(5, [&] {
        raw.run("SELECT rowid FROM Documents WHERE pellory_like(?, coalesce(Document_Title,'')) "
                "AND coalesce(Date_Issue_,'') > ? COLLATE UNOCASE", "*zzneedle*", "2000,01,01");
    });
    const auto toFirst = [&] { session.first(); };
    const auto toLast = [&] { session.last(); };
    const double firstFar = medianMs(5, [&] { found(findFirst(session, last)); }, toFirst);
    const int farAt = rs->position();
    const double nextFar = medianMs(5, [&] { found(findNext(session, last)); }, toFirst);
    const double previousFar = medianMs(5, [&] { found(findPrevious(session, first)); }, toLast);
    std::printf("Find First, match at the far end (%d)  %8.2f ms   (SQLite alone %.2f ms, ratio %.2f)\n",
                farAt + 1, firstFar, rawFar, firstFar / rawFar);
    std::printf("Find Next, match at the far end           %8.2f ms   (ratio %.2f)\n", nextFar, nextFar / rawFar);
    std::printf("Find Previous, match at the far end       %8.2f ms   (ratio %.2f)\n", previousFar, previousFar / rawFar);

    std::printf("\nre-order to the first entry, by each column (beside SQLite alone: the same rows in\n"
                "plain byte order, no collation of the program's):\n");
    double slowest = 0;
    for (const QString &column : RegisterSession::orderColumns()) {
        const double t = medianMs(3, [&] { session.reorder(column); });
        // The title is read in the order of its key column, as at opening.
        const QString by = column == RegisterSession::titleOrder() ? QStringLiteral("Title_Key") : column;
        const QByteArray plain = QStringLiteral("SELECT rowid FROM Documents ORDER BY %1, rowid").arg(by).toUtf8();
        const double alone = medianMs(3, [&] { raw.run(plain.constData()); });
        slowest = std::max(slowest, t);
        std::printf("   %-28s %8.2f ms   (SQLite alone %.2f ms, ratio %.2f)\n", qPrintable(column), t, alone,
                    t / alone);
    }
    QElapsedTimer t;
    t.start();
    session.updateOrder();
    std::printf("Update Entry Order                        %8.2f ms\n", ms(t));
    session.reorder(RegisterSession::titleOrder());

    // Goto entry numbers spread over the register, the far end included.
    QStringList numbers;
    for (int k = 0; k < 21; ++k)
        numbers << QString::number(1 + qint64(n - 1) * k / 20);
    int which = 0;
    const double gotoMs = medianMs(21, [&] { found(gotoEntry(session, numbers[which++ % numbers.size()])); });
    std::printf("goto an entry number                      %8.2f ms\n", gotoMs);
    if (missed)
        std::printf("   %d finds MISSED\n", missed);
    std::printf("\ntargets: find within 100 entries < 2 ms, find across the register < 1.5 x SQLite alone,\n"
                "         re-order < 300 ms (slowest %.0f ms), goto < 5 ms\n", slowest);
    qDeleteAll(fields);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const bool filesOnly = args.contains(QStringLiteral("--files-only"));
    int n = 100000;
    for (const QString &a : args) {
        if (!a.startsWith(QLatin1Char('-')))
            n = a.toInt();
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Document.MDB"));
    StarterData::writeDataFolder(dir.path(), StarterData::Content::SchemaOnly);
    QElapsedTimer t;
    t.start();
    fill(path, n);
    std::printf("register of %d entries written in %.0f ms (its index of text pieces kept in step)\n", n + 1, ms(t));
    {
        // The file as an earlier version kept it (without the index), and
        // the index made when such a register is first opened.
        const QString plain = dir.filePath(QStringLiteral("plain.db"));
        QFile::copy(path, plain);
        {
            Database db(plain);
            TextIndex::drop(db);
            db.exec(QStringLiteral("VACUUM"));
        }
        const double withIndex = double(QFileInfo(path).size()), without = double(QFileInfo(plain).size());
        std::printf("register file %8.1f MB   (without the index %.1f MB, ratio %.2f; target <= 1.5)\n",
                    withIndex / 1048576.0, without / 1048576.0, withIndex / without);
        Database db(plain);
        t.restart();
        TextIndex::keep(db);
        std::printf("index of text pieces made for a register without one %8.0f ms\n\n", ms(t));
    }

    // Opening to the first entry, with every column bound to a field as the
    // main window does.
    BoundDataSource source;
    const QList<QLineEdit *> fields = bindRegisterFields(source);
    source.setDatabaseName(path);
    source.setRecordSource(QStringLiteral("select * from Documents order by Document_Title"));
    t.restart();
    source.refresh();
    source.moveFirst();
    const double openMs = ms(t);

    Raw raw(path);
    t.restart();
    raw.run("SELECT rowid FROM Documents ORDER BY Title_Key, rowid");
    raw.run("SELECT * FROM Documents WHERE rowid = 1");
    const double rawOpenMs = ms(t);
    std::printf("open in title order to the first entry   %8.2f ms   (SQLite alone %.2f ms, ratio %.2f)\n",
                openMs, rawOpenMs, openMs / rawOpenMs);

    t.restart();
    for (int i = 0; i < 1000; ++i)
        source.moveNext();
    const double movesMs = ms(t);
    std::printf("1,000 Next moves                          %8.2f ms   (%.3f ms a move)\n", movesMs, movesMs / 1000);

    RecordSet *rs = source.recordset();
    const Criteria needle = Criteria::where(QStringLiteral("Document_Title"), Term::Op::Like,
                                            QStringLiteral("*zzneedle*"));
    t.restart();
    const bool found = source.findFirst(needle);
    const double findMs = ms(t);
    t.restart();
    raw.run("SELECT rowid FROM Documents WHERE pellory_like(?, coalesce(Document_Title,''))", "*zzneedle*");
    const double rawFindMs = ms(t);
    std::printf("Find First, Like near the end (%s)     %8.2f ms   (SQLite alone %.2f ms, ratio %.2f)\n",
                found ? "found" : "MISSED", findMs, rawFindMs, findMs / rawFindMs);
    std::printf("   found at position %d of %d\n", rs->position() + 1, rs->recordCount());

    const Criteria common = Criteria::where(QStringLiteral("Document_Title"), Term::Op::Like, QStringLiteral("Pump*"));
    source.moveFirst();
    t.restart();
    source.findNext(common);
    const double findNextMs = ms(t);
    std::printf("Find Next, Like                           %8.2f ms\n", findNextMs);

    // Saving one edited entry: the check that nobody changed it meanwhile,
    // then the write, each in its own transaction as the window does it.
    QLineEdit *author = nullptr;
    for (QLineEdit *e : fields)
        if (e->objectName() == QLatin1String("Author"))
            author = e;
    const int saves = 200;
    t.restart();
    for (int i = 0; i < saves; ++i) {
        author->setText(QStringLiteral("Saved author %1").arg(i));
        source.saveBoundFields();
    }
    const double saveMs = ms(t) / saves;
    t.restart();
    for (int i = 0; i < saves; ++i)
        raw.run("UPDATE Documents SET Author = 'x' WHERE rowid = 1");
    const double rawSaveMs = ms(t) / saves;
    std::printf("save one edited entry, checked            %8.2f ms   (SQLite update alone %.2f ms, ratio %.2f)\n",
                saveMs, rawSaveMs, saveMs / rawSaveMs);

    t.restart();
    const int count = source.recordCount();
    const double countMs = ms(t);
    std::printf("record count (%d)                     %8.3f ms\n", count, countMs);

    t.restart();
    source.refresh();
    const double refreshMs = ms(t);
    std::printf("re-read the set                           %8.2f ms\n", refreshMs);

    searchAndOrder(dir.path(), raw);

    // The look for damage before the first write of a run: on a thread of
    // its own, started when the register opens, so the first entry does not
    // wait for it.
    t.restart();
    const std::optional<QString> damage = sqliteDialect().checkForDamage(path);
    std::printf("\nlook for damage (quick_check, %s)         %8.2f ms   (on its own thread)\n",
                damage && damage->isEmpty() ? "sound" : "NOT SOUND", ms(t));
    // A backup of the four databases, copied a little at a time and checked.
    t.restart();
    const Backup::Result backup = Backup::run(DataFolder(dir.path()), QDateTime::currentDateTime());
    std::printf("backup of the data folder (%s)           %8.2f ms   (on its own thread)\n",
                backup.ok() ? "checked" : "FAILED", ms(t));

    std::printf("\npeak memory with the register open       %8.1f MB\n", peakKiB() / 1024.0);
    std::printf("\ntargets: open < 300 ms, move < 1 ms, find < 50 ms, checked save < 2 ms, peak memory < 120 MB\n");
    qDeleteAll(fields);
    if (!filesOnly)
        benchServer(dir.path());
    return 0;
}
