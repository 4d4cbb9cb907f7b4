// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/reports/reportfilepicker.h"
#include "data/settings/messages.h"
#include "gui/common/placement.h"
#include "data/settings/runstate.h"
#include "data/db/catalog.h"
#include "gui/common/widgetkit.h"
#include "data/reports/reportfiles.h"
#include "data/reports/reportstore.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Shows the report layout files of the data folder and hands back the one the user picks, beside a
// numbered column of fixed texts from additionalItems; blue makes the dark-blue, sized and
// optionally bold labels of the prompt and the heading. exec runs load, which clears the last
// choice and refills the list from ReportFiles::list for RunState::DataPath. A click on a file,
// the Ok button and File > Ok all go to choose. choose checks the name's length against the
// catalog limit and either warns through Messages and keeps the picker open, or stores the name
// and accepts. Cancel and the close box reject, leaving chosenFile empty.
QLabel *blue(const QString &text, QWidget *parent, int pointSize, bool bold)
{
    auto *l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPointSize(pointSize);
    f.setBold(bold);
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, QColor(0, 0, 0xc0));
    l->setPalette(pal);
    return l;
}

} // namespace

// The order here is the numbering of the right-hand column: the first text is row 1, shown with
// the number "1", and so on.
QStringList ReportFilePicker::additionalItems()
{
    return {
        QStringLiteral("Create your own Reports as Pellory layout files (see Help) Reports Must be named "
                       "DocumentYourname.rpt and placed in the data folder"),
        QStringLiteral("Contact Vorne for their report writing service  (See Help, About Menu)"),
        QStringLiteral("Down load further reports from the internet (where available)"),
    };
}

