// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The entries on loan as the loans overview and the reminders see them:
// every entry whose borrower's name holds text (see LoanStatus), with its
// dates, how many days it is overdue, and the reminders already sent for
// the loan as it stands. A reminder belongs to one loan: the entry, the
// borrower's name and the date it was lent, as they were when it was sent.
// Returning the document (emptying the name) or lending it again (another
// name or another date) starts a new loan, with no reminder sent yet.
//
// The reminders are kept in the register database, table Loan_Reminders,
// one row for each loan a message named; a register laid out before the
// table existed gets it when it is opened (see Upgrade).

#include "data/db/catalog.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

class Database;

namespace Loans {

inline QString remindersTable() { return QStringLiteral("Loan_Reminders"); }
// The table as the copy between back ends sees it.
const Catalog::Table &remindersCatalog();
// Lays out the table in a register that lacks it (either engine), inside
// the caller's transaction or one of its own. Throws DbError.
void createTable(Database &reg);
bool hasTable(Database &reg);

// The notices, in the order they follow each other.
enum Notice { Reminder = 0, FirstNotice = 1, SecondNotice = 2, FinalNotice = 3 };
constexpr int NoticeCount = 4;
// "Reminder", "First notice", "Second notice", "Final notice".
QString noticeName(int notice);

// The notice a loan is due: the reminder while the document is not overdue
// (or has no return date), else the notice that follows the ones already
// sent, as far as the days overdue allow: a second notice from 14 days
// overdue, the final notice from 28. One that the days do not allow yet
// repeats the one they allow.
int noticeFor(int noticesSent, int daysOverdue);
inline constexpr int SecondNoticeDays = 14;
inline constexpr int FinalNoticeDays = 28;

struct Sent {
    QDateTime at;        // UTC
    int notice = 0;
    QString by;
    QString to;
    QString via;
};

struct Loan {
    qint64 entry = 0;
    QString title;
    QString fileNumber;
    QString borrower;
    QString company;
    QString email;
    QString telephone;
    QString lentText;    // as the register shows it
    QString lentTwin;    // sortable twin: the loan's identity
    QString dueText;
    QString dueTwin;
    QDate lent;
    QDate due;           // invalid: no (readable) return date
    QList<Sent> sent;    // oldest first, for this loan only

    bool hasDue() const { return due.isValid(); }
    // Days past the return date (negative: days left); 0 without one.
    int daysOverdue(const QDate &today) const { return due.isValid() ? int(due.daysTo(today)) : 0; }
    bool isOverdue(const QDate &today) const { return due.isValid() && due < today; }
    // The overdue notices already sent for this loan.
    int noticesSent() const;
    int noticeDue(const QDate &today) const { return noticeFor(noticesSent(), daysOverdue(today)); }
};

// Every entry on loan, in the order of their borrowers' names and then of
// their return dates, with the reminders sent for each loan. Throws DbError.
QList<Loan> read(Database &reg);

// Which loans a list or a run takes.
struct Filter {
    enum Kind { Overdue, DueWithin, All } kind = Overdue;
    int days = 7;        // DueWithin: due back within that many days (overdue ones too)
    bool admits(const Loan &loan, const QDate &today) const;
};

struct Borrower {
    QString name;
    QString company;
    QString email;
    QString telephone;
    QList<Loan> loans;   // every document the borrower holds

    int mostDaysOverdue(const QDate &today) const;
    // The notice the borrower's message is written in: the strongest any
    // of the loans is due.
    int noticeDue(const QDate &today) const;
    int remindersSent() const;
};

// The borrowers that hold at least one loan the filter admits, each with
// all of the documents they hold, in name order. One borrower is one name
// with one e-mail address (letter case and outer blanks aside).
QList<Borrower> borrowers(const QList<Loan> &loans, const Filter &filter, const QDate &today);

// A date as messages and the overview write it ("5 Dec 2026").
QString dateText(const QDate &date);

} // namespace Loans
