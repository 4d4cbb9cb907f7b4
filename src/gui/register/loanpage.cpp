// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/register/loanpage.h"
#include "gui/common/keyfilters.h"
#include "gui/common/widgetbinding.h"
#include "data/db/bounddatasource.h"
#include "data/register/registersession.h"
#include "gui/common/widgetkit.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

using namespace WidgetKit;

LoanPage::LoanPage(BoundDataSource *source, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LoanPage"));
    stylePage(this);
    auto *grid = new QGridLayout(this);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(5);
    grid->setContentsMargins(10, 10, 10, 10);

    // Columns: left label, left field, left button, gap, right label, right field.
    auto line = [&](const QString &column, const QString &text, const QString &accessible,
                    int row, int col) {
        // The label goes in column col and the field in col + 1. The field is stored under its
        // lower-cased column name and bound to that column of the source.
        QLineEdit *e = lineField(column, accessible, this);
        grid->addWidget(label(text, this), row, col);
        grid->addWidget(e, row, col + 1);
        m_fields.insert(column.toLower(), e);
        WidgetBinding::bind(*source, e, column);
        return e;
    };
    auto text = [&](const QString &column, const QString &labelText, int row, int rows) {
        // A field spanning 3 grid rows gets a 4-line height and any other gets 3. It covers
        // columns 1 and 2, under the left buttons.
        QPlainTextEdit *e = textField(column, labelText, this, rows == 3 ? 4 : 3);
        QLabel *l = label(labelText, this);
        l->setAlignment(Qt::AlignRight | Qt::AlignTop);
        l->setWordWrap(true);
        grid->addWidget(l, row, 0);
        grid->addWidget(e, row, 1, rows, 2);
        m_fields.insert(column.toLower(), e);
        WidgetBinding::bind(*source, e, column);
        return e;
    };
    // A date: a short field with its calendar button right beside it.
    auto date = [&](const QString &column, const QString &text, const QString &key, int row) {
        QLineEdit *e = lineField(column, text, this);
        // The width fits the sample "00,Mmm,00000" plus 16 pixels.
        e->setMaximumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("00,Mmm,00000")) + 16);
        QToolButton *b = pictureButton(Picture::Calendar, QStringLiteral("Calendar for ") + text, this);
        // The button's object name is the key later emitted by calendarRequested, "DATE2" or
        // "DATE3".
        b->setObjectName(key);
        auto *box = new QHBoxLayout;
        box->setSpacing(4);
        box->addWidget(e);
        box->addWidget(b);
        box->addStretch(1);
        grid->addWidget(label(text, this), row, 0);
        grid->addLayout(box, row, 1, 1, 2);
        m_fields.insert(column.toLower(), e);
        WidgetBinding::bind(*source, e, column);
        m_calendarButtons.insert(key, b);
        // The key is captured by value because the lambda is called long after the constructor
        // returns.
        connect(b, &QToolButton::clicked, this, [this, key] { emit calendarRequested(key); });
        e->setToolTip(RegisterSession::typedDateHint());
        e->setAccessibleDescription(RegisterSession::typedDateHint());
    };

    m_name = line(QStringLiteral("On_Loan_To_Name"), QStringLiteral("Loaned to Name"),
                  QStringLiteral("Loaned to Name"), 0, 0);
    // The company address spans rows 1 to 3, beside the telephone, fax and e-mail fields in column
    // 4.
    text(QStringLiteral("On_Loan_To_Company"), QStringLiteral("Loaned to Company Address"), 1, 3);
    line(QStringLiteral("On_Loan_To_Telephone"), QStringLiteral("Telephone"), QStringLiteral("Telephone"), 0, 4);
    line(QStringLiteral("On_Loan_To_Fax"), QStringLiteral("Fax"), QStringLiteral("Fax"), 1, 4);
    line(QStringLiteral("On_Loan_To_EMail"), QStringLiteral("E-Mail"), QStringLiteral("E-Mail"), 2, 4);
    date(QStringLiteral("On_Loan_To_Date"), QStringLiteral("Loaned Date"), QStringLiteral("DATE2"), 4);
    date(QStringLiteral("On_Loan_To_Return_Date"), QStringLiteral("Return Date"), QStringLiteral("DATE3"), 5);

    auto *rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFixedHeight(3);
    rule->setStyleSheet(QStringLiteral("background: #0000b0; border: none;"));
    rule->setAccessibleName(QStringLiteral("Loan and order separator"));
    // The rule spans all six columns in row 6, between the loan and order halves.
    grid->addWidget(rule, 6, 0, 1, 6);

    text(QStringLiteral("Order_Details_Company"), QStringLiteral("Order Details (Company)"), 7, 3);
    line(QStringLiteral("Order_Telephone"), QStringLiteral("Telephone"), QStringLiteral("Order Telephone"), 7, 4);
    line(QStringLiteral("Order_Fax"), QStringLiteral("Fax"), QStringLiteral("Order Fax"), 8, 4);
    line(QStringLiteral("Order_EMail"), QStringLiteral("E-Mail"), QStringLiteral("Order E-Mail"), 9, 4);
    line(QStringLiteral("Order_Account_Number"), QStringLiteral("Account Number"),
         QStringLiteral("Account Number"), 11, 0);
    line(QStringLiteral("Order_Number"), QStringLiteral("Order No."), QStringLiteral("Order No."), 11, 4);

    // The sortable twins of the two dates: never shown, written only by the calendar.
    for (const char *twin : {"On_Loan_To_Date_", "On_Loan_To_Return_Date_"}) {
        // The twins are bound to the source like the other fields, but are hidden, take no focus
        // and drop keys, so only code can change them.
        const QString column = QString::fromLatin1(twin);
        QLineEdit *e = lineField(column, column, this);
        e->setVisible(false);
        e->setFocusPolicy(Qt::NoFocus);
        KeyFilters::DiscardAllKeys::install(e);
        m_fields.insert(column.toLower(), e);
        WidgetBinding::bind(*source, e, column);
    }

    // Column 3 is the gap. The left and right fields share spare width in the ratio 3:2.
    grid->setColumnMinimumWidth(3, 16);
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(5, 2);
    // Rows 3 and 10 are thin spacers under the multi-line boxes.
    grid->setRowMinimumHeight(3, 4);
    grid->setRowMinimumHeight(10, 4);
    // The empty row 12 takes any extra height, keeping the fields at the top.
    grid->setRowStretch(12, 1);
}
