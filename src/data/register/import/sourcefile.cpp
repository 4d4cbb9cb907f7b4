// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/register/import/sourcefile.h"
#include "data/db/dberror.h"
#include "data/db/datafolder.h"
#include "data/register/import/accesssource.h"
#include "data/register/import/csvsource.h"
#include "data/register/import/pellorysource.h"
#include "data/register/import/spreadsheetsource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Import {

namespace {

// Decides what kind of source a path is and opens it. The file's content is tested before its
// name, so a file is read by what it holds. A suffix only turns an unreadable file into a specific
// error: a damaged Access database, a damaged spreadsheet or an old .xls workbook. A folder is
// taken only as a Pellory data folder that has its marker, and a regular file that fits no other
// kind is read as CSV. openSource() calls sourceKind(), so every error it throws reaches the
// caller before any source is built.
bool namedAsAccess(const QFileInfo &file)
{
    const QString suffix = file.suffix().toLower();
    return suffix == QLatin1String("mdb") || suffix == QLatin1String("accdb") || suffix == QLatin1String("mde")
        || suffix == QLatin1String("accde");
}

bool namedAsSpreadsheet(const QFileInfo &file)
{
    const QString suffix = file.suffix().toLower();
    return suffix == QLatin1String("xlsx") || suffix == QLatin1String("xlsm") || suffix == QLatin1String("ods");
}

// An Excel 97-2003 workbook: a compound document named .xls.
bool isOldExcel(const QFileInfo &file)
{
    if (file.suffix().toLower() != QLatin1String("xls"))
        return false;
    QFile f(file.filePath());
    // A file that cannot be opened, or whose first eight bytes differ from the fixed signature, is
    // not treated as an old workbook and goes on to be read as CSV.
    return f.open(QIODevice::ReadOnly) && f.read(8) == QByteArrayLiteral("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
}

QString dataFolderText(const QString &path)
{
    QString f = QDir(path).absolutePath();
    // The trailing separator is added because the data folder's text form is a folder path that
    // ends with one; "/x/reg" becomes "/x/reg/".
    return f.endsWith(QLatin1Char('/')) ? f : f + QLatin1Char('/');
}

} // namespace

SourceKind sourceKind(const QString &path)
{
    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo file(path);
    if (!file.exists())
        throw DbError(QStringLiteral("The file %1 cannot be read: it does not exist.").arg(shown));
    if (file.isDir()) {
        if (!DataFolder(dataFolderText(path)).hasMarker())
            throw DbError(QStringLiteral("The folder %1 is not a Pellory data folder (its marker %2 is missing); a "
                                         "source is a file, or the data folder of another register.")
                              .arg(shown, DataFolder::markerName()));
        return SourceKind::Register;
    }
    // A device, a pipe or a socket never ends, or blocks: only a regular
    // file is read.
    if (!file.isFile())
        throw DbError(QStringLiteral("%1 is not a regular file (a device, a pipe or a socket), so entries cannot be "
                                     "imported from it.")
                          .arg(shown));
    // Access is tested before the spreadsheet check, and both come before the CSV fallback, so a
    // file is recognised by its content whatever its suffix.
    if (Access::isAccessFile(path))
        return SourceKind::Access;
    if (namedAsAccess(file))
        throw DbError(QStringLiteral("The file %1 is a damaged Access database: its first page does not hold the "
                                     "header of an Access database, so it cannot be read.")
                          .arg(shown));
    if (SpreadsheetSource::isSpreadsheet(path))
        return SourceKind::Spreadsheet;
    if (namedAsSpreadsheet(file))
        throw DbError(QStringLiteral("The file %1 is a damaged spreadsheet: it is not the zip archive an .xlsx or "
                                     ".ods file is, so it cannot be read.")
                          .arg(shown));
    if (isOldExcel(file))
        throw DbError(QStringLiteral("The file %1 is an Excel 97-2003 workbook (.xls), which Pellory does not read: "
                                     "save it from the spreadsheet program as .xlsx, .ods or CSV, and import that.")
                          .arg(shown));
    // Anything else that is a regular file, whatever its suffix, is read as CSV.
    return SourceKind::Csv;
}

std::unique_ptr<Source> openSource(const QString &path, const QString &table)
{
    switch (sourceKind(path)) {
    case SourceKind::Register:
        return std::make_unique<PelloryRegisterSource>(DataFolder(dataFolderText(path)));
    case SourceKind::Access:
        return std::make_unique<AccessSource>(path, table);
    case SourceKind::Spreadsheet:
        return std::make_unique<SpreadsheetSource>(path, table);
    case SourceKind::Csv:
        break;
    }
    // The CSV source takes no table, so table is ignored for it.
    return std::make_unique<CsvSource>(path);
}

} // namespace Import
