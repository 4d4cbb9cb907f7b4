/*
 * Runs a command's work and turns a DbError it throws into a shown message; any other exception
 * passes through to the caller.
 */
#include "app/commandguard.h"
#include "app/messages.h"
#include "app/waitcursor.h"
#include "db/database.h"

CommandGuard::CommandGuard(Messages &messages, QWidget *parent, QString title)
    : m_messages(messages), m_parent(parent), m_title(std::move(title))
{
}

bool CommandGuard::run(const std::function<void()> &work)
{
    try {
        work();
        return true;
    } catch (const DbError &e) {
        restoreNormalCursor();
        m_reporting = true;
        m_messages.inform(leadText.isEmpty() ? e.message() : leadText + QLatin1Char(' ') + e.message(),
                          m_title, m_parent);
        m_reporting = false;
        // recover runs only after the box is closed, and a DbError it throws is swallowed, so the
        // caller still gets false.
        if (recover) {
            try {
                recover();
            } catch (const DbError &) {
                // Already told; the window keeps what it shows.
            }
        }
        return false;
    }
}
