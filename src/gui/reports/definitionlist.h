// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The list of report definitions (ListReports): every stored definition by
// number and title, in title order, read afresh at each opening through a
// connection of its own. Choosing one hands its number back (chosenId(),
// PickedReportId); leaving without a choice hands back 0.

#include "data/reports/reportstore.h"

#include <QDialog>

class Messages;
class QMenuBar;
class QPushButton;
class QTreeWidget;
struct RunState;

class DefinitionListDialog : public QDialog {
    Q_OBJECT
public:
    DefinitionListDialog(RunState &state, Messages &messages, QWidget *parent = nullptr);
    ~DefinitionListDialog() override;

    // Reads the definitions. False when Prt_Head.mdb cannot be read (the
    // user has been told; nothing is chosen).
    bool load();
    // Loads, then shows the window modally; closes at once when the
    // definitions cannot be read.
    int exec() override;

    QTreeWidget *list() const { return m_list; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    QMenuBar *menuBar() const { return m_menuBar; }
    const QList<ReportStore::Listed> &definitions() const { return m_rows; }
    // The number of the definition chosen (PickedReportId), 0 for none.
    qint64 chosenId() const { return m_chosen; }

public slots:
    // "&Ok" and a double click: the chosen definition's number, or a
    // message when no row is chosen.
    void choose();
    // "&Cancel", "&Close" (Ctrl+E) and Escape: nothing chosen.
    void reject() override;

private:
    RunState &m_state;
    Messages &m_messages;
    QList<ReportStore::Listed> m_rows;
    qint64 m_chosen = 0;
    QMenuBar *m_menuBar;
    QTreeWidget *m_list;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};
