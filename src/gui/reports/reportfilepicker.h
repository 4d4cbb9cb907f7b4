// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The report file picker (PrintUser): the report layout files of the data
// folder (named "Document*.rpt", letters in any case), read afresh at each
// opening. A click on a file chooses it and closes the picker; the Print
// Supervisor puts the name into its "Report" field.

#include <QDialog>

class Messages;
class QLabel;
class QListWidget;
class QMenuBar;
class QPushButton;
struct RunState;

class ReportFilePicker : public QDialog {
    Q_OBJECT
public:
    ReportFilePicker(RunState &state, Messages &messages, QWidget *parent = nullptr);
    ~ReportFilePicker() override;

    // Lists the files of the data folder again.
    void load();
    // Lists the files, then shows the window modally in the centre of the
    // screen.
    int exec() override;

    // The name chosen (without folder); empty when none was.
    QString chosenFile() const { return m_chosen; }

    QListWidget *list() const { return m_list; }
    QLabel *emptyNote() const { return m_empty; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    QMenuBar *menuBar() const { return m_menuBar; }

    // The fixed texts of the right-hand column.
    static QStringList additionalItems();

public slots:
    // A click on a file, "&Ok" (button and menu): takes the selected file.
    // Nothing happens while none is selected.
    void choose();

private:
    RunState &m_state;
    Messages &m_messages;
    QString m_chosen;
    QMenuBar *m_menuBar;
    QListWidget *m_list;
    QLabel *m_empty;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};
