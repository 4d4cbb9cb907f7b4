// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/users/passwordkeys.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace PasswordKeys {

Kind classify(const QKeyEvent *key)
{
    const int k = key->key();
    if (k == Qt::Key_Tab || k == Qt::Key_Backtab)
        return Kind::Navigation;
    if (k == Qt::Key_Backspace || k == Qt::Key_Delete || key->text() == QStringLiteral("\x7f"))
        return Kind::ClearAll;
    if (k == Qt::Key_Return || k == Qt::Key_Enter)
        return Kind::Enter;
    const QString text = key->text();
    if (text.isEmpty())
        return Kind::Navigation;
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return Kind::Other;
    if (isPasswordText(text))
        return Kind::Character;
    return Kind::Other;
}

QValidator *validator(QObject *parent)
{
    // Anything but the "other" categories: control and format characters,
    // unpaired surrogates, private use and unassigned code points.
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\P{C}*")), parent);
}

Filter *Filter::install(QLineEdit *edit)
{
    auto *f = new Filter(edit);
    edit->installEventFilter(f);
    // Pasted and dropped text passes no key filter: the validator refuses
    // any text with a character that is not printable.
    edit->setValidator(validator(edit));
    return f;
}

bool Filter::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, e);
    auto *key = static_cast<QKeyEvent *>(e);
    auto *edit = qobject_cast<QLineEdit *>(watched);
    switch (classify(key)) {
    case Kind::Navigation:
        return false;
    case Kind::ClearAll:
        if (edit)
            edit->clear();
        return true;
    case Kind::Character:
        return false;
    case Kind::Enter:
        // Enter belongs to the window (its default button), not to the text.
        return false;
    case Kind::Other:
        // Shortcuts such as Ctrl+V and Ctrl+A still reach the field; the
        // validator keeps pasted text in line.
        return !(key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
    }
    return false;
}

} // namespace PasswordKeys
