// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/common/accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>

namespace Accessibility {

namespace {

class NamedComboBox : public QAccessibleWidget {
public:
    explicit NamedComboBox(QComboBox *box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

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
        const bool open = box()->view() && box()->view()->isVisible();
        s.expanded = open;
        s.collapsed = !open;
        // Chosen from the list only: nothing can be typed into it.
        s.editable = false;
        return s;
    }

    QStringList actionNames() const override
    {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &action) override
    {
        if (action == showMenuAction() || action == pressAction())
            box()->showPopup();
        else
            QAccessibleWidget::doAction(action);
    }
};

const char *const kPageTab = "pelloryPageTab";
const char *const kSelected = "pelloryPageTabSelected";

class PageTab : public QAccessibleWidget {
public:
    explicit PageTab(QLabel *label) : QAccessibleWidget(label, QAccessible::PageTab) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return widget()->accessibleName();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        s.selected = widget()->property(kSelected).toBool();
        return s;
    }

    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString &action) override
    {
        if (action != pressAction())
            return;
        // The tab acts on a click, as the mouse gives it.
        QWidget *w = widget();
        const QPointF at(w->width() / 2.0, w->height() / 2.0);
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(w, &press);
    }
};

QAccessibleInterface *factory(const QString &, QObject *object)
{
    // Decided by the kind of object alone: the interface is made (and kept)
    // at the first accessibility event, which may come before the name is set.
    if (auto *box = qobject_cast<QComboBox *>(object))
        return new NamedComboBox(box);
    auto *label = qobject_cast<QLabel *>(object);
    if (label && label->property(kPageTab).toBool())
        return new PageTab(label);
    return nullptr;
}

} // namespace

void install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(factory);
}

void setPageTab(QLabel *tab, bool selected)
{
    const bool was = tab->property(kSelected).toBool();
    tab->setProperty(kPageTab, true);
    tab->setProperty(kSelected, selected);
    if (was != selected) {
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(tab, changed);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace Accessibility
