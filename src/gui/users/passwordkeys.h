// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The typing rule of password fields: every printable character can be
// typed (letters of any script, digits, punctuation, spaces), and Backspace
// clears the whole field.

#include "data/users/roster.h"

#include <QObject>

class QKeyEvent;
class QLineEdit;
class QValidator;

namespace PasswordKeys {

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

// A validator that admits only password text (see Roster::isPasswordText).
QValidator *validator(QObject *parent);

// Guards a one-line field: Backspace (or Delete) clears it, and pasted or
// dropped text is refused when it holds a character that is not printable
// (a control character, which could not be typed again).
class Filter : public QObject {
    Q_OBJECT
public:
    explicit Filter(QObject *parent = nullptr) : QObject(parent) {}
    static Filter *install(QLineEdit *edit);

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
};

} // namespace PasswordKeys
