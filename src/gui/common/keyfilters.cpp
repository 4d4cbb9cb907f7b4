#include "gui/common/keyfilters.h"

#include <QAction>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QWidget>
#include <algorithm>

namespace KeyFilters {

static bool movesFocus(QEvent *e)
{
    if (e->type() != QEvent::KeyPress)
        return false;
    const auto *k = static_cast<QKeyEvent *>(e);
    const auto mods = k->modifiers() & ~Qt::ShiftModifier;
    return (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && mods == Qt::NoModifier;
}

// Escape and Return (Enter) belong to the window: they close it or press
// its default button, in a list as in any other field.
static bool isWindowKey(QEvent *e)
{
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease)
        return false;
    const auto *k = static_cast<QKeyEvent *>(e);
    const bool windowKey = k->key() == Qt::Key_Escape || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    return windowKey && (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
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
    if ((isTyping(e) && !movesFocus(e) && !isWindowKey(e)) || e->type() == QEvent::Wheel)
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
        if (step || movesFocus(e) || isWindowKey(e))
            return QObject::eventFilter(watched, e);
        return true;
    }
    if (isTyping(e) || e->type() == QEvent::Wheel)
        return true;
    return QObject::eventFilter(watched, e);
}

MenuShortcutsFirst::MenuShortcutsFirst(QWidget *window) : QObject(window), m_window(window)
{
    setObjectName(QStringLiteral("MenuShortcutsFirst"));
}

MenuShortcutsFirst *MenuShortcutsFirst::install(QWidget *window, QWidget *w)
{
    auto *f = window->findChild<MenuShortcutsFirst *>(QStringLiteral("MenuShortcutsFirst"), Qt::FindDirectChildrenOnly);
    if (!f)
        f = new MenuShortcutsFirst(window);
    f->watch(w);
    return f;
}

void MenuShortcutsFirst::watch(QWidget *w)
{
    w->installEventFilter(this);
}

bool MenuShortcutsFirst::isMenuShortcut(const QKeySequence &key) const
{
    const auto actions = m_window->findChildren<QAction *>();
    return std::any_of(actions.begin(), actions.end(), [&key](const QAction *a) {
        return a->isEnabled() && a->shortcuts().contains(key);
    });
}

bool MenuShortcutsFirst::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::ShortcutOverride) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (isMenuShortcut(QKeySequence(k->keyCombination()))) {
            // The field leaves the key alone; the menu command has it.
            e->ignore();
            return true;
        }
    }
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

OnKey *OnKey::install(QWidget *w, QKeyCombination key, std::function<void()> action)
{
    auto *f = new OnKey(key, std::move(action), w);
    w->installEventFilter(f);
    return f;
}

bool OnKey::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride) {
        const auto *k = static_cast<QKeyEvent *>(e);
        const QKeyCombination pressed(k->modifiers() & ~Qt::KeypadModifier, Qt::Key(k->key()));
        if (pressed == m_key) {
            if (e->type() == QEvent::ShortcutOverride) {
                e->accept(); // the key is this widget's, not a shortcut's
                return true;
            }
            if (m_action)
                m_action();
            return true;
        }
    }
    return QObject::eventFilter(watched, e);
}

ClickOpensList::ClickOpensList(QComboBox *box) : QObject(box), m_box(box) {}

ClickOpensList *ClickOpensList::install(QComboBox *box)
{
    auto *f = new ClickOpensList(box);
    if (QLineEdit *edit = box->lineEdit())
        edit->installEventFilter(f);
    return f;
}

bool ClickOpensList::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonDblClick)
        return QObject::eventFilter(watched, e);
    const auto *m = static_cast<QMouseEvent *>(e);
    if (m->button() != Qt::LeftButton)
        return QObject::eventFilter(watched, e);
    if (!m_box->view()->isVisible()) {
        // The press is the arrow's: the list then knows the button is still
        // down, and its letting go does not pick the row under the pointer.
        QStyleOptionComboBox opt;
        opt.initFrom(m_box);
        opt.editable = m_box->isEditable();
        opt.subControls = QStyle::SC_All;
        const QPoint arrow = m_box->style()
                                 ->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, m_box)
                                 .center();
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(arrow), QPointF(m_box->mapToGlobal(arrow)),
                          Qt::LeftButton, Qt::LeftButton, m->modifiers());
        QCoreApplication::sendEvent(m_box, &press);
    }
    return true;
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
