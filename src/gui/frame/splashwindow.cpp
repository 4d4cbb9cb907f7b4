// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/frame/splashwindow.h"
#include "gui/common/placement.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

// Builds the start-up splash window. splashPicture paints a fixed 460×260 picture of three binders
// on a shelf, with the program name and a loading line. The constructor puts that picture in a
// frameless, modal splash dialog sized to it. Showing the window centres it and starts its
// single-shot timer, whose timeout is passed on as timerFired; a show while the timer runs does
// not restart it. Key presses are ignored, so the timer decides when the splash ends.
static QPixmap splashPicture()
{
    QPixmap pm(460, 260);
    pm.fill(QColor(52, 54, 66));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Three binders on a shelf.
    const QColor spines[] = {QColor(150, 32, 32), QColor(110, 120, 40), QColor(40, 80, 140)};
    for (int i = 0; i < 3; ++i) {
        // Each spine is 40 wide and placed 46 apart, so the third starts at x = 40 + 2×46 = 132
        // and ends at 172, inside the shelf that runs from 30 to 190.
        const QRect r(40 + i * 46, 50, 40, 150);
        p.setBrush(spines[i]);
        p.setPen(QPen(QColor(20, 20, 20), 2));
        p.drawRoundedRect(r, 4, 4);
        p.setBrush(QColor(235, 235, 225));
        p.drawRect(r.x() + 8, r.y() + 30, 24, 36);
        p.drawEllipse(QPoint(r.center().x(), r.bottom() - 25), 7, 7);
    }
    p.fillRect(30, 200, 160, 8, QColor(140, 110, 70));
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPointSize(30);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(200, 60, 250, 60), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Pellory"));
    f.setPointSize(11);
    f.setBold(false);
    p.setFont(f);
    p.setPen(QColor(220, 220, 230));
    p.drawText(QRect(200, 120, 250, 80), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               QStringLiteral("Document Register\nLoading, please wait ..."));
    return pm;
}

SplashWindow::SplashWindow(const QString &, int delayMs, QWidget *parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("intro"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(this);
    label->setPixmap(splashPicture());
    layout->addWidget(label);
    // With zero margins the size hint is the picture's size, and fixing it keeps the window from
    // being resized.
    setFixedSize(sizeHint());
    m_timer.setSingleShot(true);
    m_timer.setInterval(delayMs);
    connect(&m_timer, &QTimer::timeout, this, &SplashWindow::timerFired);
}

void SplashWindow::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    centreOnScreen(this);
    if (!m_timer.isActive())
        m_timer.start();
}

void SplashWindow::keyPressEvent(QKeyEvent *e)
{
    // The splash cannot be dismissed by Escape: the step must run.
    e->ignore();
}
