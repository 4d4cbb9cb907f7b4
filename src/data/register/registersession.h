// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The register as the main window works on it, without the window: the
// data source over Documents, the current entry, and the commands of the
// main window's menus. Commands tell the user what the register answers
// (through the message service) and throw DbError when the database fails;
// the window runs each through its command guard.

#include "data/db/bounddatasource.h"

#include <QDate>
#include <QObject>
#include <array>

class Messages;
struct RunState;

class RegisterSession : public QObject {
    Q_OBJECT
public:
    RegisterSession(RunState &state, Messages &messages, QObject *parent = nullptr);

    BoundDataSource &source() { return m_source; }
    RunState &state() { return m_state; }
    Messages &messages() { return m_messages; }
    // The window the session's message boxes stand over.
    void setDialogParent(QObject *w) { m_parent = w; }

    // The register's record source in an order, and the title order of start-up.
    static QString orderQuery(const QString &column);
    static QString titleOrder() { return QStringLiteral("Document_Title"); }

    // Opens the register in title order on its first entry. Throws DbError.
    void open();

    // The columns the register may be ordered by, in alphabetical order.
    static QStringList orderColumns();
    // Saves the entry shown, reads the register again ordered by column and
    // shows its first entry; OrderField names the column. On failure the
    // order stays as it was.
    void reorder(const QString &column);
    // Reads the register again in the current order (entries added or
    // changed since take their places) and shows its first entry.
    void updateOrder();

    // Navigation: each saves the entry being left.
    void first();
    void last();
    void next();        // "No Further Entries" past the last one
    void previous();    // "No Previous Entries" before the first one
    // Shows the number of entries and leaves the first one current.
    void countEntries();

    // Writes the current entry's edits.
    void save();

    // The five texts of a new entry, in the order the Add Entry dialog asks
    // for them, and the columns they fill.
    static QStringList addColumns();
    // Appends an entry marked as added here and writes the texts into its
    // fields. On failure nothing is added and a real entry is shown again.
    void addEntry(const QStringList &texts);

    // Delete with its gate, the last-entry rule and the confirmation.
    void deleteEntry();

    // Exit asks first ("Exit Pellory"); true when the user goes on.
    bool confirmExit();
    // The end of the run: the edits saved, the first entry current.
    void leave();

    // After a failed command: makes sure the fields show a real entry.
    void recover();

    // The bound fields of the current entry, as the main window shows them.
    QVariant field(const QString &column) const;
    void setField(const QString &column, const QVariant &value);
    // Writes a date into the pair of fields a calendar key (DateTarget,
    // "DATE1" to "DATE3") names, as display text and sortable twin; a null
    // date erases both. An unknown key writes nothing.
    void writeDate(const QString &key, const QDate &date);

    bool hasEntry() const;
    // The register holds no entry: none stored, none being added.
    bool isEmpty() const;
    // On an empty register, tells the user that the command needs an entry
    // and returns false; true when there is one to act on.
    bool entryToActOn();
    // The entry number as shown in the window's header ("" for none).
    QString entryNumber() const;

    // The date pairs whose display text may be typed, by calendar key:
    // every date field takes a typed date as well as the calendar's.
    static QStringList typedDateKeys();
    // What a date field's tool tip says about typing a date.
    static QString typedDateHint();

private:
    void readInOrder(const QString &column);
    // Before each save: a typed date is read and stored in both forms, or
    // the save is refused (DbError) until it is mended or emptied.
    void settleTypedDates();
    BoundDataSource::Choice resolve(const BoundDataSource::Conflict &conflict);

    RunState &m_state;
    Messages &m_messages;
    BoundDataSource m_source;
    QObject *m_parent = nullptr;
};
