// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The lookup table editor without its window: the entries the pick list
// has loaded, one at a time, with their moves, adding, deleting and the
// saving of edits on leaving an entry. Commands tell the user what the
// list answers (through the message service) and throw DbError when the
// database fails; the window runs each through its command guard.

#include "data/db/bounddatasource.h"

#include <QObject>

class Messages;
struct RunState;

class LookupEditorSession : public QObject {
    Q_OBJECT
public:
    // Adding stops once the entries edited number more than this.
    static constexpr int MaxEntries = 600;

    LookupEditorSession(RunState &state, Messages &messages, QObject *parent = nullptr);

    BoundDataSource &source() { return m_source; }
    // The window the session's message boxes stand over.
    void setDialogParent(QObject *w) { m_parent = w; }

    // Opens the lookup database on the pick list's query, first entry
    // current. Throws DbError.
    void open(const RecordSource &source);

    void first();
    void last();
    void next();        // "No Further Entries" past the last one
    void previous();    // "No Previous Entries" before the first one
    // Adds an empty entry marked "Add" and makes it current; true when
    // added, false when the list is full (and the user told).
    bool add();
    // Delete with its gate, the last-entry rule and the confirmation.
    void deleteEntry();
    // Leaves for the first entry, which saves the edits of the one shown.
    void close();
    // After a failed command: makes sure the fields show a real entry.
    void recover();

    bool hasEntry() const;
    int count() const { return m_source.recordCount(); }

private:
    BoundDataSource::Choice resolve(const BoundDataSource::Conflict &conflict);

    RunState &m_state;
    Messages &m_messages;
    BoundDataSource m_source;
    QObject *m_parent = nullptr;
};
