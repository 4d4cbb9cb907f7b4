// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/settings/messages.h"
#include "data/settings/runstate.h"

void Messages::inform(const QString &text, const QString &title, QObject *parent)
{
    show({text, title, Icon::Information, Buttons::Ok, {}}, parent);
}

void Messages::stop(const QString &text, const QString &title, QObject *parent)
{
    show({text, title, Icon::Stop, Buttons::Ok, {}}, parent);
}

bool Messages::confirm(const QString &text, const QString &title, QObject *parent)
{
    // Only an Ok answer counts as yes; Cancel and closing the box give false.
    return show({text, title, Icon::Query, Buttons::OkCancel, {}}, parent) == Answer::Ok;
}

bool Messages::choose(const QString &text, const QString &title, const QString &first, const QString &second,
                      QObject *parent)
{
    // The first choice answers Ok, so true means the first was picked.
    return show({text, title, Icon::Query, Buttons::Choice, {first, second}}, parent) == Answer::Ok;
}

QString userText(const RunState &state, const QString &suffix)
{
    // The blank comes first, so the result can follow a word directly; for example suffix " -
    // logged on" gives a blank, the user's name, then " - logged on".
    return QLatin1Char(' ') + state.CurrentUser + suffix;
}

Messages::Answer ScriptedMessages::show(const Box &box, QObject *)
{
    // The box is recorded before the hook runs, so a hook already finds it last in shown.
    shown.append(box);
    if (onShow)
        onShow(box);
    // A box with only OK still takes one scripted answer but always answers Ok, so the script's
    // answers stay lined up with the boxes in the order they are shown.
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

bool Messages::confirmDestructive(const QString &text, const QString &title, QObject *parent)
{
    Box box{text, title, Icon::Query, Buttons::OkCancel, {}};
    // The only difference from confirm: Return presses Cancel.
    box.cancelByDefault = true;
    return show(box, parent) == Answer::Ok;
}
