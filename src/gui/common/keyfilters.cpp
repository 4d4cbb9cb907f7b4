// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/common/keyfilters.h"

#include <QAction>
#include <QApplication>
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

// Keyboard and mouse rules for fields, each an event filter made as a child of the widget, window
// or application it serves, so Qt deletes it with its owner. Three static tests sort key events
// into focus keys (Tab, Backtab), window keys (Escape, Return, Enter) and typing. The discarding
// filters eat typing but let those two groups pass on to the widget and its window. ChoiceByKeys
// keeps a typed prefix and a timer between calls to find, so letters typed quickly add up to one
// search. Most install functions make a new filter on each call, so calling one twice on a widget
// stacks two.
bool isListStepKey(int key)
{
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

// True only for a press of Tab or Backtab with no modifier but Shift; Shift is masked because
// Shift+Tab arrives as Backtab with Shift held. Ctrl+Tab gives false, so ChoiceByKeys can pass it
// on separately.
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
    // Releases count too, so the release of Escape or Return passes as its press did.
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease)
        return false;
    const auto *k = static_cast<QKeyEvent *>(e);
    const bool windowKey = k->key() == Qt::Key_Escape || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    // The keypad bit is masked so keypad Enter counts; any other modifier, as in Ctrl+Return,
    // makes the key ordinary typing.
    return windowKey && (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Input method events carry composed text without a key press, so they count as typing as well.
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

// Returns the new filter, which w owns through its QObject parent.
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
    // Returning true eats the event; focus and window keys reach the default, which returns false,
    // so the widget and then its window still get them.
    if (isTyping(e) && !movesFocus(e) && !isWindowKey(e))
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
    // The same rule as DiscardAllKeys, plus the wheel, which a combo box would use to change its
    // current item.
    if ((isTyping(e) && !movesFocus(e) && !isWindowKey(e)) || e->type() == QEvent::Wheel)
        return true;
    return QObject::eventFilter(watched, e);
}

// Parented to the box, so the filter lives as long as the box and m_box stays valid while it runs.
ChoiceByKeys::ChoiceByKeys(QComboBox *box) : QObject(box), m_box(box) {}

ChoiceByKeys *ChoiceByKeys::install(QComboBox *box)
{
    auto *f = new ChoiceByKeys(box);
    box->installEventFilter(f);
    box->setAttribute(Qt::WA_InputMethodEnabled, false);
    // An editable box has a line edit that gets the keys while focused, so it is filtered too and
    // made read-only so nothing can be typed into it.
    if (QLineEdit *edit = box->lineEdit()) {
        edit->installEventFilter(f);
        edit->setAttribute(Qt::WA_InputMethodEnabled, false);
        edit->setReadOnly(true);
    }
    return f;
}

bool ChoiceByKeys::eventFilter(QObject *watched, QEvent *e)
{
    // Wheel and input-method events are eaten for the box and its line edit alike.
    if (e->type() == QEvent::Wheel || e->type() == QEvent::InputMethod)
        return true;
    // Releases and other events pass; only presses are acted on below.
    if (e->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, e);
    const auto *k = static_cast<QKeyEvent *>(e);
    // Keys from the number pad carry the keypad bit; masking it lets them open, step and find like
    // the main keys.
    const auto mods = k->modifiers() & ~Qt::KeypadModifier;
    // Focus and window keys go on before any rule below can claim them.
    if (movesFocus(e) || isWindowKey(e))
        return QObject::eventFilter(watched, e);
    // Ctrl+Tab and Ctrl+Page Up/Down belong to the tabs around the list.
    if ((mods & Qt::ControlModifier)
        && (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab || k->key() == Qt::Key_PageUp
            || k->key() == Qt::Key_PageDown))
        return QObject::eventFilter(watched, e);
    const bool opens = ((k->key() == Qt::Key_Down || k->key() == Qt::Key_Up) && mods == Qt::AltModifier)
                       || (k->key() == Qt::Key_F4 && mods == Qt::NoModifier)
                       || (k->key() == Qt::Key_Space && mods == Qt::NoModifier);
    if (opens) {
        m_box->showPopup();
        return true;
    }
    // A step key with a modifier, such as Shift+Down, is eaten without moving, so it never reaches
    // the box's own key handling.
    if (isListStepKey(k->key())) {
        if (mods == Qt::NoModifier)
            step(k->key());
        return true;
    }
    // Only printable text without Ctrl, Alt or Meta searches; every other key, found or not, is
    // eaten by the last return.
    const QString text = k->text();
    if ((mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0 && !text.isEmpty()
        && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); }))
        find(text);
    return true;
}

