// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the report engine reads the register: the one place that talks to
// the database. It opens a register database by path, checks column names
// against the table and reads the asked columns of every entry. SQL is made
// only from the table name and column names checked against the table;
// selection and sorting happen afterwards, in the engine.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

class Database;

// Values of a set of columns for every entry, row after row.
struct RegisterRows {
    QStringList columns;          // stored names, in the order of the values
    QVector<QString> values;      // row r, column c at r * columns.size() + c
    int count = 0;

    const QString *row(int r) const { return values.constData() + qsizetype(r) * columns.size(); }
    int indexOf(const QString &column) const { return int(columns.indexOf(column)); }
};

class RegisterSource {
public:
    // The table a report reads unless its layout names another.
    static QString table() { return QStringLiteral("Documents"); }

    // Opens the register database at path (matched without regard to letter
    // case). Throws ReportError when it is missing, locked, damaged or has no
    // such table (Documents, or History for a report of the changes).
    explicit RegisterSource(const QString &path, const QString &table = RegisterSource::table());
    ~RegisterSource();

    QString path() const;
    // The column's name as stored, matching without regard to letter case;
    // empty when Documents has no such column.
    QString column(const QString &name) const;
    QStringList columns() const { return m_columns; }
    // A column the register's entries have beside their own: the reminders
    // sent for the loan as it stands ("2 (Second notice, 10 Dec 2026)").
    static QString remindersColumn() { return QStringLiteral("Reminders_Sent"); }

    // The given columns (stored names, see column()) of every entry, in
    // entry-number order. Throws ReportError.
    RegisterRows read(const QStringList &columns);

    // The organisation's name: User_Name of the first row of the User table
    // in the user database at path. Empty when the file or row is missing:
    // a report is still worth printing without it.
    static QString organisationName(const QString &userDatabasePath);
    // The values (Data) of a lookup table of the lookup database at path.
    // None when the file or table is missing.
    static QStringList lookupValues(const QString &lookupDatabasePath, const QString &table);

private:
    QHash<qint64, QString> remindersSent();

    std::unique_ptr<Database> m_db;
    QString m_table;
    QStringList m_columns;
};
