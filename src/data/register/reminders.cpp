// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/register/reminders.h"
#include "data/db/database.h"
#include "data/db/datafolder.h"
#include "data/db/query.h"
#include "data/db/registersettings.h"
#include "data/history/history.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTimer>

namespace Reminders {

namespace {

// Names one stored template part per notice; settingName("body", 2) gives "reminder body 2".
QString settingName(const char *what, int notice)
{
    return QStringLiteral("reminder %1 %2").arg(QLatin1String(what)).arg(notice);
}
const QString kSenderSetting = QStringLiteral("reminder sender");

const QRegularExpression &fieldPattern()
{
    // A placeholder is letters and underscores in braces, so "{most_overdue}" matches but "{x1}"
    // or "{ borrower }" do not. It is compiled once and shared by unknownFields and fill.
    static const QRegularExpression p(QStringLiteral("\\{([A-Za-z_]+)\\}"));
    return p;
}

QString daysText(int days)
{
    return days == 1 ? QStringLiteral("1 day") : QStringLiteral("%1 days").arg(days);
}

QString loanLine(const Loans::Loan &l, const QDate &today)
{
    // Builds one line of the document list, for example "- Title (file no. 12), due <date>, 3 days
    // overdue". daysOverdue is positive when late, 0 on the due day and negative before it, hence
    // -days for the days left.
    QString line = QStringLiteral("- ") + l.title.simplified();
    if (!l.fileNumber.trimmed().isEmpty())
        line += QStringLiteral(" (file no. %1)").arg(l.fileNumber.trimmed());
    if (!l.hasDue())
        return line + QStringLiteral(", no return date");
    line += QStringLiteral(", due %1").arg(Loans::dateText(l.due));
    const int days = l.daysOverdue(today);
    if (days > 0)
        line += QStringLiteral(", %1 overdue").arg(daysText(days));
    else if (days == 0)
        line += QStringLiteral(", due today");
    else
        line += QStringLiteral(", %1 left").arg(daysText(-days));
    return line;
}

QString noticeWords(int notice)
{
    return Loans::noticeName(notice);
}

QString safeFilePart(const QString &text)
{
    // Every character outside letters, digits, space, "-", "_", "." and "," becomes "_", so
    // "O'Brien/Ltd" gives "O_Brien_Ltd"; leading dots are removed and the result is cut to 60
    // characters and trimmed.
    QString out;
    for (const QChar c : text.simplified()) {
        if (c.isLetterOrNumber() || c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('_')
            || c == QLatin1Char('.') || c == QLatin1Char(','))
            out += c;
        else
            out += QLatin1Char('_');
    }
    while (out.startsWith(QLatin1Char('.')))
        out.remove(0, 1);
    return out.left(60).trimmed();
}

} // namespace

QString Organisation::signature() const
{
    // Blank parts are left out; the address is split on any run of CR and LF characters, so blank
    // lines and Windows line ends give no empty lines.
    QStringList lines;
    if (!name.trimmed().isEmpty())
        lines << name.trimmed();
    for (const QString &l : address.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts))
        if (!l.trimmed().isEmpty())
            lines << l.trimmed();
    if (!telephone.trimmed().isEmpty())
        lines << QStringLiteral("Telephone: %1").arg(telephone.trimmed());
    if (!fax.trimmed().isEmpty())
        lines << QStringLiteral("Fax: %1").arg(fax.trimmed());
    return lines.join(QLatin1Char('\n'));
}

Organisation organisation(Database &users)
{
    Organisation o;
    // Without a User table the organisation is all empty; otherwise the first row by rowid
    // supplies it.
    const QString table = users.tableName(QStringLiteral("User"));
    if (table.isEmpty())
        return o;
    QSqlQuery q = users.exec(QStringLiteral("SELECT \"User_Name\", \"User_Address\", \"User_Telephone\", \"User_Fax\" "
                                            "FROM %1 ORDER BY rowid LIMIT 1")
                                 .arg(quoteIdent(table)));
    if (q.next()) {
        o.name = q.value(0).toString();
        o.address = q.value(1).toString();
        o.telephone = q.value(2).toString();
        o.fax = q.value(3).toString();
    }
    return o;
}

