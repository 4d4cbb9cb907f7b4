// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/register/docviewer.h"
#include "gui/common/keyfilters.h"
#include "gui/common/placement.h"
#include "gui/common/widgetkit.h"

#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace WidgetKit;

DocViewer::DocViewer(const QString &title, const QString &description, const QString &summary, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("DocViewer"));
    setWindowTitle(QStringLiteral("Viewer"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    stylePage(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(4);
    // Builds one caption and read-only box. The height fits `lines` text lines plus 12: with a
    // line spacing of 16, the 3-line title box is 60 pixels high.
    auto box = [&](const QString &caption, const QString &text, int lines) {
        QLabel *l = label(caption, this);
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        layout->addWidget(l);
        auto *e = new QPlainTextEdit(this);
        e->setReadOnly(true);
        e->setPlainText(text);
        e->setAccessibleName(caption);
        e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        e->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The text cannot be selected; only the always-shown vertical scroll bar moves it.
        e->setTextInteractionFlags(Qt::NoTextInteraction);
        QPalette pal = e->palette();
        pal.setColor(QPalette::Base, QColor(0xc0, 0xc0, 0xc0));
        pal.setColor(QPalette::Text, Qt::black);
        e->setPalette(pal);
        e->setFixedHeight(QFontMetrics(e->font()).lineSpacing() * lines + 12);
        // Keys are dropped by the filter. This dialog also watches the box, so eventFilter can
        // send any focus on to Ok.
        KeyFilters::DiscardAllKeys::install(e);
        e->installEventFilter(this);
        layout->addWidget(e);
        layout->addSpacing(6);
        return e;
    };
    m_title = box(QStringLiteral("Document Title"), title, 3);
    m_description = box(QStringLiteral("Document Description"), description, 6);
    m_summary = box(QStringLiteral("Document Contents Summary"), summary, 14);

    m_ok = new QPushButton(QStringLiteral("&Ok"), this);
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(m_ok, 0, Qt::AlignHCenter);

    // The width is fixed at 560 and the height comes from the layout's hint, so this must follow
    // the last addWidget.
    setFixedSize(560, sizeHint().height());
    m_ok->setFocus(Qt::OtherFocusReason);
}

bool DocViewer::eventFilter(QObject *watched, QEvent *e)
{
    // The boxes are for reading with the mouse: the focus goes on to Ok.
    if (e->type() == QEvent::FocusIn)
        m_ok->setFocus(Qt::OtherFocusReason);
    // The event is always passed on, never consumed here.
    return QDialog::eventFilter(watched, e);
}

void DocViewer::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    centreOnScreen(this);
}
