// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every command of a window (menu item, button) runs through one guard: a
// failure of any kind (a DbError, any other exception) is shown as one
// message and the program goes on, the wait pointer is dropped, and
// the window is left usable on a valid row.

#include <QString>
#include <functional>

class Messages;
class QWidget;

class CommandGuard {
public:
    CommandGuard(Messages &messages, QWidget *parent, QString title);

    // Runs work. A failure is shown (its message after the guard's lead
    // text), then recover runs (itself guarded, silently); returns false.
    bool run(const std::function<void()> &work);

    // Runs work; when it fails, tells why and asks question in the same box
    // (OK and Cancel). True when the work was done or the user chose OK.
    bool runOrAsk(const std::function<void()> &work, const QString &question);

    // Runs after a failure, to leave the window on a valid row.
    std::function<void()> recover;
    // The text before the database's own message.
    QString leadText = QStringLiteral("The register could not be updated.");

    // True while the guard is telling of a failure: the window behind the
    // message must not start the failed work again meanwhile.
    bool isReporting() const { return m_reporting; }

private:
    // Runs work; on a failure, tell gets the text to show and answers.
    bool attempt(const std::function<void()> &work, const std::function<bool(const QString &)> &tell);

    Messages &m_messages;
    QWidget *m_parent;
    QString m_title;
    bool m_reporting = false;
};
