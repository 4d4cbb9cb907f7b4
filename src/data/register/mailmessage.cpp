// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/register/mailmessage.h"

#include <QLocale>
#include <QRegularExpression>
#include <QUuid>

namespace Mail {

namespace {

// A value on one line: every run of line breaks and tabs becomes one blank.
QString oneLine(const QString &value)
{
    QString out;
    out.reserve(value.size());
    bool blank = false;
    for (const QChar c : value) {
        // Control characters count as blanks, so a CR LF in a value can never end a header line
        // early.
        const bool space = c.isSpace() || c.category() == QChar::Other_Control;
        if (space) {
            blank = true;
            continue;
        }
        // Leading blanks are dropped, each inner run becomes one blank and trailing ones vanish as
        // nothing follows: "\ta\r\n b\n" gives "a b".
        if (blank && !out.isEmpty())
            out += QLatin1Char(' ');
        blank = false;
        out += c;
    }
    return out;
}

bool isPlainAscii(const QString &s)
{
    for (const QChar c : s) {
        // Control characters and anything past the tilde fail, so such text is always encoded.
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    }
    return true;
}

// Encoded words of at most 75 characters, each of whole characters.
QList<QByteArray> encodedWords(const QString &value)
{
    QList<QByteArray> words;
    QByteArray chunk;
    auto flush = [&] {
        if (!chunk.isEmpty())
            words << "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    for (qsizetype i = 0; i < value.size(); ++i) {
        QString one(value[i]);
        // A surrogate pair stays together, and whole characters are added to a chunk, so no word
        // splits a character's UTF-8 bytes.
        if (value[i].isHighSurrogate() && i + 1 < value.size())
            one += value[++i];
        const QByteArray bytes = one.toUtf8();
        // 39 bytes make 52 characters of base64, 64 with the markers: a
        // word fits the first line of any header named here.
        if (chunk.size() + bytes.size() > 39)
            flush();
        chunk += bytes;
    }
    flush();
    return words;
}

} // namespace

bool isUsableAddress(const QString &address)
{
    // One @ with at least one character on each side, and none of blanks, @, angle brackets,
    // parentheses, square brackets, comma, semicolon, colon, quote or backslash.
    static const QRegularExpression pattern(QStringLiteral("^[^\\s@<>()\\[\\],;:\"\\\\]+@[^\\s@<>()\\[\\],;:\"\\\\]+$"));
    if (address.size() > 254 || address.startsWith(QLatin1Char('-')) || !pattern.match(address).hasMatch())
        return false;
    for (const QChar c : address) {
        // The pattern's \s lets other controls such as DEL through; this loop refuses them.
        if (c.unicode() < 0x21 || c.unicode() == 0x7f)
            return false;
    }
    const QString domain = address.section(QLatin1Char('@'), 1);
    // The domain may not start or end with a dot or hold two in a row: a@.b, a@b. and a@b..c are
    // refused.
    return !domain.startsWith(QLatin1Char('.')) && !domain.endsWith(QLatin1Char('.')) && !domain.contains(QLatin1String(".."));
}

QByteArray encodedHeader(const QByteArray &name, const QString &value)
{
    const QString text = oneLine(value);
    QByteArray out = name + ":";
    qsizetype line = out.size();
    QList<QByteArray> pieces;
    // Plain ASCII splits at blanks so lines can fold between words; other text becomes encoded
    // words, each one piece.
    if (isPlainAscii(text)) {
        for (const QString &w : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            pieces << w.toLatin1();
    } else {
        pieces = encodedWords(text);
    }
    for (const QByteArray &p : pieces) {
        // A piece that would pass 76 characters starts a new line, its leading blank making it a
        // continuation; the first piece always stays on the header's line. For Subject, 8
        // characters with the colon, a 64-character word fits: 8 + 1 + 64 = 73.
        if (line + 1 + p.size() > 76 && line > name.size() + 1) {
            out += "\r\n";
            line = 0;
        }
        out += ' ';
        out += p;
        line += 1 + p.size();
    }
    return out + "\r\n";
}

QByteArray mailbox(const QString &name, const QString &address)
{
    const QString n = oneLine(name);
    const QByteArray addr = "<" + oneLine(address).toLatin1() + ">";
    // Without a name only the bracketed address is written.
    if (n.isEmpty())
        return addr;
    if (!isPlainAscii(n)) {
        QByteArray words;
        for (const QByteArray &w : encodedWords(n))
            words += (words.isEmpty() ? "" : "\r\n ") + w;
        return words + "\r\n " + addr;
    }
    QString quoted = n;
    // Backslash and quote are escaped inside the quotes: Ann "A" becomes "Ann \"A\"".
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return "\"" + quoted.toLatin1() + "\" " + addr;
}

QByteArray quotedPrintable(const QString &text)
{
    static const char hex[] = "0123456789ABCDEF";
    QString normal = text;
    // CR LF and a lone CR both become LF first, so every line break comes out as one CR LF.
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QByteArray out;
    const QStringList lines = normal.split(QLatin1Char('\n'));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QByteArray bytes = lines[n].toUtf8();
        QByteArray line;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const uchar c = uchar(bytes[i]);
            const bool last = i + 1 == bytes.size();
            QByteArray piece;
            // Printable ASCII except '=' passes as it is, and a blank or tab too unless it ends
            // the line; anything else becomes =XX, é giving =C3=A9.
            if ((c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last))
                piece = QByteArray(1, char(c));
            else
                piece = QByteArray("=") + hex[c >> 4] + hex[c & 15];
            // A soft break keeps each line at 76 characters with its "=".
            if (line.size() + piece.size() > 75) {
                out += line + "=\r\n";
                line.clear();
            }
            line += piece;
        }
        out += line;
        if (n + 1 < lines.size())
            out += "\r\n";
    }
    // The body always ends with CR LF, even when the text is empty.
    return out + "\r\n";
}

} // namespace Mail

