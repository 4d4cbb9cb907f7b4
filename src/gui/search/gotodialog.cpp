// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/search/gotodialog.h"
#include "data/settings/messages.h"
#include "gui/common/placement.h"
#include "gui/common/waitcursor.h"
#include "data/register/registersession.h"
#include "gui/common/widgetkit.h"
#include "data/search/registersearch.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The guard works with the session's messages, this dialog and the manager title, and wraps the
// goto command.
GotoDialog::GotoDialog(RegisterSession &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_guard(session.messages(), this, Title::manager())
{
    setObjectName(QStringLiteral("gotorec"));
    setWindowTitle(QStringLiteral("Goto ID Number"));
    // No close box: Cancel (or Escape) leaves.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    WidgetKit::stylePage(this);
    // The guard is given the session's own recover step, to use on a command it runs.
    m_guard.recover = [this] { m_session.recover(); };

    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("silgEdit"));
    // The field cannot hold more characters than an entry number may have, as RegisterSearch sets.
    m_number->setMaxLength(RegisterSearch::maxEntryNumberLength());
    m_number->setAccessibleName(QStringLiteral("ID Number"));
    m_number->setToolTip(QStringLiteral("The entry number shown at the top left of the main window"));
    // Wide enough for the window's title in its frame.
    m_number->setMinimumWidth(220);

    m_goto = new QPushButton(QStringLiteral("&Goto"), this);
    m_cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    // Goto is the default button, so Enter in the number field goes to the entry; Cancel does not
    // take Enter when focused.
    m_goto->setDefault(true);
    m_cancel->setAutoDefault(false);
    connect(m_goto, &QPushButton::clicked, this, &GotoDialog::goToEntry);
    connect(m_cancel, &QPushButton::clicked, this, &GotoDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_goto);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 10);
    layout->setSpacing(10);
    layout->addWidget(m_number);
    layout->addLayout(buttons);
    // The fixed-size constraint holds the dialog at its layout's size hint.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void GotoDialog::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    centreOnScreen(this);
}

void GotoDialog::goToEntry()
{
    // NotFound is the starting value, so a command the guard did not complete, which never set
    // outcome, is treated as no entry found.
    RegisterSearch::Outcome outcome = RegisterSearch::Outcome::NotFound;
    const bool ran = m_guard.run([&] {
        WaitCursor wait;
        outcome = RegisterSearch::gotoEntry(m_session, m_number->text(), this);
    });
    // Only a found entry closes the dialog; otherwise focus returns to the number field so another
    // number can be typed at once.
    if (ran && outcome == RegisterSearch::Outcome::Found) {
        accept();
        return;
    }
    m_number->setFocus();
}
