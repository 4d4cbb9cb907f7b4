#pragma once
// The typing rule of password fields: only a space, the digits 0-9 and the
// letters A-Z and a-z can be typed, and Backspace clears the whole field.

#include "data/users/roster.h"

#include <QObject>

class QKeyEvent;
class QLineEdit;

namespace PasswordKeys {

using Roster::isPasswordCharacter;
using Roster::isPasswordText;

// What a key press means to a password field.
enum class Kind {
    Navigation,   // moves the focus or the cursor; not handled here
    ClearAll,     // Backspace, Delete or character 127
    Enter,        // Return or Enter
    Character,    // a password character (see text)
    Other,        // any other character key: adds nothing
};
Kind classify(const QKeyEvent *key);

// Guards a one-line field: Backspace (or Delete) clears it, characters other
// than the password characters are discarded, and pasted or dropped text
// is refused unless it is made of password characters only. The field's
// maximum length still applies.
class Filter : public QObject {
    Q_OBJECT
public:
    explicit Filter(QObject *parent = nullptr) : QObject(parent) {}
    static Filter *install(QLineEdit *edit);

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
};

} // namespace PasswordKeys
