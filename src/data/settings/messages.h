// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every message box of the program goes through one service, so that tests
// can answer boxes from a script and check what was shown. The service's
// interface needs no widgets; the real boxes are in dialogmessages.h.

#include <QList>
#include <QStringList>
#include <functional>
#include <QString>

class QObject;
struct RunState;

// The fixed titles of the message boxes.
namespace Title {
inline QString manager() { return QStringLiteral("Pellory Manager"); }
inline QString informationManager() { return QStringLiteral("Pellory Information Manager"); }
inline QString tessaly() { return QStringLiteral("Tessaly"); }
inline QString orbenn() { return QStringLiteral("Orbenn"); }
inline QString mistrane() { return QStringLiteral("Mistrane"); }
inline QString dovrel() { return QStringLiteral("Dovrel"); }
inline QString information() { return QStringLiteral("Information"); }
inline QString warning() { return QStringLiteral("Warning"); }
} // namespace Title

class Messages {
public:
    enum class Icon { Information, Query, Stop, Warning };
    // Choice: two buttons named by the box's choices; the first answers Ok,
    // the second Cancel.
    enum class Buttons { Ok, OkCancel, Choice };
    enum class Answer { Ok, Cancel };

    struct Box {
        QString text;
        QString title;
        Icon icon = Icon::Information;
        Buttons buttons = Buttons::Ok;
        QStringList choices;
        // A question whose Ok destroys something: Return answers Cancel.
        bool cancelByDefault = false;
    };

    virtual ~Messages() = default;
    // parent: the window the box stands over, or any object of it (the
    // windows' layer finds the window); null for the active window. The
    // data layer only hands on what the windows gave it.
    virtual Answer show(const Box &box, QObject *parent = nullptr) = 0;

    // Shorthands for the common kinds of box.
    void inform(const QString &text, const QString &title = Title::manager(), QObject *parent = nullptr);
    void stop(const QString &text, const QString &title, QObject *parent = nullptr);
    bool confirm(const QString &text, const QString &title = Title::manager(), QObject *parent = nullptr);
    // As confirm, for a command that destroys something: Cancel is the
    // button Return presses.
    bool confirmDestructive(const QString &text, const QString &title = Title::manager(), QObject *parent = nullptr);
    // Offers two named choices; true for the first.
    bool choose(const QString &text, const QString &title, const QString &first, const QString &second,
                QObject *parent = nullptr);
};

// The text of a message about the user's own action: a blank, the user's name
// and a fixed suffix that begins " - ".
QString userText(const RunState &state, const QString &suffix);

// Records every box and gives preset answers (OK when the script runs out).
// An optional hook runs while a box is "open", so a test can look at the
// windows as they stand at that moment.
class ScriptedMessages : public Messages {
public:
    Answer show(const Box &box, QObject *parent = nullptr) override;

    QList<Box> shown;
    QList<Answer> answers;
    std::function<void(const Box &)> onShow;

    QString lastText() const { return shown.isEmpty() ? QString() : shown.last().text; }
    QStringList texts() const;
    void clear() { shown.clear(); answers.clear(); }
};
