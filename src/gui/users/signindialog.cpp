// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/users/signindialog.h"
#include "gui/common/keyfilters.h"
#include "data/db/collation.h"
#include "gui/common/placement.h"
#include "data/settings/messages.h"
#include "data/settings/runstate.h"
#include "gui/common/waitcursor.h"
#include "data/db/database.h"
#include "data/users/passwordhash.h"
#include "gui/users/passwordkeys.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

SignInDialog::SignInDialog(RunState &state, Messages &messages, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_state(state), m_messages(messages)
{
    setObjectName(QStringLiteral("Password"));
    setWindowTitle(QStringLiteral("Pellory User Password"));
    setModal(true);

    auto *nameLabel = new QLabel(QStringLiteral("User Name"), this);
    m_names = new QComboBox(this);
    m_names->setObjectName(QStringLiteral("nameList"));
    m_names->setAccessibleName(nameLabel->text());
    m_names->setMinimumWidth(240);
    m_names->setMaxVisibleItems(16);
    nameLabel->setBuddy(m_names);

    auto *passwordLabel = new QLabel(QStringLiteral("Password"), this);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("passwordField"));
    m_password->setAccessibleName(passwordLabel->text());
    // Nothing reaches the field but the X of each accepted character: no
    // pasting, dropping or context menu. An input method's text (letters
    // of scripts typed by composing) is taken as typed, never shown.
    m_password->setContextMenuPolicy(Qt::NoContextMenu);
    m_password->setAcceptDrops(false);
    m_password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText
                                    | Qt::ImhNoAutoUppercase);
    m_password->setMaxLength(longestTyped());
    passwordLabel->setBuddy(m_password);

    m_exit = new QPushButton(QStringLiteral("&Exit"), this);
    m_exit->setAutoDefault(false);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);

    auto *grid = new QGridLayout;
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(m_names, 0, 1);
    grid->addWidget(passwordLabel, 1, 0);
    grid->addWidget(m_password, 1, 1);
    grid->setColumnStretch(1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_exit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    setFixedSize(sizeHint());

    setTabOrder(m_names, m_password);
    setTabOrder(m_password, m_exit);

    m_names->installEventFilter(this);
    m_names->view()->installEventFilter(this);
    m_password->installEventFilter(this);
    // A change that slipped past the key handling is put back at once.
    connect(m_password, &QLineEdit::textEdited, this, [this] { showTyped(); });
}

SignInDialog::~SignInDialog()
{
    clearTyped();
}

bool SignInDialog::openRoster()
{
    try {
        // The file must open; then the accounts: entries with a name and a level.
        m_accounts = Roster::accounts(m_state.dataFolder());
        if (m_accounts.isEmpty())
            throw DbError(QStringLiteral("The roster holds no account."));
        QStringList names;
        for (const Roster::Account &a : m_accounts)
            names << a.name;
        std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
            const int c = Collation::compare(a, b);
            return c != 0 ? c < 0 : a < b;
        });
        m_names->addItems(names);
    } catch (const DbError &) {
        m_accounts.clear();
        restoreNormalCursor();
        m_messages.inform(userText(m_state, QStringLiteral(" - Unable to Open Database - Contact System Administrator")),
                          Title::orbenn(), this);
        return false;
    }
    m_names->setCurrentIndex(-1);
    m_password->clear();
    clearTyped();
    connect(m_names, &QComboBox::currentIndexChanged, this, &SignInDialog::pickName);
    m_names->setFocus();
    restoreNormalCursor();
    return true;
}

bool SignInDialog::signIn(RunState &state, Messages &messages, QWidget *parent)
{
    SignInDialog window(state, messages, parent);
    if (!window.openRoster())
        return false;
    return window.exec() == QDialog::Accepted;
}