QList<Field> fields()
{
    // The placeholder names a template may use; compose fills exactly these names, and
    // unknownFields checks against them.
    return {
        {QStringLiteral("borrower"), QStringLiteral("the borrower's name")},
        {QStringLiteral("company"), QStringLiteral("the borrower's company and address")},
        {QStringLiteral("email"), QStringLiteral("the borrower's e-mail address")},
        {QStringLiteral("notice"), QStringLiteral("Reminder, First notice, Second notice or Final notice")},
        {QStringLiteral("documents"), QStringLiteral("the documents on loan: title, file number, due date, days overdue")},
        {QStringLiteral("count"), QStringLiteral("how many documents are on loan")},
        {QStringLiteral("most_overdue"), QStringLiteral("the most days any of them is overdue")},
        {QStringLiteral("today"), QStringLiteral("today's date")},
        {QStringLiteral("organisation"), QStringLiteral("the organisation's name (Setup)")},
        {QStringLiteral("address"), QStringLiteral("the organisation's address (Setup)")},
        {QStringLiteral("telephone"), QStringLiteral("the organisation's telephone (Setup)")},
        {QStringLiteral("fax"), QStringLiteral("the organisation's fax (Setup)")},
        {QStringLiteral("signature"), QStringLiteral("name, address, telephone and fax, one to a line")},
    };
}

QStringList unknownFields(const QString &text)
{
    // Each unknown name is listed once, in the order it first appears.
    QSet<QString> known;
    for (const Field &f : fields())
        known.insert(f.name);
    QStringList out;
    for (auto it = fieldPattern().globalMatch(text); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (!known.contains(name) && !out.contains(name))
            out << name;
    }
    return out;
}

QString fill(const QString &text, const QHash<QString, QString> &values)
{
    // Only placeholders with a value are replaced; for the others "at" is not moved, so their text
    // is copied as typed with the next stretch. "Dear {borrower} {x}" with borrower "Ann" gives
    // "Dear Ann {x}". Inserted values are not scanned again, so braces inside a value stay
    // literal.
    QString out;
    qsizetype at = 0;
    for (auto it = fieldPattern().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const auto v = values.constFind(m.captured(1));
        if (v == values.constEnd())
            continue;
        out += QStringView(text).mid(at, m.capturedStart() - at);
        out += *v;
        at = m.capturedEnd();
    }
    out += QStringView(text).mid(at);
    return out;
}

Template defaultTemplate(int notice)
{
    // The same closing with the signature ends every default body.
    const QString close = QStringLiteral("\n\nKind regards,\n\n{signature}\n");
    switch (notice) {
    case Loans::FirstNotice:
        return {QStringLiteral("First notice: overdue documents from {organisation}"),
                QStringLiteral("Dear {borrower},\n\nOur records show that the following documents you borrowed from "
                               "{organisation} are overdue:\n\n{documents}\n\nPlease return them as soon as you can. "
                               "If you have returned them already, thank you, and please disregard this notice.")
                    + close};
    case Loans::SecondNotice:
        return {QStringLiteral("Second notice: overdue documents from {organisation}"),
                QStringLiteral("Dear {borrower},\n\nWe wrote to you earlier about the following documents, which are "
                               "still overdue:\n\n{documents}\n\nPlease return them within the next seven days, or let "
                               "us know when you will.")
                    + close};
    case Loans::FinalNotice:
        return {QStringLiteral("Final notice: overdue documents from {organisation}"),
                QStringLiteral("Dear {borrower},\n\nDespite our earlier notices, the following documents have not "
                               "been returned:\n\n{documents}\n\nThis is our final notice. Please return them at once "
                               "or call us today; otherwise we will have to take the matter further.")
                    + close};
    // Covers the Reminder notice and any notice number not listed above.
    default:
        return {QStringLiteral("Reminder: documents due back to {organisation}"),
                QStringLiteral("Dear {borrower},\n\nThis is a friendly reminder that the following documents you "
                               "borrowed from {organisation} are due back soon:\n\n{documents}\n\nPlease return them "
                               "by their due date, or let us know if you need them for longer.")
                    + close};
    }
}

Templates templates(Database &users)
{
    Templates out;
    // Starts from the default for each notice; a stored subject or body, when the setting exists,
    // replaces that part.
    for (int n = 0; n < Loans::NoticeCount; ++n) {
        out[n] = defaultTemplate(n);
        if (const auto s = RegisterSettings::value(users, settingName("subject", n)))
            out[n].subject = *s;
        if (const auto b = RegisterSettings::value(users, settingName("body", n)))
            out[n].body = *b;
    }
    return out;
}

