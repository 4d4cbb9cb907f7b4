// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The report definitions of Prt_Head.mdb without their window: one record
// set on Report_Selections, open for as long as the Print Supervisor is,
// its current row bound to the window's fields. Leaving a definition in any
// way saves it; adding runs in a transaction; deleting is gated and never
// takes the last definition.
//
// Commands tell the user what the store answers (through the message
// service) and throw DbError when the database fails; the window runs each
// through its command guard.

#include "data/db/bounddatasource.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <optional>

class DataFolder;
class Messages;
struct RunState;

class ReportStore : public QObject {
    Q_OBJECT
public:
    // A definition as the list of definitions shows it.
    struct Listed {
        qint64 id = 0;
        QString title;
    };

    ReportStore(RunState &state, Messages &messages, QObject *parent = nullptr);

    BoundDataSource &source() { return m_source; }
    const BoundDataSource &source() const { return m_source; }
    // The window the store's message boxes stand over.
    void setDialogParent(QObject *w) { m_parent = w; }

    static QString table() { return QStringLiteral("Report_Selections"); }
    // The seventeen columns a save writes, in the order it writes them.
    static const QStringList &columns();
    // A new definition's values, column by column in the same order.
    static const QList<QPair<QString, QString>> &newDefinition();

    // Opens Prt_Head.mdb of the data folder on its first definition and
    // loads it. Throws DbError when the file or its table cannot be opened;
    // an empty table opens with no definition shown (see hasDefinition).
    void open();
    bool isOpen() const { return m_source.isOpen(); }
    // The window shows a stored definition (or the one just added).
    bool hasDefinition() const;
    // The number box: the definition's number, or "New" from an add until
    // the definition is next loaded.
    QString numberText() const;
    qint64 currentId() const;
    // What the field bound to a column shows now.
    QString text(const QString &column) const;

    // Current row to fields, and fields to current row.
    void loadDefinition();  // Print_Load_Data_Info
    void saveDefinition();  // Print_Save_Data_Info
    // Save, one step, load; past either end the user is told and the store
    // stays on the last (or first) definition.
    void nextDefinition();  // Next_Entry
    void previousDefinition();  // Prev_Entry
    // Saves the definition shown, then inserts a new one with the values of
    // a new definition and makes it current, in one transaction. On failure
    // nothing is added and the definition that was shown is shown again.
    void addDefinition();  // Add_Entry
    // The level gate; then refuses to delete the last definition, asks,
    // deletes the current one (its unsaved edits go with it) and moves to
    // the first (Dele_Entry). True when a definition was deleted.
    bool deleteEntry();
    // Saves, then shows the definition with this number. A number that no
    // longer exists is told and the store stays where it was. Zero does
    // nothing. True when the definition is shown.
    bool goTo(qint64 id);
    // Saves and closes the record set.
    void close();
    // After a failed command: makes sure the fields show a stored definition
    // again when there is one.
    void recover();

    // True when the last save found the definition deleted at another
    // workstation and the user gave it up (another definition is shown).
    bool droppedBySave() const { return m_dropped; }

    // Definitions stored now, counted in the table.
    int definitionCount();

    // Every definition by number and title, in title order, read through a
    // connection of its own. Throws DbError.
    static QList<Listed> listDefinitions(const DataFolder &folder);
    // The texts of the definition with this number, column by column, read
    // through a connection of its own and changing nothing (Null reads as
    // empty text); nothing when there is no such definition. Throws DbError.
    static std::optional<QHash<QString, QString>> readDefinition(const DataFolder &folder, qint64 id);

signals:
    // Another definition is shown, or the number box changed.
    void shown();

private:
    // The deletion itself, past the level gate.
    bool deleteDefinition();
    BoundDataSource::Choice resolve(const BoundDataSource::Conflict &conflict);
    bool findId(qint64 id);
    qint64 currentKey() const;

    RunState &m_state;
    Messages &m_messages;
    BoundDataSource m_source;
    QObject *m_parent = nullptr;
    bool m_new = false;
    bool m_dropped = false;
};
