#pragma once
// The main register window: one entry of the register at a time, on its
// Details and Loan pages, with the menus that open every other window.

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <functional>

class BoundDataSource;
#include "app/help.h"

class LoanPage;
class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;
class QToolButton;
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
    QLabel *addLabel() const { return m_add; }
    QLabel *detailsTab() const { return m_detailsTab; }
    QLabel *loanTab() const { return m_loanTab; }
    QWidget *detailsPage() const { return m_details; }
    QWidget *loanPage() const;
    bool loanPageShown() const;
    QToolButton *previousButton() const { return m_previous; }
    QToolButton *nextButton() const { return m_next; }
    QToolButton *viewerButton() const { return m_viewer; }
    QToolButton *webButton() const { return m_web; }
    // The pick button whose PickTarget key is given, and the calendar button
    // of a DateTarget key.
    QToolButton *pickButton(const QString &key) const { return m_pickButtons.value(key); }
    QToolButton *calendarButton(const QString &key) const;
    // The field a pick list fills for a PickTarget key of this window.
    QWidget *pickTargetField(const QString &key) const;
    // A menu command by its caption (with its "&"), e.g. "&Loan Tab".
    QAction *action(const QString &menu, const QString &caption) const;
    bool hasHeaderPicture() const { return m_hasPicture; }
    bool programEnded() const { return m_ended; }

signals:
    // The run is over (Exit or the close box): the application quits on it.
    void ended();

public:
    HelpWindow *helpWindow() const { return m_help; }

    // Opens the setup window (set by whoever builds the program); without it
    // Tools > Setup answers that the window is not available yet.
    std::function<void()> openSetup;
    // Opens the pick list for the key already stored in PickTarget; caller is
    // the window whose field it fills. Without it pick buttons answer that
    // the pick list is not available yet.
    std::function<void(QWidget *caller)> openPickList;

    // Runs a database command; a failure is shown and the window stays on
    // a valid entry. Returns false on failure.
    bool guarded(const std::function<void()> &work);
    // The message for a command that later versions will carry.
    void notAvailable(const QString &what, QWidget *parent = nullptr);

public slots:
    void firstEntry();
    void lastEntry();
    void nextEntry();
    void previousEntry();
    void exitProgram();
    // Writes the current entry's edits; true when nothing was left unsaved.
    bool saveEntry();
    void showDetails();
    // The gate, then the Loan page; false when refused.
    bool showLoan();
    void countEntries();
    void addEntry();
    void deleteEntry();
    void setup();
    void pick(const QString &key);
    void openCalendar(const QString &key);
    void showHelpContents();
    void showHelpOnHelp();
    void showAbout();

protected:
    void changeEvent(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QWidget *buildHeader();
    QWidget *buildDetailsPage();
    QWidget *buildBottomBar();
    void buildMenus();
    void endProgram();
    void updateLoanStatus();
    void rowArrived();
    void setTabStyles(bool details);
    void showHelpPage(const QString &page);
    void dateFieldClicked();

    RunState &m_state;
    Messages &m_messages;
    BoundDataSource *m_source;
    QHash<QString, QWidget *> m_fields;
    QList<QWidget *> m_editable;          // fields locked while there is no entry
    QList<QWidget *> m_rowButtons;        // pick and calendar buttons, likewise
    QHash<QString, QToolButton *> m_pickButtons;
    QHash<QString, QString> m_pickColumns;
    QHash<QString, QToolButton *> m_calendarButtons;
    QList<QKeySequence> m_shortcuts;
    QWidget *m_header = nullptr;
    QLabel *m_number = nullptr;
    QLabel *m_add = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_detailsTab = nullptr;
    QLabel *m_loanTab = nullptr;
    QStackedWidget *m_pages = nullptr;
    QWidget *m_details = nullptr;
    LoanPage *m_loan = nullptr;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
    QToolButton *m_viewer = nullptr;
    QToolButton *m_web = nullptr;
    QPointer<HelpWindow> m_help;
    bool m_hasPicture = false;
    bool m_ended = false;
    bool m_closing = false;
};
