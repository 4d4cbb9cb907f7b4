// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/search/changeorderdialog.h"
#include "gui/common/keyfilters.h"
#include "data/settings/messages.h"
#include "gui/common/placement.h"
#include "data/settings/runstate.h"
#include "gui/common/waitcursor.h"
#include "data/register/registersession.h"
#include "gui/common/widgetkit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The guard works with the session's messages, this dialog and the manager title; it wraps the
// reorder command below.
ChangeOrderDialog::ChangeOrderDialog(RegisterSession &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_guard(session.messages(), this, Title::manager())
{
    setObjectName(QStringLiteral("changeor"));
    setWindowTitle(QStringLiteral("Change Database Order"));
    // The close box acts as Cancel.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    WidgetKit::stylePage(this);
    // The guard is given the session's own recover step, to use on a command it runs.
    m_guard.recover = [this] { m_session.recover(); };

    QLabel *caption = WidgetKit::label(QStringLiteral("Order Database Using Field"), this);
    caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_column = new QComboBox(this);
    m_column->setObjectName(QStringLiteral("OrderField"));
    m_column->addItems(RegisterSession::orderColumns());
    // Wide enough for the window's title in its frame.
    m_column->setMinimumWidth(240);
    // Preselects the column the session last ordered by; on this non-editable list a text not
    // among the columns leaves the selection as it was.
    m_column->setCurrentText(session.state().OrderField);
    KeyFilters::ChoiceByKeys::install(m_column);
    caption->setBuddy(m_column);
    // The screen reader announces the list with the caption's words.
    m_column->setAccessibleName(caption->text());

    m_reorder = new QPushButton(QStringLiteral("&Reorder"), this);
    m_cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    // Reorder is the default button, so Enter reorders; Cancel is not auto-default, so focus
    // resting on it does not take Enter from Reorder.
    m_reorder->setDefault(true);
    m_cancel->setAutoDefault(false);
    connect(m_reorder, &QPushButton::clicked, this, &ChangeOrderDialog::reorder);
    connect(m_cancel, &QPushButton::clicked, this, &ChangeOrderDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_reorder);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 10);
    layout->setSpacing(8);
    layout->addWidget(caption);
    layout->addWidget(m_column);
    layout->addSpacing(4);
    layout->addLayout(buttons);
    // The fixed-size constraint holds the dialog at its layout's size hint, so it cannot be
    // resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void ChangeOrderDialog::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Centred after the base class has shown the dialog, so its final size is known.
    centreOnScreen(this);
}

void ChangeOrderDialog::reorder()
{
    // run reports whether the command completed; only then does the dialog accept, so after a
    // failure it stays open with the chosen column. The wait cursor lasts for the reorder only.
    const bool ran = m_guard.run([this] {
        WaitCursor wait;
        m_session.reorder(m_column->currentText());
    });
    if (ran)
        accept();
}
