// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/search/searchwindow.h"
#include "gui/common/keyfilters.h"
#include "gui/common/accessibility.h"
#include "data/settings/messages.h"
#include "gui/common/placement.h"
#include "gui/common/waitcursor.h"
#include "data/register/registersession.h"
#include "gui/common/widgetkit.h"
#include "data/search/registersearch.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A drop-down choice whose value is read out with its name.
QComboBox *choice(const QString &name, const QStringList &items, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->addItems(items);
    // Not editable, so only the listed items can be chosen and currentIndex always points at one
    // of them.
    box->setEditable(false);
    // The screen reader reads the name and, as the list's value, the choice.
    KeyFilters::ChoiceByKeys::install(box);
    box->setAccessibleName(name);
    // The caller owns the box through its Qt parent.
    return box;
}

} // namespace

SearchWindow::SearchWindow(RegisterSession &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_guard(session.messages(), this, Title::manager())
{
    setObjectName(QStringLiteral("search"));
    Accessibility::install();
    setWindowTitle(QStringLiteral("Search Options"));
    // No close box: the window is left by its buttons (or Escape, as Cancel).
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    WidgetKit::stylePage(this);
    m_guard.recover = [this] { m_session.recover(); };

    auto *menuBar = new QMenuBar(this);
    QMenu *file = menuBar->addMenu(QStringLiteral("&File"));
    QAction *findAction = file->addAction(QStringLiteral("&Find First Entry"));
    // Ctrl+O runs the same find as the Find First Entry button.
    findAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    file->addSeparator();
    QAction *cancelAction = file->addAction(QStringLiteral("&Cancel"));
    connect(findAction, &QAction::triggered, this, &SearchWindow::findFirst);
    connect(cancelAction, &QAction::triggered, this, &SearchWindow::cancel);

    // Top and Bottom are indexes 0 and 1 of m_rows, the same order conditions() uses to fill the
    // top and bottom rows.
    m_rows[Top] = makeRow(QStringLiteral("Top"));
    m_rows[Bottom] = makeRow(QStringLiteral("Bottom"));

    // The joining word stands in red between the rows.
    m_join = choice(QStringLiteral("Joining word"), {QStringLiteral("and"), QStringLiteral("or")}, this);
    m_join->setObjectName(QStringLiteral("JoinWord"));
    m_join->setToolTip(QStringLiteral("How the two conditions are joined; the bottom one counts only when it holds a search string"));
    // Both ButtonText and Text are set red, so the word draws red in the closed box and in its
    // list.
    QPalette red = m_join->palette();
    red.setColor(QPalette::ButtonText, Qt::red);
    red.setColor(QPalette::Text, Qt::red);
    m_join->setPalette(red);
    QFont bold = m_join->font();
    bold.setBold(true);
    m_join->setFont(bold);

    m_hint = new QLabel(QStringLiteral("Note:- Enter Dates yyyy,mm,dd"), this);
    m_hint->setObjectName(QStringLiteral("DateHint"));
    m_hint->setToolTip(QStringLiteral("Dates are searched in their sortable form, for example 1998,03,05 for 5 March 1998"));
    m_hint->setAccessibleName(m_hint->text());
    m_hint->setAccessibleDescription(m_hint->toolTip());
    QPalette blue = m_hint->palette();
    // The hint is drawn in dark blue.
    blue.setColor(QPalette::WindowText, QColor(0, 0, 0xb0));
    m_hint->setPalette(blue);
    // Every search string field carries the date hint as its description, so screen reader users
    // hear the date form on each.
    for (const Row &r : m_rows)
        r.value->setAccessibleDescription(m_hint->toolTip());

    m_find = new QPushButton(QStringLiteral("&Find First Entry"), this);
    m_cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    m_find->setDefault(true);
    // Find is default and auto-default, so Enter anywhere in the window, a search string field
    // included, finds; Cancel never takes Enter.
    m_find->setAutoDefault(true);
    m_cancel->setAutoDefault(false);
    connect(m_find, &QPushButton::clicked, this, &SearchWindow::findFirst);
    connect(m_cancel, &QPushButton::clicked, this, &SearchWindow::cancel);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(8);
    auto addRow = [grid](const Row &r, int line) {
        grid->addWidget(r.field, line, 0);
        grid->addWidget(r.op, line, 1);
        grid->addWidget(r.value, line, 2);
    };
    addRow(m_rows[Top], 0);
    grid->addWidget(m_join, 1, 1);
    addRow(m_rows[Bottom], 2);
    grid->addWidget(m_hint, 3, 2);
    // Keeps the search string column at least 200 pixels wide.
    grid->setColumnMinimumWidth(2, 200);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_find);
    buttons->addWidget(m_cancel);

    auto *layout = new QVBoxLayout(this);
    // The menu bar is placed above the layout's contents, outside the margins set next.
    layout->setMenuBar(menuBar);
    layout->setContentsMargins(12, 8, 12, 10);
    layout->setSpacing(10);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // The fixed-size constraint holds the window at its layout's size hint.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

SearchWindow::Row SearchWindow::makeRow(const QString &name)
{
    Row r;
    // Both rows start on the field that a default SearchConditions has for its top row, the bottom
    // row included.
    r.field = choice(name + QStringLiteral(" field"), SearchConditions::columns(), this);
    r.field->setObjectName(name + QStringLiteral("Field"));
    r.field->setCurrentText(SearchConditions().top.field);
    r.field->setToolTip(QStringLiteral("The field to search"));
    // Like is index 0 and = index 1; conditions() depends on that order.
    r.op = choice(name + QStringLiteral(" operator"), {QStringLiteral("Like"), QStringLiteral("=")}, this);
    r.op->setObjectName(name + QStringLiteral("Operator"));
    r.op->setToolTip(QStringLiteral("Like finds the search string anywhere in the field; = needs the whole field"));
    r.value = new QLineEdit(this);
    r.value->setObjectName(name + QStringLiteral("Value"));
    // Search strings are limited to the length SearchConditions allows.
    r.value->setMaxLength(SearchConditions::maxValueLength());
    r.value->setAccessibleName(name + QStringLiteral(" search string"));
    return r;
}

SearchConditions SearchWindow::conditions() const
{
    SearchConditions c;
    // Index 0 points at c.top and 1 at c.bottom, matching m_rows, so one loop fills both rows.
    SearchConditions::Row *rows[2] = {&c.top, &c.bottom};
    for (int i = 0; i < 2; ++i) {
        rows[i]->field = m_rows[i].field->currentText();
        // Index 0 is Like; any other index is Equal.
        rows[i]->op = m_rows[i].op->currentIndex() == 0 ? Term::Op::Like : Term::Op::Equal;
        rows[i]->value = m_rows[i].value->text();
    }
    // Index 0 is And; any other index is Or.
    c.join = m_join->currentIndex() == 0 ? Criteria::Join::And : Criteria::Join::Or;
    return c;
}

void SearchWindow::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    centreOnScreen(this);
    // Each opening starts on the top search string, not on the list used last.
    m_rows[Top].value->setFocus();
}

void SearchWindow::findFirst()
{
    // NotFound is the starting value, so a command the guard did not complete counts as no match
    // and the window stays open.
    RegisterSearch::Outcome outcome = RegisterSearch::Outcome::NotFound;
    const bool ran = m_guard.run([&] {
        WaitCursor wait;
        // The conditions are read as the window shows them at the moment of the find.
        outcome = RegisterSearch::findFirst(m_session, conditions(), this);
    });
    if (ran && outcome == RegisterSearch::Outcome::Found)
        accept();
}

void SearchWindow::cancel()
{
    // reject only hides the dialog and leaves its widgets untouched, so the same conditions are
    // there at the next opening and for the main window's previous and next steps.
    reject();
}
