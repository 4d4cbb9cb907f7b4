// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The import of entries: rows of a source, through a mapping of register
// fields to its columns, become new entries of the register, written through
// the same data layer as Add Entry (the column catalogue's limits, the
// title's sort key, both texts of every date, numbers handed out by the
// database, the marker of an added entry) and all in one transaction.
//
// Problems come before changes: every row is read, converted and checked,
// and every problem listed by its row (or line) and field (too long, a
// control character, not a date, an empty title, an object that cannot be
// read), before the register is written at all; the register's write lock
// is then held only while the checked rows are written, so that other
// workstations go on saving. By default an import that meets any problem
// changes nothing; with skipBad the sound rows go in and the others are
// listed, also as a CSV file. Dates such as 03/05/1998 are read in the
// order chosen or the order the file's own dates decide, never guessed.
// Rows repeated in the source, or naming an entry the register already holds
// (the same file number and title), are listed and, unless asked otherwise,
// left out. Values that a pick list does not know may be added to its
// lookup table.

#include "data/register/import/checkedrows.h"
#include "data/register/import/datereader.h"
#include "data/register/import/importsource.h"
#include "data/register/import/mapping.h"

#include <QList>
#include <QPair>
#include <QString>
#include <atomic>
#include <functional>

class DataFolder;
struct RunState;

namespace Import {

// What becomes of a row that repeats another row of the source or an entry
// of the register.
enum class Duplicates { Skip, Add };

struct Options {
    DateOrder dateOrder = DateOrder::Found;
    bool skipBad = false;      // import the sound rows, skip the others
    bool addToLists = false;   // add values the pick lists do not know
    bool cutLong = false;      // cut values longer than their field (each cut listed)
    Duplicates duplicates = Duplicates::Skip;
    // What the checked rows may take in memory before they are kept in a
    // temporary file until the write.
    qint64 rowsInMemoryBytes = CheckedRows::kMemoryBytes;
};

struct Problem {
    qint64 row = 0;    // the row (or line) of the source
    QString field;     // the field's column name; empty for the row as a whole
    QString text;      // what is wrong: "too long: 41 characters, at most 40"
};

// A row that repeats an earlier row of the source or an entry of the
// register: the same file number and title (letter case and the blanks
// around them ignored).
struct Duplicate {
    qint64 row = 0;        // the row (or line) of the source
    QString title;
    qint64 entry = 0;      // the entry of the register it matches, or 0
    qint64 earlierRow = 0; // the earlier row of the source it repeats, or 0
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
        DatesUndecided,   // dates such as 03/05/1998 can be read two ways: nothing was written
    };
    Status status = Status::Checked;
    QString rowWord = QStringLiteral("row");
    qint64 rowsRead = 0;
    qint64 imported = 0;           // entries written (or, for a dry run, that would be)
    qint64 skipped = 0;            // rows left out for their problems
    QList<Problem> problems;
    QList<Problem> cuts;           // values cut to their field's length (as asked)
    QList<Duplicate> duplicates;   // in the order met
    bool duplicatesAdded = false;  // the duplicates went in (as asked); else they were left out
    QList<SourceRow> badRows;      // the rows with problems, as read
    QList<ListValue> newListValues;   // in the order met; added when asked for
    bool listValuesAdded = false;     // in the transaction of the entries
    DateOrder dateOrder = DateOrder::DayMonthYear;   // how dates like 03/05/1998 were read
    bool datesDisagreed = false;   // the data held dates of both orders
    // The order of dates as the data decided it: the value that can be read
    // one way only and its row; empty when chosen or when nothing was open.
    QString dateDeciding;
    qint64 dateDecidingRow = 0;
    // For DatesUndecided: values that read both ways, with their rows.
    QList<QPair<QString, qint64>> dateExamples;
    qint64 firstNumber = 0;        // the numbers the new entries got
    qint64 lastNumber = 0;

    // The rows with problems (each counted once).
    qint64 badRowCount() const { return badRows.size(); }
    // The rows left out as duplicates.
    qint64 duplicatesSkipped() const { return duplicatesAdded ? 0 : duplicates.size(); }
    // "31/12/2021 on line 7": why dates were read in the order they were.
    QString dateReason() const;
    // "line 9 repeats line 4" / "line 9 matches entry 12 (Annual Report)".
    QString duplicateText(const Duplicate &d) const;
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
    QString cut;    // set when a long value was cut, as asked: how
};
// A text of a text field is checked for characters no field holds (control
// characters other than tab and line breaks) and for its length; with
// cutLong a long one is cut to the field's length rather than refused.
Converted convertValue(const Field &field, const QVariant &value, const DateReader &dates, const QString &columnName,
                       bool cutLong = false);

// The first control character of a text other than tab and line breaks
// (NUL, vertical tab, form feed, ...) as a problem names it ("the control
// character U+000B (vertical tab) at character 4"); empty when none.
QString controlCharacterProblem(const QString &text);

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

    // The skipped rows as a CSV file, written as the reports' CSV is
    // (UTF-8 with a byte-order mark, texts that a spreadsheet would take for
    // a formula guarded): the source's own columns, every further value of a
    // row, then its row or line number and the problems. Throws DbError.
    static void writeBadRows(const QString &path, const QList<SourceColumn> &columns, const Outcome &outcome);
    // The name the file of skipped rows is offered under, in the user's
    // documents folder: "skipped rows of orders.csv".
    static QString badRowsFileName(const QString &sourcePath);

private:
    Outcome work(const DataFolder &folder, bool write);
    // Writes the checked rows, and the new pick list values when asked for,
    // as one piece of work: every entry or none.
    void writeChecked(const DataFolder &folder, const QStringList &targets, CheckedRows &rows, Outcome &out);
    bool cancelled() const { return m_cancel && m_cancel->load(); }

    Source &m_source;
    Mapping m_mapping;
    Options m_options;
    Progress m_progress;
    const std::atomic_bool *m_cancel = nullptr;
};

} // namespace Import
