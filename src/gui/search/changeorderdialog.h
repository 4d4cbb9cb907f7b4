// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Change Database Order (changeor): re-reads the register ordered by one of
// ten columns and shows its first entry. Made for each use.

#include "gui/common/commandguard.h"

#include <QDialog>

class QComboBox;
class QPushButton;
class RegisterSession;

class ChangeOrderDialog : public QDialog {
    Q_OBJECT
public:
    explicit ChangeOrderDialog(RegisterSession &session, QWidget *parent = nullptr);

    QComboBox *columnBox() const { return m_column; }
    QPushButton *reorderButton() const { return m_reorder; }
    QPushButton *cancelButton() const { return m_cancel; }

public slots:
    void reorder();

protected:
    void showEvent(QShowEvent *e) override;

private:
    RegisterSession &m_session;
    CommandGuard m_guard;
    QComboBox *m_column;
    QPushButton *m_reorder;
    QPushButton *m_cancel;
};
