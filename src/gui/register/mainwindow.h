// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main register window: one entry of the register at a time, on its
// Details and Loan pages, with the menus that open every other window. The
// register itself is the session's; the window shows it and runs the
// session's commands through its command guard.

#include "gui/common/commandguard.h"
#include "data/register/registersession.h"
#include "gui/register/windowfactory.h"

#include <QDateTime>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

class BackupRunner;
class HelpWindow;
class LoanPage;
class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;
class QTabBar;
class QToolButton;
class Messages;
struct RunState;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Windows are made by factory (the program's own when none is given).
    MainWindow(RunState &state, Messages &messages, std::unique_ptr<WindowFactory> factory = nullptr,
               QWidget *parent = nullptr);
    ~MainWindow() override;

    // The header picture, the register open on its first entry in title
    // order, the Details page. Returns false when the register cannot be
    // opened (the user has been told).
    bool openRegister();

    RegisterSession &session() { return m_session; }
    RunState &state() { return m_state; }
    Messages &messages() { return m_messages; }
    CommandGuard &guard() { return m_guard; }
    WindowFactory &windows() { return *m_factory; }

    // The widget bound to a column (a QLineEdit, QPlainTextEdit or QLabel).
    QWidget *field(const QString &column) const { return m_fields.value(column.toLower()); }
    QLineEdit *lineEdit(const QString &column) const;
    QPlainTextEdit *textEdit(const QString &column) const;
    // The field a pick list fills for a PickTarget key of this window.
    QWidget *pickTargetField(const QString &key) const;
    // A menu command by its caption (with its "&"), e.g. "&Loan Tab".
    QAction *action(const QString &menu, const QString &caption) const;

    // Runs a command through the guard; false when it failed (and was told).
    bool guarded(const std::function<void()> &work) { return m_guard.run(work); }
    // The answer of a command that later versions will carry.
    void notAvailable(const QString &what, QWidget *parent = nullptr);
    // Opens the pick list for a pick button's key (PickTarget), over caller
    // (this window or the Add Entry dialog).
    void openPickList(QWidget *caller, const QString &key);
    // Backs the data folder up on a thread of its own when the newest
    // backup is more than a day old; a failure is told when it is known,
    // and the backup is tried again an hour later.
    void backUpIfDue();
    BackupRunner &backups() { return *m_backups; }
    static constexpr int BackupRetryMs = 60 * 60 * 1000;
    // The clock that dates backups (tests set their own).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // The sign-in on a register opened during the run; false when the
    // program must end. Replaceable so that tests sign in without a window.
    std::function<bool()> signIn;

signals:
    // The run is over (Exit or the close box): the application quits on it.
    void ended();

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
    // File, Import Entries (gated as deleting is): the import window.
    void importEntries();
    void deleteEntry();
    void setup();
    // Tools, New Register (administrators): the New Register window, then
    // the new register opened through the sign-in.
    void newRegister();
    void pick(const QString &key);
    void openCalendar(const QString &key);
    void showHelpContents();
    void showHelpOnHelp();
    void showAbout();
    // Tools, Back Up Now (gated): a backup now, waited for, and its outcome.
    void backUpNow();
    // Tools: the history of changes.
    void entryHistory();
    void showChanges();
    void checkHistory();
    void restoreEntry();
    void showLoans();
    // Search: the search window, and the previous and next entries that
    // meet its conditions.
    void showSearch();
    void findPrevious();
    void findNext();
    void gotoEntry();
    void changeOrder();
    void updateOrder();
    // Copy and paste: the options window and the two commands.
    void showCopyOptions();
    void copyEntry();
    void pasteEntry();

protected:
    void changeEvent(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    QWidget *buildHeader();
    QWidget *buildDetailsPage();
    QWidget *buildBottomBar();
    void buildMenus();
    // Opens a window of the factory modally; false when none opened.
    bool runWindow(WindowKind kind, QWidget *caller, const QString &key = QString());
    // A window kept for the run: made by the factory on first use, then
    // only hidden (nullptr when there is none).
    QDialog *keptWindow(std::unique_ptr<QDialog> &kept, WindowKind kind);
    // Copy Entry, or Paste Entry, of the sections the options window ticks.
    void copyOrPaste(bool paste);
    void findAgain(bool forward);
    // Moves the session to another entry: on an empty register the user is
    // told the command needs one; a failure is reported where it stands.
    void moveEntry(void (RegisterSession::*move)());
    void endProgram();
    void updateLoanStatus();
    // The signed-in user and level in the status bar, read out by name.
    void showUser();
    void rowArrived();
    void setTabStyles(bool details);
    void showHelpPage(const QString &page);
    void warnIfReturnBeforeLoan();
    void goToWebSite();
    // Edit, Revert Entry: the fields go back to the entry as last saved.
    void revertEntry();
    void focusRefusedDate();
    void bindField(QWidget *w, const QString &column);

    RunState &m_state;
    Messages &m_messages;
    std::unique_ptr<WindowFactory> m_factory;
    RegisterSession m_session;
    CommandGuard m_guard;
    QHash<QString, QWidget *> m_fields;
    QList<QWidget *> m_editable;          // fields locked while there is no entry
    QList<QWidget *> m_rowButtons;        // pick and calendar buttons, likewise
    QHash<QString, QString> m_pickColumns;
    QWidget *m_header = nullptr;
    QLabel *m_number = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_user = nullptr;             // who is signed in, in the status bar
    QTabBar *m_pageTabs = nullptr;
    bool m_settingTab = false;
    QStackedWidget *m_pages = nullptr;
    QWidget *m_details = nullptr;
    LoanPage *m_loan = nullptr;
    QPointer<HelpWindow> m_help;
    BackupRunner *m_backups;
    std::function<QDateTime()> m_clock;
    bool m_closing = false;
    // Only hidden between uses: their settings last for the run.
    std::unique_ptr<QDialog> m_searchWindow;
    std::unique_ptr<QDialog> m_copyOptions;
};
