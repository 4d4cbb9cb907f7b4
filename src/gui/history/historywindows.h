// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The windows of the history of changes: one entry's history, the changes
// of the whole register, and the deleted entries an Administrator may bring
// back. Each reads through RegisterHistory and never writes but by it.

#include "data/db/datafolder.h"
#include "data/history/history.h"

#include <QDialog>

class Messages;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTreeWidget;

// "Entry History": the records of the current entry, newest first, one
// line per changed field, with a filter by field and by user.
class EntryHistoryDialog : public QDialog {
    Q_OBJECT
public:
    EntryHistoryDialog(const DataFolder &folder, qint64 entry, const QString &title, QWidget *parent = nullptr);

    QTreeWidget *list() const { return m_list; }
    QComboBox *fieldFilter() const { return m_field; }
    QComboBox *userFilter() const { return m_user; }

private:
    void fill();

    QList<History::Record> m_records;
    QComboBox *m_field;
    QComboBox *m_user;
    QTreeWidget *m_list;
    QLabel *m_count;
};

// "Changes": every change of the register in a range of dates, by one user
// or by all.
class ChangesDialog : public QDialog {
    Q_OBJECT
public:
    ChangesDialog(const DataFolder &folder, Messages &messages, QWidget *parent = nullptr);

    QDateEdit *fromDate() const { return m_from; }
    QDateEdit *toDate() const { return m_to; }
    QComboBox *userFilter() const { return m_user; }
    QTreeWidget *list() const { return m_list; }
    // Reads the changes again with the filter shown.
    void refresh();

private:
    DataFolder m_folder;
    Messages &m_messages;
    QDateEdit *m_from;
    QDateEdit *m_to;
    QComboBox *m_user;
    QTreeWidget *m_list;
    QLabel *m_count;
};

// "Restore Deleted Entry": the deleted entries with their last values; the
// one chosen comes back as it was.
class RestoreEntryDialog : public QDialog {
    Q_OBJECT
public:
    RestoreEntryDialog(const DataFolder &folder, Messages &messages, QWidget *parent = nullptr);

    QTreeWidget *list() const { return m_list; }
    QPushButton *restoreButton() const { return m_restore; }
    // The number the last entry brought back has now (0: none).
    qint64 restored() const { return m_restored; }

private:
    void fill();
    void restoreChosen();

    DataFolder m_folder;
    Messages &m_messages;
    QList<History::DeletedRow> m_rows;
    QTreeWidget *m_list;
    QTreeWidget *m_values;
    QPushButton *m_restore;
    qint64 m_restored = 0;
};
