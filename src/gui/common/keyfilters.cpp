#include "gui/common/keyfilters.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QWidget>

namespace KeyFilters {

static bool movesFocus(QEvent *e)
{
    if (e->type() != QEvent::KeyPress)
        return false;
    const auto *k = static_cast<QKeyEvent *>(e);
    const auto mods = k->modifiers() & ~Qt::ShiftModifier;
    return (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && mods == Qt::NoModifier;
}

static bool isTyping(QEvent *e)
{
    switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
        return true;
    default:
        return false;
    }
}

DiscardAllKeys *DiscardAllKeys::install(QWidget *w)
{
    auto *f = new DiscardAllKeys(w);
    w->installEventFilter(f);
    // Typed text arrives through the input method too.
    w->setAttribute(Qt::WA_InputMethodEnabled, false);
    return f;
}

bool DiscardAllKeys::eventFilter(QObject *watched, QEvent *e)
{
    if (isTyping(e) && !movesFocus(e))
        return true;
    return QObject::eventFilter(watched, e);
}

ChoiceByMouseOnly *ChoiceByMouseOnly::install(QWidget *w)
{
    auto *f = new ChoiceByMouseOnly(w);
    w->installEventFilter(f);
    w->setAttribute(Qt::WA_InputMethodEnabled, false);
    return f;
}

bool ChoiceByMouseOnly::eventFilter(QObject *watched, QEvent *e)
{
    if ((isTyping(e) && !movesFocus(e)) || e->type() == QEvent::Wheel)
        return true;
    return QObject::eventFilter(watched, e);
}

ChoiceByUpDownOnly *ChoiceByUpDownOnly::install(QWidget *w)
{
    auto *f = new ChoiceByUpDownOnly(w);
    w->installEventFilter(f);
    w->setAttribute(Qt::WA_InputMethodEnabled, false);
    return f;
}

bool ChoiceByUpDownOnly::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
        const auto *k = static_cast<QKeyEvent *>(e);
        const bool step = (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down)
                          && (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (step || movesFocus(e))
            return QObject::eventFilter(watched, e);
        return true;
    }
    if (isTyping(e) || e->type() == QEvent::Wheel)
        return true;
    return QObject::eventFilter(watched, e);
}

OnClick *OnClick::install(QWidget *w, std::function<void()> action)
{
    auto *f = new OnClick(std::move(action), w);
    w->installEventFilter(f);
    return f;
}

bool OnClick::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton && m_action) {
        m_action();
        return true;
    }
    return QObject::eventFilter(watched, e);
}

PlainTextLimit::PlainTextLimit(QPlainTextEdit *edit, int limit)
    : QObject(edit), m_edit(edit), m_limit(limit)
{
    connect(edit, &QPlainTextEdit::textChanged, this, &PlainTextLimit::enforce);
}

PlainTextLimit *PlainTextLimit::install(QPlainTextEdit *edit, int limit)
{
    return new PlainTextLimit(edit, limit);
}

void PlainTextLimit::enforce()
{
    if (m_busy || m_limit <= 0)
        return;
    const int size = m_edit->toPlainText().size();
    if (size <= m_limit)
        return;
    m_busy = true;
    const int excess = size - m_limit;
    const int pos = m_edit->textCursor().position();
    // Typed or pasted text is cut just before the cursor, where it went in;
    // a text set as a whole (cursor at its start) loses its end.
    const int cutAt = pos >= excess ? pos - excess : m_limit;
    QTextCursor cut(m_edit->document());
    cut.setPosition(cutAt);
    cut.setPosition(cutAt + excess, QTextCursor::KeepAnchor);
    cut.removeSelectedText();
    m_busy = false;
}

} // namespace KeyFilters
