// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/db/transfer.h"
#include "data/db/textindex.h"
#include "data/db/privatefiles.h"
#include "data/db/registersettings.h"
#include "data/history/history.h"
#include "data/register/loans.h"
#include "data/db/catalog.h"
#include "data/db/database.h"
#include "data/db/datafolder.h"
#include "data/db/query.h"
#include "data/db/resources.h"
#include "data/db/rowappender.h"
#include "data/db/starterfolder.h"
#include "data/db/stagedfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <limits>
#include <memory>

namespace Transfer {

namespace {

// Rows read and written at a time, and the most bytes of binary objects
// (which can be large) they may carry.
constexpr int kChunkRows = 2000;
constexpr qint64 kChunkBytes = 16 * 1024 * 1024;

// Both sides hold the same value: the same kind of nothing, the same bytes,
// or the same text.
bool identical(const QVariant &a, const QVariant &b)
{
    const bool aNull = a.isNull() || !a.isValid();
    const bool bNull = b.isNull() || !b.isValid();
    if (aNull || bNull)
        return aNull == bNull;
    if (a.typeId() == QMetaType::QByteArray || b.typeId() == QMetaType::QByteArray)
        return a.typeId() == b.typeId() && a.toByteArray() == b.toByteArray();
    return a.toString() == b.toString();
}

struct TablePlan {
    const Catalog::Table *table = nullptr;
    QString source;          // stored names
    QString target;
    QStringList columns;     // copied columns, as stored in the target
    QStringList sourceColumns;
    std::vector<qint64> ends;   // the source's rows in ranges (see rangeEnds), read once
};

// The rows of a table in ranges of keys read at a time: at most kChunkRows
// rows, and no more bytes of binary objects than kChunkBytes (a larger
// object makes a range of its own). The upper key of each range.
std::vector<qint64> rangeEnds(Database &db, const TablePlan &p)
{
    QStringList sizes;
    for (const Catalog::Column &c : p.table->columns) {
        if (c.type != Catalog::Type::Blob)
            continue;
        for (const QString &s : p.sourceColumns) {
            if (s.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
                sizes << QStringLiteral("coalesce(length(%1),0)").arg(quoteIdent(s));
        }
    }
    QSqlQuery q = db.exec(QStringLiteral("SELECT rowid, %1 FROM %2 ORDER BY rowid")
                              .arg(sizes.isEmpty() ? QStringLiteral("0") : sizes.join(QStringLiteral(" + ")),
                                   quoteIdent(p.source)));
    std::vector<qint64> ends;
    int rows = 0;
    qint64 bytes = 0, last = 0;
    while (q.next()) {
        const qint64 size = q.value(1).toLongLong();
        if (rows > 0 && (rows >= kChunkRows || bytes + size > kChunkBytes)) {
            ends.push_back(last);
            rows = 0;
            bytes = 0;
        }
        ++rows;
        bytes += size;
        last = q.value(0).toLongLong();
    }
    if (rows > 0)
        ends.push_back(last);
    return ends;
}

TablePlan planTable(Database &src, Database &dst, const Catalog::Table &t)
{
    TablePlan p;
    p.table = &t;
    p.source = src.tableName(t.nameText());
    p.target = dst.tableName(t.nameText());
    if (p.source.isEmpty())
        throw DbError(QStringLiteral("The database %1 has no table %2, so it is not a whole register.")
                          .arg(src.displayName(), t.nameText()));
    if (p.target.isEmpty())
        throw DbError(QStringLiteral("The new database %1 has no table %2.").arg(dst.displayName(), t.nameText()));
    const QStringList from = src.columns(p.source);
    const QStringList to = dst.columns(p.target);
    for (const QString &c : from) {
        QString match;
        for (const QString &d : to) {
            if (d.compare(c, Qt::CaseInsensitive) == 0)
                match = d;
        }
        if (match.isEmpty())
            throw DbError(QStringLiteral("The table %1 of %2 has a column %3 that the new database does not have; "
                                         "its values would be lost.")
                              .arg(p.source, src.displayName(), c));
        p.sourceColumns << c;
        p.columns << match;
    }
    p.ends = rangeEnds(src, p);
    return p;
}

QString selectRange(const QStringList &columns, const QString &table)
{
    QStringList select{QStringLiteral("rowid")};
    for (const QString &c : columns)
        select << quoteIdent(c);
    return QStringLiteral("SELECT %1 FROM %2 WHERE rowid > ? AND rowid <= ? ORDER BY rowid")
        .arg(select.join(QLatin1Char(',')), quoteIdent(table));
}

qint64 copyTable(Database &src, Database &dst, const TablePlan &p, const std::function<bool()> &stop)
{
    // Rows keep their numbers: a numbered table's through its ID column,
    // any other's through its row number.
    const bool numbered = p.table->numbered;
    QStringList names;
    if (!numbered)
        names << QStringLiteral("rowid");
    names << p.columns;

    // The source is read a range of rows at a time (see rangeEnds).
    const QString select = selectRange(p.sourceColumns, p.source);
    qint64 from = std::numeric_limits<qint64>::min();
    qint64 copied = 0;
    size_t range = 0;
    QSqlQuery q;
    bool reading = false;
    auto next = [&](QVariantList &values) {
        while (!reading || !q.next()) {
            if (reading) {
                q.finish();
                reading = false;
                from = p.ends[range++];
            }
            if (range >= p.ends.size())
                return false;
            if (stop && stop())
                throw DbStopped(QStringLiteral("The copy of %1 was stopped.").arg(src.displayName()));
            q = src.exec(select, {from, p.ends[range]});
            reading = true;
        }
        if (!numbered)
            values << q.value(0);
        for (int c = 0; c < p.columns.size(); ++c)
            values << q.value(c + 1);
        ++copied;
        return true;
    };

    // In one stream where the target takes rows so (a server), else one
    // INSERT run for every row (see RepeatedStatement).
    if (dst.dialect().appendRows(dst, p.target, names, next))
        return copied;
    QStringList quoted, marks;
    for (const QString &n : names) {
        quoted << (n == QLatin1String("rowid") ? n : quoteIdent(n));
        marks << QStringLiteral("?");
    }
    RepeatedStatement insert(dst, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(quoteIdent(p.target), quoted.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
    QVariantList values;
    for (;;) {
        values.clear();
        if (!next(values))
            break;
        insert.write(values);
    }
    return copied;
}

QString rowName(const TablePlan &p, qint64 key)
{
    return p.table->numbered ? QStringLiteral("number %1").arg(key) : QStringLiteral("row %1").arg(key);
}

void verifyTable(Database &src, Database &dst, const TablePlan &p)
{
    auto count = [](Database &db, const QString &table) {
        QSqlQuery q = db.exec(QStringLiteral("SELECT count(*) FROM %1").arg(quoteIdent(table)));
        return q.next() ? q.value(0).toLongLong() : -1;
    };
    const qint64 a = count(src, p.source);
    const qint64 b = count(dst, p.target);
    if (a != b)
        throw DbError(QStringLiteral("The copy of the table %1 holds %2 rows, the original %3.")
                          .arg(p.source).arg(b).arg(a));
    // With as many rows on both sides, each of the original's found with
    // its number and values leaves no room for one the original lacks.
    const QString fromSql = selectRange(p.sourceColumns, p.source);
    const QString toSql = selectRange(p.columns, p.target);
    qint64 from = std::numeric_limits<qint64>::min();
    for (const qint64 to : p.ends) {
        QSqlQuery x = src.exec(fromSql, {from, to});
        QSqlQuery y = dst.exec(toSql, {from, to});
        while (x.next()) {
            const qint64 key = x.value(0).toLongLong();
            if (!y.next() || y.value(0).toLongLong() != key)
                throw DbError(QStringLiteral("The copy of the table %1 lacks the original's %2.")
                                  .arg(p.source, rowName(p, key)));
            for (int c = 0; c < p.columns.size(); ++c) {
                if (!identical(x.value(c + 1), y.value(c + 1)))
                    throw DbError(QStringLiteral("The copy of the table %1 differs from the original in %2, column %3.")
                                      .arg(p.source, rowName(p, key), p.columns[c]));
            }
        }
        if (y.next())
            throw DbError(QStringLiteral("The copy of the table %1 holds a row the original lacks.").arg(p.source));
        from = to;
    }
}

// A schema laid out by a copy onto a server carries this comment until the
// whole register has been copied and checked: a copy that was stopped or
// killed is recognised by it, and replaced by the next one.
const QString kUnfinishedMark = QStringLiteral("pellory: unfinished copy");

ServerAddress addressOf(const DataFolder &folder, Catalog::DatabaseId id)
{
    ServerAddress a = ServerAddress::read(folder.connectionFilePath());
    a.schema = ServerAddress::schemaOf(id);
    return a;
}

// Where the copy is written, and what it made, removed again when it fails.
struct Target {
    const DataFolder &to;
    std::optional<ServerAddress> server;
    QStringList schemas;                  // laid out on the server
    std::unique_ptr<StagedFolder> work;   // files: the working folder

    explicit Target(const DataFolder &folder) : to(folder) {}

    // The database being written, as the copy opens it: a schema still
    // marked unfinished opens on the server, a file in the working folder.
    std::unique_ptr<Database> open(Catalog::DatabaseId id) const
    {
        if (server)
            return std::make_unique<Database>(addressOf(to, id), false);
        return DataFolder::at(work->path()).open(id);
    }

    void undo()
    {
        if (server && !schemas.isEmpty()) {
            try {
                Database admin(*server, false);
                for (const QString &s : schemas)
                    admin.exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(quoteIdent(s)));
            } catch (const DbError &) {
            }
        }
        work.reset();
    }
};

QStringList schemaNames()
{
    QStringList names;
    for (Catalog::DatabaseId id : Catalog::databases())
        names << ServerAddress::schemaOf(id);
    return names;
}

void layOutServer(Target &target)
{
    ServerAddress a = addressOf(target.to, Catalog::DatabaseId::Register);
    target.server = a;
    {
        Database admin(a, false);
        QVariantList names;
        QStringList marks;
        for (const QString &n : schemaNames()) {
            names << n;
            marks << QStringLiteral("?");
        }
        QSqlQuery q = admin.exec(QStringLiteral("SELECT nspname, obj_description(oid, 'pg_namespace') FROM pg_namespace "
                                                "WHERE nspname IN (%1) ORDER BY nspname")
                                     .arg(marks.join(QLatin1Char(','))),
                                 names);
        QStringList present, unfinished;
        while (q.next()) {
            present << q.value(0).toString();
            if (q.value(1).toString() == kUnfinishedMark)
                unfinished << q.value(0).toString();
        }
        q.finish();
        if (present.size() > unfinished.size())
            throw DbError(QStringLiteral("The database %1 on the server %2 already holds a register (schemas %3). "
                                         "A register is copied only into an empty database; nothing was changed.")
                              .arg(a.database, a.host + QLatin1Char(':') + QString::number(a.port),
                                   present.join(QStringLiteral(", "))));
        // What an earlier copy left unfinished goes; this one takes its place.
        if (!unfinished.isEmpty()) {
            inTransaction(admin, [&] {
                for (const QString &s : unfinished)
                    admin.exec(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(quoteIdent(s)));
            });
        }
    }
    for (Catalog::DatabaseId id : Catalog::databases()) {
        const ServerAddress s = addressOf(target.to, id);
        Database db(s, false);
        const QString script = resourceText(QStringLiteral(":/schema/postgres/%1.sql")
                                                .arg(QFileInfo(Catalog::fileName(id)).completeBaseName()));
        inTransaction(db, [&] {
            db.exec(QStringLiteral("CREATE SCHEMA %1").arg(quoteIdent(s.schema)));
            db.exec(QStringLiteral("COMMENT ON SCHEMA %1 IS '%2'").arg(quoteIdent(s.schema), kUnfinishedMark));
            target.schemas << s.schema;
            db.execScript(script);
            History::createTable(db);
            if (id == Catalog::DatabaseId::Register)
                Loans::createTable(db);
        });
    }
}

// The register on the server is whole: the four schemas lose their mark
// together, in one transaction.
void finishServer(Target &target)
{
    Database admin(*target.server, false);
    inTransaction(admin, [&] {
        for (const QString &s : target.schemas)
            admin.exec(QStringLiteral("COMMENT ON SCHEMA %1 IS NULL").arg(quoteIdent(s)));
    });
}

// Into files: the databases are written into a working folder, and put in
// place together with the report layouts and the marker once they are
// checked (see StagedFolder); an earlier copy that did not finish left only
// its working folder, which goes now.
void layOutFiles(Target &target)
{
    for (Catalog::DatabaseId id : Catalog::databases()) {
        if (QFileInfo::exists(target.to.path(id)))
            throw DbError(QStringLiteral("The data folder %1 already holds %2. A register is copied only into a "
                                         "folder without one; nothing was changed.")
                              .arg(QDir::toNativeSeparators(target.to.text()), QFileInfo(target.to.path(id)).fileName()));
    }
    target.work = std::make_unique<StagedFolder>(target.to.text());
    for (Catalog::DatabaseId id : Catalog::databases())
        StarterData::writeDatabase(target.work->path(), Catalog::fileName(id), StarterData::Content::SchemaOnly);
}

// The report layouts and the marker that the target folder lacks go along,
// copied into a folder (the target's, or the working folder that becomes
// it); the marker last: until it is there, the folder is no data folder.
void copyFolderFiles(const DataFolder &from, const DataFolder &to, const QString &into)
{
    auto copy = [&](const QString &src, const QString &name) {
        if (QFileInfo::exists(to.filePath(name)))
            return;
        const QString dst = QDir(into).filePath(name);
        if (!QFile::copy(src, dst) || !PrivateFiles::protectFile(dst))
            throw DbError(QStringLiteral("The file %1 cannot be written.").arg(dst));
    };
    const QFileInfoList layouts = QDir(from.text()).entryInfoList({QStringLiteral("*.rpt")}, QDir::Files);
    for (const QFileInfo &f : layouts)
        copy(f.filePath(), f.fileName());
    copy(from.markerPath(), DataFolder::markerName());
}

// Reads a database as it stands at one moment until the read ends, while
// others go on working: a server's snapshot (nobody waits), or a file's read
// lock (another workstation's save waits until the read is over).
class Snapshot {
public:
    explicit Snapshot(Database &db) : m_db(db)
    {
        if (db.server()) {
            db.exec(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY"));
        } else {
            db.exec(QStringLiteral("BEGIN DEFERRED"));
            db.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        }
        m_open = true;
    }
    ~Snapshot()
    {
        if (m_open) {
            QSqlQuery q(m_db.sql());
            q.exec(QStringLiteral("ROLLBACK"));
        }
    }
    void end()
    {
        m_db.exec(QStringLiteral("COMMIT"));
        m_open = false;
    }

private:
    Database &m_db;
    bool m_open = false;
};

} // namespace

void compareRegisters(const DataFolder &from, const DataFolder &to)
{
    for (Catalog::DatabaseId id : Catalog::databases()) {
        const auto src = from.open(id);
        const auto dst = to.open(id);
        for (const Catalog::Table &t : Catalog::tables()) {
            if (t.database == id)
                verifyTable(*src, *dst, planTable(*src, *dst, t));
        }
        if (!src->tableName(History::tableName()).isEmpty())
            verifyTable(*src, *dst, planTable(*src, *dst, History::table(id)));
        if (id == Catalog::DatabaseId::Register && Loans::hasTable(*src))
            verifyTable(*src, *dst, planTable(*src, *dst, Loans::remindersCatalog()));
    }
}

QList<TableCount> copyRegister(const DataFolder &from, const DataFolder &to,
                               const std::function<void(const QString &)> &progress,
                               const std::function<bool()> &stop)
{
    auto say = [&](const QString &s) {
        if (progress)
            progress(s);
    };
    if (!from.hasMarker())
        throw DbError(QStringLiteral("The folder %1 holds no register: its marker %2 is missing.")
                          .arg(QDir::toNativeSeparators(from.text()), DataFolder::markerName()));
    const QString fromDir = QFileInfo(from.markerPath()).absolutePath();
    if (QFileInfo(to.text()).exists() && QFileInfo(to.text()).canonicalFilePath() == QFileInfo(fromDir).canonicalFilePath())
        throw DbError(QStringLiteral("A register cannot be copied onto itself."));

    // Every source opens before anything is made.
    std::vector<std::unique_ptr<Database>> sources;
    for (Catalog::DatabaseId id : Catalog::databases())
        sources.push_back(from.open(id));

    Target target(to);
    QList<TableCount> counts;
    try {
        if (to.onServer())
            layOutServer(target);
        else
            layOutFiles(target);
        int n = 0;
        for (Catalog::DatabaseId id : Catalog::databases()) {
            Database &src = *sources[size_t(n++)];
            // Each database is copied and checked as it stood when its
            // copy began: saves made meanwhile on other workstations are
            // neither half in the copy nor taken for differences.
            Snapshot snapshot(src);
            const auto dst = target.open(id);
            QList<TablePlan> plans;
            for (const Catalog::Table &t : Catalog::tables()) {
                if (t.database == id)
                    plans << planTable(src, *dst, t);
            }
            // The history goes along whole, its chain unbroken.
            if (!src.tableName(History::tableName()).isEmpty())
                plans << planTable(src, *dst, History::table(id));
            // So do the reminders sent for the loans.
            if (id == Catalog::DatabaseId::Register && Loans::hasTable(src))
                plans << planTable(src, *dst, Loans::remindersCatalog());
            inTransaction(*dst, [&] {
                for (const TablePlan &p : plans) {
                    say(QStringLiteral("Copying %1 ...").arg(p.source));
                    const qint64 rows = copyTable(src, *dst, p, stop);
                    qint64 number = 0;
                    if (p.table->numbered) {
                        number = src.dialect().lastNumber(src, p.source);
                    } else {
                        QSqlQuery q = dst->exec(QStringLiteral("SELECT max(rowid) FROM %1").arg(quoteIdent(p.target)));
                        number = q.next() ? q.value(0).toLongLong() : 0;
                    }
                    dst->dialect().setLastNumber(*dst, p.target, number);
                    counts.append({Catalog::fileName(id), p.source, rows});
                }
                // The register's own settings (sign-in) go with the roster.
                if (id == Catalog::DatabaseId::Users)
                    RegisterSettings::copyAll(src, *dst);
            });
            // The index of text pieces takes the rows in once they are all
            // there (on the server it is made then).
            if (id == Catalog::DatabaseId::Register) {
                say(QStringLiteral("Indexing %1 ...").arg(TextIndex::indexedTable()));
                TextIndex::keep(*dst);
            }
            for (const TablePlan &p : plans) {
                if (stop && stop())
                    throw DbStopped(QStringLiteral("The copy of %1 was stopped.").arg(src.displayName()));
                say(QStringLiteral("Checking %1 ...").arg(p.source));
                verifyTable(src, *dst, p);
                // The server plans its reads from what it knows of a table,
                // and reads an index alone only for pages it has marked as
                // seen by everyone: both are brought up to date now, not at
                // its next round.
                if (dst->server())
                    dst->exec(QStringLiteral("VACUUM (ANALYZE) %1").arg(quoteIdent(p.target)));
            }
            snapshot.end();
        }
        if (target.server) {
            finishServer(target);
            copyFolderFiles(from, to, to.text());
        } else {
            copyFolderFiles(from, to, target.work->path());
            target.work->commit();
            for (Catalog::DatabaseId id : Catalog::databases())
                Database::forgetDamageCheck(to.path(id));
        }
    } catch (...) {
        target.undo();
        throw;
    }
    return counts;
}

} // namespace Transfer
