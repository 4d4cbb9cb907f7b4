// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Loan page of the main window: who has the document, when it was lent
// and is due back, and where another copy can be ordered. The loan status
// shown in the window's header follows the borrower's name.

#include "data/register/loanstatus.h"

#include <QHash>
#include <QWidget>

class BoundDataSource;
class QLineEdit;
class QToolButton;

class LoanPage : public QWidget {
    Q_OBJECT
public:
    // Builds the page and binds its fields (and the hidden date twins) to
    // the data source.
    LoanPage(BoundDataSource *source, QWidget *parent = nullptr);

    // Fields by lower-case column name.
    const QHash<QString, QWidget *> &fields() const { return m_fields; }
    QLineEdit *nameField() const { return m_name; }
    QToolButton *calendarButton(const QString &key) const { return m_calendarButtons.value(key); }

signals:
    // A calendar button was pressed; key is its DateTarget.
    void calendarRequested(const QString &key);

private:
    QHash<QString, QWidget *> m_fields;
    QHash<QString, QToolButton *> m_calendarButtons;
    QLineEdit *m_name = nullptr;
};
