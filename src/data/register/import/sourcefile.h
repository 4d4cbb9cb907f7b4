// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a path given as the source of an import is, and the source read from
// it: a CSV file, a spreadsheet (.xlsx, .ods), an Access database or the data
// folder of another register.
// Only what can be read to its end is taken: a device, a pipe, a socket or a
// folder that is no data folder is refused at once, before anything is
// read, and an Access file whose first page is damaged is called so rather
// than read as text.

#include "data/register/import/importsource.h"

#include <memory>

namespace Import {

enum class SourceKind { Csv, Spreadsheet, Access, Register };

// The kind of source a path names. Throws DbError for a path that is no
// source.
SourceKind sourceKind(const QString &path);

// The source a path names; an Access database's table or a spreadsheet's
// sheet by its name (a spreadsheet's first sheet when none is named). Throws
// DbError.
std::unique_ptr<Source> openSource(const QString &path, const QString &table = {});

} // namespace Import
