// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Goto (gotorec): moves the main window to the entry with the number typed.
// Made for each use.

#include "gui/common/commandguard.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class RegisterSession;

class GotoDialog : public QDialog {
    Q_OBJECT
public:
    explicit GotoDialog(RegisterSession &session, QWidget *parent = nullptr);

    QLineEdit *numberField() const { return m_number; }
    QPushButton *gotoButton() const { return m_goto; }
    QPushButton *cancelButton() const { return m_cancel; }

public slots:
    // Shows the entry and closes; when there is none, says so and stays.
    void goToEntry();

protected:
    void showEvent(QShowEvent *e) override;

private:
    RegisterSession &m_session;
    CommandGuard m_guard;
    QLineEdit *m_number;
    QPushButton *m_goto;
    QPushButton *m_cancel;
};
