// SPDX-License-Identifier: GPL-3.0-or-later
#include "benchserver.h"
#include "benchsupport.h"
#include "gui/common/widgetbinding.h"
#include "data/db/bounddatasource.h"
#include "data/db/catalog.h"
#include "data/db/database.h"
#include "data/db/datafolder.h"
#include "data/db/query.h"
#include "data/db/recordset.h"
#include "data/db/transfer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <libpq-fe.h>
#include <vector>

// Uses the server named by PELLORY_PG_STATE if it is set; otherwise starts one through the script,
// waits up to 120 s for it, and sets ours so the destructor stops it.
bool BenchServer::start()
{
    QString stateFile = qEnvironmentVariable("PELLORY_PG_STATE");
    if (stateFile.isEmpty()) {
        stateFile = QDir::temp().filePath(QStringLiteral("pellory-bench-pg-%1.state").arg(QCoreApplication::applicationPid()));
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral(PELLORY_PG_SCRIPT), {QStringLiteral("start"), stateFile, QStringLiteral("durable")});
        if (!p.waitForFinished(120000) || p.exitCode() != 0)
            return false;
        ours = true;
    }
    state = stateFile;
    QFile f(stateFile);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // The state file holds the server's folder; its pgpass is exported for libpq, and server.env
    // gives host, port and user.
    const QString folder = QString::fromUtf8(f.readAll()).trimmed();
    qputenv("PGPASSFILE", QFile::encodeName(folder + QStringLiteral("/pgpass")));
    QFile env(folder + QStringLiteral("/server.env"));
    if (!env.open(QIODevice::ReadOnly))
        return false;
    for (const QString &line : QString::fromUtf8(env.readAll()).split(QLatin1Char('\n'))) {
        // Only the first '=' splits a line, so values may contain '='; lines with other keys are
        // ignored.
        const QString key = line.section(QLatin1Char('='), 0, 0), value = line.section(QLatin1Char('='), 1);
        if (key == QLatin1String("host"))
            host = value;
        else if (key == QLatin1String("port"))
            port = value.toInt();
        else if (key == QLatin1String("user"))
            user = value;
    }
    // Succeeds only when server.env gave a positive port.
    return port > 0;
}

BenchServer::~BenchServer()
{
    // A server named by PELLORY_PG_STATE was not started here and is left running.
    if (!ours)
        return;
    QProcess p;
    p.start(QStringLiteral(PELLORY_PG_SCRIPT), {QStringLiteral("stop"), state});
    p.waitForFinished(120000);
}

ServerAddress BenchServer::address(const QString &database) const
{
    ServerAddress a;
    a.host = host;
    a.port = port;
    a.user = user;
    a.database = database;
    a.schema = QStringLiteral("public");
    return a;
}

// Drops and recreates the database, so anything in it is lost; the name goes into the SQL unquoted
// and must be a plain identifier.
QString BenchServer::registerFolder(const QString &folder, const QString &database) const
{
    {
        Database admin(address(QStringLiteral("postgres")), false);
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(database));
        admin.exec(QStringLiteral("CREATE DATABASE %1").arg(database));
    }
    QDir().mkpath(folder);
    // The connection file lets the folder be opened as a register on this database; the path
    // returned is absolute and ends with '/'.
    QFile conf(QDir(folder).filePath(DataFolder::connectionFileName()));
    conf.open(QIODevice::WriteOnly);
    conf.write(QStringLiteral("host = %1\nport = %2\ndatabase = %3\nuser = %4\n")
                   .arg(host)
                   .arg(port)
                   .arg(database, user)
                   .toUtf8());
    return QDir(folder).absolutePath() + QLatin1Char('/');
}

