// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/common/widgetkit.h"
#include "gui/common/keyfilters.h"
#include "gui/common/widgetbinding.h"
#include "data/db/catalog.h"

#include <QAction>
#include <QKeySequence>
#include <QAbstractButton>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>

namespace WidgetKit {

// Builds the standard pieces of the program's pages: a dark header band, page and label styles,
// fields sized by the documents table's column limits, an Ok/Cancel row and tool buttons whose
// pictures are drawn in code. Each picture is painted in a 32-unit square by one draw function;
// render scales the painter so the same drawing gives a normal and a double-size pixmap, and icon
// puts both in one QIcon. Field makers name the widget after its column and take that column's
// limit from Catalog, which WidgetBinding stores and the several-line fields enforce with
// PlainTextLimit.
HeaderBand::HeaderBand(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(40);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void HeaderBand::setPicture(const QPixmap &p)
{
    m_picture = p;
    // The dynamic property tells style sheets whether a picture is set; update asks for a repaint.
    setProperty("hasPicture", !p.isNull());
    update();
}

void HeaderBand::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0x40, 0x40, 0x40));
    // With no picture only the grey fill shows; a picture is stretched over the whole band, not
    // kept in proportion.
    if (!m_picture.isNull())
        p.drawPixmap(rect(), m_picture);
}

QAction *menuAction(const QMenuBar *bar, const QString &menu, const QString &caption)
{
    // Menu and item are matched by their full text, & access marks included; only a menu's direct
    // actions are searched, and null is returned when either is absent.
    for (QAction *m : bar->actions()) {
        if (m->text() != menu || !m->menu())
            continue;
        for (QAction *a : m->menu()->actions()) {
            if (a->text() == caption)
                return a;
        }
    }
    return nullptr;
}

namespace {

const QColor kInk(32, 32, 96);

void drawArrow(QPainter &p, bool right)
{
    QPainterPath path;
    // A triangle pointing right or left between y 4 and 28, shaded from light blue at the top to
    // dark blue at the bottom.
    if (right) {
        path.moveTo(5, 4);
        path.lineTo(27, 16);
        path.lineTo(5, 28);
    } else {
        path.moveTo(27, 4);
        path.lineTo(5, 16);
        path.lineTo(27, 28);
    }
    path.closeSubpath();
    QLinearGradient g(0, 4, 0, 28);
    g.setColorAt(0, QColor(90, 140, 220));
    g.setColorAt(1, QColor(20, 50, 140));
    p.setBrush(g);
    p.setPen(QPen(QColor(10, 30, 90), 1.5));
    p.drawPath(path);
}

void drawPick(QPainter &p)
{
    // A short list with one line chosen.
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4, 4, 24, 24));
    // The chosen line is a blue band with a white line on it, between two dark lines.
    p.fillRect(QRectF(6, 13, 20, 6), QColor(40, 90, 200));
    p.setPen(QPen(kInk, 2));
    p.drawLine(QPointF(8, 9), QPointF(24, 9));
    p.drawLine(QPointF(8, 24), QPointF(24, 24));
    p.setPen(QPen(Qt::white, 2));
    p.drawLine(QPointF(8, 16), QPointF(24, 16));
}

void drawCalendar(QPainter &p)
{
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4, 6, 24, 22));
    p.fillRect(QRectF(4, 6, 24, 6), QColor(180, 30, 30));
    p.setPen(QPen(kInk, 1.5));
    p.drawLine(QPointF(10, 3), QPointF(10, 9));
    p.drawLine(QPointF(22, 3), QPointF(22, 9));
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    // Three rows of four small squares stand for the days.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c)
            p.drawRect(QRectF(7 + c * 5.5, 14.5 + r * 4.5, 3, 3));
    }
}

void drawViewer(QPainter &p)
{
    // A page under a magnifying glass.
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4, 3, 18, 24));
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(7, 8 + i * 4), QPointF(19, 8 + i * 4));
    p.setPen(QPen(QColor(120, 80, 20), 3.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(22, 22), QPointF(28, 28));
    p.setPen(QPen(kInk, 2));
    p.setBrush(QColor(200, 230, 255, 200));
    // The glass is drawn last, semi-transparent, over the page and the handle's end.
    p.drawEllipse(QPointF(18, 18), 6, 6);
}

