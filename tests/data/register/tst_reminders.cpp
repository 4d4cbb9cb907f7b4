// SPDX-License-Identifier: GPL-3.0-or-later
// The reminders for loans: the notice each loan is due, the borrowers a
// filter takes, the messages as a mail reader parses them (Python's email
// package), what is recorded and when, the desktop's mail program and
// sendmail as stand-in scripts see them, and pellory-remind on either back
// end.
#include "data/db/datafolder.h"
#include "data/db/registersettings.h"
#include "data/db/transfer.h"
#include "data/history/history.h"
#include "data/register/loans.h"
#include "data/register/reminders.h"
#include "data/reports/engine/registersource.h"
#include "fixtures/datafixture.h"
#include "fixtures/loanfixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using Id = Catalog::DatabaseId;

namespace {

// Counts the rows in Loan_Reminders. If the query yields no row it returns -1, so a failed count
// can never pass for an expected 0.
qint64 reminderRows(Database &reg)
{
    QSqlQuery q = reg.exec(QStringLiteral("SELECT count(*) FROM \"Loan_Reminders\""));
    return q.next() ? q.value(0).toLongLong() : -1;
}

// Each .eml file as Python's email package reads it.
QJsonArray parsed(const QStringList &files)
{
    // For each path in sys.argv[1:], the script reports the following: the first recipient, the
    // subject, and the plain body with CRLF turned to LF. It also reports the body's charset and
    // transfer encoding, and whether every raw byte is below 128. It gives the summed defect count
    // of the message, body, Subject and To, and the longest line when split on CRLF. Finally it
    // reports whether any LF stands outside a CRLF pair, whether Date parses to a datetime, and
    // the MIME-Version.
    const char *script = R"(
import email, email.policy, json, sys
out = []
for path in sys.argv[1:]:
    raw = open(path, 'rb').read()
    m = email.message_from_bytes(raw, policy=email.policy.default)
    body = m.get_body(('plain',))
    to = m['To'].addresses[0]
    out.append({'to': to.addr_spec, 'name': to.display_name, 'subject': str(m['Subject']),
                'body': body.get_content().replace('\r\n', '\n'), 'charset': body.get_content_charset(),
                'encoding': body['Content-Transfer-Encoding'], 'ascii': all(b < 128 for b in raw),
                'defects': len(m.defects) + len(body.defects) + len(m['Subject'].defects) + len(m['To'].defects),
                'longest': max(len(l) for l in raw.split(b'\r\n')), 'bare_lf': b'\n' in raw.replace(b'\r\n', b''),
                'date': bool(m['Date'] and m['Date'].datetime), 'mime': m['MIME-Version']})
print(json.dumps(out))
)";
    QProcess py;
    // The file paths follow "-c script", so Python sees them as sys.argv[1:].
    py.start(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), QString::fromLatin1(script)} + files);
    // This waits up to 60 s. On a timeout or a non-zero exit it prints Python's stderr and returns
    // an empty array, so the callers' size checks fail rather than reading a partial result.
    if (!py.waitForFinished(60000) || py.exitCode() != 0) {
        qWarning() << py.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(py.readAllStandardOutput()).array();
}

// Returns the first parsed message whose "to" address equals address. If none matches it returns
// an empty object, whose values then read as empty strings.
QJsonObject messageTo(const QJsonArray &all, const QString &address)
{
    for (const QJsonValue &v : all)
        if (v.toObject().value(QStringLiteral("to")).toString() == address)
            return v.toObject();
    return {};
}

} // namespace

class TstReminders : public QObject {
    Q_OBJECT
private slots:
    void noticeRule_data();
    void noticeRule();
    void filtersTakeBorrowers();
    void messagesParseAsMail();
    void recordedOnlyWhenWritten();
    void sentNoticesEscalateAndReturnCloses();
    void mailProgramGetsArguments();
    void templatesAreKeptWithTheRegister();
    void remindRunsForCron();
    void remindSendmail();
};

