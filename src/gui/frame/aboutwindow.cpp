// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/frame/aboutwindow.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A stack of bound documents on a shelf: the picture at the left.
QPixmap shelfPicture()
{
    // The pixmap is twice the size of its drawing: scale(2, 2) makes the painting work in a 150 by
    // 140 grid. The constructor gives it a device pixel ratio of 2, so it lays out at 150 by 140
    // and stays sharp on dense screens.
    QPixmap pm(300, 280);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(2, 2);
    // The shelf board runs from y 124 to 132, and every spine and the leaning document stand on
    // its top edge at 124.
    p.fillRect(QRectF(6, 124, 138, 8), QColor(110, 70, 30));
    const QColor spines[] = {QColor(139, 0, 0), QColor(107, 107, 0), QColor(30, 60, 140),
                             QColor(60, 110, 60), QColor(120, 40, 100)};
    // Each spine is 18 wide and x advances 20, leaving a gap of 2. The spines start at 12, 32, 52,
    // 72 and 92, and x ends at 112.
    qreal x = 12;
    for (int i = 0; i < 5; ++i) {
        // The heights are 70, 83, 96, 79 and 92, since (i * 13) % 30 gives 0, 13, 26, 9 and 22.
        // Each top is at 124 - h, for example 28 for the tallest.
        const qreal h = 70 + (i * 13) % 30;
        QRectF r(x, 124 - h, 18, h);
        p.setPen(QPen(QColor(20, 20, 20), 1));
        p.setBrush(spines[i]);
        p.drawRoundedRect(r, 2, 2);
        p.setPen(QPen(QColor(235, 220, 160), 1.2));
        // These are two pale bands across each spine, 10 below its top and 12 above the shelf.
        p.drawLine(QPointF(x + 3, 124 - h + 10), QPointF(x + 15, 124 - h + 10));
        p.drawLine(QPointF(x + 3, 124 - 12), QPointF(x + 15, 124 - 12));
        x += 20;
    }
    // One document leaning on the stack.
    p.save();
    // The document's foot goes at x + 6 = 118. A rotation of -14 degrees tips its top back toward
    // the stack, and the rectangle rises 80 from the shelf line.
    p.translate(x + 6, 124);
    p.rotate(-14);
    p.setPen(QPen(QColor(20, 20, 20), 1));
    p.setBrush(QColor(230, 230, 215));
    p.drawRect(QRectF(0, -80, 22, 80));
    p.restore();
    return pm;
}

// The two pictures of the animation: a page turning one way, then the other.
QPixmap animationFrame(int n)
{
    QPixmap pm(64, 64);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A 64 by 64 pixmap at scale 2 gives a 32 by 32 grid, shown at 32 by 32 once its pixel ratio
    // is set to 2.
    p.scale(2, 2);
    p.setPen(QPen(QColor(20, 20, 60), 1));
    p.setBrush(QColor(139, 0, 0));
    p.drawRect(QRectF(3, 6, 26, 20));
    p.setBrush(Qt::white);
    QPainterPath page;
    // Frame 0 bows the page from the spine at x 16 out to x 5. Any other n draws the mirror image,
    // out to x 27.
    if (n == 0) {
        page.moveTo(16, 8);
        page.cubicTo(11, 5, 6, 6, 5, 8);
        page.lineTo(5, 24);
        page.cubicTo(8, 22, 12, 22, 16, 24);
    } else {
        page.moveTo(16, 8);
        page.cubicTo(21, 5, 26, 6, 27, 8);
        page.lineTo(27, 24);
        page.cubicTo(24, 22, 20, 22, 16, 24);
    }
    p.drawPath(page);
    // The gold spine line is drawn last, so it lies over the cover and the page.
    p.setPen(QPen(QColor(255, 215, 0), 2));
    p.drawLine(QPointF(16, 7), QPointF(16, 25));
    return pm;
}

} // namespace

AboutWindow::AboutWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("About"));
    setWindowTitle(QStringLiteral("About"));
    // CustomizeWindowHint with only the title and close hints leaves the frame without minimise or
    // maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);

    auto *heading = new QLabel(publisher(), this);
    QFont hf = heading->font();
    hf.setPointSize(20);
    hf.setBold(true);
    heading->setFont(hf);
    heading->setStyleSheet(QStringLiteral("color: #8b0000;"));

    auto *picture = new QLabel(this);
    QPixmap shelf = shelfPicture();
    shelf.setDevicePixelRatio(2);
    picture->setPixmap(shelf);
    picture->setAlignment(Qt::AlignTop);

    const QStringList lines = {
        QStringLiteral("Pellory - the register of documents"),
        QString(),
        QStringLiteral("Quillmere Software"),
        QStringLiteral("4 Tannery Yard, Lower Marsh Street"),
        QStringLiteral("Ashcombe AC4 7QT"),
        QString(),
        QStringLiteral("Telephone: 01632 960 418"),
        QStringLiteral("Fax: 01632 960 419"),
        QStringLiteral("E-mail: help@quillmere.example"),
    };
    auto *text = new QLabel(lines.join(QLatin1Char('\n')), this);
    // Mouse selection lets the contact lines be copied.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *years = new QLabel(QStringLiteral("Published by Quillmere Software, 1996 - 2024"), this);
    QFont yf = years->font();
    yf.setItalic(true);
    years->setFont(yf);

    // Both frames are drawn once here, so step only swaps which pixmap the label shows.
    m_frames[0] = animationFrame(0);
    m_frames[1] = animationFrame(1);
    for (QPixmap &f : m_frames)
        f.setDevicePixelRatio(2);
    m_animation = new QLabel(this);
    m_animation->setPixmap(m_frames[0]);
    m_animation->setAlignment(Qt::AlignRight | Qt::AlignBottom);

    m_close = new QPushButton(QStringLiteral("&Close"), this);
    m_close->setDefault(true);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);

    auto *grid = new QGridLayout(this);
    // SetFixedSize holds the dialog at its layout's size hint, so it cannot be resized.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    grid->setContentsMargins(16, 14, 16, 14);
    grid->setHorizontalSpacing(18);
    grid->addWidget(heading, 0, 0, 1, 3);
    // The picture spans rows 1 to 3 of column 0. The text and years span columns 1 and 2, and row
    // 3 puts Close at the left and the animation at the right.
    grid->addWidget(picture, 1, 0, 3, 1);
    grid->addWidget(text, 1, 1, 1, 2);
    grid->addWidget(years, 2, 1, 1, 2);
    grid->addWidget(m_close, 3, 1, Qt::AlignLeft | Qt::AlignBottom);
    grid->addWidget(m_animation, 3, 2, Qt::AlignRight | Qt::AlignBottom);

    // At 150 ms the picture flips about 6.7 times a second. The member timer runs from
    // construction until the dialog is destroyed.
    m_timer.setInterval(150);
    connect(&m_timer, &QTimer::timeout, this, &AboutWindow::step);
    m_timer.start();
}

void AboutWindow::step()
{
    // 1 - m_frame alternates 0 and 1, given that m_frame starts at 0.
    m_frame = 1 - m_frame;
    m_animation->setPixmap(m_frames[m_frame]);
}
