// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The organisation's details: the first row of table User in the user
// database, as the setup window shows and saves them.

#include "data/db/bounddatasource.h"

#include <QHash>
#include <QStringList>

class DataFolder;

class OrganisationDetails {
public:
    // The columns, in the order the window shows them.
    static QStringList columns();

    // Reads the first row. Throws DbError (no file, no table, or no row).
    void open(const DataFolder &folder);
    bool isOpen() const { return m_open; }

    QString value(const QString &column) const { return m_values.value(column); }
    void setValue(const QString &column, const QString &text) { m_values.insert(column, text); }

    // Writes the changed values, checked against what was read: a value
    // another workstation changed meanwhile is put to the resolver (without
    // one, the save fails with DbError and nothing is written).
    void save();
    void setConflictResolver(BoundDataSource::Resolver r) { m_source.setConflictResolver(std::move(r)); }

private:
    BoundDataSource m_source;
    QHash<QString, QString> m_values;
    bool m_open = false;
};
