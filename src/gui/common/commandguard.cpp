#include "gui/common/commandguard.h"
#include "data/settings/messages.h"
#include "gui/common/waitcursor.h"
#include "data/db/database.h"
#include "data/history/history.h"

#include <QMainWindow>

CommandGuard::CommandGuard(Messages &messages, QWidget *parent, QString title)
    : m_messages(messages), m_parent(parent), m_title(std::move(title))
{
}

namespace {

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
    } catch (const DbError &e) {
        restoreNormalCursor();
        QString told = leadText.isEmpty() ? e.message() : leadText + QLatin1Char(' ') + e.message();
        if (dynamic_cast<const DbUnreachable *>(&e))
            told += QStringLiteral("\n\nWhat you typed stays on screen, and is saved when you try again once the "
                                   "server can be reached.");
        m_reporting = true;
        const bool answer = tell(told);
        m_reporting = false;
        return answer;
    }
}

bool CommandGuard::run(const std::function<void()> &work)
{
    const bool done = attempt(work, [this](const QString &told) {
        m_messages.inform(told, m_title, m_parent);
        return false;
    });
    if (!done && recover) {
        try {
            recover();
        } catch (const DbError &) {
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
