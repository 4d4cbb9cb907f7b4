// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The history of changes: who changed what, when and through which window
// or tool, kept in a plain table (History) of the database the change was
// made in, written in the same transaction as the change. Each database
// file has a chain of its own, since a transaction never spans two files.
//
// Every record carries the SHA-256 of its values and of the record before
// it (docs/history.md gives the exact input), and the next number and the
// previous hash are read under the database's write lock, so the records of
// several workstations form one unbroken chain. check() walks the chain and
// names the first record that was changed, removed or inserted by other
// means than Pellory.
//
// The data layer records its own writes (RecordSet and RowAppender call the
// functions below); windows and tools only say who they are (Scope) and
// which user is signed in (setUserSource).

#include "data/db/catalog.h"
#include "data/db/rowappender.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

class Database;

namespace History {

inline QString tableName() { return QStringLiteral("History"); }

// The History table as the copy between back ends sees it (one in each of
// the four databases).
const Catalog::Table &table(Catalog::DatabaseId id);
// Lays out the History table in a database that lacks it (either engine).
void createTable(Database &db);

// --- Who and how -----------------------------------------------------------

// The signed-in user's name, asked at each change; an empty answer (sign-in
// off) records the system's login name instead.
void setUserSource(std::function<QString()> source);
// The name a change made now is recorded under: the signed-in user, or the
// system's login name with sign-in off.
QString recordingUser();
// The system's login name and the workstation's host name.
QString loginName();
QString hostName();

// While a Scope lives, the changes this thread makes are recorded as made
// through via (a window, a tool, "import of office-list.csv"). action, when
// given, names the rows the scope adds ("Imported", "Restored") in place of
// "Added". Scopes nest; the innermost counts. Without one, the program's
// name is recorded.
class Scope {
public:
    explicit Scope(const QString &via, const QString &action = {});
    ~Scope();
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;
};
QString currentVia();

// --- Recording (inside the caller's write transaction) ----------------------

namespace Action {
inline QString added() { return QStringLiteral("Added"); }
inline QString changed() { return QStringLiteral("Changed"); }
inline QString deleted() { return QStringLiteral("Deleted"); }
inline QString imported() { return QStringLiteral("Imported"); }
inline QString restored() { return QStringLiteral("Restored"); }
} // namespace Action

// The tables whose changes are recorded (all of the four databases').
bool records(const QString &table);
// The columns of a recorded table whose values a record holds (the data
// layer's own sort keys are left out).
QStringList recordedColumns(const QString &table);
// The column that names a row of the table in its records (the title).
QString titleColumn(const QString &table);

// A row was added with these values (by column name).
void rowAdded(Database &db, const QString &table, qint64 row, const QHash<QString, QVariant> &values);
// A row changed: before holds the stored values of the written columns and
// of the title column, after what was written.
void rowChanged(Database &db, const QString &table, qint64 row, const QHash<QString, QVariant> &before,
                const QHash<QString, QVariant> &after);
// A row was deleted; before holds its last values whole.
void rowDeleted(Database &db, const QString &table, qint64 row, const QHash<QString, QVariant> &before);

struct Record;
// The records of rows added many at a time (an import, a conversion), inside
// the caller's transaction: its statements are prepared once, and each row's
// records follow on from the end of the chain as it stands then.
class Chain {
public:
    // schema, when given, is the quoted name under which the connection
    // reaches another database (an attached file, a server schema): the
    // records go into that database's own chain.
    explicit Chain(Database &db, const QString &schema = {});
    void rowAdded(const QString &table, qint64 row, const QHash<QString, QVariant> &values);
    void append(QList<Record> &records);

private:
    Database &m_db;
    RepeatedStatement m_last;
    RepeatedStatement m_insert;
    qint64 m_id = 0;
    QString m_previous;
    QString m_user, m_host, m_via;
    quint64 m_written = ~quint64(0);   // the count of appends after this one's last
    quint64 m_rollbacks = 0;           // the connection's rollbacks then
};

// A setting kept outside the databases (a settings file) changed: recorded
// with the table name "Settings" and the setting's name as the field.
void settingChanged(Database &db, const QString &setting, const QString &before, const QString &after);

// One record's text of a stored value: an object by its name, kind and size
// (never its bytes), a password never at all.
QString valueText(const QString &table, const QString &column, const QVariant &value);

// --- Reading ---------------------------------------------------------------

struct Record {
    qint64 id = 0;
    QDateTime changedAt;     // UTC
    QString user;
    QString workstation;
    QString via;
    QString action;
    QString table;
    qint64 row = 0;          // 0: none
    QString title;
    QString field;
    QString oldValue;
    QString newValue;
    QString previousHash;
    QString hash;
};

// The records of one row of a table, newest first.
QList<Record> rowHistory(Database &db, const QString &table, qint64 row);

struct Filter {
    QDateTime from;          // UTC; invalid: from the first
    QDateTime to;            // UTC, exclusive; invalid: to the last
    QString user;            // empty: every user
    QString table;           // empty: every table
};
// The records of the database in a time range, newest first.
QList<Record> changes(Database &db, const Filter &filter);
// The names that made the records of the database.
QStringList users(Database &db);

// The deleted entries of the register that have not been restored, with
// their last values (by column) as the deletion recorded them.
struct DeletedRow {
    qint64 row = 0;
    QString title;
    QDateTime deletedAt;
    QString user;
    QHash<QString, QString> values;
};
QList<DeletedRow> deletedRows(Database &db, const QString &table);
// What a restore cannot bring back of a deleted row: its objects (pictures,
// files, notes), which the history names by name, kind and size but whose
// bytes it never kept; one text for each, as its deletion recorded it.
QStringList notRestored(const QString &table, const DeletedRow &row);
// Brings a deleted row back with its last values, under its old number
// when that is free, else under a new one; returns the number. The row's
// records say "Restored"; an object it carried is named in its history but
// its bytes were never kept. Throws DbError.
qint64 restore(Database &db, const QString &table, qint64 row);

// --- Checking --------------------------------------------------------------

struct CheckResult {
    bool sound = true;
    qint64 records = 0;      // records read
    qint64 badRecord = 0;    // the first record found wrong (or the one after a gap)
    QString problem;         // what is wrong with it, in a sentence
    QString lastHash;        // the newest record's hash: note it to detect a later cut
};
// Walks the chain of one database in order and stops at the first fault.
CheckResult check(Database &db);

// The hash a record carries: SHA-256 over its values and the previous
// record's hash (see docs/history.md), as 64 lower-case hex digits.
QString hashOf(const Record &r);
// The same, with the record's time as it is stored.
QString hashOf(const Record &r, const QString &changedAt);

} // namespace History