ReportFilePicker::ReportFilePicker(RunState &state, Messages &messages, QWidget *parent)
    : QDialog(parent), m_state(state), m_messages(messages)
{
    setObjectName(QStringLiteral("PrintUser"));
    setWindowTitle(QStringLiteral("User Defined Reports"));
    // A fixed border with a close box (which cancels), no minimize or
    // maximize buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    WidgetKit::stylePage(this);

    m_menuBar = new QMenuBar(this);
    QMenu *file = m_menuBar->addMenu(QStringLiteral("&File"));
    // The menu actions share the slots of the buttons, so File > Ok with no file selected does
    // nothing, just like the Ok button.
    connect(file->addAction(QStringLiteral("&Ok")), &QAction::triggered, this, &ReportFilePicker::choose);
    connect(file->addAction(QStringLiteral("&Cancel")), &QAction::triggered, this, &ReportFilePicker::reject);

    QLabel *prompt = blue(QStringLiteral("Click on the Report To Select"), this, 12, true);
    prompt->setObjectName(QStringLiteral("Prompt"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("Files"));
    m_list->setAccessibleName(QStringLiteral("Report layout files"));
    // choose reads only the first selected item, so single selection keeps the taken file the one
    // the user sees highlighted.
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    QFont lf = m_list->font();
    lf.setPointSize(9);
    m_list->setFont(lf);
    const QFontMetrics lfm(lf);
    // The width allows about 36 average characters plus 24 pixels; with 6-pixel characters that is
    // 6 * 36 + 24 = 240 pixels.
    m_list->setFixedWidth(lfm.averageCharWidth() * 36 + 24);
    m_list->setMinimumHeight(lfm.lineSpacing() * 12);
    prompt->setBuddy(m_list);
    // A click on a file takes it at once; the keys only move the choice,
    // which Enter (Ok) then takes.
    connect(m_list, &QListWidget::itemClicked, this, &ReportFilePicker::choose);
    m_empty = new QLabel(QStringLiteral("No report layout files named %1 are in the data folder.")
                             .arg(ReportFiles::pattern()),
                         this);
    m_empty->setObjectName(QStringLiteral("EmptyNote"));
    m_empty->setWordWrap(true);
    m_empty->setStyleSheet(QStringLiteral("color: #606060;"));
    // The note takes the list's fixed width so its wrapped text stays within the left column.
    m_empty->setFixedWidth(m_list->width());
    // Hidden until load finds the folder without matching files.
    m_empty->setVisible(false);

    auto *left = new QVBoxLayout;
    left->addWidget(prompt);
    left->addWidget(m_list, 1);
    left->addWidget(m_empty);

    QLabel *head = blue(QStringLiteral("Additional Reports can be added by :-"), this, 9, true);
    head->setObjectName(QStringLiteral("AdditionalHeading"));
    auto *right = new QGridLayout;
    right->setHorizontalSpacing(8);
    right->setVerticalSpacing(12);
    right->addWidget(head, 0, 0, 1, 2);
    const QStringList items = additionalItems();
    // Row 0 holds the heading across both columns, so item i goes to row i + 1: the number
    // right-aligned in column 0, the text in column 1.
    for (int i = 0; i < items.size(); ++i) {
        auto *number = new QLabel(QString::number(i + 1), this);
        QFont nf = number->font();
        nf.setBold(true);
        number->setFont(nf);
        number->setAlignment(Qt::AlignRight | Qt::AlignTop);
        auto *text = new QLabel(items[i], this);
        text->setObjectName(QStringLiteral("Item%1").arg(i + 1));
        text->setWordWrap(true);
        // About 34 average characters wide, so each text wraps into a narrow block.
        text->setFixedWidth(QFontMetrics(text->font()).averageCharWidth() * 34);
        text->setAccessibleName(QStringLiteral("%1. %2").arg(i + 1).arg(items[i]));
        right->addWidget(number, i + 1, 0);
        right->addWidget(text, i + 1, 1);
    }
    // The stretch goes to the row after the last item (row 4 for three items), which keeps the
    // items packed at the top.
    right->setRowStretch(items.size() + 1, 1);

    QHBoxLayout *buttons = WidgetKit::okCancelRow(this, m_ok, m_cancel);
    connect(m_ok, &QPushButton::clicked, this, &ReportFilePicker::choose);
    connect(m_cancel, &QPushButton::clicked, this, &ReportFilePicker::reject);

    auto *columns = new QHBoxLayout;
    columns->setSpacing(18);
    columns->addLayout(left);
    columns->addLayout(right);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 10);
    layout->setMenuBar(m_menuBar);
    layout->addLayout(columns);
    layout->addLayout(buttons);
    // The dialog takes its layout's preferred size and cannot be resized; it follows changes such
    // as the empty note appearing.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

ReportFilePicker::~ReportFilePicker() = default;

void ReportFilePicker::load()
{
    m_list->clear();
    // Cleared with the list so a name taken on an earlier opening is not reported again after a
    // cancel.
    m_chosen.clear();
    m_list->addItems(ReportFiles::list(m_state.DataPath));
    // An empty folder shows the note instead of a silent blank list.
    m_empty->setVisible(m_list->count() == 0);
}

int ReportFilePicker::exec()
{
    load();
    // Sized after load, since showing or hiding the empty note changes the height, and before
    // centring so the centre uses the final size.
    adjustSize();
    centreOnScreen(this);
    return QDialog::exec();
}

void ReportFilePicker::choose()
{
    const QList<QListWidgetItem *> selected = m_list->selectedItems();
    // With nothing selected Ok returns quietly and the picker stays open.
    if (selected.isEmpty())
        return;
    const QString name = selected.first()->text();
    // The limit is the width of the Report_Type column of the report table; a limit of zero or
    // below means no check. With a limit of 30, "DocumentQuarterlyInventorySummary.rpt" (37
    // characters) draws the message and the picker stays open.
    const int limit = Catalog::limit(ReportStore::table(), QStringLiteral("Report_Type"));
    if (limit > 0 && name.size() > limit) {
        m_messages.inform(QStringLiteral("The file name %1 has %2 characters, more than the %3 a report definition "
                                         "keeps. Give the file a shorter name to use it.")
                              .arg(name)
                              .arg(name.size())
                              .arg(limit),
                          Title::manager(), this);
        return;
    }
    // Stored before accepting so chosenFile holds the name once exec returns Accepted.
    m_chosen = name;
    QDialog::accept();
}
