// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/common/dialogmessages.h"
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

// The widget a box stands over: the nearest widget at or above the object,
// else the active window.
QWidget *boxParentOf(QObject *object)
{
    // The first widget found walking up from the object wins. A null object, or one with no widget
    // above it, falls back to the active window, which may itself be null.
    for (QObject *o = object; o; o = o->parent()) {
        if (auto *w = qobject_cast<QWidget *>(o))
            return w;
    }
    return QApplication::activeWindow();
}

} // namespace

Messages::Answer DialogMessages::show(const Box &box, QObject *parent)
{
    QMessageBox mb(boxParentOf(parent));
    mb.setWindowTitle(box.title);
    mb.setText(box.text);
    switch (box.icon) {
    case Icon::Information: mb.setIcon(QMessageBox::Information); break;
    case Icon::Query: mb.setIcon(QMessageBox::Question); break;
    case Icon::Stop: mb.setIcon(QMessageBox::Critical); break;
    case Icon::Warning: mb.setIcon(QMessageBox::Warning); break;
    }
    QAbstractButton *second = nullptr;
    // Custom labels are used only when exactly two are given; Choice with any other count falls
    // through to a single Ok button.
    if (box.buttons == Buttons::Choice && box.choices.size() == 2) {
        QPushButton *first = mb.addButton(box.choices[0], QMessageBox::AcceptRole);
        second = mb.addButton(box.choices[1], QMessageBox::RejectRole);
        mb.setDefaultButton(first);
        mb.setEscapeButton(second);
    } else if (box.buttons == Buttons::OkCancel) {
        mb.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        mb.setDefaultButton(box.cancelByDefault ? QMessageBox::Cancel : QMessageBox::Ok);
        mb.setEscapeButton(QMessageBox::Cancel);
    } else {
        mb.setStandardButtons(QMessageBox::Ok);
    }
    // A message must never inherit a wait pointer from the command behind it.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    const int r = mb.exec();
    QApplication::restoreOverrideCursor();
    // With custom buttons the clicked button decides, not exec()'s result; Escape presses the
    // second button, so it also reads as Cancel.
    if (second)
        return mb.clickedButton() == second ? Answer::Cancel : Answer::Ok;
    // With standard buttons only Cancel gives Cancel; Ok, and the box with a single Ok button,
    // give Ok.
    return r == QMessageBox::Cancel ? Answer::Cancel : Answer::Ok;
}