// Each row gives the notices already sent, the days overdue (negative before the due date) and the
// notice expected. By these rows a notice goes at most one step past those already sent. A second
// notice needs 14 days and a final one 28. For example, with two sent at 20 days the result stays
// SecondNotice; at 28 days it becomes FinalNotice.
void TstReminders::noticeRule_data()
{
    QTest::addColumn<int>("sent");
    QTest::addColumn<int>("daysOverdue");
    QTest::addColumn<int>("notice");
    QTest::newRow("due in 5 days") << 0 << -5 << int(Loans::Reminder);
    QTest::newRow("due today") << 0 << 0 << int(Loans::Reminder);
    QTest::newRow("3 days, none sent") << 0 << 3 << int(Loans::FirstNotice);
    QTest::newRow("20 days, none sent") << 0 << 20 << int(Loans::FirstNotice);
    QTest::newRow("60 days, none sent") << 0 << 60 << int(Loans::FirstNotice);
    QTest::newRow("3 days, one sent") << 1 << 3 << int(Loans::FirstNotice);
    QTest::newRow("13 days, one sent") << 1 << 13 << int(Loans::FirstNotice);
    QTest::newRow("14 days, one sent") << 1 << 14 << int(Loans::SecondNotice);
    QTest::newRow("20 days, one sent") << 1 << 20 << int(Loans::SecondNotice);
    QTest::newRow("20 days, two sent") << 2 << 20 << int(Loans::SecondNotice);
    QTest::newRow("28 days, two sent") << 2 << 28 << int(Loans::FinalNotice);
    QTest::newRow("60 days, one sent") << 1 << 60 << int(Loans::SecondNotice);
    QTest::newRow("60 days, two sent") << 2 << 60 << int(Loans::FinalNotice);
    QTest::newRow("60 days, five sent") << 5 << 60 << int(Loans::FinalNotice);
    // A loan not yet due still gets a Reminder, even with one notice already counted as sent.
    QTest::newRow("reminder before due, none overdue sent") << 1 << -2 << int(Loans::Reminder);
}

void TstReminders::noticeRule()
{
    QFETCH(int, sent);
    QFETCH(int, daysOverdue);
    QFETCH(int, notice);
    // The notices are compared as ints, the way the data rows store them.
    QCOMPARE(Loans::noticeFor(sent, daysOverdue), notice);
}

void TstReminders::filtersTakeBorrowers()
{
    DataFixture fx;
    const DataFolder folder(fx.dataDir());
    const auto reg = folder.open(Id::Register);
    // layLoans lays five outstanding loans and one returned loan. Ann holds two, Bob one and Chloé
    // two.
    layLoans(*reg);
    const QDate today = QDate::currentDate();
    const QList<Loans::Loan> loans = Loans::read(*reg);
    QCOMPARE(loans.size(), 5);   // the returned one is no loan
    // Formats each borrower as "name:number of loans", in the order Loans::borrowers returns them.
    auto names = [&](Loans::Filter f) {
        QStringList out;
        for (const Loans::Borrower &b : Loans::borrowers(loans, f, today))
            out << QStringLiteral("%1:%2").arg(b.name).arg(b.loans.size());
        return out;
    };
    // A borrower taken by one loan comes with every document held.
    QCOMPARE(names({Loans::Filter::Overdue, 0}), (QStringList{"Ann Smith:2", "Bob Stone:1", "Chloé Dubois:2"}));
    // All gives the same list as Overdue here, because each of the three borrowers holds at least
    // one overdue loan.
    QCOMPARE(names({Loans::Filter::All, 0}), (QStringList{"Ann Smith:2", "Bob Stone:1", "Chloé Dubois:2"}));
    // Due within: overdue ones count too; 4 days do not reach Ann's soon one.
    Loans::Filter within{Loans::Filter::DueWithin, 4};
    // All three borrowers are taken, since the DueWithin filter also admits their overdue loans.
    QCOMPARE(Loans::borrowers(loans, within, today).size(), 3);
    // Ann's documents in the order they are due.
    QCOMPARE(loans.at(0).title, QStringLiteral("Ann's overdue"));
    const Loans::Loan soon = loans.at(1);
    QCOMPARE(soon.title, QStringLiteral("Ann's soon due"));
    // Ann's soon-due loan is 5 days away. A 4-day window leaves it out and a 5-day one takes it,
    // so the bound includes its last day.
    QVERIFY(!within.admits(soon, today));
    within.days = 5;
    QVERIFY(within.admits(soon, today));
    QCOMPARE(soon.daysOverdue(today), -5);
    const QList<Loans::Borrower> all = Loans::borrowers(loans, {Loans::Filter::All, 0}, today);
    // all[0] is Ann. Her borrower-level notice is FirstNotice, not Reminder, even though one of
    // her loans is not yet due.
    QCOMPARE(all[0].noticeDue(today), int(Loans::FirstNotice));
    // all[2] is Chloé, whose older loan is the 60-day one.
    QCOMPARE(all[2].mostDaysOverdue(today), 60);
}

