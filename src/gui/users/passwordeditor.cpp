// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/users/passwordeditor.h"
#include "gui/common/keyfilters.h"
#include "data/settings/messages.h"
#include "data/settings/runstate.h"
#include "gui/common/waitcursor.h"
#include "data/db/dberror.h"
#include "data/users/levels.h"
#include "gui/users/passwordkeys.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// Passed with every message this window shows, whether it stops an action or only informs.
const QString Dovrel = QStringLiteral("Dovrel");
// Rows from 1 to this one take only password characters.
constexpr int FilteredRows = 10;
}

// With CustomizeWindowHint and only WindowTitleHint, the title bar has no close or other buttons,
// so the window is left through Update or Cancel. The grid is built empty here and gets its values
// only from loadRoster.
PasswordEditor::PasswordEditor(RunState &state, Messages &messages, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_state(state), m_messages(messages)
{
    setObjectName(QStringLiteral("Password_Edit"));
    setWindowTitle(QStringLiteral("Edit Passwords"));
    setModal(true);
    buildWindow();
}

QString PasswordEditor::keptHint()
{
    return QStringLiteral("(password kept)");
}

QString PasswordEditor::noPasswordHint()
{
    return QStringLiteral("(no password)");
}

void PasswordEditor::buildWindow()
{
    auto *menuBar = new QMenuBar(this);
    QMenu *file = menuBar->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("&Update Passwords"), QKeySequence(QStringLiteral("Ctrl+E")),
                    this, &PasswordEditor::updatePasswords);
    file->addSeparator();
    file->addAction(QStringLiteral("&Cancel"), this, &PasswordEditor::cancel);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);
    const QStringList headings = {QStringLiteral("Number"), QStringLiteral("Name"),
                                  QStringLiteral("Password"), QStringLiteral("Level")};
    for (int c = 0; c < headings.size(); ++c) {
        auto *h = new QLabel(headings[c], this);
        h->setStyleSheet(QStringLiteral("font-weight: bold;"));
        grid->addWidget(h, 0, c);
    }

    QWidget *previous = nullptr;
    // Row n of the grid is m_rows[n - 1] and row 0 holds the headings, so entry n sits on grid row
    // n.
    for (int n = 1; n <= Roster::EditorRows; ++n) {
        Row row;
        const QString entry = QStringLiteral("entry %1").arg(n);
        row.number = new QLineEdit(this);
        row.number->setReadOnly(true);
        row.number->setFixedWidth(56);
        row.number->setAlignment(Qt::AlignCenter);
        // Never edited: the Tab key passes it by, a click goes on to the name.
        row.number->setFocusPolicy(Qt::ClickFocus);
        row.number->setAccessibleName(QStringLiteral("Number, ") + entry);
        // The filter below sends focus that reaches a number field on to the name of the same row.
        row.number->installEventFilter(this);

        row.name = new QLineEdit(this);
        row.name->setMaxLength(Roster::nameLimit());
        row.name->setMinimumWidth(260);
        row.name->setAccessibleName(QStringLiteral("Name, ") + entry);

        row.password = new QLineEdit(this);
        // No length cut: a password that is too long is refused with a
        // message on Update, never shortened in silence.
        row.password->setMinimumWidth(170);
        row.password->setEchoMode(QLineEdit::Password);
        row.password->setAccessibleName(QStringLiteral("Password, ") + entry);
        // Rows up to FilteredRows get the key filter, where Backspace or Delete clears the whole
        // field, together with its validator. Later rows get only the validator, which refuses
        // control, format, private-use and unassigned characters.
        if (n <= FilteredRows)
            PasswordKeys::Filter::install(row.password);
        else
            row.password->setValidator(PasswordKeys::validator(row.password));

        row.level = new QComboBox(this);
        row.level->setMinimumWidth(140);
        row.level->setAccessibleName(QStringLiteral("Level, ") + entry);
        // A stored level that is not offered shows as the list's text, in
        // the colour of a value rather than of a hint.
        QPalette pal = row.level->palette();
        // Only the Active and Inactive groups are recoloured, so a disabled list, such as entry
        // 1's, keeps the default placeholder colour.
        for (auto group : {QPalette::Active, QPalette::Inactive})
            pal.setColor(group, QPalette::PlaceholderText, pal.color(group, QPalette::Text));
        row.level->setPalette(pal);
        // Entry 1's level cannot be changed. fillLevelLists also skips it, so its list keeps no
        // current item and levelOf(1) returns the stored level.
        if (n == 1)
            row.level->setEnabled(false);
        else
            KeyFilters::ChoiceByMouseOnly::install(row.level);

        grid->addWidget(row.number, n, 0);
        grid->addWidget(row.name, n, 1);
        grid->addWidget(row.password, n, 2);
        grid->addWidget(row.level, n, 3);
        // The Tab order runs name, password, level for each row and then on to the next row's
        // name. Number fields stay out of it.
        if (previous)
            setTabOrder(previous, row.name);
        setTabOrder(row.name, row.password);
        setTabOrder(row.password, row.level);
        previous = row.level;
        m_rows << row;
    }

    auto *lines = new QVBoxLayout;
    lines->setSpacing(0);
    for (const QString &text : Levels::explanationLines()) {
        auto *l = new QLabel(text, this);
        l->setStyleSheet(QStringLiteral("color: #808080;"));
        lines->addWidget(l);
    }

    auto *update = new QPushButton(QStringLiteral("&Update Passwords"), this);
    auto *cancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
    // Neither button becomes the default just by taking focus.
    update->setAutoDefault(false);
    cancelButton->setAutoDefault(false);
    connect(update, &QPushButton::clicked, this, &PasswordEditor::updatePasswords);
    connect(cancelButton, &QPushButton::clicked, this, &PasswordEditor::cancel);
    // After the loop, previous is the last row's level list, so Tab goes from it to Update and
    // then to Cancel.
    setTabOrder(previous, update);
    setTabOrder(update, cancelButton);

    auto *bottom = new QHBoxLayout;
    bottom->addLayout(lines, 1);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(update);
    buttons->addWidget(cancelButton);
    bottom->addLayout(buttons);

    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(menuBar);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addLayout(bottom);
    // The size is fixed from the finished layout, so the window cannot be resized.
    setFixedSize(sizeHint());
}

