// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/common/commandguard.h"
#include "data/settings/messages.h"
#include "gui/common/waitcursor.h"
#include "data/db/dberror.h"
#include "data/history/history.h"

#include <QMainWindow>
#include <exception>

CommandGuard::CommandGuard(Messages &messages, QWidget *parent, QString title)
    : m_messages(messages), m_parent(parent), m_title(std::move(title))
{
}

namespace {

// What went wrong in a command: the text to show (the lead, the words of
// the failure and, for a server that cannot be reached, what becomes of the
// typed text) and whether trying again may help. Any exception counts: a
// failure the data layer did not foresee is told like any other, and the
// program goes on.
struct Failure {
    QString text;
    bool unreachable = false;
};

Failure failureOf(const QString &leadText, const std::exception_ptr &caught)
{
    QString words;
    bool unreachable = false;
    try {
        std::rethrow_exception(caught);
    } catch (const DbError &e) {
        words = e.message();
        unreachable = dynamic_cast<const DbUnreachable *>(&e) != nullptr;
    } catch (const std::exception &e) {
        words = QString::fromUtf8(e.what());
    } catch (...) {
        words = QStringLiteral("The command stopped for a reason the program cannot name.");
    }
    QString told = leadText.isEmpty() ? words : leadText + QLatin1Char(' ') + words;
    if (unreachable)
        told += QStringLiteral("\n\nWhat you typed stays on screen, and is saved when you try again once the "
                               "server can be reached.");
    return {told, unreachable};
}

// How the history names the window a command ran in.
QString windowName(QWidget *parent)
{
    QWidget *w = parent ? parent->window() : nullptr;
    if (!w)
        return History::currentVia();
    if (qobject_cast<QMainWindow *>(w))
        return QStringLiteral("main window");
    return w->windowTitle().isEmpty() ? w->objectName() : w->windowTitle();
}

} // namespace

bool CommandGuard::attempt(const std::function<void()> &work, const std::function<bool(const QString &)> &tell)
{
    try {
        const History::Scope recordedAs(windowName(m_parent));
        work();
        return true;
    } catch (...) {
        const Failure failure = failureOf(leadText, std::current_exception());
        restoreNormalCursor();
        m_reporting = true;
        const bool answer = tell(failure.text);
        m_reporting = false;
        return answer;
    }
}

bool CommandGuard::run(const std::function<void()> &work)
{
    // A server that cannot be reached is told once, with the choice to try
    // the same command again at once (each try gives up on the server
    // within about a second); any other failure is told and ends it.
    bool done = false, again = false;
    do {
        again = false;
        try {
            const History::Scope recordedAs(windowName(m_parent));
            work();
            done = true;
        } catch (...) {
            const Failure failure = failureOf(leadText, std::current_exception());
            restoreNormalCursor();
            m_reporting = true;
            if (failure.unreachable) {
                again = m_messages.show({failure.text, m_title, Messages::Icon::Warning,
                                         Messages::Buttons::Choice,
                                         {QStringLiteral("&Try Again"), QStringLiteral("&Not Now")}},
                                        m_parent)
                        == Messages::Answer::Ok;
            } else {
                m_messages.inform(failure.text, m_title, m_parent);
            }
            m_reporting = false;
        }
    } while (!done && again);
    if (!done && recover) {
        try {
            recover();
        } catch (...) {
            // Already told; the window keeps what it shows.
        }
    }
    return done;
}

bool CommandGuard::runOrAsk(const std::function<void()> &work, const QString &question)
{
    return attempt(work, [&](const QString &told) {
        return m_messages.confirm(told + QStringLiteral("\n\n") + question, m_title, m_parent);
    });
}