void TstReminders::messagesParseAsMail()
{
    DataFixture fx;
    const DataFolder folder(fx.dataDir());
    const auto reg = folder.open(Id::Register);
    layLoans(*reg);
    const QDate today = QDate::currentDate();
    Reminders::Wording wording = Reminders::wording(folder);
    // The accented organisation name checks that non-ASCII text survives the message encoding and
    // reaches every body.
    wording.organisation.name = QStringLiteral("Société Générale des Pompes");
    wording.sender = QStringLiteral("loans@example.org");
    const auto borrowers = Loans::borrowers(Loans::read(*reg), {Loans::Filter::All, 0}, today);
    // Bob has no e-mail address, so he is put in withoutAddress and gets no message. That leaves
    // two messages, for Ann and Chloé.
    const Reminders::Batch batch = Reminders::compose(borrowers, wording, today);
    QCOMPARE(batch.messages.size(), 2);
    QCOMPARE(batch.withoutAddress.size(), 1);
    QCOMPARE(batch.withoutAddress.first().name, QStringLiteral("Bob Stone"));

    QTemporaryDir out;
    // Writes one .eml per message into the folder and returns the paths. The same call also
    // records the reminders, as recordedOnlyWhenWritten shows.
    const QStringList files = Reminders::writeFiles(*reg, batch.messages, out.path(), today);
    QCOMPARE(files.size(), 2);
    const QJsonArray mail = parsed(files);
    QCOMPARE(mail.size(), 2);
    for (const QJsonValue &v : mail) {
        const QJsonObject m = v.toObject();
        // Every file must parse without defects and be pure ASCII with CRLF line ends only. Its
        // lines must be at most 78 characters, the RFC 5322 line-length limit. The body must be
        // UTF-8 quoted-printable, and the Date must parse.
        QCOMPARE(m.value("defects").toInt(), 0);
        QVERIFY(m.value("ascii").toBool());
        QVERIFY(!m.value("bare_lf").toBool());
        QVERIFY(m.value("longest").toInt() <= 78);
        QCOMPARE(m.value("charset").toString(), QStringLiteral("utf-8"));
        QCOMPARE(m.value("encoding").toString(), QStringLiteral("quoted-printable"));
        QVERIFY(m.value("date").toBool());
        QVERIFY(m.value("body").toString().contains(QStringLiteral("Société Générale des Pompes")));
    }
    const QJsonObject chloe = messageTo(mail, QStringLiteral("chloe@example.org"));
    QCOMPARE(chloe.value("name").toString(), QStringLiteral("Chloé Dubois"));
    QCOMPARE(chloe.value("subject").toString(),
             QStringLiteral("First notice: overdue documents from Société Générale des Pompes"));
    // Chloé's body names each of her two documents once and gives the days overdue and the file
    // number. It holds nothing of Ann's.
    const QString body = chloe.value("body").toString();
    QVERIFY(body.startsWith(QStringLiteral("Dear Chloé Dubois,")));
    for (const QString &title : {QStringLiteral("Chloé's twenty"), QStringLiteral("Chloé's sixty")})
        QCOMPARE(body.count(title), 1);
    QVERIFY(body.contains(QStringLiteral("60 days overdue")));
    QVERIFY(body.contains(QStringLiteral("(file no. F/4)")));
    QVERIFY(!body.contains(QStringLiteral("Ann's")));
    const QJsonObject ann = messageTo(mail, QStringLiteral("ann@example.org"));
    // Ann's first notice also lists her not-yet-due document, with the days left.
    QCOMPARE(ann.value("body").toString().count(QStringLiteral("Ann's soon due")), 1);
    QVERIFY(ann.value("body").toString().contains(QStringLiteral("5 days left")));
    QVERIFY(ann.value("subject").toString().startsWith(QStringLiteral("First notice")));

    // A long accented subject folds into encoded words a reader joins again.
    MailMessage m;
    // The quotes in the display name must be quoted in the To header and come back unchanged.
    m.toName = QStringLiteral("Zoë \"Q\" Hartmann");
    m.toAddress = QStringLiteral("zoe@example.org");
    // Six repeats make a long accented subject that has to be folded. The appended CRLF and "Bcc:"
    // text must stay part of the subject and not start a new header. The reader therefore returns
    // it as simplified(), with the line break collapsed to a space.
    m.subject = QString(QStringLiteral("Überfällige Dokumente – ")).repeated(6) + QStringLiteral("\r\nBcc: x@y.z");
    // The body starts with a line holding a lone "." and a line with a trailing space. It then has
    // 200 é characters on one line, which quoted-printable has to split into lines of at most 78
    // characters.
    m.body = QStringLiteral(".\nline with trailing blank \n") + QString(200, QChar(0x00e9));
    const QString path = out.filePath(QStringLiteral("long.eml"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(m.toBytes());
    f.close();
    const QJsonObject longOne = parsed({path}).first().toObject();
    QCOMPARE(longOne.value("defects").toInt(), 0);
    QCOMPARE(longOne.value("name").toString(), m.toName);
    QCOMPARE(longOne.value("subject").toString(), m.subject.simplified());
    // The reader returns the body with one newline added at its end.
    QCOMPARE(longOne.value("body").toString(), m.body + QLatin1Char('\n'));
    QVERIFY(longOne.value("longest").toInt() <= 78);
}

void TstReminders::recordedOnlyWhenWritten()
{
    DataFixture fx;
    const DataFolder folder(fx.dataDir());
    const auto reg = folder.open(Id::Register);
    const QList<FixtureLoan> laid = layLoans(*reg);
    const QDate today = QDate::currentDate();
    const auto borrowers = Loans::borrowers(Loans::read(*reg), {Loans::Filter::All, 0}, today);
    const Reminders::Batch batch = Reminders::compose(borrowers, Reminders::wording(folder), today);
    QCOMPARE(batch.messages.size(), 2);
    // Composing alone records nothing.
    QCOMPARE(reminderRows(*reg), 0);

    // No such folder: nothing written, nothing recorded.
    QTemporaryDir dir;
    // If the target folder does not exist, writeFiles throws DbError before anything is recorded.
    QVERIFY_THROWS_EXCEPTION(DbError, Reminders::writeFiles(*reg, batch.messages, dir.filePath("none"), today));
    QCOMPARE(reminderRows(*reg), 0);

    // The files were written but cannot be recorded (the register takes no
    // writes): they are taken back.
    QDir().mkpath(dir.filePath("out"));
    {
        // blockWrites makes the register refuse writes. A second handle is opened after that, and
        // recording through it fails.
        QVERIFY(blockWrites(folder.path(Id::Register)));
        const auto blocked = folder.open(Id::Register);
        QVERIFY_THROWS_EXCEPTION(DbError, Reminders::writeFiles(*blocked, batch.messages, dir.filePath("out"), today));
        // Writes are allowed again inside the scope, so reg can record further down.
        QVERIFY(allowWrites(folder.path(Id::Register)));
    }
    // The files already written were removed again when recording failed, so the folder is empty.
    QCOMPARE(QDir(dir.filePath("out")).entryList(QDir::Files).size(), 0);
    QCOMPARE(reminderRows(*reg), 0);
    // laid.at(2) is one of Chloé's entries. It has no "Reminded" history yet.
    QCOMPARE(History::rowHistory(*reg, Catalog::documentsTable(), laid.at(2).entry).size(), 0);

    // Written: one row for each loan named, a history record for each entry.
    const QStringList files = Reminders::writeFiles(*reg, batch.messages, dir.filePath("out"), today);
    QCOMPARE(files.size(), 2);
    // There is one row per loan named: Ann's two plus Chloé's two, which makes 4.
    QCOMPARE(reminderRows(*reg), 4);
    const QList<History::Record> history = History::rowHistory(*reg, Catalog::documentsTable(), laid.at(2).entry);
    QCOMPARE(history.size(), 1);
    QCOMPARE(history.first().action, QStringLiteral("Reminded"));
    QVERIFY(history.first().newValue.startsWith(QStringLiteral("First notice to chloe@example.org (file ")));
    // The history log still checks as sound after the reminders are added to it.
    QVERIFY(History::check(*reg).sound);
    // Written again the same day: new names, nothing overwritten.
    QCOMPARE(Reminders::writeFiles(*reg, batch.messages, dir.filePath("out"), today).size(), 2);
    // The second run adds two files under new names beside the first two and records four more
    // rows. That makes 4 files and 8 rows.
    QCOMPARE(QDir(dir.filePath("out")).entryList(QDir::Files).size(), 4);
    QCOMPARE(reminderRows(*reg), 8);

    // A folder that cannot be written: nothing more recorded.
    QDir().mkpath(dir.filePath("locked"));
    // Owner read and execute only. A root user can still write, so the check below is skipped in
    // that case.
    QFile::setPermissions(dir.filePath("locked"), QFile::ReadOwner | QFile::ExeOwner);
    if (QFileInfo(dir.filePath("locked")).isWritable())
        QSKIP("the folder stays writable (run as root)");
    QVERIFY_THROWS_EXCEPTION(DbError, Reminders::writeFiles(*reg, batch.messages, dir.filePath("locked"), today));
    QCOMPARE(reminderRows(*reg), 8);
}

void TstReminders::sentNoticesEscalateAndReturnCloses()
{
    DataFixture fx;
    const DataFolder folder(fx.dataDir());
    const auto reg = folder.open(Id::Register);
    const QList<FixtureLoan> laid = layLoans(*reg);
    const QDate today = QDate::currentDate();
    // Re-reads the loans on each call, so it sees the reminders recorded since. If Chloé is not
    // found it returns a default Borrower.
    auto chloe = [&] {
        for (const Loans::Borrower &b : Loans::borrowers(Loans::read(*reg), {Loans::Filter::All, 0}, today))
            if (b.email == QLatin1String("chloe@example.org"))
                return b;
        return Loans::Borrower();
    };
    // Composes for Chloé alone and records it as sent by "mail program" without writing any file.
    // It returns the notice of that one message.
    auto send = [&] {
        const Reminders::Batch batch = Reminders::compose({chloe()}, Reminders::wording(folder), today);
        Reminders::record(*reg, batch.messages, {QStringLiteral("mail program")});
        return batch.messages.first().notice;
    };
    QCOMPARE(send(), int(Loans::FirstNotice));
    // Each sent notice is kept on the loan, with the way it was sent and History::recordingUser()
    // as the sender.
    QCOMPARE(chloe().loans.at(0).sent.size(), 1);
    QCOMPARE(chloe().loans.at(0).sent.first().via, QStringLiteral("mail program"));
    QCOMPARE(chloe().loans.at(0).sent.first().by, History::recordingUser());
    // The 20-day loan may have its second notice; the 60-day one its final
    // only after that.
    QCOMPARE(send(), int(Loans::SecondNotice));
    QCOMPARE(send(), int(Loans::FinalNotice));
    // Three notices have been sent, each naming both of Chloé's loans.
    QCOMPARE(chloe().loans.at(0).noticesSent(), 3);
    // The overdue report's column says the same.
    {
        RegisterSource source(folder.path(Id::Register));
        // The column name reminders_sent maps to RegisterSource::remindersColumn().
        QCOMPARE(source.column(QStringLiteral("reminders_sent")), RegisterSource::remindersColumn());
        const RegisterRows rows = source.read({QStringLiteral("ID"), RegisterSource::remindersColumn()});
        QHash<qint64, QString> shown;
        for (int r = 0; r < rows.count; ++r)
            shown.insert(rows.row(r)[0].toLongLong(), rows.row(r)[1]);
        // laid.at(3) is the 60-day loan. Its cell reads "3 (Final notice, <today's date>)".
        // laid.at(0) belongs to someone who was never reminded, so its cell is empty.
        QCOMPARE(shown.value(laid.at(3).entry),
                 QStringLiteral("3 (Final notice, %1)").arg(Loans::dateText(QDate::currentDate())));
        QCOMPARE(shown.value(laid.at(0).entry), QString());
    }

    // A register moved (into files, or onto the server) takes its reminders along.
    {
        QTemporaryDir dir;
        EmptyTarget there(dir, QStringLiteral("There"));
        Transfer::copyRegister(folder, DataFolder(there.folder));
        const auto moved = DataFolder(there.folder).open(Id::Register);
        QCOMPARE(reminderRows(*moved), reminderRows(*reg));
        // Three sends, each naming two loans, give 6 rows. The copy holds all of them.
        QCOMPARE(reminderRows(*moved), 6);
    }

    // Returned and lent again (another date): the count starts anew.
    const FixtureLoan &sixty = laid.at(3);
    // An empty On_Loan_To_Name makes the entry no longer a loan, so Chloé holds one loan.
    reg->exec(QStringLiteral("UPDATE \"Documents\" SET \"On_Loan_To_Name\" = '' WHERE \"ID\" = ?"), {sixty.entry});
    QCOMPARE(chloe().loans.size(), 1);
    reg->exec(QStringLiteral("UPDATE \"Documents\" SET \"On_Loan_To_Name\" = ?, \"On_Loan_To_Date_\" = ? WHERE \"ID\" = ?"),
              {sixty.borrower, twinOf(today.addDays(-1)), sixty.entry});
    const Loans::Borrower again = chloe();
    QCOMPARE(again.loans.size(), 2);
    for (const Loans::Loan &l : again.loans)
        QCOMPARE(l.sent.size(), l.entry == sixty.entry ? 0 : 3);
}

void TstReminders::mailProgramGetsArguments()
{
    DataFixture fx;
    const DataFolder folder(fx.dataDir());
    const auto reg = folder.open(Id::Register);
    layLoans(*reg);
    const QDate today = QDate::currentDate();
    // Only the Overdue borrowers are taken. The last message is Chloé's, as the recipient check
    // below shows.
    const auto borrowers = Loans::borrowers(Loans::read(*reg), {Loans::Filter::Overdue, 0}, today);
    const Reminders::Batch batch = Reminders::compose(borrowers, Reminders::wording(folder), today);
    const Reminders::Message &m = batch.messages.last();

    QTemporaryDir bin;
    const QString record = bin.filePath(QStringLiteral("args"));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toLocal8Bit() + ':' + path);
    writeStandIn(bin.path(), QStringLiteral("xdg-email"), record, 0);
    const Reminders::HandOver yes = Reminders::toMailProgram(m);
    QCOMPARE(int(yes.handed), int(Reminders::Handed::Yes));
    QCOMPARE(recordedArguments(record),
             (QStringList{"--utf8", "--subject", m.subject, "--body", m.body, QStringLiteral("chloe@example.org")}));
    writeStandIn(bin.path(), QStringLiteral("xdg-email"), record, 3);
    // The exit code decides the outcome: 3 maps to NoMailProgram and 1 to Failed.
    QCOMPARE(int(Reminders::toMailProgram(m).handed), int(Reminders::Handed::NoMailProgram));
    writeStandIn(bin.path(), QStringLiteral("xdg-email"), record, 1);
    QCOMPARE(int(Reminders::toMailProgram(m).handed), int(Reminders::Handed::Failed));

    // sendmail: the message on its standard input, the recipient after "--".
    writeStandIn(bin.path(), QStringLiteral("sendmail"), record, 0);
    QCOMPARE(Reminders::sendmailProgram(), bin.filePath(QStringLiteral("sendmail")));
    QCOMPARE(int(Reminders::toSendmail(Reminders::sendmailProgram(), m).handed), int(Reminders::Handed::Yes));
    // The recipient comes after "--", so an address cannot be read as an option. The -i option
    // keeps a line with a lone dot from ending the input.
    QCOMPARE(recordedArguments(record), (QStringList{"-i", "--", QStringLiteral("chloe@example.org")}));
    QFile in(record + QStringLiteral(".in"));
    QVERIFY(in.open(QIODevice::ReadOnly));
    QVERIFY(in.readAll().contains("To: =?UTF-8?B?"));
    qputenv("PATH", path);
}

void TstReminders::templatesAreKeptWithTheRegister()
{
    DataFixture fx;
    const DataFolder folder(fx.dataDir());
    // The templates are read from, and saved to, the Users database.
    const auto users = folder.open(Id::Users);
    Reminders::Templates t = Reminders::templates(*users);
    // With nothing saved yet, templates() returns the defaults.
    QCOMPARE(t[2], Reminders::defaultTemplate(2));
    QVERIFY(Reminders::unknownFields(t[2].body).isEmpty());
    // Each unknown field is listed once, in the order it first appears. {borrower} is a known
    // field.
    QCOMPARE(Reminders::unknownFields(QStringLiteral("{borrower} {nme} {x} {nme}")), (QStringList{"nme", "x"}));
    // Each field is filled once. The "{c}" that {b} brings in is not filled again, and a {c} with
    // no value stays as written.
    QCOMPARE(Reminders::fill(QStringLiteral("{a}{b} {c}"), {{"a", "1"}, {"b", "{c}"}}), QStringLiteral("1{c} {c}"));
    t[2].subject = QStringLiteral("Second: {borrower}");
    Reminders::saveTemplates(*users, t);
    // The database is opened again, so the saved template is read back from storage.
    const auto again = folder.open(Id::Users);
    QCOMPARE(Reminders::templates(*again)[2].subject, QStringLiteral("Second: {borrower}"));
    // A template that was not changed still equals its default.
    QCOMPARE(Reminders::templates(*again)[1], Reminders::defaultTemplate(1));
    const QList<History::Record> changes = History::changes(*again, {});
    QVERIFY(!changes.isEmpty());
    // The template change appears in the history with the new subject as its value.
    QCOMPARE(changes.first().newValue, QStringLiteral("Second: {borrower}"));
}

void TstReminders::remindRunsForCron()
{
    DataFixture fx;
    const DataFolder folder(fx.dataDir());
    {
        const auto reg = folder.open(Id::Register);
        layLoans(*reg);
    }
    QTemporaryDir out;
    // Starts the tool named by PELLORY_REMIND and waits up to 2 minutes, returning -1 on a
    // timeout. Stderr and stdout are collected only when the caller asks for them.
    auto run = [&](const QStringList &args, QByteArray *err = nullptr, QByteArray *stdOut = nullptr) {
        QProcess p;
        p.start(qEnvironmentVariable("PELLORY_REMIND"), args);
        if (!p.waitForFinished(120000))
            return -1;
        if (err)
            *err = p.readAllStandardError();
        if (stdOut)
            *stdOut = p.readAllStandardOutput();
        return p.exitCode();
    };
    QByteArray err, said;
    // A list only: nothing written or recorded.
    QCOMPARE(run({fx.dataDir()}, &err, &said), 3);
    // Each listed line has the form "name <address>: notice, N document(s)". The é is written in
    // UTF-8.
    QVERIFY(said.contains("Chlo\xc3\xa9 Dubois <chloe@example.org>: First notice, 2 document(s)"));
    QCOMPARE(QDir(out.path()).entryList(QDir::Files).size(), 0);
    // With --eml it writes the two messages and prints nothing on stdout. Bob is reported on
    // stderr.
    QCOMPARE(run({fx.dataDir(), "--due-within", "2", "--eml", out.path()}, &err, &said), 3);
    QVERIFY(said.isEmpty());
    QVERIFY2(err.contains("no reminder for Bob Stone, who has no e-mail address"), err.constData());
    QCOMPARE(QDir(out.path()).entryList(QDir::Files).size(), 2);
    {
        const auto reg = folder.open(Id::Register);
        // The tool records the login name as Sent_By and "pellory-remind" as the history's via.
        QCOMPARE(reminderRows(*reg), 4);
        QSqlQuery q = reg->exec(QStringLiteral("SELECT DISTINCT \"Sent_By\" FROM \"Loan_Reminders\""));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), History::loginName());
        const QList<History::Record> h = History::changes(*reg, {});
        QCOMPARE(h.first().via, QStringLiteral("pellory-remind"));
    }
    // Wrong use, a folder that is not there.
    QCOMPARE(run({fx.dataDir(), "--eml"}), 2);
    QCOMPARE(run({fx.dataDir(), "--overdue", "--due-within", "3"}), 2);
    QCOMPARE(run({fx.dataDir(), "--eml", out.filePath("none")}, &err), 1);
    QCOMPARE(run({out.filePath("nofolder"), "--eml", out.path()}, &err), 1);
}

