// SPDX-License-Identifier: GPL-3.0-or-later
// Measures the work that copies a whole register, on 100,000 synthetic
// entries: the daily backup of the files alone and with another
// workstation saving every 50 ms beside it (and that workstation's longest
// wait), the register moved onto a PostgreSQL server and back and backed up
// from there (time, processor time and peak memory of each, in a process of
// its own), and storing a 60 MB object into an entry on each back end.
//
//   build/bench/bench_reliability [entries] [--files-only]

#include "benchserver.h"
#include "benchsupport.h"
#include "fixtures/savingworkstation.h"
#include "data/db/backup.h"
#include "data/db/catalog.h"
#include "data/db/database.h"
#include "data/db/datafolder.h"
#include "data/db/recordset.h"
#include "data/db/starterfolder.h"
#include "data/register/entryobjectsource.h"
#include "data/settings/runstate.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

// Declared for posix_spawn in measure, so each child gets this process's current environment,
// including PGPASSFILE once BenchServer::start has set it and PELLORY_BENCH_DETAIL when it is set.
extern char **environ;

namespace {

// Writes n synthetic entries into the folder's Document.MDB in one transaction; folder must end
// with '/', because the file name is appended to it directly.
void fill(const QString &folder, int n)
{
    Database db(folder + QStringLiteral("Document.MDB"));
    inTransaction(db, [&] {
        QSqlQuery q(db.sql());
        // Nine placeholders: the title is bound first, so bindSyntheticFields must bind the other
        // eight in this column order, or the statement will not match its values.
        q.prepare(QStringLiteral("INSERT INTO Documents (Document_Title, Document_Type, Author, Date_Issue, Date_Issue_, "
                                 "Document_Description, KeyWords, On_Loan, Vorne) VALUES (?,?,?,?,?,?,?,?,?)"));
        for (int i = 0; i < n; ++i) {
            q.addBindValue(syntheticTitle());
            bindSyntheticFields(q, i);
            q.exec();
        }
    });
    // The program fills in what it keeps beside each title on first use.
    RecordSet(db, RecordSource::parse(QStringLiteral("select * from Documents order by Document_Title")));
}

// Outcome of one child run; exitCode stays -1 when the spawn fails or the child does not exit
// normally, and report prints FAILED for anything but 0.
struct Measured {
    int exitCode = -1;
    double seconds = 0, cpuSeconds = 0;
    long peakMiB = 0;
};

// Runs a program in a process of its own: its wall time, processor time and
// peak memory.
Measured measure(const QString &program, const QStringList &args)
{
    // The byte arrays are kept in a vector so that the char pointers in argv stay valid until
    // posix_spawn has copied them; argv[0] is also the path spawned, and posix_spawn does not
    // search PATH.
    std::vector<QByteArray> bytes{QFile::encodeName(program)};
    for (const QString &a : args)
        bytes.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    Measured m;
    QElapsedTimer t;
    // The clock starts before the spawn, so the wall time includes starting the process.
    t.start();
    pid_t pid = 0;
    // On a spawn failure m is returned as it is: exit code -1 and zero times.
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return m;
    int status = 0;
    rusage usage{};
    // wait4 blocks until this child ends and fills in the resource usage of that child alone.
    wait4(pid, &status, 0, &usage);
    m.seconds = t.nsecsElapsed() / 1e9;
    m.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // User plus system time; for example 1 s 200,000 µs user and 0 s 300,000 µs system give 1.5 s.
    m.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // ru_maxrss is in kilobytes on Linux, so 524,288 becomes 512 MiB.
    m.peakMiB = usage.ru_maxrss / 1024;
    return m;
}

void report(const char *what, const Measured &m)
{
    std::printf("%-46s %8.2f s  %7.2f s cpu  %6ld MiB peak%s\n", what, m.seconds, m.cpuSeconds, m.peakMiB,
                m.exitCode == 0 ? "" : "   FAILED");
    std::fflush(stdout);
}

// The benchmark spawns itself; main sends the copy to child when its first argument is --backup or
// --store.
QString self()
{
    return QCoreApplication::applicationFilePath();
}

QString moveTool()
{
    // pellory-move is looked for in the directory above this program's own.
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../pellory-move"));
}

// Deletes the folder's whole backup root, so that the next measured backup does not run beside the
// previous one's output.
void clearBackups(const QString &folder)
{
    QDir(Backup::root(DataFolder(folder))).removeRecursively();
}

// The child processes: one backup, or one object stored.
int child(const QStringList &args)
{
    // Arguments: mode, data folder and, for --store, the object's size in MiB.
    const QString folder = args.value(1);
    if (args.value(0) == QLatin1String("--backup")) {
        const Backup::Result r = Backup::run(DataFolder(folder), QDateTime::currentDateTime());
        if (!r.ok())
            std::fprintf(stderr, "%s\n", qPrintable(r.problems.join(QLatin1Char('\n'))));
        return r.ok() ? 0 : 1;
    }
    // For --store: points an EntryObjectSource at the folder, finds entry 1 and stores an object
    // of that many MiB of 'o' bytes; "60" gives 62,914,560 bytes.
    RunState state;
    state.DataPath = folder;
    EntryObjectSource source(state);
    const QByteArray object(args.value(2).toInt() * 1024 * 1024, 'o');
    QElapsedTimer t;
    t.start();
    // Returns 1 when entry 1 is not found, so the parent reports FAILED.
    if (!source.find(QStringLiteral("1")))
        return 1;
    // The find time is kept apart, so the store time is the total less it.
    const double found = ms(t);
    source.store(object);
    if (qEnvironmentVariableIsSet("PELLORY_BENCH_DETAIL"))
        std::fprintf(stderr, "found %.0f ms, stored %.0f ms\n", found, ms(t) - found);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // Child mode; a DbError becomes exit code 1, so that measure sees a failure instead of a
    // crash.
    if (!args.isEmpty() && (args.first() == QLatin1String("--backup") || args.first() == QLatin1String("--store"))) {
        try {
            return child(args);
        } catch (const DbError &e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.message()));
            return 1;
        }
    }
    // Any positive integer argument sets the number of entries, the last one winning; other
    // arguments besides --files-only are ignored.
    int entries = 100000;
    bool filesOnly = false;
    for (const QString &a : args) {
        if (a == QLatin1String("--files-only"))
            filesOnly = true;
        else if (a.toInt() > 0)
            entries = a.toInt();
    }
    // QTemporaryDir deletes the files, the server folder and the moved-back copy when main
    // returns.
    QTemporaryDir dir;
    const QString files = dir.filePath(QStringLiteral("Files")) + QLatin1Char('/');
    StarterData::writeDataFolder(files, StarterData::Content::Sample);
    fill(files, entries);
    std::printf("register of %d entries: Document.MDB %.0f MB\n", entries,
                QFileInfo(files + QStringLiteral("Document.MDB")).size() / 1e6);

    report("backup of the files", measure(self(), {QStringLiteral("--backup"), files}));
    clearBackups(files);
    {
        // Another workstation in this process that sets entry 1's Author to "Save n" every 50 ms
        // while the backup runs in its own process.
        SavingWorkstation writer(files + QStringLiteral("Document.MDB"), 50, [](Database &db, int n) {
            db.exec(QStringLiteral("UPDATE Documents SET Author = ? WHERE ID = 1"), {QStringLiteral("Save %1").arg(n)});
        });
        // Gives the writer 200 ms, about four of its intervals, to be saving before the backup
        // starts.
        QThread::msleep(200);
        const Measured m = measure(self(), {QStringLiteral("--backup"), files});
        // Stopped only after the backup ends, so the counts and the longest wait cover the whole
        // backup.
        writer.stop();
        report("backup of the files, a save every 50 ms beside", m);
        std::printf("  the other workstation: %d saves, %d failed, the longest took %lld ms\n", writer.saves.load(),
                    writer.failures.load(), static_cast<long long>(writer.longestMs.load()));
    }
    clearBackups(files);
    // Two stores in a row: the second writes over the object the first put into entry 1.
    const Measured storeOnFiles = measure(self(), {QStringLiteral("--store"), files, QStringLiteral("60")});
    const Measured replaceOnFiles = measure(self(), {QStringLiteral("--store"), files, QStringLiteral("60")});
    if (filesOnly) {
        report("60 MB object stored into an entry, files", storeOnFiles);
        report("  and stored over the first, files", replaceOnFiles);
        return 0;
    }

    BenchServer server;
    if (!server.start()) {
        std::printf("no private server could be started (scripts/pg-private.sh): the server is left out\n");
        return 0;
    }
    // The process id keeps runs that happen at the same time apart; registerFolder drops and
    // creates this database.
    const QString database = QStringLiteral("pellory_reliability_%1").arg(QCoreApplication::applicationPid());
    const QString onServer = server.registerFolder(dir.filePath(QStringLiteral("Server")), database);
    // The register without the object, as it was before.
    Database(files + QStringLiteral("Document.MDB")).exec(QStringLiteral("UPDATE Documents SET OLE_Picture = NULL"));
    // Moved onto the server, backed up from there, then moved back into a separate Back folder, so
    // the files register is left as it was.
    report("moved onto the server (pellory-move)", measure(moveTool(), {files, onServer}));
    report("backup of the register on the server", measure(self(), {QStringLiteral("--backup"), onServer}));
    report("moved back into files (pellory-move)",
           measure(moveTool(), {onServer, dir.filePath(QStringLiteral("Back")) + QLatin1Char('/')}));
    report("60 MB object stored into an entry, files", storeOnFiles);
    report("  and stored over the first, files", replaceOnFiles);
    report("60 MB object stored into an entry, server",
           measure(self(), {QStringLiteral("--store"), onServer, QStringLiteral("60")}));
    report("  and stored over the first, server", measure(self(), {QStringLiteral("--store"), onServer, QStringLiteral("60")}));
    // This process's idle connections are closed first; WITH (FORCE) ends any other sessions still
    // open on the database, so the drop does not fail.
    Database::closeIdleConnections();
    Database admin(server.address(QStringLiteral("postgres")), false);
    admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database));
    return 0;
}
