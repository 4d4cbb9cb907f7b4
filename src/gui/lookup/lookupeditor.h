// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The lookup table editor: the entries the pick list has loaded, one at a
// time, each value with its notes; add, move, delete. Edits are saved when
// the editor leaves an entry or closes. Opened only from the pick list,
// modally over it, and discarded when it closes.

#include "gui/common/commandguard.h"
#include "data/db/query.h"
#include "data/lookup/lookupeditorsession.h"

#include <QDialog>
#include <QList>
#include <functional>

class Messages;
class QAction;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPlainTextEdit;
class QToolButton;
struct RunState;

class LookupEditor : public QDialog {
    Q_OBJECT
public:
    // source: the pick list's query as now loaded; pickListTitle: its title.
    LookupEditor(RunState &state, Messages &messages, const RecordSource &source, const QString &pickListTitle,
                 QWidget *parent = nullptr);
    ~LookupEditor() override;

    // Opens the entries on the first one. False when they cannot be opened
    // (the user has been told).
    bool openEntries();
    // Opens the entries, then shows the window modally; closes at once when
    // they cannot be opened.
    int exec() override;
    bool wasOpened() const { return m_opened; }

    LookupEditorSession &session() { return m_session; }
    QLineEdit *dataField() const { return m_data; }
    QPlainTextEdit *notesField() const { return m_notes; }
    QLabel *limitLabel() const { return m_limitLabel; }
    QMenuBar *menuBar() const { return m_menuBar; }
    // A menu command by its caption (with its "&"), e.g. "&Next Entry".
    QAction *action(const QString &menu, const QString &caption) const;
    // The tool bar's buttons, left to right: Close, Add, First, Previous,
    // Next, Last, Delete.
    QList<QToolButton *> toolButtons() const { return m_tools; }

    // The longest value of any lookup table, in characters.
    static constexpr int kWidestValue = 40;

    static QString limitText(int maxLength);

public slots:
    void closeEditor();
    void addEntry();
    void firstEntry();
    void previousEntry();
    void nextEntry();
    void lastEntry();
    void deleteEntry();
    // The close box, Escape and the Close commands all close through here:
    // the edits are saved first, and a failed save keeps the editor open.
    void reject() override;

private:
    void run(const std::function<void()> &work);
    void rowArrived();

    RunState &m_state;
    Messages &m_messages;
    LookupEditorSession m_session;
    CommandGuard m_guard;
    RecordSource m_source;
    bool m_opened = false;
    QMenuBar *m_menuBar;
    QLineEdit *m_data;
    QPlainTextEdit *m_notes;
    QLineEdit *m_marker;
    QLabel *m_limitLabel;
    QList<QToolButton *> m_tools;
};