bool PasswordEditor::loadRoster()
{
    WaitCursor wait;
    Roster::Loaded loaded;
    try {
        // WaitCursor shows the busy cursor until it leaves scope. Each message below first
        // restores the normal cursor.
        loaded = Roster::load(m_state.dataFolder());
    } catch (const DbError &e) {
        restoreNormalCursor();
        m_messages.stop(QStringLiteral("The roster of users cannot be read, so it cannot be edited: %1")
                            .arg(e.message()),
                        Dovrel, this);
        return false;
    }
    m_entries = loaded.entries;
    // This assumes entries holds at least one item per row, because at() is indexed by row.
    for (int i = 0; i < m_rows.size(); ++i) {
        const Roster::Entry &e = m_entries.at(i);
        Row &row = m_rows[i];
        row.number->setText(e.id.toString());
        row.name->setText(e.name);
        row.password->clear();
        // An empty field with the "kept" hint means the stored hash is left as it is on save. The
        // level list is emptied with index -1, so its placeholder shows the stored level until
        // fillLevelLists runs.
        row.password->setPlaceholderText(e.passwordHash.isEmpty() ? noPasswordHint() : keptHint());
        row.level->clear();
        row.level->setPlaceholderText(e.level);
        row.level->setCurrentIndex(-1);
    }
    // For example, 12 stored entries out of 15 gives this notice, but loading still succeeds.
    if (loaded.stored < Roster::EditorRows) {
        restoreNormalCursor();
        m_messages.inform(QStringLiteral("The roster holds %1 of its %2 entries. The missing entries are "
                                         "shown empty, numbered after the last one, and are added when "
                                         "you choose Update Passwords.")
                              .arg(loaded.stored)
                              .arg(Roster::EditorRows),
                          Dovrel, this);
    }
    return true;
}

