// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The search window (search): two conditions and the word joining them.
// Find First Entry moves the main window to the first entry that meets
// them; the main window's Search menu steps to the previous and next ones
// with the conditions the window holds. It is only hidden between uses, so
// the conditions last for the run.

#include "gui/common/commandguard.h"
#include "data/search/searchcriteria.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class RegisterSession;

class SearchWindow : public QDialog {
    Q_OBJECT
public:
    enum RowIndex { Top, Bottom };

    explicit SearchWindow(RegisterSession &session, QWidget *parent = nullptr);

    // The conditions as the window shows them now.
    SearchConditions conditions() const;

    QComboBox *fieldBox(RowIndex r) const { return m_rows[r].field; }
    QComboBox *operatorBox(RowIndex r) const { return m_rows[r].op; }
    QLineEdit *valueField(RowIndex r) const { return m_rows[r].value; }
    QComboBox *joinBox() const { return m_join; }
    QLabel *dateHint() const { return m_hint; }
    QPushButton *findButton() const { return m_find; }
    QPushButton *cancelButton() const { return m_cancel; }

public slots:
    // Finds the first matching entry and hides the window; without a
    // match, says so and stays.
    void findFirst();
    // Hides the window; the conditions stay as they are.
    void cancel();

protected:
    void showEvent(QShowEvent *e) override;

private:
    struct Row {
        QComboBox *field = nullptr;
        QComboBox *op = nullptr;
        QLineEdit *value = nullptr;
    };
    Row makeRow(const QString &name);

    RegisterSession &m_session;
    CommandGuard m_guard;
    Row m_rows[2];
    QComboBox *m_join = nullptr;
    QLabel *m_hint = nullptr;
    QPushButton *m_find = nullptr;
    QPushButton *m_cancel = nullptr;
};