// Steps from the item whose text matches the shown text, not from currentIndex. With 10 items and
// 10 visible rows (page 9), and the fourth item shown (at 3), Page Down gives 12, clamped to 9,
// and Page Up gives -6, clamped to 0.
void ChoiceByKeys::step(int key)
{
    const int count = m_box->count();
    // An empty box has nothing to step to, and the clamp below would get an upper bound under its
    // lower one.
    if (count == 0)
        return;
    // A stored text that is no item stands before the first item.
    const int at = m_box->findText(m_box->currentText(), Qt::MatchExactly);
    // A page is one row fewer than the list shows, never less than 1.
    const int page = std::max(1, m_box->maxVisibleItems() - 1);
    int to = at;
    switch (key) {
    // From before the first item (at = -1), Up and Down both land on item 0 and Page Down on the
    // last row of the first page.
    case Qt::Key_Up: to = at < 0 ? 0 : at - 1; break;
    case Qt::Key_Down: to = at + 1; break;
    case Qt::Key_PageUp: to = at - page; break;
    case Qt::Key_PageDown: to = at < 0 ? page - 1 : at + page; break;
    case Qt::Key_Home: to = 0; break;
    case Qt::Key_End: to = count - 1; break;
    default: break;
    }
    to = std::clamp(to, 0, count - 1);
    // The index is only set when the step lands on another item.
    if (to != at)
        m_box->setCurrentIndex(to);
}

// Letters typed within the platform's keyboard input interval join m_typed and a longer pause
// starts over; the next item after the shown one whose text begins with the letters, ignoring
// case, becomes current, wrapping past the end.
void ChoiceByKeys::find(const QString &typed)
{
    const int count = m_box->count();
    // A timer never started, as at the first key, counts as a pause.
    const bool fresh = !m_since.isValid() || m_since.elapsed() > QApplication::keyboardInputInterval();
    m_typed = fresh ? typed : m_typed + typed;
    m_since.start();
    const int at = m_box->findText(m_box->currentText(), Qt::MatchExactly);
    auto begins = [this](int i, const QString &prefix) {
        return m_box->itemText(i).startsWith(prefix, Qt::CaseInsensitive);
    };
    // More letters of the item shown keep it.
    if (m_typed.size() > 1 && at >= 0 && begins(at, m_typed))
        return;
    // The same letter again goes on to the next item with that letter.
    QString prefix = m_typed;
    // Items Bar, Baz, Box with Bar shown: b moves to Baz; b again makes "bb", cut to "b", and the
    // search from after Baz picks Box.
    if (prefix.size() > 1 && prefix.count(prefix.front()) == prefix.size())
        prefix = prefix.left(1);
    for (int pass = 0; pass < 2; ++pass) {
        for (int k = 1; k <= count; ++k) {
            // std::max turns at = -1 into a search from item 0; the modulo wraps, and when the
            // shown text is an item, k = count tests that item last.
            const int i = (std::max(at, -1) + k) % count;
            if (begins(i, prefix)) {
                m_box->setCurrentIndex(i);
                return;
            }
        }
        // Nothing begins with all the letters: start again with the last one.
        if (prefix == typed)
            break;
        // m_typed is reset too, so the next key adds to this letter and not to the letters that
        // failed; with Apple shown, typing "ab" quickly finds nothing, then Berry by "b".
        m_typed = prefix = typed;
    }
}

namespace {

class AltKeysAreCommands : public QObject {
public:
    explicit AltKeysAreCommands(QObject *parent) : QObject(parent) { setObjectName(QStringLiteral("AltKeysAreCommands")); }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        // Only presses sent to widgets are looked at; an application filter sees events for every
        // object.
        if (e->type() == QEvent::KeyPress && watched->isWidgetType()) {
            const auto *k = static_cast<QKeyEvent *>(e);
            const auto mods = k->modifiers();
            const QString text = k->text();
            // A key no command took: with Alt (and not AltGr, which comes
            // as Ctrl+Alt on some desktops) it types nothing.
            if ((mods & Qt::AltModifier) && !(mods & Qt::ControlModifier) && !text.isEmpty()
                && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); }))
                return true;
        }
        return QObject::eventFilter(watched, e);
    }
};

} // namespace

