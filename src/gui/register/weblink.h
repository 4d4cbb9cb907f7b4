// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Opening an entry's web site in the browser named in WebB.dat. The browser
// command is split into a program and its arguments as a shell splits words
// ("flatpak run org.mozilla.firefox", "/usr/bin/firefox --new-window"), but
// no shell ever runs it; the site is always the last, single argument, with
// "http://" put before it when it names no scheme.

#include <QString>
#include <QStringList>
#include <functional>

class Messages;
class QWidget;
struct RunState;

namespace WebLink {

// Starts a program with its arguments without waiting for it; false when it
// cannot be started.
using Starter = std::function<bool(const QString &program, const QStringList &arguments)>;
Starter systemStarter();

// Why a web site text is not handed to the browser: empty when it may be.
// Sites are typed without a scheme or with http:// or https://; a text that
// names another scheme ("file:", "javascript:", ...), that names a local
// path or file ("/etc/passwd", "../x", "~/x") or that begins with "-"
// (which a browser would read as one of its options) is refused.
QString refusal(const QString &site);

// The address handed to the browser: the site with "http://" before it when
// it has no scheme of its own, encoded as a browser expects ("a b" becomes
// "a%20b"); a site of blanks only goes as it is.
QString address(const QString &site);

// The program and arguments a browser command stands for: a command that
// names an existing program file is that program, blanks in its path
// included; any other is split into words as a shell would split them,
// quotes kept together. Empty when there is no program.
QStringList commandWords(const QString &command);

// The web link: nothing for an empty site; otherwise the browser of WebB.dat
// in the program folder is started with the site, and a failure answered
// with the message that points to Tools, Setup.
void open(const RunState &state, Messages &messages, QWidget *parent, const QString &site,
          const Starter &start = systemStarter());

} // namespace WebLink
