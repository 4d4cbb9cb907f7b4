// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/db/upgrade.h"
#include "data/db/catalog.h"
#include "data/db/database.h"
#include "data/db/query.h"
#include "data/db/rowappender.h"
#include "data/db/textindex.h"
#include "data/history/history.h"
#include "data/register/loans.h"

#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QSqlQuery>
#include <optional>

namespace Upgrade {

namespace {

std::optional<Catalog::DatabaseId> databaseOf(const Database &db)
{
    if (db.server()) {
        for (Catalog::DatabaseId id : Catalog::databases()) {
            if (ServerAddress::schemaOf(id) == db.server()->schema)
                return id;
        }
        return std::nullopt;
    }
    const QString name = QFileInfo(db.path()).fileName();
    for (Catalog::DatabaseId id : Catalog::databases()) {
        if (Catalog::fileName(id).compare(name, Qt::CaseInsensitive) == 0)
            return id;
    }
    return std::nullopt;
}

bool hasIntegerKey(Database &db, const QString &table)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT count(*) FROM pragma_table_info(?) WHERE pk > 0 AND upper(type) = 'INTEGER'"),
                          {table});
    return q.next() && q.value(0).toInt() > 0;
}

// Lookup lists and the roster were laid out without a key of their own, so
// their rows were known by SQLite's hidden row number, which VACUUM may
// renumber. Each such table is made again with an integer key, rowid, that
// keeps every row's number and is never handed out twice.
void keyEveryRow(Database &db, Catalog::DatabaseId id)
{
    for (const Catalog::Table &t : Catalog::tables()) {
        if (t.database != id || t.numbered)
            continue;
        const QString table = db.tableName(t.nameText());
        if (table.isEmpty() || hasIntegerKey(db, table))
            continue;
        inTransaction(db, [&] {
            if (hasIntegerKey(db, table))
                return;   // another workstation did it meanwhile
            QSqlQuery q = db.exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"), {table});
            const QString create = q.next() ? q.value(0).toString() : QString();
            q.finish();
            const qsizetype open = create.indexOf(QLatin1Char('('));
            if (open < 0)
                throw DbError(QStringLiteral("The table %1 cannot be read.").arg(table));
            QStringList indexes;
            QSqlQuery ix = db.exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ? "
                                                  "AND sql IS NOT NULL"),
                                   {table});
            while (ix.next())
                indexes << ix.value(0).toString();
            ix.finish();
            QStringList columns;
            for (const QString &c : db.columns(table))
                columns << quoteIdent(c);
            const QString keyed = table + QStringLiteral("_keyed");
            db.exec(QStringLiteral("CREATE TABLE %1 (rowid INTEGER PRIMARY KEY AUTOINCREMENT, %2")
                        .arg(quoteIdent(keyed), create.mid(open + 1)));
            db.exec(QStringLiteral("INSERT INTO %1 (rowid, %2) SELECT rowid, %2 FROM %3")
                        .arg(quoteIdent(keyed), columns.join(QLatin1Char(',')), quoteIdent(table)));
            db.exec(QStringLiteral("DROP TABLE %1").arg(quoteIdent(table)));
            db.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoteIdent(keyed), quoteIdent(table)));
            for (const QString &sql : indexes)
                db.exec(sql);
        });
    }
}

// Registers laid out before the history was kept get its table (empty: the
// history starts with the first change made after the upgrade).
void addHistory(Database &db, Catalog::DatabaseId id)
{
    if (!db.tableName(History::tableName()).isEmpty())
        return;
    bool laidOut = false;
    for (const Catalog::Table &t : Catalog::tables()) {
        if (t.database == id && !db.tableName(t.nameText()).isEmpty())
            laidOut = true;
    }
    if (!laidOut)
        return;   // a file being laid out: its schema brings the table
    inTransaction(db, [&] { History::createTable(db); });
}

// Registers laid out before reminders were kept get their table, on files
// and on a server alike.
void addReminders(Database &db, Catalog::DatabaseId id)
{
    if (id != Catalog::DatabaseId::Register || Loans::hasTable(db)
        || db.tableName(Catalog::documentsTable()).isEmpty())
        return;   // a register being laid out gets it with its schema
    inTransaction(db, [&] {
        if (!Loans::hasTable(db))
            Loans::createTable(db);
    });
}

