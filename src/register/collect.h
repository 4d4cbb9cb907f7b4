#pragma once
// The main register window: one entry of the register at a time.

#include <QHash>
#include <QMainWindow>

class BoundDataSource;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;
class Messages;
struct RunState;

class Collect : public QMainWindow {
    Q_OBJECT
public:
    Collect(RunState &state, Messages &messages, QWidget *parent = nullptr);
    ~Collect() override;

    // The start-up sequence: settings, splash, data folder, sign-in, header
    // picture and the register open on its first entry. Returns false when
    // the program must end without showing this window.
    bool startUp();
    // Steps 4 to 6 alone: picture, register, order (tests call this after
    // preparing the run state themselves). Returns false when the register
    // cannot be opened (the user has been told).
    bool openRegister();

    BoundDataSource *dataSource() const { return m_source; }
    RunState &state() { return m_state; }
    Messages &messages() { return m_messages; }

    // The widget bound to a column (a QLineEdit, QPlainTextEdit or QLabel).
    QWidget *field(const QString &column) const { return m_fields.value(column.toLower()); }
    QLineEdit *lineEdit(const QString &column) const;
    QPlainTextEdit *textEdit(const QString &column) const;
    QLabel *entryNumber() const { return m_number; }
    QLabel *loanStatus() const { return m_status; }
    bool hasHeaderPicture() const { return m_hasPicture; }
    bool programEnded() const { return m_ended; }

public slots:
    void firstEntry();
    void lastEntry();
    void nextEntry();
    void previousEntry();
    void exitProgram();
    // Writes the current entry's edits; true when nothing was left unsaved.
    bool saveEntry();

protected:
    void changeEvent(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void buildWindow();
    void buildMenus();
    // Runs a database command; a failure is shown and the window stays on
    // a valid entry.
    bool guarded(const std::function<void()> &work);
    void endProgram();
    void updateLoanStatus();

    RunState &m_state;
    Messages &m_messages;
    BoundDataSource *m_source;
    QHash<QString, QWidget *> m_fields;
    QLabel *m_header = nullptr;
    QLabel *m_number = nullptr;
    QLabel *m_status = nullptr;
    QStackedWidget *m_pages = nullptr;
    bool m_hasPicture = false;
    bool m_ended = false;
    bool m_closing = false;
};