// A filter already installed is found by object name among the application's direct children, so a
// second call does nothing; with no application yet it does nothing either.
void guardAltKeys()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || app->findChild<AltKeysAreCommands *>(QStringLiteral("AltKeysAreCommands"), Qt::FindDirectChildrenOnly))
        return;
    app->installEventFilter(new AltKeysAreCommands(app));
}

MenuShortcutsFirst::MenuShortcutsFirst(QWidget *window) : QObject(window), m_window(window)
{
    // The name is what install looks up to reuse this filter.
    setObjectName(QStringLiteral("MenuShortcutsFirst"));
}

MenuShortcutsFirst *MenuShortcutsFirst::install(QWidget *window, QWidget *w)
{
    // One filter per window: an existing child with this name is reused and only starts watching
    // w.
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
    // All QAction descendants of the window are scanned at each key, so actions added or enabled
    // later count and disabled ones never claim the key.
    const auto actions = m_window->findChildren<QAction *>();
    return std::any_of(actions.begin(), actions.end(), [&key](const QAction *a) {
        return a->isEnabled() && a->shortcuts().contains(key);
    });
}

bool MenuShortcutsFirst::eventFilter(QObject *watched, QEvent *e)
{
    // A focused field claims keys for itself by accepting ShortcutOverride; ignoring it and
    // keeping it from the field leaves the key to the shortcut system, so the action fires.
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
    // Only left presses with an action set are acted on; returning true keeps the press from the
    // widget, and with an empty action the press passes on untouched.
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
        // The keypad bit is masked so keypad keys match a combination made without it; all other
        // modifiers must match exactly.
        const QKeyCombination pressed(k->modifiers() & ~Qt::KeypadModifier, Qt::Key(k->key()));
        if (pressed == m_key) {
            // Once claimed here, the key comes back as a KeyPress, where the action runs.
            if (e->type() == QEvent::ShortcutOverride) {
                e->accept(); // the key is this widget's, not a shortcut's
                return true;
            }
            // An empty action still eats the key.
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
    // Only the line edit is watched; a box without one gets a filter, owned by the box, that sees
    // no events.
    if (QLineEdit *edit = box->lineEdit())
        edit->installEventFilter(f);
    return f;
}

bool ClickOpensList::eventFilter(QObject *watched, QEvent *e)
{
    // Double clicks are handled like presses, so a quick second click opens the list as well.
    if (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonDblClick)
        return QObject::eventFilter(watched, e);
    const auto *m = static_cast<QMouseEvent *>(e);
    if (m->button() != Qt::LeftButton)
        return QObject::eventFilter(watched, e);
    // While the list is open, the press is just eaten.
    if (!m_box->view()->isVisible()) {
        // The press is the arrow's: the list then knows the button is still
        // down, and its letting go does not pick the row under the pointer.
        QStyleOptionComboBox opt;
        opt.initFrom(m_box);
        // subControlRect needs this box's state, editable or not, to place the arrow as the box
        // draws it.
        opt.editable = m_box->isEditable();
        opt.subControls = QStyle::SC_All;
        const QPoint arrow = m_box->style()
                                 ->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, m_box)
                                 .center();
        // Both positions are the arrow's centre; the real press's position is not used.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(arrow), QPointF(m_box->mapToGlobal(arrow)),
                          Qt::LeftButton, Qt::LeftButton, m->modifiers());
        // sendEvent delivers at once, so the box handles the press as its own before this filter
        // eats the original.
        QCoreApplication::sendEvent(m_box, &press);
    }
    return true;
}

PlainTextLimit::PlainTextLimit(QPlainTextEdit *edit, int limit)
    : QObject(edit), m_edit(edit), m_limit(limit)
{
    // Every change of the text, typed, pasted or set whole, is checked.
    connect(edit, &QPlainTextEdit::textChanged, this, &PlainTextLimit::enforce);
}

PlainTextLimit *PlainTextLimit::install(QPlainTextEdit *edit, int limit)
{
    return new PlainTextLimit(edit, limit);
}

void PlainTextLimit::enforce()
{
    // m_busy keeps the removal below, itself a text change, from running enforce again; a limit of
    // 0 or less means no limit.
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