void saveTemplates(Database &users, const Templates &changed)
{
    // Compares against the templates now in effect, so only parts that really changed are stored
    // and recorded in the history, all in one transaction.
    const Templates before = templates(users);
    inTransaction(users, [&] {
        for (int n = 0; n < Loans::NoticeCount; ++n) {
            const QList<std::pair<const char *, std::pair<QString, QString>>> parts{
                {"subject", {before[n].subject, changed[n].subject}}, {"body", {before[n].body, changed[n].body}}};
            for (const auto &[what, values] : parts) {
                if (values.first == values.second)
                    continue;
                const QString name = settingName(what, n);
                RegisterSettings::setValue(users, name, values.second);
                History::settingChanged(users, name, values.first, values.second);
            }
        }
    });
}

QString senderAddress(Database &users)
{
    return RegisterSettings::value(users, kSenderSetting).value_or(QString());
}

void setSenderAddress(Database &users, const QString &address)
{
    // An unchanged address writes nothing and leaves no history record.
    const QString before = senderAddress(users);
    if (before == address)
        return;
    inTransaction(users, [&] {
        RegisterSettings::setValue(users, kSenderSetting, address);
        History::settingChanged(users, kSenderSetting, before, address);
    });
}

Wording wording(const DataFolder &folder)
{
    Wording w;
    const auto users = folder.open(Catalog::DatabaseId::Users);
    w.organisation = organisation(*users);
    w.templates = templates(*users);
    w.sender = senderAddress(*users);
    return w;
}

// One line per loan, in the borrower's loan order, joined by newlines.
QString documentList(const Loans::Borrower &borrower, const QDate &today)
{
    QStringList lines;
    for (const Loans::Loan &l : borrower.loans)
        lines << loanLine(l, today);
    return lines.join(QLatin1Char('\n'));
}

Batch compose(const QList<Loans::Borrower> &borrowers, const Wording &wording, const QDate &today)
{
    Batch batch;
    // Host and time are taken once, so every message in the batch shares the same date and
    // message-id domain.
    const QString host = History::hostName();
    const QDateTime now = QDateTime::currentDateTime();
    for (const Loans::Borrower &b : borrowers) {
        // Borrowers without a usable address get no message and are returned in withoutAddress
        // instead.
        if (!Mail::isUsableAddress(b.email)) {
            batch.withoutAddress.append(b);
            continue;
        }
        Message m;
        m.borrower = b;
        for (const Loans::Loan &l : b.loans)
            m.loanNotices << l.noticeDue(today);
        // The borrower's overall notice picks the template and the {notice} text.
        m.notice = b.noticeDue(today);
        const Organisation &o = wording.organisation;
        const QHash<QString, QString> values{
            {QStringLiteral("borrower"), b.name},
            {QStringLiteral("company"), b.company.trimmed()},
            {QStringLiteral("email"), b.email},
            {QStringLiteral("notice"), noticeWords(m.notice)},
            {QStringLiteral("documents"), documentList(b, today)},
            {QStringLiteral("count"), QString::number(b.loans.size())},
            {QStringLiteral("most_overdue"), QString::number(std::max(0, b.mostDaysOverdue(today)))},
            {QStringLiteral("today"), Loans::dateText(today)},
            {QStringLiteral("organisation"), o.name.trimmed()},
            {QStringLiteral("address"), o.address.trimmed()},
            {QStringLiteral("telephone"), o.telephone.trimmed()},
            {QStringLiteral("fax"), o.fax.trimmed()},
            {QStringLiteral("signature"), o.signature()},
        };
        // The notice indexes the templates directly, so it must lie within 0 to NoticeCount - 1.
        const Template &t = wording.templates[m.notice];
        // Simplified so that line breaks brought in by a value cannot spill into the subject.
        m.subject = fill(t.subject, values).simplified();
        m.body = fill(t.body, values);
        m.mail.fromName = o.name.trimmed();
        // An unusable sender setting leaves the sender address empty, not invalid.
        m.mail.fromAddress = Mail::isUsableAddress(wording.sender) ? wording.sender : QString();
        m.mail.toName = b.name;
        m.mail.toAddress = b.email;
        m.mail.subject = m.subject;
        m.mail.body = m.body;
        m.mail.date = now;
        m.mail.messageIdDomain = host;
        batch.messages.append(std::move(m));
    }
    return batch;
}

