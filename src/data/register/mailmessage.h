// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A plain-text e-mail message in Internet form (RFC 5322 with MIME): UTF-8
// text, headers with other than ASCII characters written as RFC 2047
// encoded words, the body quoted-printable, lines ended by CR LF. Values
// never reach the headers with a line break of their own.

#include <QByteArray>
#include <QDateTime>
#include <QString>

struct MailMessage {
    QString fromName;
    QString fromAddress;      // empty: no From header (the mail program or sendmail adds one)
    QString toName;
    QString toAddress;
    QString subject;
    QString body;             // lines ended by LF
    QDateTime date;           // when it was written
    QString messageIdDomain;  // the right side of the Message-ID

    QByteArray toBytes() const;
};

namespace Mail {

// An address a message may go to: one mailbox, name@domain, without blanks,
// control characters, quotes, angle brackets or commas.
bool isUsableAddress(const QString &address);

// A header value as RFC 2047 encoded words where it holds other than
// printable ASCII, folded to lines of at most 76 characters; name is the
// header's name (its length counts on the first line).
QByteArray encodedHeader(const QByteArray &name, const QString &value);
// A mailbox: "Name <address>", the name quoted or encoded as need be.
QByteArray mailbox(const QString &name, const QString &address);
// Text as quoted-printable (RFC 2045), its lines ended by CR LF.
QByteArray quotedPrintable(const QString &text);

} // namespace Mail
