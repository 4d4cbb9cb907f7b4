// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window of a first start, when no data folder is named anywhere: start
// a new register, open the sample register, or open an existing data folder.

#include <QDialog>

class QLabel;
class QPushButton;

class WelcomeWindow : public QDialog {
    Q_OBJECT
public:
    enum class Choice { None, NewRegister, Sample, ExistingFolder };

    // picture: the header picture (none: a plain band).
    explicit WelcomeWindow(const QPixmap &picture, QWidget *parent = nullptr);

    // What the user chose; None when the window was closed.
    Choice choice() const { return m_choice; }

    QPushButton *button(Choice c) const;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void choose(Choice c);

    Choice m_choice = Choice::None;
    QPushButton *m_new;
    QPushButton *m_sample;
    QPushButton *m_existing;
};
