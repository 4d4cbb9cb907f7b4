// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The column catalogue: every table and column of the four databases, with
// its type, the longest text a field of it takes and the label it is shown
// under. The windows' limits, the dialogs and the services read it; a test
// holds it against the shipped schema.

#include <QString>
#include <span>

namespace Catalog {

// The four databases of a data folder.
enum class DatabaseId { Register, Lookup, Users, Reports };

enum class Type { Text, Integer, Blob };

struct Column {
    const char *name;
    Type type = Type::Text;
    int limit = 0;              // longest text a field takes; 0: no limit of its own
    const char *label = "";     // the caption it is shown under, where one is shown
    bool multiLine = false;     // shown as a several-line field
    bool schemaChecked = true;  // the schema holds the same limit (false: stored in another form)
    // A column of the same table that holds the sort key of this one's text
    // (see Collation::storedKey), kept up to date by the data layer, so that
    // the order by this column can use a plain index that every SQLite tool
    // can read.
    const char *sortKey = nullptr;
    // The column is kept by the data layer and shown nowhere.
    bool internal = false;
};

struct Table {
    DatabaseId database;
    const char *name;
    std::span<const Column> columns;
    // Rows are numbered by the table's ID column, handed out by the database
    // (the entry number); other tables' rows have only the hidden row number.
    bool numbered = false;

    QString nameText() const { return QString::fromLatin1(name); }
    const Column *column(const QString &name) const;
};

// The four, in the order they are opened, copied and backed up.
std::span<const DatabaseId> databases();
// File name of a database in the data folder, as the folder is laid out.
QString fileName(DatabaseId id);

std::span<const Table> tables();
// A table by name (letter case ignored), or nullptr.
const Table *table(const QString &name);
// A column of a table (letter case ignored), or nullptr.
const Column *column(const QString &table, const QString &column);
// The limit of a column; -1 for a name the table does not have.
int limit(const QString &table, const QString &column);

// The register table and the twelve lookup tables by name.
const Table &documents();
QString documentsTable();

// Names of columns used by name across the program.
namespace Col {
inline QString id() { return QStringLiteral("ID"); }
inline QString title() { return QStringLiteral("Document_Title"); }
inline QString onLoan() { return QStringLiteral("On_Loan"); }
inline QString marker() { return QStringLiteral("Vorne"); }
inline QString object() { return QStringLiteral("OLE_Picture"); }
inline QString borrower() { return QStringLiteral("On_Loan_To_Name"); }
inline QString data() { return QStringLiteral("Data"); }
inline QString description() { return QStringLiteral("Description"); }
} // namespace Col

} // namespace Catalog
