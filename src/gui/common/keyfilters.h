// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small typing rules that several windows share, as event filters that are
// installed on the widgets they guard. Each filter may guard many widgets.

#include <QElapsedTimer>
#include <QObject>
#include <functional>

class QComboBox;
class QKeySequence;
class QPlainTextEdit;
class QWidget;

namespace KeyFilters {

// The keys that step through a list: Up, Down, Page Up, Page Down, Home, End.
bool isListStepKey(int key);

// Discards every key press and typed text that reaches the guarded widget:
// characters and editing keys (Delete, Backspace, arrows) alike. Tab and
// Backtab still move the focus on, so the user is never trapped; Escape and
// Return still reach the window (closing it, pressing its default button). Menu
// shortcuts are unaffected (they are handled before the key reaches it).
class DiscardAllKeys : public QObject {
    Q_OBJECT
public:
    explicit DiscardAllKeys(QObject *parent = nullptr) : QObject(parent) {}
    // Installs the filter (owned by the widget unless it already has a parent).
    static DiscardAllKeys *install(QWidget *w);

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
};

// A list whose value must be chosen with the mouse: every key press (and
// the mouse wheel, which would step through the values unseen) is
// discarded. Tab and Backtab still move the focus; Escape and Return still
// reach the window (closing it, pressing its default button).
class ChoiceByMouseOnly : public QObject {
    Q_OBJECT
public:
    explicit ChoiceByMouseOnly(QObject *parent = nullptr) : QObject(parent) {}
    static ChoiceByMouseOnly *install(QWidget *w);

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
};

// A drop-down choice operated from the keyboard as well as the mouse, whose
// value can only be one of its items: Up, Down, Page Up, Page Down, Home
// and End step through the items; Alt+Down, Alt+Up, F4 and Space open the
// list (where the arrows move, typing finds, Return takes and Escape
// closes); typed letters find the next item that begins with them. Every
// other key, and the mouse wheel, is discarded, so nothing can be typed
// into the field. Tab, Backtab and Ctrl+Tab still move on; Escape and
// Return still reach the window. Installed on the box and its text field.
class ChoiceByKeys : public QObject {
    Q_OBJECT
public:
    explicit ChoiceByKeys(QComboBox *box);
    static ChoiceByKeys *install(QComboBox *box);

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void step(int key);
    void find(const QString &typed);
    QComboBox *m_box;
    QString m_typed;
    QElapsedTimer m_since;
};

// Keys held with Alt are commands: a window's Alt+letter runs the command
// whose caption has that access letter, or does nothing. None of them ever
// types its letter into a field, as a text field would otherwise do with a
// key no command takes. Installed once for the whole program; installing
// again does nothing.
void guardAltKeys();

// Lets a window's menu commands have their shortcut keys in the fields the
// filter watches, where the field would otherwise take the key for its own
// use (Ctrl+A selects all, Ctrl+E moves to the line's end). The keys are
// those of the window's actions at the moment the key is pressed.
class MenuShortcutsFirst : public QObject {
    Q_OBJECT
public:
    explicit MenuShortcutsFirst(QWidget *window);
    // The filter of window (made on first use), watching w.
    static MenuShortcutsFirst *install(QWidget *window, QWidget *w);
    void watch(QWidget *w);
    bool isMenuShortcut(const QKeySequence &key) const;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QWidget *m_window;
};

// Calls an action when the left mouse button is pressed on the widget. The
// press itself still reaches the widget.
class OnClick : public QObject {
    Q_OBJECT
public:
    OnClick(std::function<void()> action, QObject *parent = nullptr)
        : QObject(parent), m_action(std::move(action)) {}
    static OnClick *install(QWidget *w, std::function<void()> action);

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    std::function<void()> m_action;
};

// Runs an action when one key combination is pressed in the widget; the
// key goes no further. Installed after a filter that discards keys, it is
// asked first.
class OnKey : public QObject {
    Q_OBJECT
public:
    OnKey(QKeyCombination key, std::function<void()> action, QObject *parent = nullptr)
        : QObject(parent), m_key(key), m_action(std::move(action)) {}
    static OnKey *install(QWidget *w, QKeyCombination key, std::function<void()> action);

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QKeyCombination m_key;
    std::function<void()> m_action;
};

// A drop-down list with a text field that cannot be typed into: a click
// anywhere on the field opens the list as a click on its arrow does, and
// the list stays open when the button is let go.
class ClickOpensList : public QObject {
    Q_OBJECT
public:
    explicit ClickOpensList(QComboBox *box);
    static ClickOpensList *install(QComboBox *box);

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QComboBox *m_box;
};

// Keeps a several-line field within a number of characters, as a one-line
// field's maximum length does: typed or pasted text beyond the limit is cut.
class PlainTextLimit : public QObject {
    Q_OBJECT
public:
    PlainTextLimit(QPlainTextEdit *edit, int limit);
    static PlainTextLimit *install(QPlainTextEdit *edit, int limit);
    int limit() const { return m_limit; }
    void setLimit(int limit) { m_limit = limit; }

private:
    void enforce();
    QPlainTextEdit *m_edit;
    int m_limit;
    bool m_busy = false;
};

} // namespace KeyFilters
