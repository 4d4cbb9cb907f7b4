// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/frame/serverpassword.h"
#include "data/settings/messages.h"
#include "data/db/serveraddress.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

ServerPasswordDialog::ServerPasswordDialog(const QString &server, const QString &user, QWidget *parent)
    : QDialog(parent), m_password(new QLineEdit(this))
{
    setObjectName(QStringLiteral("ServerPassword"));
    setWindowTitle(Title::manager());
    auto *layout = new QVBoxLayout(this);
    // arg(server, user) fills %1 with the server and %2 with the user, in that order.
    auto *label = new QLabel(QStringLiteral("The register is on the database server %1.\n"
                                            "Password of %2:").arg(server, user), this);
    label->setBuddy(m_password);
    layout->addWidget(label);
    m_password->setEchoMode(QLineEdit::Password);
    // A screen reader names the server and the user, as the label shows them.
    m_password->setAccessibleName(QStringLiteral("Password of %1 on the database server %2").arg(user, server));
    layout->addWidget(m_password);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Focus starts in the password field, so typing can begin at once.
    m_password->setFocus();
}

void ServerPasswordDialog::install(QWidget *parent)
{
    // The lambda keeps parent by value, so that widget must live as long as this prompt stays
    // installed with ServerLogin.
    ServerLogin::setPrompt([parent](const QString &server, const QString &user) {
        return ServerPasswordDialog::ask(server, user, parent);
    });
}

std::optional<QString> ServerPasswordDialog::ask(const QString &server, const QString &user, QWidget *parent)
{
    ServerPasswordDialog dialog(server, user, parent);
    // exec blocks until the dialog closes; Cancel or closing the window gives nullopt, so an empty
    // password stays distinct from no answer.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QString typed = dialog.m_password->text();
    // The field is cleared after its text is copied out, before the dialog is destroyed at the end
    // of this scope.
    dialog.m_password->clear();
    return typed;
}
