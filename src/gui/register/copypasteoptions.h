// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Copy / Paste Options (copys): which sections of an entry Copy Entry and
// Paste Entry carry. Only hidden between uses, so the ticks last for the
// run; copy and paste read them whether or not the window was ever shown.

#include "data/register/copypaste.h"

#include <QDialog>

class QCheckBox;
class QPushButton;

class CopyPasteOptions : public QDialog {
    Q_OBJECT
public:
    explicit CopyPasteOptions(QWidget *parent = nullptr);

    CopyPaste::Sections sections() const;

    QCheckBox *detailsBox() const { return m_details; }
    QCheckBox *loanBox() const { return m_loan; }
    QPushButton *okButton() const { return m_ok; }

protected:
    void showEvent(QShowEvent *e) override;

private:
    QCheckBox *m_details;
    QCheckBox *m_loan;
    QPushButton *m_ok;
};
