#pragma once
// The import of entries: rows of a source, through a mapping of register
// fields to its columns, become new entries of the register, written through
// the same data layer as Add Entry (the column catalogue's limits, the
// title's sort key, both texts of every date, numbers handed out by the
// database, the marker of an added entry) and all in one transaction.
//
// Problems come before changes: every row is read and every problem listed
// by its row (or line) and field (too long, not a date, an empty title, an
// object that cannot be read). By default an import that meets any problem
// changes nothing; with skipBad the sound rows go in and the others are
// listed, also as a CSV file. Values that a pick list does not know may be
// added to its lookup table.

#include "data/register/import/datereader.h"
#include "data/register/import/importsource.h"
#include "data/register/import/mapping.h"

#include <QList>
#include <QString>
#include <atomic>
#include <functional>

class DataFolder;
struct RunState;

namespace Import {

struct Options {
    DateOrder dateOrder = DateOrder::Found;
    bool skipBad = false;      // import the sound rows, skip the others
    bool addToLists = false;   // add values the pick lists do not know
};

struct Problem {
    qint64 row = 0;    // the row (or line) of the source
    QString field;     // the field's column name; empty for the row as a whole
    QString text;      // what is wrong: "too long: 41 characters, at most 40"
};

// A value a pick list does not know, and the lookup table it would go into.
struct ListValue {
    QString table;
    QString value;
};

struct Outcome {
    enum class Status {
        Checked,     // a dry run: nothing was written
        Imported,    // the sound rows were written (all rows, without problems)
        Refused,     // problems were found and nothing was written
        Cancelled,   // stopped by the user: nothing was written
    };
    Status status = Status::Checked;
    QString rowWord = QStringLiteral("row");
    qint64 rowsRead = 0;
    qint64 imported = 0;           // entries written (or, for a dry run, that would be)
    qint64 skipped = 0;            // rows left out for their problems
    QList<Problem> problems;
    QList<SourceRow> badRows;      // the rows with problems, as read
    QList<ListValue> newListValues;   // in the order met; added when asked for
    bool listValuesAdded = false;
    QString listFailure;           // set when the entries went in but the list values could not
    DateOrder dateOrder = DateOrder::DayMonthYear;   // how dates like 03/05/1998 were read
    bool datesDisagreed = false;   // the data held dates of both orders
    qint64 firstNumber = 0;        // the numbers the new entries got
    qint64 lastNumber = 0;

    // The rows with problems (each counted once).
    qint64 badRowCount() const { return badRows.size(); }
    // "line 12, Document Title: too long: 151 characters, at most 150".
    QString problemText(const Problem &p) const;
    // The summary a user reads at the end, one statement to a line.
    QStringList summary() const;
};

// One value of a source as a field stores it: the text (for a date the
// display text, with its sortable twin) or the object's bytes, and what is
// wrong with it, if anything.
struct Converted {
    QVariant value;
    QVariant twin;
    QString problem;
};
Converted convertValue(const Field &field, const QVariant &value, const DateReader &dates, const QString &columnName);

class Importer {
public:
    Importer(Source &source, Mapping mapping, Options options = {});

    // Told after every few rows: how far the work has got (0 to 1) and how
    // many rows have been read.
    using Progress = std::function<void(double fraction, qint64 rows)>;
    void setProgress(Progress p) { m_progress = std::move(p); }
    // The work stops, leaving the register as it was, once the flag is set.
    void setCancelFlag(const std::atomic_bool *flag) { m_cancel = flag; }

    // Reads every row and lists its problems and the values the pick lists
    // of the folder's register do not know; writes nothing. Throws DbError.
    Outcome check(const DataFolder &folder);
    // Reads every row and writes the entries into the register of the run's
    // data folder, as the options say. Only the levels that may delete
    // entries may import (the gate of Import). Throws DbError when the work
    // fails; nothing is then written.
    Outcome run(const RunState &state);

    // The skipped rows as a CSV file (UTF-8 with a byte-order mark, so that
    // spreadsheets read it as such): the source's own columns, then its row
    // or line number and the problems. Throws DbError.
    static void writeBadRows(const QString &path, const QList<SourceColumn> &columns, const Outcome &outcome);

private:
    struct Pass;
    Outcome work(const DataFolder &folder, bool write);
    bool cancelled() const { return m_cancel && m_cancel->load(); }

    Source &m_source;
    Mapping m_mapping;
    Options m_options;
    Progress m_progress;
    const std::atomic_bool *m_cancel = nullptr;
};

} // namespace Import
