// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The object window's own way into the register: the entry's OLE_Picture
// value, found by the entry's number, and written back when the window
// closes. It touches no other column.

#include <QByteArray>
#include <QVariant>
#include <QString>
#include <memory>
#include <optional>

class Database;
class RecordSet;
struct RunState;

class EntryObjectSource {
public:
    // Opens the register of the run's data folder. Throws DbError.
    explicit EntryObjectSource(const RunState &state);
    ~EntryObjectSource();
    EntryObjectSource(const EntryObjectSource &) = delete;
    EntryObjectSource &operator=(const EntryObjectSource &) = delete;

    // Makes the entry of that number current; false when there is none (an
    // empty or non-numeric text included). Throws DbError.
    bool find(const QString &entryNumber);

    // The stored value of the current entry: its bytes, or nothing when it
    // has no object.
    std::optional<QByteArray> storedValue() const;

    // Writes the value (nothing: no object) into the current entry, then
    // moves to the first entry. Throws DbError, also when the entry was
    // deleted meanwhile or another workstation has changed its object since
    // it was found (theirs is then kept).
    void store(const std::optional<QByteArray> &value);

private:
    std::unique_ptr<Database> m_db;
    std::unique_ptr<RecordSet> m_rs;
    QVariant m_found;   // the object as found, for the check before storing
};
