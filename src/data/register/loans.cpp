// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/register/loans.h"
#include "data/register/loanstatus.h"
#include "data/calendar/datecodec.h"
#include "data/db/collation.h"
#include "data/db/database.h"
#include "data/db/query.h"
#include "data/db/resources.h"

#include <QHash>
#include <QLocale>
#include <QSqlQuery>
#include <algorithm>

namespace Loans {

namespace {

using T = Catalog::Type;
// The columns of Loan_Reminders in their table order, each with its Catalog type.
const Catalog::Column kColumns[] = {
    {"ID", T::Integer, 0, "Number"},
    {"Entry_ID", T::Integer, 0, "Entry"},
    {"Borrower", T::Text, 0, "Borrower"},
    {"Lent_Date", T::Text, 0, "Lent"},
    {"Due_Date", T::Text, 0, "Due back"},
    {"Notice", T::Integer, 0, "Notice"},
    {"Sent_At", T::Text, 0, "Sent"},
    {"Sent_By", T::Text, 0, "Sent by"},
    {"Sent_To", T::Text, 0, "Sent to"},
    {"Sent_Via", T::Text, 0, "Sent through"},
};
const Catalog::Table kTable{Catalog::DatabaseId::Register, "Loan_Reminders", kColumns, true};

// Reads the sortable twin first and falls back on the displayed text; with neither readable the
// date stays invalid, which Loan takes as no date.
QDate dateOf(const QString &twin, const QString &display)
{
    int d = 0, m = 0, y = 0;
    if (DateCodec::parseSortable(twin, d, m, y) || DateCodec::parseTyped(display, d, m, y))
        return QDate(y, m, d);
    return {};
}

QString folded(const QString &s)
{
    // Outer blanks dropped and letter case folded, so " Ann " and "ann" give the same key in
    // borrowers().
    return s.trimmed().toCaseFolded();
}

} // namespace

const Catalog::Table &remindersCatalog()
{
    return kTable;
}

bool hasTable(Database &reg)
{
    // An empty table name is taken as the register lacking Loan_Reminders.
    return !reg.tableName(remindersTable()).isEmpty();
}

void createTable(Database &reg)
{
    // A server register takes the postgres script, a file register the other.
    initPelloryResources();
    const QString script = resourceText(reg.server() ? QStringLiteral(":/schema/postgres/Loan_Reminders.sql")
                                                     : QStringLiteral(":/schema/Loan_Reminders.sql"));
    // A caller already in a transaction keeps the creation inside it; otherwise the script runs
    // wrapped in a transaction of its own.
    if (reg.inTransaction())
        reg.execScript(script);
    else
        inTransaction(reg, [&] { reg.execScript(script); });
}

QString noticeName(int notice)
{
    switch (notice) {
    case FirstNotice: return QStringLiteral("First notice");
    case SecondNotice: return QStringLiteral("Second notice");
    case FinalNotice: return QStringLiteral("Final notice");
    default: return QStringLiteral("Reminder");
    }
}

int noticeFor(int noticesSent, int daysOverdue)
{
    // Not yet due, or no return date (for which daysOverdue gives 0), means the plain reminder,
    // whatever has been sent.
    if (daysOverdue <= 0)
        return Reminder;
    // The strongest notice the days allow: 10 days give FirstNotice, 20 SecondNotice, 30
    // FinalNotice.
    const int allowed = daysOverdue >= FinalNoticeDays ? FinalNotice
                        : daysOverdue >= SecondNoticeDays ? SecondNotice
                                                          : FirstNotice;
    // The notice after those sent, capped by what the days allow: one sent at 10 days gives min(2,
    // 1), a repeated FirstNotice; three sent at 40 days give min(4, 3), FinalNotice. A negative
    // count counts as none.
    return std::clamp(std::min(std::max(noticesSent, 0) + 1, allowed), int(FirstNotice), int(FinalNotice));
}

int Loan::noticesSent() const
{
    // Plain reminders (notice 0) do not count, so sending them never moves a loan on to the next
    // notice.
    return int(std::count_if(sent.begin(), sent.end(), [](const Sent &s) { return s.notice > Reminder; }));
}

QList<Loan> read(Database &reg)
{
    const QString documents = reg.tableName(Catalog::documentsTable());
    // Without a documents table the database is no register, and reading stops with DbError.
    if (documents.isEmpty())
        throw DbError(QStringLiteral("The database %1 holds no register.").arg(reg.displayName()));
    QList<Loan> loans;
    QHash<qint64, int> byEntry;
    {
        // Only rows whose borrower name is neither NULL nor empty; each date comes with its twin
        // column, the name ending in an underscore.
        QSqlQuery q = reg.exec(
            QStringLiteral("SELECT \"ID\", \"Document_Title\", \"Document_File_Number\", \"On_Loan_To_Name\", "
                           "\"On_Loan_To_Company\", \"On_Loan_To_EMail\", \"On_Loan_To_Telephone\", \"On_Loan_To_Date\", "
                           "\"On_Loan_To_Date_\", \"On_Loan_To_Return_Date\", \"On_Loan_To_Return_Date_\" FROM %1 "
                           "WHERE \"On_Loan_To_Name\" IS NOT NULL AND \"On_Loan_To_Name\" <> ''")
                .arg(quoteIdent(documents)));
        while (q.next()) {
            Loan l;
            l.borrower = q.value(3).toString();
            // The read name is checked again with isOnLoan, so the rule stays that of LoanStatus.
            if (!LoanStatus::isOnLoan(l.borrower))
                continue;
            l.entry = q.value(0).toLongLong();
            l.title = q.value(1).toString();
            l.fileNumber = q.value(2).toString();
            l.company = q.value(4).toString();
            l.email = q.value(5).toString().trimmed();
            l.telephone = q.value(6).toString();
            l.lentText = q.value(7).toString();
            l.lentTwin = q.value(8).toString();
            l.dueText = q.value(9).toString();
            l.dueTwin = q.value(10).toString();
            l.lent = dateOf(l.lentTwin, l.lentText);
            l.due = dateOf(l.dueTwin, l.dueText);
            // byEntry maps an entry's ID to its index in loans, so each reminder row finds its
            // loan in one lookup.
            byEntry.insert(l.entry, int(loans.size()));
            loans.append(std::move(l));
        }
    }
    // A register without the reminders table gives loans with no reminders sent.
    if (hasTable(reg)) {
        QSqlQuery q = reg.exec(QStringLiteral("SELECT \"Entry_ID\", \"Borrower\", \"Lent_Date\", \"Notice\", \"Sent_At\", "
                                              "\"Sent_By\", \"Sent_To\", \"Sent_Via\" FROM %1 ORDER BY \"ID\"")
                                   .arg(quoteIdent(reg.tableName(remindersTable()))));
        while (q.next()) {
            // Reminders of entries no longer on loan are skipped.
            const auto it = byEntry.constFind(q.value(0).toLongLong());
            if (it == byEntry.constEnd())
                continue;
            Loan &l = loans[*it];
            // Only the reminders of the loan as it stands count.
            if (q.value(1).toString() != l.borrower || q.value(2).toString() != l.lentTwin)
                continue;
            Sent s;
            s.notice = q.value(3).toInt();
            // Sent_At holds ISO 8601 text with milliseconds and is taken as UTC; text that does
            // not parse leaves an invalid time.
            s.at = QDateTime::fromString(q.value(4).toString(), Qt::ISODateWithMs);
            s.at.setTimeSpec(Qt::UTC);
            s.by = q.value(5).toString();
            s.to = q.value(6).toString();
            s.via = q.value(7).toString();
            // Rows come in ID order, so each loan's list follows that order.
            l.sent.append(s);
        }
    }
    // Borrowers in alphabetical order, each one's documents by return date
    // (those without one last), then by title.
    // A borrower holds several documents: each name's key is made once.
    QList<QByteArray> keys;
    // Collation::sortKey runs once for each distinct name (the untrimmed name is the hash key, the
    // trimmed one is keyed); keys[i] belongs to loans[i].
    keys.reserve(loans.size());
    QHash<QString, QByteArray> keyOf;
    for (const Loan &l : loans) {
        auto it = keyOf.constFind(l.borrower);
        if (it == keyOf.constEnd())
            it = keyOf.insert(l.borrower, Collation::sortKey(l.borrower.trimmed()));
        keys.append(*it);
    }
    // Sorting indexes rather than loans keeps keys and loans aligned while the order is worked
    // out.
    QList<int> order(loans.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        if (const int c = keys[a].compare(keys[b]); c != 0)
            return c < 0;
        const Loan &x = loans[a], &y = loans[b];
        // A loan with a return date comes before one without.
        if (x.due.isValid() != y.due.isValid())
            return x.due.isValid();
        if (x.due != y.due)
            return x.due < y.due;
        // Equal return dates fall back on the entry's ID.
        return x.entry < y.entry;
    });
    QList<Loan> sorted;
    sorted.reserve(loans.size());
    // Each loan is moved out of loans once; loans is not used again.
    for (int i : order)
        sorted.append(std::move(loans[i]));
    return sorted;
}