void SignInDialog::pickName(int index)
{
    m_selected = {};
    if (index >= 0) {
        // The first entry whose name is the picked one exactly.
        const QString name = m_names->itemText(index);
        for (const Roster::Account &a : m_accounts) {
            if (a.name == name) {
                m_selected = a;
                break;
            }
        }
    }
    // A name taken from the open list sends the keyboard on to the
    // password; the arrows on the closed list only step through the names,
    // so that each can be read out, and Return then moves on.
    if (m_names->view()->isVisible())
        m_password->setFocus(Qt::OtherFocusReason);
}

void SignInDialog::clearTyped()
{
    m_typed.fill(QLatin1Char(' '));
    m_typed.clear();
}

void SignInDialog::showTyped()
{
    m_password->setText(QString(qMin(m_typed.size(), qsizetype(m_password->maxLength())), QLatin1Char('X')));
}

bool SignInDialog::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(e);
        if (watched == m_password)
            return passwordKey(key);
        if (watched == m_names || watched == m_names->view())
            return nameListKey(key);
    } else if (watched == m_password && e->type() == QEvent::MouseButtonPress
               && static_cast<QMouseEvent *>(e)->button() == Qt::MiddleButton) {
        return true;   // no pasting of the selection
    } else if (watched == m_password && e->type() == QEvent::InputMethod) {
        const QString text = static_cast<QInputMethodEvent *>(e)->commitString();
        if (!text.isEmpty())
            passwordInput(PasswordKeys::isPasswordText(text), false, text);
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

bool SignInDialog::nameListKey(QKeyEvent *key)
{
    if (key->key() == Qt::Key_Delete) {
        m_password->setFocus(Qt::OtherFocusReason);
        return true;
    }
    // Names are picked with the mouse or the arrow keys; typed characters
    // (which would search the list) are discarded.
    if (KeyFilters::isListStepKey(key->key()))
        return false;
    switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_F4:
    case Qt::Key_Escape:
        return false;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter chooses in the open list; on the closed one it moves on to
        // the password once a name is picked.
        if (key->modifiers() != Qt::NoModifier || m_names->view()->isVisible())
            return false;
        if (m_names->currentIndex() >= 0)
            m_password->setFocus(Qt::TabFocusReason);
        return true;
    default:
        return !key->text().isEmpty();
    }
}

bool SignInDialog::passwordKey(QKeyEvent *key)
{
    using PasswordKeys::Kind;
    const Kind kind = PasswordKeys::classify(key);
    if (kind == Kind::Navigation)
        return false;
    if (kind == Kind::ClearAll && !(m_names->currentText().isEmpty() || m_selected.name.isEmpty())) {
        clearTyped();
        m_password->clear();
        return true;
    }
    passwordInput(kind == Kind::Character, kind == Kind::Enter, key->text());
    return true;
}

void SignInDialog::passwordInput(bool character, bool enter, const QString &text)
{
    if (m_names->currentText().isEmpty() || m_selected.name.isEmpty()) {
        m_messages.inform(QStringLiteral("Select a Users Name First"), Title::orbenn(), this);
        m_names->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (character) {
        m_typed += text;
        showTyped();
    }

    if (m_typed.size() <= longestTyped() && PasswordHash::verify(m_selected.passwordHash, m_typed)) {
        restoreNormalCursor();
        m_state.CurrentUser = m_names->currentText();
        m_state.CurrentLevel = m_selected.level;
        clearTyped();
        m_password->setText(QStringLiteral("Loading .."));
        accept();
        return;
    }
    if (enter || m_typed.size() > longestTyped()) {
        clearTyped();
        m_password->clear();
        m_messages.inform(userText(m_state, QStringLiteral(" - Incorrect Password Try Again")), Title::orbenn(), this);
        m_password->setFocus(Qt::OtherFocusReason);
    }
}

void SignInDialog::showEvent(QShowEvent *e)
{
    // Centred on the screen, over the splash window, whatever the opener.
    centreOnScreen(this);
    QDialog::showEvent(e);
}

void SignInDialog::keyPressEvent(QKeyEvent *e)
{
    // There is no close box: Escape does not close the window either. The
    // way out is Exit.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}
