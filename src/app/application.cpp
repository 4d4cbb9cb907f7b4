#include "app/application.h"
#include "app/messages.h"
#include "app/waitcursor.h"
#include "db/database.h"

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Pellory"));
    setOrganizationName(QStringLiteral("Pellory"));
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const DbError &e) {
        restoreNormalCursor();
        if (m_messages)
            m_messages->inform(e.message(), QStringLiteral("Pellory Manager"));
    } catch (const std::exception &e) {
        restoreNormalCursor();
        if (m_messages)
            m_messages->inform(QString::fromLocal8Bit(e.what()), QStringLiteral("Pellory Manager"));
    }
    return false;
}
