#pragma once
// The columns of the Documents table with the longest text each may hold
// (0 for the columns without a limit of their own).

#include <QString>
#include <span>

struct DocumentColumn {
    const char *name;
    int limit;
    bool multiLine;
};

namespace Documents {

std::span<const DocumentColumn> columns();
// Limit of a column, or -1 for a name that is not a text column of the table.
int limit(const QString &column);

inline const char *registerFile() { return "Document.MDB"; }
inline QString titleOrderQuery() { return QStringLiteral("select * from Documents order by Document_Title"); }

} // namespace Documents
