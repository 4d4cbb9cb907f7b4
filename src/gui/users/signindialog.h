// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sign-in window: the user picks a name and types the password; the
// window signs in the moment the typed text is the password.

#include "data/users/roster.h"

#include <QDialog>

class Messages;
class QComboBox;
class QLineEdit;
class QPushButton;
struct RunState;

class SignInDialog : public QDialog {
    Q_OBJECT
public:
    SignInDialog(RunState &state, Messages &messages, QWidget *parent = nullptr);
    ~SignInDialog() override;

    // Opens the roster and fills the name list. When the roster cannot be
    // opened or offers no account, says so and returns false: the program
    // must then end.
    bool openRoster();  // Open_Password_Database

    // Opens the window modally at start-up. Returns true once a user has
    // signed in (CurrentUser and CurrentLevel are then set), false when the
    // program must end.
    static bool signIn(RunState &state, Messages &messages, QWidget *parent = nullptr);

    QComboBox *nameList() const { return m_names; }
    QLineEdit *passwordField() const { return m_password; }
    QPushButton *exitButton() const { return m_exit; }

    // A typed text more than two characters longer than the longest
    // password the editor takes cannot be right.
    static int longestTyped() { return Roster::passwordLimit() + 2; }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void pickName(int index);
    bool nameListKey(QKeyEvent *key);
    bool passwordKey(QKeyEvent *key);
    // Text typed into the password field, by a key or an input method;
    // character: whether it is password text to add.
    void passwordInput(bool character, bool enter, const QString &text);
    void clearTyped();
    void showTyped();

    RunState &m_state;
    Messages &m_messages;
    QComboBox *m_names;
    QLineEdit *m_password;
    QPushButton *m_exit;
    QList<Roster::Account> m_accounts;
    Roster::Account m_selected;
    QString m_typed;
};