void drawWeb(QPainter &p)
{
    p.setPen(QPen(QColor(10, 70, 30), 1.5));
    QRadialGradient g(QPointF(13, 12), 16);
    g.setColorAt(0, QColor(150, 220, 255));
    g.setColorAt(1, QColor(30, 110, 200));
    p.setBrush(g);
    p.drawEllipse(QPointF(16, 16), 12, 12);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(230, 240, 255), 1.2));
    // A narrow ellipse and three lines draw the meridian and latitudes on the globe.
    p.drawEllipse(QPointF(16, 16), 5, 12);
    p.drawLine(QPointF(4, 16), QPointF(28, 16));
    p.drawLine(QPointF(6, 10), QPointF(26, 10));
    p.drawLine(QPointF(6, 22), QPointF(26, 22));
}

// A tray with an arrow going into it (remember) or coming out (recall).
void drawTray(QPainter &p, bool into)
{
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(QColor(250, 230, 150));
    p.drawRect(QRectF(4, 18, 24, 10));
    // The arrow's point and the end of its shaft, top to bottom.
    const qreal point = into ? 21 : 2, head = into ? 12 : 11, tail = into ? 3 : 21;
    // Into, the arrow runs from y 3 down to its point at 21, inside the tray that spans 18 to 28;
    // out, from 21 up to its point at 2.
    QPainterPath a;
    a.moveTo(16, point);
    a.lineTo(8, head);
    a.lineTo(13, head);
    a.lineTo(13, tail);
    a.lineTo(19, tail);
    a.lineTo(19, head);
    a.lineTo(24, head);
    a.closeSubpath();
    p.setBrush(into ? QColor(30, 140, 60) : QColor(200, 90, 20));
    p.drawPath(a);
}

// An arrow against a bar: to the first entry (left) or the last (right).
void drawArrowToEnd(QPainter &p, bool right)
{
    // Right is the left drawing mirrored about x = 16 (translate by 32, scale x by -1); save and
    // restore keep the mirror from later drawing.
    p.save();
    if (right) {
        p.translate(32, 0);
        p.scale(-1, 1);
    }
    p.setPen(QPen(QColor(10, 30, 90), 1.5));
    p.setBrush(QColor(20, 50, 140));
    p.drawRect(QRectF(4, 5, 4, 22));
    QPainterPath path;
    path.moveTo(28, 5);
    path.lineTo(10, 16);
    path.lineTo(28, 27);
    path.closeSubpath();
    QLinearGradient g(0, 5, 0, 27);
    g.setColorAt(0, QColor(90, 140, 220));
    g.setColorAt(1, QColor(20, 50, 140));
    p.setBrush(g);
    p.drawPath(path);
    p.restore();
}

void drawOk(QPainter &p)
{
    // A tick.
    p.setPen(QPen(QColor(20, 120, 40), 4.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath tick;
    tick.moveTo(5, 17);
    tick.lineTo(13, 25);
    tick.lineTo(27, 7);
    p.drawPath(tick);
}

void drawEditList(QPainter &p)
{
    // A list with a pencil across it.
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(3, 3, 20, 26));
    p.setPen(QPen(kInk, 1.5));
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(6, 9 + i * 5), QPointF(19, 9 + i * 5));
    p.save();
    // The pencil is drawn upright around its own origin, then turned 45 degrees about (22, 19).
    p.translate(22, 19);
    p.rotate(45);
    p.setPen(QPen(QColor(90, 60, 10), 1));
    p.setBrush(QColor(240, 190, 40));
    p.drawRect(QRectF(-3, -12, 6, 18));
    p.setBrush(QColor(230, 120, 130));
    p.drawRect(QRectF(-3, -15, 6, 3));
    QPainterPath point;
    point.moveTo(-3, 6);
    point.lineTo(0, 11);
    point.lineTo(3, 6);
    point.closeSubpath();
    p.setBrush(QColor(240, 220, 180));
    p.drawPath(point);
    p.restore();
}

