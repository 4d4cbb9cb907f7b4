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
    if (text.size() == 1 && isPasswordCharacter(text.at(0)))
        return Kind::Character;
    return Kind::Other;
}

Filter *Filter::install(QLineEdit *edit)
{
    auto *f = new Filter(edit);
    edit->installEventFilter(f);
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    // Pasted and dropped text passes no key filter: the validator refuses
    // any text with other characters.
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[ 0-9A-Za-z]*")), edit));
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