void TstReminders::remindSendmail()
{
    DataFixture fx;
    const DataFolder folder(fx.dataDir());
    {
        const auto reg = folder.open(Id::Register);
        layLoans(*reg);
        // Bob's loan is cleared, so every borrower left has an e-mail address.
        reg->exec(QStringLiteral("UPDATE \"Documents\" SET \"On_Loan_To_Name\" = '' WHERE \"On_Loan_To_Name\" = 'Bob Stone'"));
    }
    QTemporaryDir bin;
    const QString record = bin.filePath(QStringLiteral("args"));
    writeStandIn(bin.path(), QStringLiteral("sendmail"), record, 0);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PATH"), bin.path() + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    p.setProcessEnvironment(env);
    // Handing the overdue messages to sendmail succeeds silently, with exit 0 and nothing on
    // either stream.
    p.start(qEnvironmentVariable("PELLORY_REMIND"), {fx.dataDir(), QStringLiteral("--overdue"), QStringLiteral("--sendmail")});
    QVERIFY(p.waitForFinished(120000));
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(p.readAllStandardError(), QByteArray());
    QCOMPARE(p.readAllStandardOutput(), QByteArray());
    // The last message handed over went to one recipient, after "--".
    QCOMPARE(recordedArguments(record).mid(0, 2), (QStringList{"-i", "--"}));
    const auto reg = folder.open(Id::Register);
    // Four rows for the four loans named: Ann's two and Chloé's two.
    QCOMPARE(reminderRows(*reg), 4);

    // A sendmail that fails: told, exit 1, nothing more recorded.
    writeStandIn(bin.path(), QStringLiteral("sendmail"), record, 75);
    // The same process object and environment are used again, without --overdue.
    p.start(qEnvironmentVariable("PELLORY_REMIND"), {fx.dataDir(), QStringLiteral("--sendmail")});
    QVERIFY(p.waitForFinished(120000));
    // The failing sendmail is reported on stderr and the run ends with 1. No further reminder is
    // recorded.
    QCOMPARE(p.exitCode(), 1);
    QVERIFY(!p.readAllStandardError().isEmpty());
    QCOMPARE(reminderRows(*reg), 4);
}

QTEST_GUILESS_MAIN(TstReminders)
#include "tst_reminders.moc"