void drawClose(QPainter &p)
{
    // A door standing open, with the way out.
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(QColor(235, 235, 235));
    p.drawRect(QRectF(6, 3, 20, 26));
    QPainterPath door;
    // The door hangs from the frame's left edge and its free edge reaches x 17, wider at the
    // bottom, so it looks swung open.
    door.moveTo(6, 3);
    door.lineTo(17, 7);
    door.lineTo(17, 31);
    door.lineTo(6, 29);
    door.closeSubpath();
    p.setPen(QPen(QColor(80, 40, 10), 1.5));
    p.setBrush(QColor(170, 100, 40));
    p.drawPath(door);
    p.setBrush(QColor(250, 220, 90));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(14.5, 18), 1.5, 1.5);
}

void drawAdd(QPainter &p)
{
    // A page with a plus.
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4, 3, 18, 24));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 130, 50));
    // The plus is two crossing bars, with no outline.
    p.drawRect(QRectF(19, 12, 5, 17));
    p.drawRect(QRectF(13, 18, 17, 5));
}

void drawDelete(QPainter &p)
{
    // A page struck out with a red cross.
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4, 3, 18, 24));
    p.setPen(QPen(QColor(200, 20, 20), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(12, 13), QPointF(27, 28));
    p.drawLine(QPointF(27, 13), QPointF(12, 28));
}

QPixmap render(Picture pic, int scale)
{
    // A transparent 32*scale square; scaling the painter lets each draw function keep its 32-unit
    // coordinates, so scale 2 gives a 64 by 64 pixmap.
    QPixmap pm(32 * scale, 32 * scale);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    switch (pic) {
    case Picture::Previous: drawArrow(p, false); break;
    case Picture::Next: drawArrow(p, true); break;
    case Picture::Pick: drawPick(p); break;
    case Picture::Calendar: drawCalendar(p); break;
    case Picture::Viewer: drawViewer(p); break;
    case Picture::Web: drawWeb(p); break;
    case Picture::Remember: drawTray(p, true); break;
    case Picture::Recall: drawTray(p, false); break;
    case Picture::First: drawArrowToEnd(p, false); break;
    case Picture::Last: drawArrowToEnd(p, true); break;
    case Picture::Ok: drawOk(p); break;
    case Picture::EditList: drawEditList(p); break;
    case Picture::Close: drawClose(p); break;
    case Picture::Add: drawAdd(p); break;
    case Picture::Delete: drawDelete(p); break;
    }
    return pm;
}

} // namespace

QIcon icon(Picture p)
{
    QIcon i;
    // Both sizes go into one icon, from which Qt picks the one fitting the size and screen density
    // asked for.
    i.addPixmap(render(p, 1));
    i.addPixmap(render(p, 2));
    return i;
}

QToolButton *pictureButton(Picture p, const QString &toolTip, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setIcon(icon(p));
    b->setIconSize(QSize(16, 16));
    b->setAutoRaise(false);
    // The button takes no focus, so Tab passes it by; its tool tip also serves as its accessible
    // name.
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
    b->setToolTip(toolTip);
    b->setAccessibleName(toolTip);
    return b;
}

void stylePage(QWidget *page)
{
    // The Window colour is only painted when auto fill is on; children that set no palette or font
    // of their own take the page's.
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, QColor(0xdc, 0xdc, 0xdc));
    page->setPalette(pal);
    QFont f = page->font();
    f.setPointSize(8);
    f.setBold(false);
    page->setFont(f);
}

QLabel *label(const QString &text, QWidget *parent, bool underlined)
{
    auto *l = new QLabel(text, parent);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, QColor(0, 0, 0xb0));
    l->setPalette(pal);
    QFont f = l->font();
    f.setUnderline(underlined);
    l->setFont(f);
    // Right alignment puts the label's text against the field beside it.
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

