// Measures the register on 100,000 synthetic entries: opening in title order,
// moving, finding, counting and re-reading, each beside the same query run
// straight on SQLite, and the process's peak memory with the register open.
//
//   build/bench_register [entries]

#include "app/widgetbinding.h"
#include "db/catalog.h"
#include "db/sqlitedialect.h"
#include "db/starterfolder.h"
#include "db/bounddatasource.h"
#include "db/database.h"
#include "db/recordset.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>

namespace {

double ms(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e6; }

long peakKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

void fill(const QString &path, int n)
{
    static const char *words[] = {"Pump", "Valve", "Safety", "Manual", "Boiler", "Électrique", "Survey",
                                  "Drawing", "Policy", "Audit", "Crane", "Hydraulic", "Welding", "Öl"};
    Database db(path);
    db.beginTrans();
    QSqlQuery q(db.sql());
    q.prepare(QStringLiteral("INSERT INTO Documents (Document_Title, Document_Type, Author, Date_Issue, "
                             "Date_Issue_, Document_Description, KeyWords, On_Loan, Vorne) "
                             "VALUES (?,?,?,?,?,?,?,?,?)"));
    auto *rng = QRandomGenerator::global();
    for (int i = 0; i < n; ++i) {
        const QString title = QStringLiteral("%1 %2 %3")
                                  .arg(QString::fromUtf8(words[rng->bounded(14)]),
                                       QString::fromUtf8(words[rng->bounded(14)]))
                                  .arg(rng->bounded(1000000), 6, 10, QLatin1Char('0'));
        q.addBindValue(title);
        q.addBindValue(QStringLiteral("Manual"));
        q.addBindValue(QStringLiteral("Author %1").arg(i % 500));
        q.addBindValue(QStringLiteral("05,Mar,1998"));
        q.addBindValue(QStringLiteral("1998,03,05"));
        q.addBindValue(QStringLiteral("Synthetic entry number %1 for measuring.").arg(i));
        q.addBindValue(QStringLiteral("bench synthetic"));
        q.addBindValue(QStringLiteral("Off Loan"));
        q.addBindValue(QStringLiteral("Vorne"));
        q.exec();
    }
    // One entry that sorts near the end and is found by its unusual word.
    db.exec(QStringLiteral("INSERT INTO Documents (Document_Title, KeyWords) VALUES ('Öl zzneedle report', 'x')"));
    db.commitTrans();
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
    long run(const char *sql, const char *param = nullptr)
    {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        if (param)
            sqlite3_bind_text(st, 1, param, -1, SQLITE_TRANSIENT);
        long rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW)
            ++rows;
        sqlite3_finalize(st);
        return rows;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Document.MDB"));
    StarterData::writeDatabase(dir.path(), QStringLiteral("Document.MDB"), StarterData::Content::SchemaOnly);
    QElapsedTimer t;
    t.start();
    fill(path, n);
    std::printf("register of %d entries written in %.0f ms\n\n", n + 1, ms(t));

    // Opening to the first entry, with every column bound to a field as the
    // main window does.
    BoundDataSource source;
    QList<QLineEdit *> fields;
    for (const Catalog::Column &c : Catalog::documents().columns) {
        if (c.type != Catalog::Type::Text)
            continue;
        auto *e = new QLineEdit;
        e->setObjectName(QString::fromLatin1(c.name));
        fields << e;
        WidgetBinding::bind(source, e, QString::fromLatin1(c.name));
    }
    source.setDatabaseName(path);
    source.setRecordSource(QStringLiteral("select * from Documents order by Document_Title"));
    t.restart();
    source.refresh();
    source.moveFirst();
    const double openMs = ms(t);

    Raw raw(path);
    t.restart();
    raw.run("SELECT rowid FROM Documents ORDER BY Document_Title COLLATE UNOCASE, rowid");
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

    std::printf("\npeak memory with the register open       %8.1f MB\n", peakKiB() / 1024.0);
    std::printf("\ntargets: open < 300 ms, move < 1 ms, find < 50 ms, checked save < 2 ms, peak memory < 120 MB\n");
    qDeleteAll(fields);
    return 0;
}
