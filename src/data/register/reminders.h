// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reminders for the loans: one message for each borrower, listing every
// document the borrower holds, worded by the template of the notice it is
// and signed with the organisation's details (Setup). The messages go to
// the desktop's mail program (xdg-email), to .eml files in a folder, or to
// the system's sendmail; each one that went is recorded with its loans
// (Loans::remindersTable) and in the history of their entries, in one
// transaction.
//
// The templates are kept with the register (its settings in the user
// database), so every workstation and pellory-remind write the same words.

#include "data/register/loans.h"
#include "data/register/mailmessage.h"

#include <QHash>
#include <QStringList>
#include <array>
#include <functional>

class Database;
class DataFolder;

namespace Reminders {

// The organisation's details: the first row of the User table.
struct Organisation {
    QString name;
    QString address;
    QString telephone;
    QString fax;
    // Its non-empty details, one to a line: what a message is signed with.
    QString signature() const;
};
Organisation organisation(Database &users);

// --- Templates ---------------------------------------------------------------

struct Template {
    QString subject;
    QString body;
    bool operator==(const Template &) const = default;
};
using Templates = std::array<Template, Loans::NoticeCount>;

struct Field {
    QString name;      // written {name} in a template
    QString meaning;
};
// The fields a template may use.
QList<Field> fields();
// The names in braces a text uses that are no field.
QStringList unknownFields(const QString &text);
// The text with each {field} replaced by its value; other text stays.
QString fill(const QString &text, const QHash<QString, QString> &values);

Template defaultTemplate(int notice);
// The register's templates (the default where it keeps none). Throws DbError.
Templates templates(Database &users);
// Stores the templates that differ from the register's, each change in the
// history of the user database, in one transaction. Throws DbError.
void saveTemplates(Database &users, const Templates &templates);
// The address the messages of files and sendmail are sent from (From);
// empty: none is written, and the mail system fills in the account's.
QString senderAddress(Database &users);
void setSenderAddress(Database &users, const QString &address);

// --- Messages ----------------------------------------------------------------

struct Message {
    Loans::Borrower borrower;
    int notice = 0;                // the tone of the message
    QList<int> loanNotices;        // the notice each of borrower.loans is due
    QString subject;
    QString body;
    MailMessage mail;
};

struct Batch {
    QList<Message> messages;
    // Borrowers that have no usable e-mail address: no message is written
    // for them.
    QList<Loans::Borrower> withoutAddress;
};

struct Wording {
    Organisation organisation;
    Templates templates;
    QString sender;
};
// What the register says the messages are worded and signed with. Throws DbError.
Wording wording(const DataFolder &folder);

// The message of each borrower.
Batch compose(const QList<Loans::Borrower> &borrowers, const Wording &wording, const QDate &today);
// The list of documents a message holds, one line each.
QString documentList(const Loans::Borrower &borrower, const QDate &today);

// Records that the messages went (via: "mail program", "file NAME", "sendmail"),
// with their loans and in their entries' history, in one transaction; the
// user is the one History names. Throws DbError: then nothing is recorded.
void record(Database &reg, const QList<Message> &messages, const QStringList &via);

// The file name a message is written under ("2026-12-14 Second notice Ann Smith.eml").
QString fileName(const Message &message, const QDate &today);
// Writes each message as an .eml file into folder and records them: all of
// them, or none (files written before a failure are removed again, and
// nothing is recorded). Files already there are never overwritten: a name
// in use gets a number. Returns the paths written. Throws DbError.
QStringList writeFiles(Database &reg, const QList<Message> &messages, const QString &folder, const QDate &today);

// --- Handing over --------------------------------------------------------------

enum class Handed { Yes, NoMailProgram, Failed };
struct HandOver {
    Handed handed = Handed::Failed;
    QString detail;   // what went wrong, in words
};
// Opens the message in the desktop's mail program: xdg-email with the
// subject, body and recipient as arguments (no shell). Waits up to waitMs
// for it to answer; a mail program still running then has the message.
HandOver toMailProgram(const Message &message, int waitMs = 30000);
// The system's sendmail program, or empty when there is none.
QString sendmailProgram();
// Hands the message to sendmail on its standard input, the recipient as an
// argument.
HandOver toSendmail(const QString &program, const Message &message, int waitMs = 60000);

} // namespace Reminders
