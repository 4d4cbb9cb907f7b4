// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What one database engine does differently from another, behind one small
// interface: the connection's settings and text functions, the hidden row
// key, text order and comparison that ignore letter case, Like, and the
// reading of table and column descriptions. Each engine is one file.

#include <QHash>
#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

class Database;
namespace Catalog { struct Table; }

struct ColumnDesc {
    QString name;   // as stored
    QString type;   // declared type, upper case ("TEXT", "INTEGER", "BLOB", ...)
};

class Dialect {
public:
    virtual ~Dialect() = default;

    virtual QString name() const = 0;
    // The Qt SQL driver that reaches the engine.
    virtual QString driver() const = 0;
    // Connection options given before the connection opens.
    virtual QString connectOptions() const { return {}; }
    // Settings of a newly opened connection, its text functions included.
    // Throws DbError when the connection turns out to be unusable.
    virtual void configure(Database &db) const = 0;
    // Ends the work of a Database on its connection and leaves the
    // connection as a new one, for the next Database to use; false when it
    // cannot be used again (it is then closed).
    virtual bool endSession(Database &) const { return false; }

    // The column that identifies a row for the keyset cursor.
    virtual QString rowKey() const = 0;
    // An ORDER BY term for a text column in the program's alphabetical
    // order (see Collation), empty text first.
    virtual QString orderTerm(const QString &quotedColumn, bool descending) const = 0;
    // A Like match of the column (NULL counting as empty text) against one
    // bound pattern in the program's pattern language (* ? # [..] [!..]).
    virtual QString likeTerm(const QString &quotedColumn) const = 0;
    // A comparison of the column's text with one bound value, ignoring
    // letter case; op is one of = < > <> <= >=.
    virtual QString compareTerm(const QString &quotedColumn, const QString &op) const = 0;
    // An ORDER BY term for a column of sort keys (plain byte order) or of
    // numbers; empty values first.
    virtual QString keyOrderTerm(const QString &quotedColumn, bool descending) const
    {
        return quotedColumn + (descending ? QStringLiteral(" DESC") : QString());
    }
    // Makes a table's sort key columns ready for use: present, indexed, and
    // filled in for rows another program has added or changed. Returns the
    // text columns whose order can use their keys (by lower-case name, the
    // key column as value); none when the keys cannot be kept (a read-only
    // file, say), and the order then falls back to orderTerm.
    virtual QHash<QString, QString> keepSortKeys(Database &, const Catalog::Table &) const { return {}; }

    // Runs one statement with its bound values ("?" marks them); throws
    // DbError. Through Qt's driver unless the engine has a faster path.
    virtual QSqlQuery run(Database &db, const QString &sql, const QVariantList &values) const;
    // A statement prepared once through Qt's driver and run many times is
    // the fastest way to read a row by its key (else run() is).
    virtual bool reusesPrepared() const { return true; }
    // The value bound against likeTerm for a pattern of the program's
    // pattern language.
    virtual QVariant likeValue(const QString &pattern) const { return pattern; }
    // Text after a SELECT of rows that the same transaction goes on to write:
    // other writers wait until it ends.
    virtual QString lockRows() const { return {}; }

    // Starts a transaction that takes the write lock at once, so that a
    // check followed by a write cannot be overtaken by another writer.
    virtual QString beginWrite() const = 0;

    // The table's name as stored (matched without regard to letter case),
    // or empty when there is none.
    virtual QString tableName(Database &db, const QString &table) const = 0;
    virtual QList<ColumnDesc> columns(Database &db, const QString &storedTable) const = 0;

    // The keys a one-column query yields, in order. Engines with a faster
    // path than Qt's row-by-row reading override this.
    virtual std::vector<qint64> readKeys(Database &db, const QString &sql, const QVariantList &values) const;

    // Looks a database file over for damage, on a connection of its own (it
    // runs on a thread of its own while the program goes on): nothing when
    // the file could not be looked at now, an empty text when it is sound,
    // else what is wrong with it.
    virtual std::optional<QString> checkForDamage(const QString &) const { return QString(); }

    // Copies a database into a new file while other programs go on using it.
    // stop is asked between steps; when it answers true the copy ends at once
    // by throwing DbStopped. Throws DbError when the copy fails.
    virtual void copyDatabase(const QString &from, const QString &to, const std::function<bool()> &stop) const = 0;

    // Text after an INSERT that makes it yield the new row's key, and the
    // key of the row just inserted by the query.
    virtual QString insertReturning() const { return {}; }
    virtual qint64 insertedKey(QSqlQuery &query) const { return query.lastInsertId().toLongLong(); }

    // Appends many rows to a table in one stream, where the engine takes
    // them so (a server's COPY): next fills the values of the next row, one
    // for each column in order, and answers false when there are no more
    // (or throws, which ends the stream with nothing appended). False when
    // the engine has no such stream: the caller inserts the rows one by one.
    // Throws DbError.
    virtual bool appendRows(Database &, const QString & /*storedTable*/, const QStringList & /*columns*/,
                            const std::function<bool(QVariantList &row)> & /*next*/) const
    {
        return false;
    }

    // The highest number a numbered table has handed out (deleted rows'
    // numbers included, which are never handed out again), and setting it
    // after rows were copied in with their numbers.
    virtual qint64 lastNumber(Database &db, const QString &storedTable) const = 0;
    virtual void setLastNumber(Database &db, const QString &storedTable, qint64 number) const = 0;
};

// The sort key kept for a text in a key column (see Collation::storedKey).
QString sortKeyOf(const QString &text);

// The engine of the shared data folders: one SQLite file per database.
const Dialect &sqliteDialect();
// A PostgreSQL server: the four databases as schemas of one server database.
const Dialect &postgresDialect();

// Fills in the sort keys of a table's rows that lack one (added or retitled
// by another program) or hold one of another collation version, in one
// transaction.
void fillSortKeys(Database &db, const QString &table, const QString &column, const QString &key);
