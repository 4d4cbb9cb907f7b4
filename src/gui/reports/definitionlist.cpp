// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/reports/definitionlist.h"
#include "data/settings/messages.h"
#include "data/settings/runstate.h"
#include "gui/common/waitcursor.h"
#include "gui/common/widgetkit.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenuBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// The dialog is built with an empty list. The rows come from load, which exec calls before showing
// it.
DefinitionListDialog::DefinitionListDialog(RunState &state, Messages &messages, QWidget *parent)
    : QDialog(parent), m_state(state), m_messages(messages)
{
    setObjectName(QStringLiteral("ListReports"));
    setWindowTitle(QStringLiteral("Listing of Current Reports"));
    // A fixed border, without a close box or minimize and maximize buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    WidgetKit::stylePage(this);

    m_menuBar = new QMenuBar(this);
    QMenu *file = m_menuBar->addMenu(QStringLiteral("&File"));
    QAction *close = file->addAction(QStringLiteral("&Close"));
    close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    close->setShortcutContext(Qt::WindowShortcut);
    // Ctrl+E ends in reject, which clears m_chosen just as Cancel does.
    connect(close, &QAction::triggered, this, &DefinitionListDialog::reject);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("Definitions"));
    m_list->setAccessibleName(QStringLiteral("Report definitions by title"));
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({QStringLiteral("Number"), QStringLiteral("Report Title")});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setAllColumnsShowFocus(true);
    m_list->setAlternatingRowColors(true);
    m_list->header()->setSectionsMovable(false);
    m_list->header()->setStretchLastSection(true);
    QFont f = m_list->font();
    f.setPointSize(9);
    m_list->setFont(f);
    // The column widths 10 and 50, in characters of the list's type.
    const int ch = QFontMetrics(f).averageCharWidth();
    m_list->setColumnWidth(0, ch * 10);
    m_list->setFixedWidth(ch * 62 + 24);
    m_list->setMinimumHeight(QFontMetrics(f).lineSpacing() * 14);
    // Making the item current selects it under single selection, so choose finds it among the
    // selected items.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        m_list->setCurrentItem(item);
        choose();
    });

    QHBoxLayout *buttons = WidgetKit::okCancelRow(this, m_ok, m_cancel);
    connect(m_ok, &QPushButton::clicked, this, &DefinitionListDialog::choose);
    connect(m_cancel, &QPushButton::clicked, this, &DefinitionListDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 10);
    layout->setMenuBar(m_menuBar);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
    // With SetFixedSize the dialog takes the size its layout needs and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

DefinitionListDialog::~DefinitionListDialog() = default;

// m_chosen and the list are reset on each call. If reading fails, the rows are emptied and the
// message is parented to parentWidget, since this dialog is not yet shown. load then returns
// false.
bool DefinitionListDialog::load()
{
    m_chosen = 0;
    m_list->clear();
    try {
        WaitCursor wait;
        m_rows = ReportStore::listDefinitions(m_state.dataFolder());
    } catch (const DbError &e) {
        m_rows.clear();
        m_messages.inform(userText(m_state, QStringLiteral(" - The list of reports cannot be read. ")) + e.message(),
                          Title::manager(), parentWidget());
        return false;
    }
    for (const ReportStore::Listed &d : m_rows) {
        // simplified turns line breaks and runs of blanks into single spaces so each title fits
        // one row. The tooltip keeps the title unchanged.
        auto *item = new QTreeWidgetItem(m_list, {QString::number(d.id), d.title.simplified()});
        // The id kept in UserRole is what choose returns, so the Number column's text is never
        // parsed back.
        item->setData(0, Qt::UserRole, d.id);
        item->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
        item->setToolTip(1, d.title);
    }
    // The first row stands selected, so that Return takes it and the arrows
    // move on from it.
    if (QTreeWidgetItem *first = m_list->topLevelItem(0)) {
        m_list->setCurrentItem(first);
        first->setSelected(true);
    }
    m_list->setFocus();
    return true;
}

int DefinitionListDialog::exec()
{
    // A failed load returns Rejected without ever showing the dialog.
    if (!load())
        return QDialog::Rejected;
    return QDialog::exec();
}

void DefinitionListDialog::choose()
{
    const QList<QTreeWidgetItem *> chosen = m_list->selectedItems();
    // With nothing selected, the user is told and the dialog stays open.
    if (chosen.isEmpty()) {
        m_messages.inform(userText(m_state, QStringLiteral(" - Select item from the list below first")),
                          Title::manager(), this);
        return;
    }
    m_chosen = chosen.first()->data(0, Qt::UserRole).toLongLong();
    QDialog::accept();
}

void DefinitionListDialog::reject()
{
    // reject leaves m_chosen at 0, the value load also starts from.
    m_chosen = 0;
    QDialog::reject();
}
