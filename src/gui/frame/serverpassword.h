// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The password of the database server, asked for at start-up when neither
// the PostgreSQL password file nor the environment holds it, and asked
// again when the server refuses it. The one accepted is kept in memory for
// the run only, never written anywhere.

#include <QDialog>
#include <optional>

class QLineEdit;

class ServerPasswordDialog : public QDialog {
    Q_OBJECT
public:
    ServerPasswordDialog(const QString &server, const QString &user, QWidget *parent = nullptr);
    QLineEdit *passwordField() const { return m_password; }

    // Shows the dialog; the password typed, or nothing when cancelled.
    static std::optional<QString> ask(const QString &server, const QString &user, QWidget *parent);
    // Makes the dialog the way the data library asks for a server's
    // password, at the first connection that needs it (a register whose
    // password is in neither the password file nor the environment).
    static void install(QWidget *parent);

private:
    QLineEdit *m_password;
};
