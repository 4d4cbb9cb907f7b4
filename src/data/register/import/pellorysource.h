// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The entries of another Pellory register, in a data folder or on the
// database server its connection file names, as a source of entries: the
// columns are the register's own fields, so each maps to itself.

#include "data/register/import/importsource.h"
#include "data/db/datafolder.h"

#include <QSqlQuery>
#include <memory>

class Database;

namespace Import {

class PelloryRegisterSource : public Source {
public:
    // Opens the register of the folder. Throws DbError.
    explicit PelloryRegisterSource(const DataFolder &folder);
    ~PelloryRegisterSource() override;

    QString name() const override;
    QList<SourceColumn> columns() const override { return m_columns; }
    void rewind() override;
    bool next(SourceRow &row) override;
    double progress() const override;
    bool isRegisterOf(const DataFolder &folder) const override;

    // What names a folder's register wherever it lies: its file, or its
    // schema of a server database.
    static QString registerIdentity(const DataFolder &folder);

private:
    DataFolder m_folder;
    std::unique_ptr<Database> m_db;
    QList<SourceColumn> m_columns;
    QString m_select;
    QSqlQuery m_query;
    bool m_reading = false;
    qint64 m_total = 0;
    qint64 m_read = 0;
};

} // namespace Import