QByteArray MailMessage::toBytes() const
{
    QByteArray out;
    // An unset date takes the time of writing.
    const QDateTime when = date.isValid() ? date : QDateTime::currentDateTime();
    // The C locale keeps day and month names in English, as RFC 5322 needs.
    out += "Date: " + QLocale::c().toString(when, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")).toLatin1();
    // The offset in minutes, written as a sign with hours and minutes: UTC+5:30 gives +0530, UTC-3
    // gives -0300.
    const int offset = when.offsetFromUtc() / 60;
    out += QStringLiteral("%1%2%3\r\n")
               .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
               .arg(qAbs(offset) / 60, 2, 10, QLatin1Char('0'))
               .arg(qAbs(offset) % 60, 2, 10, QLatin1Char('0'))
               .toLatin1();
    if (!fromAddress.isEmpty())
        out += "From: " + Mail::mailbox(fromName, fromAddress) + "\r\n";
    out += "To: " + Mail::mailbox(toName, toAddress) + "\r\n";
    out += Mail::encodedHeader("Subject", subject);
    // The right side of the Message-ID holds letters, digits, dots and dashes only.
    QByteArray domain;
    for (const QChar c : messageIdDomain) {
        if (c.unicode() < 0x80 && (c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-')))
            domain += char(c.unicode());
    }
    // A domain the filter left empty, or with an outer or doubled dot, gives way to
    // pellory.invalid.
    if (domain.isEmpty() || domain.startsWith('.') || domain.endsWith('.') || domain.contains(".."))
        domain = "pellory.invalid";
    // A fresh UUID on each call, so two calls on one message give different IDs.
    out += "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@" + domain + ">\r\n";
    out += "MIME-Version: 1.0\r\n";
    out += "Content-Type: text/plain; charset=UTF-8\r\n";
    out += "Content-Transfer-Encoding: quoted-printable\r\n";
    out += "\r\n";
    out += Mail::quotedPrintable(body);
    return out;
}
