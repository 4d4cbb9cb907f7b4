// SPDX-License-Identifier: GPL-3.0-or-later
// Measures the loans overview and the reminders on a register with 10,000
// entries on loan (2,000 borrowers, 5 documents each, a third of them
// overdue, 1,000 reminders already recorded): the Loans window opened
// (loans read, grouped, shown), and 1,000 reminders written as .eml files
// with their records.
//
//   build/bench/bench_loans [loans]

#include "benchsupport.h"
#include "data/calendar/datecodec.h"
#include "data/db/catalog.h"
#include "data/db/database.h"
#include "data/db/datafolder.h"
#include "data/db/starterfolder.h"
#include "data/register/loans.h"
#include "data/register/reminders.h"
#include "data/settings/messages.h"
#include "data/settings/runstate.h"
#include "gui/register/loanswindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cstdio>

namespace {

// Makes the sortable twin of a date, which is stored beside the display form in each column whose
// name ends in an underscore (On_Loan_To_Date_, On_Loan_To_Return_Date_ in the insert below).
QString twin(const QDate &d)
{
    return DateCodec::sortable(d.day(), d.month(), d.year());
}
QString display(const QDate &d)
{
    return DateCodec::display(d.day(), d.month(), d.year());
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Defaults to 10,000 loans; a non-numeric argument gives 0 from atoi, so no loans are
    // inserted.
    const int loans = argc > 1 ? std::atoi(argv[1]) : 10000;
    QTemporaryDir dir;
    StarterData::writeDataFolder(dir.path(), StarterData::Content::Sample);
    const DataFolder folder(dir.path() + QLatin1Char('/'));
    const QDate today = QDate::currentDate();
    {
        const auto db = folder.open(Catalog::DatabaseId::Register);
        // All the inserts run in one transaction, so the setup does not pay a commit for each row.
        inTransaction(*db, [&] {
            for (int i = 0; i < loans; ++i) {
                // One loan in three is overdue by 1 to 90 days: i = 0 is due yesterday, i = 3 four
                // days ago. The rest fall due from today to 39 days ahead: i = 1 tomorrow, i = 40
                // today.
                const QDate due = today.addDays(i % 3 == 0 ? -(i % 90) - 1 : (i % 40));
                const QDate lent = due.addDays(-30);
                // Five consecutive loans share a borrower: i = 0..4 go to borrower 0, so 10,000
                // loans give 2,000 borrowers.
                const int borrower = i / 5;
                db->exec(QStringLiteral("INSERT INTO Documents (Document_Title, Document_File_Number, On_Loan_To_Name, "
                                        "On_Loan_To_Company, On_Loan_To_EMail, On_Loan_To_Telephone, On_Loan_To_Date, "
                                        "On_Loan_To_Date_, On_Loan_To_Return_Date, On_Loan_To_Return_Date_, On_Loan) "
                                        "VALUES (?,?,?,?,?,?,?,?,?,?,'On Loan')"),
                         {QStringLiteral("Document %1 on pumps and valves").arg(i), QStringLiteral("F/%1").arg(i),
                          QStringLiteral("Borrower %1 Müller").arg(borrower), QStringLiteral("Works %1").arg(borrower % 17),
                          QStringLiteral("b%1@example.org").arg(borrower), QStringLiteral("01865 %1").arg(borrower),
                          display(lent), twin(lent), display(due), twin(due)});
            }
        });
        // A thousand reminders on record already.
        const QList<Loans::Loan> all = Loans::read(*db);
        // The borrowers of the first 1,000 loans read get reminders composed and recorded, so the
        // later reads and the window meet reminders already on record.
        Reminders::Batch some = Reminders::compose(
            Loans::borrowers(all.mid(0, 1000), {Loans::Filter::All, 0}, today), Reminders::wording(folder), today);
        // One "mail program" entry is given for each message, so both lists have the same length.
        Reminders::record(*db, some.messages, QStringList(some.messages.size(), QStringLiteral("mail program")));
    }

    RunState state;
    state.DataPath = folder.text();
    state.CurrentLevel = QStringLiteral("Administrator");
    ScriptedMessages messages;
    {
        const auto db = folder.open(Catalog::DatabaseId::Register);
        QList<Loans::Loan> read;
        // The last read is kept in read, so the grouping below is timed on its own, without the
        // read.
        const double reading = medianMs(5, [&] { read = Loans::read(*db); });
        const double grouping = medianMs(5, [&] { Loans::borrowers(read, {Loans::Filter::All, 0}, today); });
        std::printf("loans read (%lld) with their reminders              %8.1f ms\n", static_cast<long long>(read.size()),
                    reading);
        std::printf("grouped by borrower                                %8.1f ms\n", grouping);
    }
    // The window as it opens (overdue loans), and showing all of them.
    for (const bool all : {false, true}) {
        std::vector<double> opens;
        int shown = 0;
        for (int run = 0; run < 5; ++run) {
            QElapsedTimer t;
            t.start();
            // The window is built inside the timed span, so construction, filtering, showing and
            // event handling are all counted.
            LoansWindow w(state, messages);
            if (all)
                w.filter()->setCurrentIndex(2);
            w.show();
            // Lets the shown window handle its pending events before the time is taken.
            QApplication::processEvents();
            opens.push_back(ms(t));
            // Loans are counted as children of the top-level items, because the list groups them;
            // only the last run's count is printed.
            shown = 0;
            for (int i = 0; i < w.list()->topLevelItemCount(); ++i)
                shown += w.list()->topLevelItem(i)->childCount();
        }
        // After sorting, opens[2] is the middle of the five runs.
        std::sort(opens.begin(), opens.end());
        std::printf("Loans window opened and shown, %5d loans listed %8.1f ms (median of 5; goal < 300)%s\n", shown,
                    opens[2], all ? ", switched to All" : "");
    }

    std::vector<double> writes;
    for (int run = 0; run < 3; ++run) {
        // A fresh temporary folder for each run, so files from an earlier run are not counted or
        // overwritten.
        QTemporaryDir out;
        const auto db = folder.open(Catalog::DatabaseId::Register);
        QElapsedTimer t;
        t.start();
        // The timed span covers reading, grouping, composing for the first 1,000 borrowers, and
        // writing the files with their records.
        const QList<Loans::Borrower> borrowers = Loans::borrowers(Loans::read(*db), {Loans::Filter::All, 0}, today);
        const Reminders::Batch batch = Reminders::compose(borrowers.mid(0, 1000), Reminders::wording(folder), today);
        const QStringList files = Reminders::writeFiles(*db, batch.messages, out.path(), today);
        writes.push_back(ms(t));
        if (files.size() != 1000)
            std::printf("only %lld files written\n", static_cast<long long>(files.size()));
    }
    // writes[1] is the middle of the three sorted runs.
    std::sort(writes.begin(), writes.end());
    std::printf("1,000 reminders written as .eml files and recorded %8.1f ms (median of 3; goal < 5000)\n", writes[1]);
    return 0;
}