void record(Database &reg, const QList<Message> &messages, const QStringList &via)
{
    if (messages.isEmpty())
        return;
    // One UTC time with milliseconds for every row of this sending.
    const QString sentAt = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
    // The table creation, all reminder rows and the history records go in one transaction, so a
    // failure records none of them.
    inTransaction(reg, [&] {
        if (!Loans::hasTable(reg))
            Loans::createTable(reg);
        History::Chain chain(reg);
        // Who sent them: the name the history records (the signed-in user,
        // or the login name with sign-in off).
        const QString user = History::recordingUser();
        RepeatedStatement insert(reg, QStringLiteral("INSERT INTO %1 (\"Entry_ID\", \"Borrower\", \"Lent_Date\", \"Due_Date\", "
                                                     "\"Notice\", \"Sent_At\", \"Sent_By\", \"Sent_To\", \"Sent_Via\") "
                                                     "VALUES (?,?,?,?,?,?,?,?,?)")
                                          .arg(quoteIdent(reg.tableName(Loans::remindersTable()))));
        QList<History::Record> records;
        for (qsizetype i = 0; i < messages.size(); ++i) {
            const Message &m = messages[i];
            // via holds one text per message; a missing one becomes an empty text.
            const QString how = via.value(i);
            for (qsizetype k = 0; k < m.borrower.loans.size(); ++k) {
                const Loans::Loan &l = m.borrower.loans[k];
                // A missing per-loan notice reads as 0.
                const int notice = m.loanNotices.value(k);
                insert.run({l.entry, l.borrower, l.lentTwin, l.dueTwin, notice, sentAt, user, m.borrower.email, how});
                History::Record r;
                r.action = QStringLiteral("Reminded");
                r.table = Catalog::documentsTable();
                r.row = l.entry;
                r.title = l.title;
                r.field = QStringLiteral("Reminder");
                r.newValue = QStringLiteral("%1 to %2 (%3)").arg(Loans::noticeName(notice), m.borrower.email, how);
                records.append(r);
            }
        }
        // The history records are added in one call, after every row has been inserted.
        chain.append(records);
    });
}

QString fileName(const Message &message, const QDate &today)
{
    QString name = QStringLiteral("%1 %2 %3").arg(today.toString(Qt::ISODate), Loans::noticeName(message.notice),
                                                  safeFilePart(message.borrower.name));
    // Trimmed because the borrower part may be empty, which would leave a trailing space before
    // ".eml".
    return name.trimmed() + QStringLiteral(".eml");
}

QStringList writeFiles(Database &reg, const QList<Message> &messages, const QString &folder, const QDate &today)
{
    const QDir dir(folder);
    if (!dir.exists())
        throw DbError(QStringLiteral("The folder %1 does not exist.").arg(QDir::toNativeSeparators(folder)));
    QStringList written;
    QStringList via;
    // Removes every file this call has created, so a failure leaves the folder as it was.
    auto undo = [&] {
        for (const QString &p : written)
            QFile::remove(p);
    };
    try {
        QSet<QString> taken;
        for (const Message &m : messages) {
            const QString base = fileName(m, today);
            QString name = base;
            // Avoids names already used in this batch (compared case-folded, for case-insensitive
            // file systems) and files already in the folder. "X.eml" becomes "X (2).eml", then "X
            // (3).eml"; chopped(4) drops ".eml".
            for (int n = 2; taken.contains(name.toCaseFolded()) || QFileInfo::exists(dir.filePath(name)); ++n)
                name = base.chopped(4) + QStringLiteral(" (%1).eml").arg(n);
            taken.insert(name.toCaseFolded());
            const QString path = dir.filePath(name);
            QFile f(path);
            // NewOnly: a file that appeared meanwhile is never overwritten.
            if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                throw DbError(QStringLiteral("The file %1 cannot be written: %2").arg(QDir::toNativeSeparators(path), f.errorString()));
            // Recorded as soon as the file exists, so undo also removes a file that was only
            // partly written.
            written << path;
            const QByteArray bytes = m.mail.toBytes();
            if (f.write(bytes) != bytes.size() || !f.flush()) {
                const QString why = f.errorString();
                f.close();
                throw DbError(QStringLiteral("The file %1 cannot be written: %2").arg(QDir::toNativeSeparators(path), why));
            }
            f.close();
            // Checked again after close, which may report an error the write did not.
            if (f.error() != QFile::NoError)
                throw DbError(QStringLiteral("The file %1 cannot be written: %2").arg(QDir::toNativeSeparators(path), f.errorString()));
            // The via text for this message, at the same index as the message, for record.
            via << QStringLiteral("file %1").arg(name);
        }
        // Recorded only after every file is written; if recording throws, the catch removes the
        // files too.
        record(reg, messages, via);
    } catch (...) {
        undo();
        throw;
    }
    return written;
}

