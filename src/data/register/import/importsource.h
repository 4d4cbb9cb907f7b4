// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where imported entries come from: a table of rows with named columns, read
// from the first row to the last, as often as the import needs (the date
// order may be learnt from a first reading). A CSV file, a table of an
// Access database and another Pellory register are sources; tests make
// their own in memory.

#include <QList>
#include <QString>
#include <QVariant>

class DataFolder;

namespace Import {

// What a column holds, as the source declares it.
enum class ValueKind {
    Text,     // text of any length (a memo included)
    Number,   // whole or decimal numbers
    Date,     // the source's own dates (QDate values)
    YesNo,    // true or false
    Object,   // an embedded object (Access "OLE Object") or a stored Pellory object
    Binary,   // other bytes
};

struct SourceColumn {
    QString name;
    ValueKind kind = ValueKind::Text;
};

struct SourceRow {
    // Where the row stands in the source, counted from 1: the line on which
    // it begins for a text file, the row for a table.
    qint64 number = 0;
    // One value for each column: QString, a number, bool, QDate or
    // QByteArray; a null QVariant where the source holds nothing.
    QVariantList values;
    // Values the row holds beyond the named columns (a text file's record
    // with more values than its first line names).
    QVariantList extra;
    // Set when the row could not be read whole: why. Its values are what
    // could be read.
    QString fault;
};

class Source {
public:
    virtual ~Source() = default;
    Source() = default;
    Source(const Source &) = delete;
    Source &operator=(const Source &) = delete;

    // How messages name the source: "the file orders.csv".
    virtual QString name() const = 0;
    // How a row is named in the problem list: "line" for a text file.
    virtual QString rowWord() const { return QStringLiteral("row"); }
    virtual QList<SourceColumn> columns() const = 0;
    // The next reading starts at the first row again.
    virtual void rewind() = 0;
    // Reads the next row; false after the last one. Throws DbError when the
    // source cannot be read on (the file went away, the reader failed).
    virtual bool next(SourceRow &row) = 0;
    // How far the reading has got, from 0 to 1; negative when not known.
    virtual double progress() const { return -1; }
    // Whether the source is the register of that data folder itself.
    virtual bool isRegisterOf(const DataFolder &) const { return false; }
};

// The names of a source's columns from the texts that head them: an empty
// heading named by its place ("Column 3"), and a heading met again set apart
// by a number ("Title (2)"), letter case ignored.
QStringList uniqueColumnNames(const QStringList &headings);

// Rows held in memory: a table another part of the program has read, or a
// test's own.
class MemorySource : public Source {
public:
    MemorySource(QString name, QList<SourceColumn> columns, QList<QVariantList> rows = {});

    void addRow(const QVariantList &values) { m_rows.append(values); }

    QString name() const override { return m_name; }
    QList<SourceColumn> columns() const override { return m_columns; }
    void rewind() override { m_next = 0; }
    bool next(SourceRow &row) override;
    double progress() const override;

private:
    QString m_name;
    QList<SourceColumn> m_columns;
    QList<QVariantList> m_rows;
    qsizetype m_next = 0;
};

} // namespace Import