namespace {

// Straight through libpq: a connection of its own, statements with their
// values sent apart, every row read to the end.
struct Raw {
    PGconn *conn = nullptr;
    QByteArray info;
    explicit Raw(const BenchServer &s, const QString &database)
        : info(QStringLiteral("host=%1 port=%2 user=%3 dbname=%4").arg(s.host).arg(s.port).arg(s.user, database).toUtf8())
    {
    }
    ~Raw() { PQfinish(conn); }
    // A new connection on each call, closing the one before; unqualified table names then resolve
    // in the register schema.
    void connect()
    {
        PQfinish(conn);
        conn = PQconnectdb(info.constData());
        run("SET search_path TO register");
    }
    // Runs one statement; returns the number of rows, -1 on failure.
    long run(const char *sql, const std::vector<QByteArray> &values = {})
    {
        std::vector<const char *> p;
        for (const QByteArray &v : values)
            p.push_back(v.constData());
        PGresult *r = values.empty() ? PQexec(conn, sql)
                                     : PQexecParams(conn, sql, int(p.size()), nullptr, p.data(), nullptr, nullptr, 0);
        const ExecStatusType st = PQresultStatus(r);
        long rows = -1;
        if (st == PGRES_TUPLES_OK || st == PGRES_COMMAND_OK) {
            rows = PQntuples(r);
            // Every value is fetched, so the baseline pays for reading each row as a record set
            // does.
            for (int i = 0; i < PQntuples(r); ++i)
                for (int c = 0; c < PQnfields(r); ++c)
                    (void)PQgetvalue(r, i, c);
        } else {
            std::fprintf(stderr, "raw statement failed: %s\n", PQresultErrorMessage(r));
        }
        PQclear(r);
        return rows;
    }
    // The keys in title order, as the record set reads them.
    std::vector<QByteArray> keys()
    {
        // Same order as the record set: case folded through pellory_nocase, nulls first, rowid
        // breaking ties.
        PGresult *r = PQexec(conn, "SELECT rowid FROM \"Documents\" ORDER BY \"Document_Title\" COLLATE pellory_nocase "
                                   "NULLS FIRST, rowid");
        std::vector<QByteArray> out;
        out.reserve(size_t(PQntuples(r)));
        for (int i = 0; i < PQntuples(r); ++i)
            out.emplace_back(PQgetvalue(r, i, 0));
        PQclear(r);
        return out;
    }
};

// The columns a window shows, as the record set reads a row.
QByteArray rowSql()
{
    // Every column of Documents except blobs, read by rowid.
    QStringList cols;
    for (const Catalog::Column &c : Catalog::documents().columns) {
        if (c.type != Catalog::Type::Blob)
            cols << quoteIdent(QString::fromLatin1(c.name));
    }
    return QStringLiteral("SELECT %1 FROM \"Documents\" WHERE rowid = $1").arg(cols.join(QLatin1Char(','))).toUtf8();
}

void line(const char *what, double mine, double raw, const char *unit = "ms")
{
    // Ratio is mine over libpq; 3.0 ms against 2.0 ms gives 1.50.
    std::printf("%-42s %8.3f %s   (libpq alone %.3f %s, ratio %.2f)\n", what, mine, unit, raw, unit, mine / raw);
}

} // namespace

