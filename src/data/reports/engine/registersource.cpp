// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/reports/engine/registersource.h"
#include "data/reports/engine/reporterror.h"
#include "data/db/database.h"
#include "data/db/query.h"
#include "data/db/textrows.h"
#include "data/register/loans.h"

#include <QFileInfo>
#include <QSqlQuery>

// Wraps one register database for the report engine: the constructor opens it and keeps the
// table's column names, and every later call checks names against that list before any name
// reaches SQL text. read() builds one SELECT of the asked columns, ordered by ID or else by rowid,
// and fills a flat row-major value list through TextRows. It then overwrites a placeholder
// reminders column with a per-entry summary taken from the loans. Database errors in the
// constructor and read() become ReportError, while the static helpers open their own short-lived
// databases and answer empty on any database error.
RegisterSource::RegisterSource(const QString &path, const QString &table) : m_table(table)
{
    try {
        m_db = std::make_unique<Database>(path);
        m_columns = m_db->columns(m_table);
    } catch (const DbError &e) {
        throw ReportError(QStringLiteral("The register cannot be read. %1").arg(e.message()));
    }
    // An empty column list is how a missing table shows up; m_db is already open here, so its path
    // can name the file in the message.
    if (m_columns.isEmpty())
        throw ReportError(QStringLiteral("The database %1 holds no table %2, so it is not a register.")
                              .arg(m_db->path(), m_table));
}

RegisterSource::~RegisterSource() = default;

QString RegisterSource::path() const
{
    return m_db->path();
}

QString RegisterSource::column(const QString &name) const
{
    for (const QString &c : m_columns)
        if (c.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    // Real columns are searched first, so a stored column of the same name wins; the computed
    // reminders column is offered only when the Documents table is read.
    if (m_table == table() && remindersColumn().compare(name, Qt::CaseInsensitive) == 0)
        return remindersColumn();
    return {};
}

QHash<qint64, QString> RegisterSource::remindersSent()
{
    QHash<qint64, QString> out;
    // Only loans with at least one reminder sent get an entry, keyed by entry number; a later loan
    // for the same entry replaces an earlier one, since QHash::insert overwrites. The text counts
    // every send and names the notice and local date of the last one.
    for (const Loans::Loan &l : Loans::read(*m_db)) {
        if (l.sent.isEmpty())
            continue;
        const Loans::Sent &last = l.sent.last();
        out.insert(l.entry, QStringLiteral("%1 (%2, %3)")
                                .arg(l.sent.size())
                                .arg(Loans::noticeName(last.notice), Loans::dateText(last.at.toLocalTime().date())));
    }
    return out;
}

RegisterRows RegisterSource::read(const QStringList &columns)
{
    RegisterRows rows;
    QStringList select;
    // Position of the reminders column among the asked columns, or -1 when it was not asked for.
    int reminders = -1;
    for (const QString &c : columns) {
        rows.columns << c;
        // The reminders sent for a loan come from their own table.
        if (c == remindersColumn() && m_table == table()) {
            reminders = int(rows.columns.size() - 1);
            // An empty string literal keeps one value per asked column in each row, so the
            // row-major indexing holds; the real text is filled in after reading.
            select << QStringLiteral("''");
            continue;
        }
        // Only names the table itself reported reach the SQL text.
        if (!m_columns.contains(c))
            throw ReportError(QStringLiteral("The register has no column %1.").arg(c));
        select << quoteIdent(c);
    }
    const QString order = m_columns.contains(QStringLiteral("ID")) ? quoteIdent(QStringLiteral("ID"))
                                                                   : QStringLiteral("rowid");
    // With no columns asked, the constant 1 keeps the SQL valid and still yields one row per
    // entry.
    const QString sql = QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                            .arg(select.isEmpty() ? QStringLiteral("1") : select.join(QLatin1Char(',')),
                                 quoteIdent(m_db->tableName(m_table)), order);
    const int width = int(columns.size());
    try {
        rows.count = TextRows::read(*m_db, sql, width, rows.values);
        if (reminders >= 0) {
            const QHash<qint64, QString> sent = remindersSent();
            // The entry number is found only among the asked columns; without it every reminders
            // value stays empty. Example: width 3, ID at 0, reminders at 2: row 4 reads its ID
            // from values[12] and writes values[14].
            const qsizetype idAt = columns.indexOf(QStringLiteral("ID"));
            for (int r = 0; r < rows.count; ++r) {
                const qsizetype at = qsizetype(r) * width;
                rows.values[at + reminders] = idAt >= 0 ? sent.value(rows.values[at + idAt].toLongLong()) : QString();
            }
        }
    } catch (const DbError &e) {
        throw ReportError(QStringLiteral("The register cannot be read. %1").arg(e.message()));
    }
    return rows;
}

QString RegisterSource::organisationName(const QString &userDatabasePath)
{
    try {
        Database db(userDatabasePath);
        // A user database without this column yields no name rather than an error.
        if (!db.columns(QStringLiteral("User")).contains(QStringLiteral("User_Name")))
            return {};
        QSqlQuery q = db.exec(QStringLiteral("SELECT User_Name FROM %1 ORDER BY rowid LIMIT 1")
                                  .arg(quoteIdent(db.tableName(QStringLiteral("User")))));
        return q.next() ? q.value(0).toString().trimmed() : QString();
    } catch (const DbError &) {
        return {};
    }
}

QStringList RegisterSource::lookupValues(const QString &lookupDatabasePath, const QString &table)
{
    try {
        Database db(lookupDatabasePath);
        // A lookup table without a Data column yields no values.
        if (!db.columns(table).contains(QStringLiteral("Data")))
            return {};
        QSqlQuery q = db.exec(QStringLiteral("SELECT Data FROM %1").arg(quoteIdent(db.tableName(table))));
        QStringList values;
        while (q.next())
            values << q.value(0).toString();
        return values;
    } catch (const DbError &) {
        return {};
    }
}
