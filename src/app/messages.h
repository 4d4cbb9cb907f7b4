#pragma once
// Every message box of the program goes through one service, so that tests
// can answer boxes from a script and check what was shown.

#include <QList>
#include <QStringList>
#include <functional>
#include <QString>

class QWidget;
struct RunState;

class Messages {
public:
    enum class Icon { Information, Query, Stop, Warning };
    enum class Buttons { Ok, OkCancel };
    enum class Answer { Ok, Cancel };

    struct Box {
        QString text;
        QString title;
        Icon icon = Icon::Information;
        Buttons buttons = Buttons::Ok;
    };

    virtual ~Messages() = default;
    virtual Answer show(const Box &box, QWidget *parent = nullptr) = 0;

    // Shorthands for the common kinds of box.
    void inform(const QString &text, const QString &title = QStringLiteral("Pellory Manager"),
                QWidget *parent = nullptr);
    void stop(const QString &text, const QString &title, QWidget *parent = nullptr);
    bool confirm(const QString &text, const QString &title = QStringLiteral("Pellory Manager"),
                 QWidget *parent = nullptr);
};

// The text of a message about the user's own action: a blank, the user's name
// and a fixed suffix that begins " - ".
QString userText(const RunState &state, const QString &suffix);

// Shows real message boxes.
class DialogMessages : public Messages {
public:
    Answer show(const Box &box, QWidget *parent = nullptr) override;
};

// Records every box and gives preset answers (OK when the script runs out).
// An optional hook runs while a box is "open", so a test can look at the
// windows as they stand at that moment.
class ScriptedMessages : public Messages {
public:
    Answer show(const Box &box, QWidget *parent = nullptr) override;

    QList<Box> shown;
    QList<Answer> answers;
    std::function<void(const Box &)> onShow;

    QString lastText() const { return shown.isEmpty() ? QString() : shown.last().text; }
    QStringList texts() const;
    void clear() { shown.clear(); answers.clear(); }
};