bool Filter::admits(const Loan &loan, const QDate &today) const
{
    switch (kind) {
    case Overdue: return loan.isOverdue(today);
    // Overdue loans pass too, their date lying before the window's end; a negative days counts as
    // 0, taking those due today or earlier. A loan without a return date never passes.
    case DueWithin: return loan.hasDue() && loan.due <= today.addDays(std::max(days, 0));
    case All: return true;
    }
    return false;
}

int Borrower::mostDaysOverdue(const QDate &today) const
{
    int most = 0;
    bool any = false;
    for (const Loan &l : loans) {
        if (!l.hasDue())
            continue;
        // The first dated loan sets most even when negative, so a borrower with days left on every
        // loan gets the fewest days left as a negative number: -3 and -10 give -3. With no dated
        // loan the answer is 0.
        most = any ? std::max(most, l.daysOverdue(today)) : l.daysOverdue(today);
        any = true;
    }
    return most;
}

int Borrower::noticeDue(const QDate &today) const
{
    // Starting at Reminder, a borrower with no loans gets the plain reminder.
    int notice = Reminder;
    for (const Loan &l : loans)
        notice = std::max(notice, l.noticeDue(today));
    return notice;
}

int Borrower::remindersSent() const
{
    // The most reminders any one loan has had, not their sum: loans with 2 and 1 give 2.
    int n = 0;
    for (const Loan &l : loans)
        n = std::max(n, int(l.sent.size()));
    return n;
}

