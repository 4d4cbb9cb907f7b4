// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Loans": every entry on loan, grouped by borrower, with its dates, the
// days overdue or left and the reminders already sent; reminders written
// for one borrower or for every selected one, through the desktop's mail
// program or as .eml files; the wording of the notices (Administrator).
// Return on a document closes the window on that entry.

#include "data/db/datafolder.h"
#include "data/register/loans.h"
#include "data/register/reminders.h"

#include <QDialog>
#include <functional>

class Messages;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;
struct RunState;

class LoansWindow : public QDialog {
    Q_OBJECT
public:
    // Reads the loans of the run's register; a register that cannot be read
    // is told of, and the window shows none.
    LoansWindow(const RunState &state, Messages &messages, QWidget *parent = nullptr);

    QComboBox *filter() const { return m_filter; }
    QSpinBox *days() const { return m_days; }
    QTreeWidget *list() const { return m_list; }
    QLabel *summary() const { return m_summary; }
    QPushButton *writeButton() const { return m_write; }
    QPushButton *filesButton() const { return m_files; }
    QPushButton *templatesButton() const { return m_templates; }

    // The entry chosen with Return (Go to Entry), 0 for none.
    qint64 chosenEntry() const { return m_chosen; }
    // The day the window counts from (tests set another).
    void setToday(const QDate &today);
    // Asks for the folder the .eml files go into (a folder dialog by
    // default; tests answer it); empty: cancelled.
    void setFolderChooser(std::function<QString()> choose) { m_chooseFolder = std::move(choose); }

    // The borrowers shown, and those the selection names.
    const QList<Loans::Borrower> &borrowers() const { return m_borrowers; }
    QList<int> selectedBorrowers() const;

    // Writes the reminders of the selected borrowers: to the mail program,
    // or (toFiles, or when none is set up and the user agrees) as files.
    void writeReminders(bool toFiles);
    // Reads the loans again and shows them with the filter.
    void reload();

private:
    void fill();
    void goToEntry(QTreeWidgetItem *item);
    void editTemplates();
    QString chooseFolder();

    const RunState &m_state;
    Messages &m_messages;
    QDate m_today;
    QList<Loans::Loan> m_loans;
    QList<Loans::Borrower> m_borrowers;
    qint64 m_chosen = 0;
    std::function<QString()> m_chooseFolder;

    QComboBox *m_filter;
    QSpinBox *m_days;
    QTreeWidget *m_list;
    QLabel *m_summary;
    QPushButton *m_write;
    QPushButton *m_files;
    QPushButton *m_templates;
    QPushButton *m_goTo;
};

// "Reminder Templates": the subject and text of each notice, kept with the
// register, with the fields they may use listed beside them, and the
// address files and sendmail send from.
class ReminderTemplatesDialog : public QDialog {
    Q_OBJECT
public:
    ReminderTemplatesDialog(const DataFolder &folder, Messages &messages, QWidget *parent = nullptr);

    QComboBox *notice() const { return m_notice; }
    QLineEdit *subject() const { return m_subject; }
    QPlainTextEdit *body() const { return m_body; }
    QLineEdit *sender() const { return m_sender; }
    QListWidget *fieldList() const { return m_fields; }

    // Checks and stores the templates; false (and told why) when a template
    // uses a field that does not exist or the register cannot be written.
    bool save();

private:
    void showNotice(int notice);
    void keep();

    DataFolder m_folder;
    Messages &m_messages;
    Reminders::Templates m_templates;
    int m_shown = -1;
    QComboBox *m_notice;
    QLineEdit *m_subject;
    QPlainTextEdit *m_body;
    QLineEdit *m_sender;
    QListWidget *m_fields;
};
