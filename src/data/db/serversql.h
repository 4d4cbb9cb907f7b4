// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's statements are written once, as SQLite takes them; on a
// PostgreSQL server each is rewritten as it is first sent:
//
// - names of the database's tables and columns match whatever their letter
//   case (as they do in SQLite), so they are written quoted, as stored;
// - the program's collation UNOCASE takes its name on the server;
// - LIKE becomes ILIKE (LIKE ignores letter case in SQLite);
// - each "?" becomes $1, $2, ...
//
// Quoted texts, comments and function bodies between $$ marks stay as they
// are, as do names after a point (a qualified name is the server's own).

#include "data/db/catalog.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

namespace ServerSql {

struct Statement {
    QByteArray text;   // UTF-8, as sent
    int marks = 0;     // how many values it takes
};

// The database of a data folder whose schema this is.
std::optional<Catalog::DatabaseId> databaseOfSchema(const QString &schema);
// The stored names of a database's tables and columns, by lower case (all
// four databases' when the schema is none of theirs), and the collation.
QHash<QString, QString> namesOf(const QString &schema);

// The statement rewritten with these names.
Statement rewrite(const QString &sql, const QHash<QString, QString> &names);
// The statement as sent to a schema: rewritten once, then kept.
const Statement &forSchema(const QString &schema, const QString &sql);

} // namespace ServerSql
