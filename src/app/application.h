#pragma once
#include <QApplication>

class Messages;

// The application object. A database failure that escapes the command it
// arose in is shown as a message instead of ending the program.
class Application : public QApplication {
public:
    Application(int &argc, char **argv);
    void setMessages(Messages *m) { m_messages = m; }
    bool notify(QObject *receiver, QEvent *event) override;

private:
    Messages *m_messages = nullptr;
};
