// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tables of Access databases (.mdb of Jet 3 and 4, .accdb), read through
// mdbtools' libmdb. The reading runs in a program of its own
// (pellory-access-reader): a damaged file that makes the library loop or
// fail ends that program, not this one, and is reported as a file that
// cannot be read.

#include "data/register/import/importsource.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

class QProcess;

namespace Import {

class AccessReaderProcess;

struct AccessTable {
    QString name;
    qint64 rows = 0;
    QList<SourceColumn> columns;
};

struct AccessContents {
    QString format;              // "Jet 4 (Access 2000 to 2003)" and so on
    QList<AccessTable> tables;   // the user's tables, not Access's own
};

namespace Access {

// Whether the file begins as an Access database does (its first page names
// the Jet or ACE engine). Reads 32 bytes; false for a missing file.
bool isAccessFile(const QString &path);

// The tables of a database. Throws DbError when the file cannot be read.
AccessContents contents(const QString &path);

// The reader program: the one set here, else pellory-access-reader beside
// the running program or in <its folder>/../libexec/pellory.
QString readerProgram();
void setReaderProgram(const QString &path);

// How long the reader may go without a word before it is taken to be
// stuck on a damaged file (milliseconds).
int stallLimit();
void setStallLimit(int milliseconds);

} // namespace Access

// One table of an Access database. Values come as their columns' kinds
// say: text, numbers as text, QDate, bool, and bytes for objects.
class AccessSource : public Source {
public:
    // Starts reading the table. Throws DbError when the file or the table
    // cannot be read.
    AccessSource(const QString &path, const QString &table);
    ~AccessSource() override;

    QString name() const override;
    QList<SourceColumn> columns() const override { return m_columns; }
    void rewind() override;
    bool next(SourceRow &row) override;
    double progress() const override;

private:
    void start();

    QString m_path;
    QString m_table;
    QList<SourceColumn> m_columns;
    qint64 m_total = 0;
    qint64 m_read = 0;
    std::unique_ptr<AccessReaderProcess> m_reader;
};

} // namespace Import