// The report definition of the changes (every change in a date range by
// one user), which new registers are given, is added to registers made
// before it, once: a register whose administrator deleted it is not given
// it again. The file's user version says it was offered.
void addChangesDefinition(Database &db, Catalog::DatabaseId id)
{
    if (id != Catalog::DatabaseId::Reports)
        return;
    const QString table = db.tableName(QStringLiteral("Report_Selections"));
    if (table.isEmpty())
        return;   // a file being laid out: its seed brings the definition
    auto offered = [&db] {
        QSqlQuery q = db.exec(QStringLiteral("PRAGMA user_version"));
        return q.next() && q.value(0).toInt() >= 1;
    };
    if (offered())
        return;
    inTransaction(db, [&] {
        if (offered())
            return;   // another workstation did it meanwhile
        QSqlQuery q = db.exec(QStringLiteral("SELECT count(*) FROM %1 WHERE lower(Report_Type) = 'documentchanges.rpt'")
                                  .arg(quoteIdent(table)));
        const bool present = q.next() && q.value(0).toInt() > 0;
        q.finish();
        if (!present) {
            const History::Scope recordedAs(QStringLiteral("Pellory upgrade"));
            const QList<QPair<QString, QString>> values = {
                {QStringLiteral("Report_Type"), QStringLiteral("DocumentChanges.rpt")},
                {QStringLiteral("Report_Title"), QStringLiteral("Changes by date and user")},
                {QStringLiteral("Field01"), QStringLiteral("Changed_At")},
                {QStringLiteral("Field02"), QStringLiteral("Changed_At")},
                {QStringLiteral("Field03"), QStringLiteral("User_Name")},
                {QStringLiteral("Field04"), QStringLiteral("Field_Name")},
                {QStringLiteral("Option01"), QStringLiteral(">")},
                {QStringLiteral("Option02"), QStringLiteral("<")},
                {QStringLiteral("Option03"), QStringLiteral("=")},
                {QStringLiteral("Option04"), QStringLiteral("Like")},
                {QStringLiteral("Find01"), QString()},
                {QStringLiteral("Find02"), QString()},
                {QStringLiteral("Find03"), QString()},
                {QStringLiteral("Find04"), QString()},
                {QStringLiteral("FieldOrder"), QStringLiteral("ID")},
                {QStringLiteral("Ass_Des"), QStringLiteral("Ascending  1-9 A-Z")},
                {QStringLiteral("Output"), QStringLiteral("Screen")},
            };
            QStringList columns;
            QVariantList row;
            for (const auto &[column, value] : values) {
                columns << column;
                row << (value.isNull() ? QStringLiteral("") : value);
            }
            RowAppender(db, QStringLiteral("Report_Selections"), columns).append(row);
        }
        db.exec(QStringLiteral("PRAGMA user_version = 1"));
    });
}

QMutex progressMutex;
Progress &progressHook()
{
    static Progress hook;
    return hook;
}

// Registers laid out before searches had the index of text pieces get it,
// filled from their entries, with the progress told.
void addTextIndex(Database &db, Catalog::DatabaseId id)
{
    if (id != Catalog::DatabaseId::Register)
        return;
    Progress progress;
    {
        QMutexLocker lock(&progressMutex);
        progress = progressHook();
    }
    const QString what = QStringLiteral("Preparing the register for searches by part of a word. This is done once.");
    TextIndex::keep(db, progress ? std::function<void(int)>([&](int percent) { progress(what, percent); })
                                 : std::function<void(int)>());
}

struct Done {
    QMutex mutex;
    QSet<QString> paths;
};

Done &done()
{
    static Done d;
    return d;
}

} // namespace

void setProgress(Progress progress)
{
    QMutexLocker lock(&progressMutex);
    progressHook() = std::move(progress);
}

void apply(Database &db)
{
    const auto id = databaseOf(db);
    if (!id)
        return;
    {
        QMutexLocker lock(&done().mutex);
        if (done().paths.contains(db.path()))
            return;
    }
    try {
        // A server's schemas are laid out whole by pellory-move: only the
        // tables and indexes added since are looked for there. (The changes'
        // report definition goes with the files a server register is moved
        // from.)
        if (!db.server()) {
            keyEveryRow(db, *id);
            addHistory(db, *id);
            addChangesDefinition(db, *id);
        }
        addReminders(db, *id);
        addTextIndex(db, *id);
    } catch (const DbError &) {
        return;   // looked at again at the next opening
    }
    QMutexLocker lock(&done().mutex);
    done().paths.insert(db.path());
}

} // namespace Upgrade