QLineEdit *lineField(const QString &column, const QString &labelText, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(column);
    // The column name is both the object name and the key to Catalog's limit; a positive limit
    // becomes the field's maximum length.
    WidgetBinding::setFieldLimit(e, Catalog::limit(Catalog::documentsTable(), column));
    e->setAccessibleName(labelText);
    return e;
}

QKeyCombination listKey()
{
    return QKeyCombination(Qt::AltModifier, Qt::Key_Down);
}

// The field gets the list key through an OnKey filter that clicks the button. The button's name is
// read before its tool tip gets the key text in the platform's own form, so a field hint reads as
// "Alt+Down: Pick a date", not with the key twice.
void openWithListKey(QWidget *field, QAbstractButton *button)
{
    const QString keyText = QKeySequence(listKey()).toString(QKeySequence::NativeText);
    KeyFilters::OnKey::install(field, listKey(), [button] { button->click(); });
    const QString what = button->accessibleName().isEmpty() ? button->toolTip() : button->accessibleName();
    button->setToolTip(QStringLiteral("%1 (%2)").arg(button->toolTip(), keyText));
    button->setAccessibleDescription(QStringLiteral("%1 in the field does the same").arg(keyText));
    const QString fieldHint = QStringLiteral("%1: %2").arg(keyText, what);
    // An existing description is kept, with the hint after it.
    field->setAccessibleDescription(field->accessibleDescription().isEmpty()
                                        ? fieldHint
                                        : field->accessibleDescription() + QStringLiteral(". ") + fieldHint);
}

namespace {

// A several-line field that asks for room for so many lines and takes any
// more room its window has; it gives room back down to two lines.
class GrowingTextEdit : public QPlainTextEdit {
public:
    GrowingTextEdit(QWidget *parent, int lines) : QPlainTextEdit(parent), m_lines(lines)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    QSize sizeHint() const override { return {QPlainTextEdit::sizeHint().width(), heightFor(m_lines)}; }
    QSize minimumSizeHint() const override
    {
        // The minimum is two lines, or fewer when fewer were asked for.
        return {QPlainTextEdit::minimumSizeHint().width(), heightFor(std::min(m_lines, 2))};
    }

private:
    // Line spacing 14 and 4 lines give 14 * 4 + 10 = 66 pixels.
    int heightFor(int lines) const { return fontMetrics().lineSpacing() * lines + 10; }
    int m_lines;
};

} // namespace

QPlainTextEdit *growingTextEdit(QWidget *parent, int lines)
{
    // A growing field with no column, limit or name.
    return new GrowingTextEdit(parent, lines);
}

QPlainTextEdit *textField(const QString &column, const QString &labelText, QWidget *parent, int lines)
{
    auto *e = new GrowingTextEdit(parent, lines);
    e->setObjectName(column);
    e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    e->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves focus instead of typing a tab character.
    e->setTabChangesFocus(true);
    e->setAccessibleName(labelText);
    const int limit = Catalog::limit(Catalog::documentsTable(), column);
    // A PlainTextLimit is made only for a positive limit; the limit is stored either way, and
    // prepareFor finds the filter as a child.
    if (limit > 0)
        KeyFilters::PlainTextLimit::install(e, limit);
    WidgetBinding::setFieldLimit(e, limit);
    return e;
}

QHBoxLayout *okCancelRow(QWidget *parent, QPushButton *&ok, QPushButton *&cancel)
{
    // ok and cancel are handed back through the references, with a layout that has no parent yet
    // for the caller to add.
    ok = new QPushButton(QStringLiteral("&Ok"), parent);
    ok->setObjectName(QStringLiteral("Ok"));
    ok->setDefault(true);
    cancel = new QPushButton(QStringLiteral("&Cancel"), parent);
    cancel->setObjectName(QStringLiteral("Cancel"));
    // Ok is the default button, so Return presses it; with auto-default off, focusing Cancel does
    // not take Return from Ok.
    cancel->setAutoDefault(false);
    auto *row = new QHBoxLayout;
    // The stretch pushes both buttons to the right.
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

} // namespace WidgetKit
