#pragma once
// Opening an entry's web site in the browser named in WebB.dat. The browser
// program is started directly, never through a shell, with the site as its
// one argument.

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
// Sites are passed as typed, without a scheme or with http:// or https://;
// a text that names another scheme ("file:", "javascript:", ...) or that
// begins with "-" (which a browser would read as one of its options) is
// refused.
QString refusal(const QString &site);

// The web link: nothing for an empty site; otherwise the browser of WebB.dat
// in the program folder is started with the site, and a failure answered
// with the message that points to Tools, Setup.
void open(const RunState &state, Messages &messages, QWidget *parent, const QString &site,
          const Starter &start = systemStarter());

} // namespace WebLink
