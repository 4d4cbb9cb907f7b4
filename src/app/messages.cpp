/*
 * Gives the shorthands of Messages their box shapes and provides the two kinds of show.
 * DialogMessages builds a real QMessageBox, and ScriptedMessages records each box and answers from
 * a queue. inform, stop and confirm all end in the virtual show.
 */
#include "app/messages.h"
#include "app/runstate.h"
#include <QApplication>
#include <QMessageBox>

void Messages::inform(const QString &text, const QString &title, QWidget *parent)
{
    show({text, title, Icon::Information, Buttons::Ok}, parent);
}

void Messages::stop(const QString &text, const QString &title, QWidget *parent)
{
    show({text, title, Icon::Stop, Buttons::Ok}, parent);
}

bool Messages::confirm(const QString &text, const QString &title, QWidget *parent)
{
    return show({text, title, Icon::Query, Buttons::OkCancel}, parent) == Answer::Ok;
}

QString userText(const RunState &state, const QString &suffix)
{
    // For a user u and the suffix " - done", the result is " u - done".
    return QLatin1Char(' ') + state.CurrentUser + suffix;
}

Messages::Answer DialogMessages::show(const Box &box, QWidget *parent)
{
    // Without a parent, the box is placed over the active window.
    QMessageBox mb(parent ? parent : QApplication::activeWindow());
    mb.setWindowTitle(box.title);
    mb.setText(box.text);
    switch (box.icon) {
    case Icon::Information: mb.setIcon(QMessageBox::Information); break;
    case Icon::Query: mb.setIcon(QMessageBox::Question); break;
    case Icon::Stop: mb.setIcon(QMessageBox::Critical); break;
    case Icon::Warning: mb.setIcon(QMessageBox::Warning); break;
    }
    if (box.buttons == Buttons::OkCancel) {
        mb.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        mb.setDefaultButton(QMessageBox::Ok);
        mb.setEscapeButton(QMessageBox::Cancel);
    } else {
        mb.setStandardButtons(QMessageBox::Ok);
    }
    // A message must never inherit a wait pointer from the command behind it.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    const int r = mb.exec();
    QApplication::restoreOverrideCursor();
    // Any result but Cancel counts as Ok.
    return r == QMessageBox::Cancel ? Answer::Cancel : Answer::Ok;
}

Messages::Answer ScriptedMessages::show(const Box &box, QWidget *)
{
    shown.append(box);
    if (onShow)
        onShow(box);
    // An Ok-only box still uses up one scripted answer, so the script stays in step with the boxes
    // shown. Its reply is always Ok.
    if (box.buttons == Buttons::Ok)
        return answers.isEmpty() ? Answer::Ok : (answers.takeFirst(), Answer::Ok);
    return answers.isEmpty() ? Answer::Ok : answers.takeFirst();
}

QStringList ScriptedMessages::texts() const
{
    QStringList out;
    for (const Box &b : shown)
        out << b.text;
    return out;
}
