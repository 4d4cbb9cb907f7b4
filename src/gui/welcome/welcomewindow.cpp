// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/welcome/welcomewindow.h"
#include "gui/common/placement.h"
#include "gui/common/widgetkit.h"

#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace WidgetKit;

WelcomeWindow::WelcomeWindow(const QPixmap &picture, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Welcome"));
    setWindowTitle(QStringLiteral("Welcome to Pellory"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    stylePage(this);

    auto *band = new HeaderBand(this);
    band->setObjectName(QStringLiteral("HeaderBand"));
    band->setPicture(picture);
    auto *heading = new QLabel(QStringLiteral("Welcome to Pellory"), band);
    heading->setObjectName(QStringLiteral("Heading"));
    QFont hf = heading->font();
    hf.setPointSize(11);
    hf.setBold(true);
    heading->setFont(hf);
    heading->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    auto *bandRow = new QVBoxLayout(band);
    bandRow->setContentsMargins(12, 2, 12, 2);
    bandRow->addWidget(heading, 0, Qt::AlignVCenter);

    auto *intro = new QLabel(QStringLiteral("Pellory keeps a register of your office's documents in a data folder. "
                                            "No data folder has been named yet: choose how to begin."),
                             this);
    intro->setWordWrap(true);

    struct Offer {
        QPushButton *&button;
        Choice choice;
        QString caption;
        QString text;
    };
    const QList<Offer> offers = {
        {m_new, Choice::NewRegister, QStringLiteral("Start a New Register"),
         QStringLiteral("An empty register for your office, in a folder you choose, with you as its "
                        "Administrator.")},
        {m_sample, Choice::Sample, QStringLiteral("Open the Sample Register"),
         QStringLiteral("A register of sample documents to try Pellory on. Your copy is kept in %1.")
             .arg(QDir::toNativeSeparators(QDir::homePath() + QStringLiteral("/Pellory/Sample")))},
        {m_existing, Choice::ExistingFolder, QStringLiteral("Open an Existing Data Folder"),
         QStringLiteral("A register your office already keeps, on this computer or in a shared folder: "
                        "choose its Document.PDP.")},
    };
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    int row = 0;
    for (const Offer &o : offers) {
        o.button = new QPushButton(o.caption, this);
        o.button->setAccessibleDescription(o.text);
        o.button->setAutoDefault(true);
        o.button->setMinimumHeight(o.button->sizeHint().height() * 3 / 2);
        auto *text = new QLabel(o.text, this);
        text->setWordWrap(true);
        text->setBuddy(o.button);
        const Choice c = o.choice;
        connect(o.button, &QPushButton::clicked, this, [this, c] { choose(c); });
        grid->addWidget(o.button, row, 0);
        grid->addWidget(text, row, 1);
        ++row;
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(1, fontMetrics().horizontalAdvance(QLatin1Char('x')) * 40);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(12, 10, 12, 12);
    body->setSpacing(12);
    body->addWidget(intro);
    body->addLayout(grid);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(band);
    layout->addLayout(body);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_new->setDefault(true);
}

QPushButton *WelcomeWindow::button(Choice c) const
{
    switch (c) {
    case Choice::NewRegister:
        return m_new;
    case Choice::Sample:
        return m_sample;
    case Choice::ExistingFolder:
        return m_existing;
    case Choice::None:
        break;
    }
    return nullptr;
}

void WelcomeWindow::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    centreOnScreen(this);
    m_new->setFocus(Qt::OtherFocusReason);
}

void WelcomeWindow::choose(Choice c)
{
    m_choice = c;
    accept();
}
