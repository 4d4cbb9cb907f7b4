// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/register/copypasteoptions.h"
#include "gui/common/placement.h"
#include "gui/common/widgetkit.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CopyPasteOptions::CopyPasteOptions(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("copys"));
    setWindowTitle(QStringLiteral("Copy / Paste Options"));
    // No close box; as a dialog of the main window it has no task bar entry.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    WidgetKit::stylePage(this);

    QLabel *heading = WidgetKit::label(QStringLiteral("Select / Deselect sections to be Copied / Pasted"), this);
    heading->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);

    // Both start ticked, so that the first Copy Entry of a run copies the
    // whole entry without a visit to this window.
    m_details = new QCheckBox(QStringLiteral("Details Section"), this);
    m_loan = new QCheckBox(QStringLiteral("Loan Section"), this);
    m_details->setObjectName(QStringLiteral("DetailsSection"));
    m_loan->setObjectName(QStringLiteral("LoanSection"));
    m_details->setChecked(true);
    m_loan->setChecked(true);

    m_ok = new QPushButton(QStringLiteral("&Ok"), this);
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 10);
    layout->setSpacing(8);
    layout->addWidget(heading);
    layout->addWidget(m_details);
    layout->addWidget(m_loan);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

CopyPaste::Sections CopyPasteOptions::sections() const
{
    return {m_details->isChecked(), m_loan->isChecked()};
}

void CopyPasteOptions::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    centreOnScreen(this);
}