void benchServer(const QString &filesFolder)
{
    std::printf("\n--- the same register on a PostgreSQL server ---\n");
    BenchServer server;
    if (!server.start()) {
        std::printf("no private server could be started (scripts/pg-private.sh): skipped\n");
        return;
    }
    const QString database = QStringLiteral("pellory_bench_%1").arg(QCoreApplication::applicationPid());
    QTemporaryDir dir;
    const QString folder = server.registerFolder(dir.path() + QStringLiteral("/Data"), database);
    QElapsedTimer t;
    t.start();
    Transfer::copyRegister(DataFolder(filesFolder + QLatin1Char('/')), DataFolder(folder));
    std::printf("register copied onto the server and checked (pellory-move) in %.0f ms\n", ms(t));
    // A far match in either order: the server puts accented titles among
    // their plain letters, so the files' needle is not near the end here.
    const QString path = folder + QStringLiteral("Document.MDB");
    {
        Database db(path);
        // Adds the far match that Find First looks for; VACUUM (ANALYZE) then brings the table's
        // statistics up to date with the copied rows.
        db.exec(QStringLiteral("INSERT INTO Documents (Document_Title, KeyWords) VALUES ('zzz zzfar report', 'x')"));
        db.exec(QStringLiteral("VACUUM (ANALYZE) Documents"));
    }
    // Closed so that the first timed open has to make a connection of its own.
    Database::closeIdleConnections();
    Raw raw(server, database);
    const QByteArray row = rowSql();

    // Opening to the first entry, every text column bound, on a new
    // connection; beside a new libpq connection, the keys and the first row.
    double openMs = 0, rawOpenMs = 0;
    {
        // Five runs each; after sorting, index 2 is the median.
        std::vector<double> mine, plain;
        for (int i = 0; i < 5; ++i) {
            Database::closeIdleConnections();
            // A new source with new fields on each run, so nothing is kept from the run before.
            BoundDataSource source;
            const QList<QLineEdit *> fields = bindRegisterFields(source);
            source.setDatabaseName(path);
            source.setRecordSource(QStringLiteral("select * from Documents order by Document_Title"));
            t.restart();
            source.refresh();
            source.moveFirst();
            mine.push_back(ms(t));
            qDeleteAll(fields);
            t.restart();
            raw.connect();
            const std::vector<QByteArray> keys = raw.keys();
            // keys.front() needs at least one row; the row inserted above ensures it.
            raw.run(row.constData(), {keys.front()});
            plain.push_back(ms(t));
        }
        std::sort(mine.begin(), mine.end());
        std::sort(plain.begin(), plain.end());
        openMs = mine[2];
        rawOpenMs = plain[2];
    }
    line("open in title order to the first entry", openMs, rawOpenMs);

    BoundDataSource source;
    const QList<QLineEdit *> fields = bindRegisterFields(source);
    QLineEdit *author = nullptr;
    for (QLineEdit *e : fields) {
        if (e->objectName() == QLatin1String("Author"))
            author = e;
    }
    source.setDatabaseName(path);
    source.setRecordSource(QStringLiteral("select * from Documents order by Document_Title"));
    source.refresh();
    const std::vector<QByteArray> keys = raw.keys();

    // Next: each move reads its row.
    constexpr int kMoves = 1000;
    t.restart();
    // Timed per move; the libpq side reads keys 1 to 1000, so the register needs at least 1,001
    // rows.
    for (int i = 0; i < kMoves; ++i)
        source.moveNext();
    const double nextMs = ms(t) / kMoves;
    t.restart();
    for (int i = 1; i <= kMoves; ++i)
        raw.run(row.constData(), {keys[size_t(i)]});
    const double rawNextMs = ms(t) / kMoves;
    line("Next (a move, its row read)", nextMs, rawNextMs);

    // Find First of a Like at the far end of the set: after the near
    // batches, one pass over the table names the matches.
    const Criteria far = Criteria::where(QStringLiteral("Document_Title"), Term::Op::Like, QStringLiteral("*zzfar*"));
    const QVariant pattern = postgresDialect().likeValue(QStringLiteral("*zzfar*"));
    const QByteArray findSql = QByteArrayLiteral("SELECT rowid FROM \"Documents\" WHERE 1 = 1 AND "
                                                 "(coalesce(\"Document_Title\",'') COLLATE \"und-x-icu\" ~* $1)");
    bool found = true;
    // Between timed finds the source goes back to the first entry; found becomes false after any
    // miss and stays false.
    const double findMs = medianMs(5, [&] { found = found && source.findFirst(far); }, [&] { source.moveFirst(); });
    const int foundAt = source.recordset()->position();
    const double rawFindMs = medianMs(5, [&] { raw.run(findSql.constData(), {pattern.toString().toUtf8()}); });
    line(found ? "Find First, Like at the far end" : "Find First, Like at the far end (MISSED)", findMs, rawFindMs);
    // Position is counted from zero, hence +1.
    std::printf("   found at position %d of %d\n", foundAt + 1, source.recordCount());

    // A save: the check that nobody changed the entry meanwhile and the
    // write, in one transaction that holds the register's write turn, then
    // the row read again; beside the same statements through libpq, and a
    // lone UPDATE for scale.
    source.moveFirst();
    // Every save writes the first entry in title order, and the libpq saves use the same row.
    const QByteArray key = QByteArray::number(source.recordset()->currentKey());
    constexpr int kSaves = 200;
    t.restart();
    for (int i = 0; i < kSaves; ++i) {
        // A new text on each save, so that each save has a change to write.
        author->setText(QStringLiteral("Saved author %1").arg(i));
        source.saveBoundFields();
    }
    const double saveMs = ms(t) / kSaves;
    QStringList checked;
    for (const Catalog::Column &c : Catalog::documents().columns) {
        if (c.type == Catalog::Type::Text)
            checked << quoteIdent(QString::fromLatin1(c.name));
    }
    // Takes the transaction-scoped advisory lock keyed on the current schema; COMMIT releases it.
    const QByteArray lockSql = QByteArrayLiteral("BEGIN; SELECT pg_advisory_xact_lock(hashtext('pellory.' || current_schema()))");
    // FOR UPDATE locks the row while its text columns are read for the check.
    const QByteArray checkSql = QStringLiteral("SELECT %1 FROM \"Documents\" WHERE rowid = $1 FOR UPDATE")
                                    .arg(checked.join(QLatin1Char(',')))
                                    .toUtf8();
    t.restart();
    for (int i = 0; i < kSaves; ++i) {
        raw.run(lockSql.constData());
        raw.run(checkSql.constData(), {key});
        raw.run("UPDATE \"Documents\" SET \"Author\" = $1 WHERE rowid = $2", {QByteArray("Raw author ") + QByteArray::number(i), key});
        raw.run("COMMIT");
        raw.run(row.constData(), {key});
    }
    const double rawSaveMs = ms(t) / kSaves;
    t.restart();
    // Each lone UPDATE commits by itself, with no lock or check.
    for (int i = 0; i < kSaves; ++i)
        raw.run("UPDATE \"Documents\" SET \"Author\" = $1 WHERE rowid = $2", {QByteArray("Lone ") + QByteArray::number(i), key});
    const double loneMs = ms(t) / kSaves;
    line("save one edited entry, checked", saveMs, rawSaveMs);
    std::printf("   (a lone UPDATE, committed, takes %.3f ms)\n", loneMs);

    std::printf("\ntargets on the server: each within 1.5 x libpq alone; Next < 2 ms\n");
    qDeleteAll(fields);
    source.close();
    Database::closeIdleConnections();
    // The libpq connection is finished before the drop, and the pointer is cleared so Raw's
    // destructor does not finish it again.
    PQfinish(raw.conn);
    raw.conn = nullptr;
    Database admin(server.address(QStringLiteral("postgres")), false);
    admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database));
}
