// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/common/accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QCoreApplication>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QWindow>

namespace Accessibility {

namespace {

// A combo box's Name is its accessible name, or its current text when that is empty; its Value is
// always the current text. Its state marks it as an expandable popup that is never editable, and
// both the show-menu and press actions open the list.
class NamedComboBox : public QAccessibleWidget {
public:
    explicit NamedComboBox(QComboBox *box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    // The factory builds this interface only for a QComboBox, so the downcast of object() matches
    // the object.
    QComboBox *box() const { return static_cast<QComboBox *>(object()); }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            // Without a name of its own, the item shown, as Qt reads it.
            return box()->accessibleName().isEmpty() ? box()->currentText() : box()->accessibleName();
        case QAccessible::Value:
            return box()->currentText();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.hasPopup = true;
        // Expanded follows the visibility of the popup's view; a box with no view reads as
        // collapsed.
        const bool open = box()->view() && box()->view()->isVisible();
        s.expanded = open;
        s.collapsed = !open;
        // Chosen from the list only: nothing can be typed into it.
        s.editable = false;
        return s;
    }

    QStringList actionNames() const override
    {
        // The two popup actions come first, followed by the widget's own actions.
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &action) override
    {
        // Both actions open the popup; any other action is passed to the base class.
        if (action == showMenuAction() || action == pressAction())
            box()->showPopup();
        else
            QAccessibleWidget::doAction(action);
    }
};

// One page tab of a tab bar: named by its caption, selected while its page
// is shown, pressed to show it.
class PageTab : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // The bar is held by QPointer, so once it is deleted m_bar reads null and isValid() is false.
    // The index is fixed when the tab is made, so an index at or beyond count() also reads as
    // invalid.
    PageTab(QTabBar *bar, int index) : m_bar(bar), m_index(index) {}

    // Only the action interface is offered, and it is this same object cast to that base.
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    bool isValid() const override { return m_bar && m_index < m_bar->count(); }
    // A page tab has no QObject of its own; it is reached through its bar's interface, which
    // parent() returns.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_bar ? m_bar->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_bar.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        if (t == QAccessible::Name)
            return QString(m_bar->tabText(m_index)).remove(QLatin1Char('&'));
        if (t == QAccessible::Description)
            return m_bar->tabToolTip(m_index);
        return {};
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = m_bar->tabRect(m_index);
        // tabRect() is in the bar's coordinates; it is mapped to global coordinates, which is
        // where a screen reader looks for it.
        return QRect(m_bar->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        // Only the current tab is selected, and it reads as focused only while the bar itself has
        // focus.
        s.focusable = m_bar->focusPolicy() != Qt::NoFocus;
        const bool current = m_index == m_bar->currentIndex();
        s.selected = current;
        s.focused = current && m_bar->hasFocus();
        s.invisible = !m_bar->isVisible();
        s.disabled = !m_bar->isTabEnabled(m_index);
        return s;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &action) override
    {
        // Pressing a valid tab makes it current; on an invalid tab the press does nothing.
        if (action == pressAction() && isValid())
            m_bar->setCurrentIndex(m_index);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<QTabBar> m_bar;
    int m_index;
};

// A tab bar as a list of page tabs, named by its own name (Qt's names it by
// the tab shown) and telling which tab is selected.
class PageTabList : public QAccessibleWidget {
public:
    explicit PageTabList(QTabBar *bar) : QAccessibleWidget(bar, QAccessible::PageTabList)
    {
        // The bar is the context object, so the connection ends when the bar is deleted. On each
        // change the handler sends a Selection event for the new tab, and a Focus event too when
        // the bar has focus; an index of -1 or one beyond the child count returns early.
        QObject::connect(bar, &QTabBar::currentChanged, bar, [bar](int index) {
            QAccessibleInterface *list = QAccessible::queryAccessibleInterface(bar);
            if (!list || index < 0 || index >= list->childCount())
                return;
            QAccessibleEvent selected(list, QAccessible::Selection);
            selected.setChild(index);
            QAccessible::updateAccessibility(&selected);
            if (bar->hasFocus()) {
                QAccessibleEvent focus(list, QAccessible::Focus);
                focus.setChild(index);
                QAccessible::updateAccessibility(&focus);
            }
        });
    }
    ~PageTabList() override
    {
        // Each page tab registered by child() is deleted by its id here.
        for (QAccessible::Id id : std::as_const(m_tabs))
            QAccessible::deleteAccessibleInterface(id);
    }

    QTabBar *bar() const { return static_cast<QTabBar *>(object()); }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name)
            return QAccessibleWidget::text(t);
        // Its own name, or its tab widget's; else the tab shown, as Qt reads it.
        if (!bar()->accessibleName().isEmpty())
            return bar()->accessibleName();
        if (auto *pages = qobject_cast<QTabWidget *>(bar()->parentWidget()); pages && !pages->accessibleName().isEmpty())
            return pages->accessibleName();
        // With no current tab, currentIndex() is -1 and tabText() gives an empty string.
        return QString(bar()->tabText(bar()->currentIndex())).remove(QLatin1Char('&'));
    }
    int childCount() const override { return bar()->count(); }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= bar()->count())
            return nullptr;
        // Page tabs are made on demand and in order: asking first for child 3 registers tabs 0 to
        // 3, so a position in m_tabs always equals the tab index, and later calls return the same
        // interface. m_tabs is mutable because child() is const.
        while (m_tabs.size() <= index) {
            auto *tab = new PageTab(bar(), int(m_tabs.size()));
            m_tabs << QAccessible::registerAccessibleInterface(tab);
        }
        return QAccessible::accessibleInterface(m_tabs.at(index));
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Only tabs already made by child() are searched; any other interface gives -1.
        for (int i = 0; i < m_tabs.size(); ++i) {
            if (QAccessible::accessibleInterface(m_tabs.at(i)) == child)
                return i;
        }
        return -1;
    }
    QAccessibleInterface *focusChild() const override
    {
        return bar()->hasFocus() ? child(bar()->currentIndex()) : nullptr;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        // tabAt() takes a point in the bar's coordinates and gives -1 outside every tab.
        const int i = bar()->tabAt(bar()->mapFromGlobal(QPoint(x, y)));
        return i >= 0 ? child(i) : nullptr;
    }

private:
    mutable QList<QAccessible::Id> m_tabs;
};

// The class name argument is not used. Any object that is neither a QComboBox nor a QTabBar gets
// nullptr, which leaves it to Qt's own interfaces.
QAccessibleInterface *factory(const QString &, QObject *object)
{
    // Decided by the kind of object alone: the interface is made (and kept)
    // at the first accessibility event, which may come before the name is set.
    if (auto *box = qobject_cast<QComboBox *>(object))
        return new NamedComboBox(box);
    if (auto *bar = qobject_cast<QTabBar *>(object))
        return new PageTabList(bar);
    return nullptr;
}

} // namespace

void install()
{
    // The static flag makes a second call return before installFactory, so the factory is never
    // added twice.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(factory);
}

} // namespace Accessibility