QList<Borrower> borrowers(const QList<Loan> &loans, const Filter &filter, const QDate &today)
{
    QList<Borrower> out;
    QHash<QString, int> index;
    QList<bool> wanted;
    for (const Loan &l : loans) {
        // Name and address together make the key: one name with two addresses makes two borrowers.
        const QString key = folded(l.borrower) + QLatin1Char('\n') + folded(l.email);
        auto it = index.constFind(key);
        if (it == index.constEnd()) {
            Borrower b;
            b.name = l.borrower.trimmed();
            b.email = l.email;
            it = index.insert(key, int(out.size()));
            out.append(b);
            wanted.append(false);
        }
        Borrower &b = out[*it];
        // Company and telephone come from the first loan where they hold more than blanks.
        if (b.company.trimmed().isEmpty())
            b.company = l.company;
        if (b.telephone.trimmed().isEmpty())
            b.telephone = l.telephone;
        // Every loan is kept, admitted or not, so the borrower's message can list all the
        // documents held.
        b.loans.append(l);
        if (filter.admits(l, today))
            wanted[*it] = true;
    }
    // Borrowers keep the order of their first loan, so the name order of read() carries over.
    QList<Borrower> kept;
    for (int i = 0; i < out.size(); ++i) {
        if (wanted[i])
            kept.append(std::move(out[i]));
    }
    return kept;
}

QString dateText(const QDate &date)
{
    // The C locale keeps English month names whatever the system's language.
    return date.isValid() ? QLocale::c().toString(date, QStringLiteral("d MMM yyyy")) : QString();
}

} // namespace Loans
