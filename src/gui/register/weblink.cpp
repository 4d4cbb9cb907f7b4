// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/register/weblink.h"
#include "data/settings/messages.h"
#include "data/settings/runstate.h"
#include "data/settings/settingsfile.h"
#include "gui/common/waitcursor.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

namespace WebLink {

Starter systemStarter()
{
    return [](const QString &program, const QStringList &arguments) {
        return QProcess::startDetached(program, arguments);
    };
}

QString refusal(const QString &site)
{
    // Read the text as a browser would: tabs and line ends vanish wherever
    // they stand, and blanks and control characters in front are dropped.
    QString text;
    text.reserve(site.size());
    for (QChar c : site) {
        if (c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            text.append(c);
    }
    qsizetype start = 0;
    while (start < text.size() && text[start].unicode() <= 0x20)
        ++start;
    text = text.mid(start);

    if (text.startsWith(QLatin1Char('-'))) {
        return QStringLiteral("The Web Site \"%1\" begins with \"-\", which the web browser would take as one of "
                              "its own options, so it is not opened. Type the site without it, for example "
                              "www.example.com.")
            .arg(site);
    }
    // A path of this computer: the root, the home folder, or a folder
    // relative to wherever the browser starts.
    static const QRegularExpression localPath(QStringLiteral("^(?:[/\\\\~]|\\.\\.?(?:[/\\\\]|$))"));
    if (localPath.match(text).hasMatch()) {
        return QStringLiteral("The Web Site \"%1\" names a file or folder on this computer, not a web site, so it "
                              "is not opened. Only web sites are opened from here: type the site, for example "
                              "www.example.com.")
            .arg(site);
    }
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.\\-]*):"));
    const QRegularExpressionMatch m = scheme.match(text);
    if (!m.hasMatch())
        return QString();
    const QString name = m.captured(1);
    if (name.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        return QString();
    // A host followed by its port ("www.example.org:8080/x", "localhost:8080")
    // is a web site, not a scheme.
    const QString rest = text.mid(m.capturedEnd());
    const bool port = !rest.isEmpty() && rest[0] >= QLatin1Char('0') && rest[0] <= QLatin1Char('9');
    if (port && (name.contains(QLatin1Char('.')) || name.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0))
        return QString();
    return QStringLiteral("The Web Site \"%1\" starts with \"%2:\", which is not a web address, so it is not "
                          "opened. Only web sites are opened from here: type the site without a prefix, for "
                          "example www.example.com, or with http:// or https:// in front.")
        .arg(site, name);
}

QString address(const QString &site)
{
    const QString text = site.trimmed();
    if (text.isEmpty())
        return site;
    static const QRegularExpression web(QStringLiteral("^https?:"), QRegularExpression::CaseInsensitiveOption);
    const QString full = web.match(text).hasMatch() ? text : QStringLiteral("http://") + text;
    // Encoded as a browser expects: blanks and other characters an address
    // cannot hold become %-escapes, a name in another script its IDNA form.
    const QUrl url = QUrl::fromUserInput(full);
    return url.isValid() ? QString::fromLatin1(url.toEncoded()) : full;
}

QStringList commandWords(const QString &command)
{
    const QFileInfo program(command);
    if (!command.trimmed().isEmpty() && program.isFile() && program.isExecutable())
        return {command};
    return QProcess::splitCommand(command);
}

void open(const RunState &state, Messages &messages, QWidget *parent, const QString &site, const Starter &start)
{
    if (site.isEmpty())
        return;
    const QString refused = refusal(site);
    if (!refused.isEmpty()) {
        messages.inform(refused, Title::informationManager(), parent);
        return;
    }
    std::optional<QStringList> items;
    {
        WaitCursor wait;
        items = SettingsFile::read(state.settingsFile(QStringLiteral("WebB.dat")), 1);
    }
    const QString browser = items ? items->first() : QString();
    // No shell ever reads the command or the site; the site is one
    // argument, the last.
    const QStringList words = commandWords(browser);
    if (words.isEmpty() || !start(words.first(), words.mid(1) << address(site))) {
        restoreNormalCursor();
        messages.inform(QStringLiteral("Unable to start Web Browser at [") + browser
                            + QStringLiteral("] Use the Tools then Setup menus to locate the Web Browser.exe file"),
                        Title::informationManager(), parent);
    }
}

} // namespace WebLink
