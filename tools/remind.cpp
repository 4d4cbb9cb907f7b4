// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the reminders for the loans of a register without a window, for
// cron: one message for each borrower, as the Loans window writes them,
// saved as .eml files in a folder or handed to the system's sendmail, and
// recorded with the loans as the window records them.
//
//   pellory-remind DATAFOLDER [--overdue | --due-within N] [--eml DIR | --sendmail]
//
// Without --eml or --sendmail it lists the messages it would write and
// writes and records nothing.
//
// Exit codes: 0 done (also when no loan needed a reminder), 1 the register
// could not be read or a message could not be written or sent (the files of
// the run are then removed and nothing is recorded; with sendmail, the
// messages sent before are recorded), 2 wrong use, 3 done, but borrowers
// without an e-mail address were left out (named on the standard error).

#include "app/commandline.h"
#include "data/db/database.h"
#include "data/db/datafolder.h"
#include "data/db/serveraddress.h"
#include "data/history/history.h"
#include "data/register/loans.h"
#include "data/register/reminders.h"
#include "terminalprompt.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {

void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: pellory-remind DATAFOLDER [--overdue | --due-within N] [--eml DIR | --sendmail]\n"
                 "       pellory-remind --help | --version\n"
                 "  --overdue       borrowers holding a document past its return date (the default)\n"
                 "  --due-within N  borrowers holding a document due back within N days (overdue ones too)\n"
                 "  --eml DIR       write each message as an .eml file into the folder DIR\n"
                 "  --sendmail      hand each message to the system's sendmail program\n"
                 "  Without --eml or --sendmail the messages are listed, not written.\n"
                 "  Each message lists every document the borrower holds and is recorded with the loans.\n");
}

int wrongUse(const QString &text)
{
    std::fprintf(stderr, "pellory-remind: %s\n", qPrintable(text));
    usage(stderr);
    return 2;
}

int failed(const QString &text)
{
    std::fprintf(stderr, "pellory-remind: %s\n", qPrintable(text));
    return 1;
}

} // namespace

int run(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pellory-remind"));
    const QStringList args = app.arguments().mid(1);
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        usage(stdout);
        return 0;
    }
    QString folderArg, emlDir;
    bool sendmail = false, eml = false, filterGiven = false;
    Loans::Filter filter;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--overdue") || a == QLatin1String("--due-within")) {
            if (filterGiven)
                return wrongUse(QStringLiteral("--overdue and --due-within are given together"));
            filterGiven = true;
            if (a == QLatin1String("--overdue")) {
                filter.kind = Loans::Filter::Overdue;
                continue;
            }
            bool ok = false;
            const int days = i + 1 < args.size() ? args[i + 1].toInt(&ok) : 0;
            if (!ok || days < 0 || days > 3650)
                return wrongUse(QStringLiteral("--due-within takes a number of days from 0 to 3650"));
            filter.kind = Loans::Filter::DueWithin;
            filter.days = days;
            ++i;
        } else if (a == QLatin1String("--eml")) {
            if (eml || sendmail)
                return wrongUse(QStringLiteral("--eml and --sendmail are given together"));
            if (i + 1 >= args.size() || args[i + 1].isEmpty())
                return wrongUse(QStringLiteral("--eml takes a folder"));
            eml = true;
            emlDir = args[++i];
        } else if (a == QLatin1String("--sendmail")) {
            if (eml || sendmail)
                return wrongUse(QStringLiteral("--eml and --sendmail are given together"));
            sendmail = true;
        } else if (a.startsWith(QLatin1Char('-')) || !folderArg.isEmpty()) {
            return wrongUse(QStringLiteral("%1 is not understood").arg(a));
        } else {
            folderArg = a;
        }
    }
    if (folderArg.isEmpty())
        return wrongUse(QStringLiteral("no data folder is given"));

    ServerLogin::setPrompt(askOnTerminal);
    const DataFolder folder(QDir(folderArg).absolutePath() + QLatin1Char('/'));
    if (!folder.hasMarker())
        return failed(QStringLiteral("%1 holds no register (its marker %2 is missing).")
                          .arg(QDir::toNativeSeparators(folderArg), DataFolder::markerName()));
    if (eml && !QFileInfo(emlDir).isDir())
        return failed(QStringLiteral("the folder %1 does not exist.").arg(QDir::toNativeSeparators(emlDir)));
    QString sendmailPath;
    if (sendmail) {
        sendmailPath = Reminders::sendmailProgram();
        if (sendmailPath.isEmpty())
            return failed(QStringLiteral("no sendmail program is installed; write .eml files with --eml instead."));
    }

    History::Scope scope(QStringLiteral("pellory-remind"));
    const QDate today = QDate::currentDate();
    Reminders::Batch batch;
    std::unique_ptr<Database> reg;
    try {
        reg = folder.open(Catalog::DatabaseId::Register);
        const QList<Loans::Borrower> borrowers = Loans::borrowers(Loans::read(*reg), filter, today);
        batch = Reminders::compose(borrowers, Reminders::wording(folder), today);
    } catch (const DbError &e) {
        return failed(e.message());
    }

    if (!eml && !sendmail) {
        for (const Reminders::Message &m : batch.messages)
            std::printf("%s <%s>: %s, %lld document(s)\n", qPrintable(m.borrower.name), qPrintable(m.borrower.email),
                        qPrintable(Loans::noticeName(m.notice)), static_cast<long long>(m.borrower.loans.size()));
    } else if (eml) {
        try {
            Reminders::writeFiles(*reg, batch.messages, emlDir, today);
        } catch (const DbError &e) {
            return failed(e.message() + QStringLiteral(" No reminder was written or recorded."));
        }
    } else {
        for (const Reminders::Message &m : batch.messages) {
            const Reminders::HandOver h = Reminders::toSendmail(sendmailPath, m);
            if (h.handed != Reminders::Handed::Yes)
                return failed(QStringLiteral("the reminder to %1 could not be sent: %2").arg(m.borrower.email, h.detail));
            try {
                Reminders::record(*reg, {m}, {QStringLiteral("sendmail")});
            } catch (const DbError &e) {
                return failed(QStringLiteral("the reminder to %1 was sent but cannot be recorded: %2")
                                  .arg(m.borrower.email, e.message()));
            }
        }
    }
    for (const Loans::Borrower &b : batch.withoutAddress)
        std::fprintf(stderr, "pellory-remind: no reminder for %s, who has %s.\n", qPrintable(b.name),
                     b.email.isEmpty() ? "no e-mail address" : qPrintable(QStringLiteral("the unusable e-mail address %1").arg(b.email)));
    return batch.withoutAddress.isEmpty() ? 0 : 3;
}

int main(int argc, char *argv[])
{
    if (CommandLine::printedVersion(argc, argv, "pellory-remind"))
        return 0;
    return CommandLine::runQuietly(argc, argv, run);
}