void PasswordEditor::fillLevelLists()
{
    const QStringList choices = Levels::editorChoices();
    // This starts at index 1, so entry 1's disabled list is never filled.
    for (int i = 1; i < m_rows.size(); ++i) {
        QComboBox *list = m_rows[i].level;
        const QString stored = i < m_entries.size() ? m_entries.at(i).level : QString();
        list->clear();
        list->addItems(choices);
        // A stored level that is not offered stays shown (and kept) until
        // another is picked.
        list->setCurrentIndex(choices.indexOf(stored));
        // indexOf gives -1 for a level that is not offered. The list then has no current item and
        // the placeholder shows the stored text, which is what levelOf returns.
        list->setPlaceholderText(stored);
    }
}

QString PasswordEditor::levelOf(int n) const
{
    // A current item wins. Otherwise the level read from the roster is used, or an empty string
    // past the loaded entries.
    const QComboBox *list = m_rows.at(n - 1).level;
    if (list->currentIndex() >= 0)
        return list->currentText();
    return n - 1 < m_entries.size() ? m_entries.at(n - 1).level : QString();
}

bool PasswordEditor::saveRoster()
{
    QList<Roster::Edit> edits;
    for (int n = 1; n <= m_rows.size(); ++n) {
        const Row &row = m_rows.at(n - 1);
        Roster::Edit e;
        e.name = row.name->text();
        // An empty field leaves newPassword unset, which keeps the entry's stored password.
        if (!row.password->text().isEmpty())
            e.newPassword = row.password->text();
        e.level = levelOf(n);
        edits << e;
    }
    WaitCursor wait;
    try {
        // The loaded entries go along with the edits, so the save can compare them with the grid.
        Roster::save(m_state.dataFolder(), m_entries, edits);
    } catch (const DbError &e) {
        restoreNormalCursor();
        m_messages.stop(QStringLiteral("The passwords could not be saved, and nothing has been changed: %1")
                            .arg(e.message()),
                        Dovrel, this);
        return false;
    }
    return true;
}

void PasswordEditor::updatePasswords()
{
    // Entry 1 must have a name before any password is checked.
    if (m_rows.first().name->text().isEmpty()) {
        m_messages.inform(userText(m_state, QStringLiteral(" - A name is required on entry number 01")),
                          Dovrel, this);
        return;
    }
    // The first password that is too long gets focus and stops the update, so nothing is saved.
    // Its number is padded to two digits, for example 7 becomes "07".
    for (int n = 1; n <= m_rows.size(); ++n) {
        QLineEdit *password = m_rows.at(n - 1).password;
        if (password->text().size() > Roster::passwordLimit()) {
            m_messages.inform(userText(m_state, QStringLiteral(" - The password of entry number %1 is longer than "
                                                               "%2 characters: shorten it and choose Update again")
                                                    .arg(n, 2, 10, QLatin1Char('0'))
                                                    .arg(Roster::passwordLimit())),
                              Dovrel, this);
            password->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // The window closes only when the save succeeds. On failure it stays open with what was typed.
    if (saveRoster())
        accept();
}

void PasswordEditor::cancel()
{
    reject();
}

void PasswordEditor::edit(RunState &state, Messages &messages, QWidget *parent)
{
    // The window lives on the stack. If the roster cannot be read, it is destroyed without ever
    // being shown.
    PasswordEditor window(state, messages, parent);
    if (!window.loadRoster())
        return;
    // This must come after loadRoster, because it reads m_entries.
    window.fillLevelLists();
    window.exec();
}

void PasswordEditor::placeNearTopLeft()
{
    QScreen *s = screen();
    if (!s)
        return;
    // AboutWindow 3.5 mm from the top and the left edge of the screen.
    const int inset = qRound(s->logicalDotsPerInch() * 3.5 / 25.4);
    move(s->availableGeometry().topLeft() + QPoint(inset, inset));
}

void PasswordEditor::showEvent(QShowEvent *e)
{
    // The window is moved before the base class shows it. The first name field then takes focus.
    placeNearTopLeft();
    QDialog::showEvent(e);
    m_rows.first().name->setFocus(Qt::ActiveWindowFocusReason);
}

bool PasswordEditor::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::FocusIn) {
        for (const Row &row : m_rows) {
            if (watched == row.number) {
                row.name->setFocus(Qt::OtherFocusReason);
                // Returning false lets the number field still receive the event after focus has
                // moved on.
                return false;
            }
        }
    }
    return QDialog::eventFilter(watched, e);
}
