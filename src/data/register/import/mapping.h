// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which register field takes which column of a source. Every field may take
// one column; at the start each field takes the column named like the field,
// its label or one of the common headings of headingSynonyms() (letter case,
// blanks and punctuation ignored), and the user may change each.

#include "data/register/import/importsource.h"

#include <QHash>
#include <QList>
#include <QString>

namespace Catalog { struct Column; }

namespace Import {

// A field of an entry that an import fills: a Documents column as the
// column catalogue describes it.
struct Field {
    enum class Kind { Text, Date, Object };

    const Catalog::Column *column = nullptr;
    Kind kind = Kind::Text;
    QString twin;          // a date's sortable twin column
    QString lookupTable;   // the pick list the field is filled from by replacing
    bool required = false; // every entry needs a value

    QString name() const;
    // The caption the field is shown under on the main window.
    QString label() const;
    // The longest text the field takes; 0 for an object.
    int limit() const;
    // How the field is named to the user: its label, followed by its column
    // name where several fields share the label ("Telephone").
    QString shownName() const;
};

// The fields an import fills, in the order of the main window's pages, the
// object last.
// Columns the register keeps itself (the number, the loan status, the
// marker, the dates' twins, the title's sort key) are no fields here.
const QList<Field> &fields();
// A field by its column name, or its label when only one field bears it
// (letter case, blanks and punctuation ignored); nullptr for none.
const Field *findField(const QString &nameOrLabel);

// The shown name of a field given by its column name (the name itself for
// a column that is no field).
QString shownFieldName(const QString &name);

// A name reduced to its letters and digits, in lower case: "Doc. File
// Number" and "doc_file_number" become "docfilenumber".
QString normalisedName(const QString &name);

// Headings other lists commonly give a field ("Title", "Doc No.", "Date
// issued"), each with the field's column name. The README lists them.
struct HeadingSynonym {
    const char *heading;
    const char *field;
};
const QList<HeadingSynonym> &headingSynonyms();
// The field a common heading names, or nullptr.
const Field *fieldOfSynonym(const QString &heading);

class Mapping {
public:
    Mapping() = default;
    // Each field takes the column whose name equals the field's (letter case
    // ignored); failing that, the first column whose name, reduced as by
    // normalisedName, equals the field's name or label, so reduced. A column
    // goes to one field at most, and a label that several fields share
    // ("Telephone") leaves the choice to the user.
    static Mapping byName(const QList<SourceColumn> &columns);

    // The column a field takes (by the field's name), or -1.
    int column(const QString &field) const { return m_columns.value(field, -1); }
    // Gives the field a column; -1 leaves it without one.
    void set(const QString &field, int column);
    // Fields that take a column, in the order of fields().
    QList<const Field *> mapped() const;
    bool isEmpty() const { return m_columns.isEmpty(); }
    // Whether every field that every entry needs (the title) takes a column.
    bool hasRequired() const;
    // The fields that took their column by a common heading, not by their
    // own name or label.
    QList<const Field *> bySynonym() const { return m_bySynonym; }

    // The column of a source that "--map FIELD=COLUMN" names: its exact
    // name, else the same name in other letter case, else the one name that
    // reduces alike. -1 for none.
    static int findColumn(const QList<SourceColumn> &columns, const QString &name);

private:
    QHash<QString, int> m_columns;   // by field name
    QList<const Field *> m_bySynonym;
};

} // namespace Import