// --- Handing over ----------------------------------------------------------------

namespace {

// Runs a program with its arguments (no shell), its standard input given,
// and waits up to waitMs for it to end. finished is false when it still runs.
struct Ran {
    bool started = false;
    bool finished = false;
    int code = -1;
    QString error;
};

// The process is on the heap because it may outlive this call when it is still running at the
// deadline.
Ran run(const QString &program, const QStringList &arguments, const QByteArray &input, int waitMs)
{
    Ran r;
    auto *p = new QProcess;
    p->setProgram(program);
    p->setArguments(arguments);
    // The program's error output goes to this program's own, and its standard output is discarded.
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->setStandardOutputFile(QProcess::nullDevice());
    p->start();
    if (!p->waitForStarted(10000)) {
        r.error = p->errorString();
        delete p;
        return r;
    }
    r.started = true;
    // The write channel is closed even with no input, so the program sees end of input and does
    // not wait for more.
    if (!input.isEmpty())
        p->write(input);
    p->closeWriteChannel();
    // A local event loop waits until the program finishes or waitMs passes, whichever comes first;
    // user input is held back meanwhile.
    if (p->state() != QProcess::NotRunning) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(p, &QProcess::finished, &loop, &QEventLoop::quit);
        timer.start(waitMs);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (p->state() == QProcess::NotRunning) {
        r.finished = true;
        // A crash counts as code -1 with its own error text.
        r.code = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
        if (p->exitStatus() != QProcess::NormalExit)
            r.error = QStringLiteral("it stopped unexpectedly");
        delete p;
    } else {
        // Still running (a mail program that stays open with the message):
        // it is left to run and tidied away when it ends.
        if (QCoreApplication::instance()) {
            // Parented to the application and deleted once it finishes.
            p->setParent(QCoreApplication::instance());
            QObject::connect(p, &QProcess::finished, p, &QObject::deleteLater);
        }
    }
    return r;
}

} // namespace

HandOver toMailProgram(const Message &message, int waitMs)
{
    // Looked up on PATH; without it, no mail program is reported.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (program.isEmpty())
        return {Handed::NoMailProgram, QStringLiteral("xdg-email (package xdg-utils) is not installed")};
    const Ran r = run(program,
                      {QStringLiteral("--utf8"), QStringLiteral("--subject"), message.subject, QStringLiteral("--body"),
                       message.body, message.borrower.email},
                      {}, waitMs);
    if (!r.started)
        return {Handed::NoMailProgram, QStringLiteral("xdg-email cannot be started: %1").arg(r.error)};
    // A program still open at the deadline counts as handed over, as does exit code 0.
    if (!r.finished || r.code == 0)
        return {Handed::Yes, {}};
    // xdg-email: 3 a tool it needs is missing, 4 the action failed.
    if (r.code == 3 || r.code == 4)
        return {Handed::NoMailProgram, QStringLiteral("no mail program is set up (xdg-email answered %1)").arg(r.code)};
    // Any other exit code is a failure, reported with the code.
    return {Handed::Failed, QStringLiteral("xdg-email answered %1").arg(r.code)};
}

QString sendmailProgram()
{
    // PATH first, then the usual system folders, which are often left out of a user's PATH.
    QString found = QStandardPaths::findExecutable(QStringLiteral("sendmail"));
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(QStringLiteral("sendmail"),
                                               {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/lib"), QStringLiteral("/sbin")});
    return found;
}

HandOver toSendmail(const QString &program, const Message &message, int waitMs)
{
    // -i: a line of one dot does not end the message.
    const Ran r = run(program, {QStringLiteral("-i"), QStringLiteral("--"), message.borrower.email},
                      message.mail.toBytes(), waitMs);
    // Unlike the mail program, a sendmail that has not ended within waitMs counts as failed, and
    // so does any exit code other than 0.
    if (!r.started)
        return {Handed::NoMailProgram, QStringLiteral("%1 cannot be started: %2").arg(program, r.error)};
    if (!r.finished)
        return {Handed::Failed, QStringLiteral("%1 did not finish").arg(program)};
    if (r.code != 0)
        return {Handed::Failed, QStringLiteral("%1 answered %2").arg(program).arg(r.code)};
    return {Handed::Yes, {}};
}

} // namespace Reminders
