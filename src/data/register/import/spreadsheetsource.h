// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A sheet of a spreadsheet as a source of entries: an Excel workbook (.xlsx)
// or an OpenDocument spreadsheet (.ods). The first row that holds anything
// names the columns; each further row that holds anything is one entry.
// Cells keep the kind the spreadsheet gives them: text, numbers, yes/no and
// dates (an Excel number shown in a date format, an OpenDocument date); a
// formula gives the value it last computed, as the spreadsheet shows it.
//
// The file is a zip archive read with libzip; its parts are XML read as a
// stream, so a large sheet is never held whole (an Excel workbook's table of
// shared texts is, up to a limit).

#include "data/register/import/importsource.h"

#include <QStringList>
#include <memory>

namespace Import {

class SpreadsheetSource : public Source {
public:
    enum class Format { Xlsx, Ods };

    // Opens the workbook and reads the header of the named sheet, or of the
    // first when none is named. Throws DbError when the file is no readable
    // workbook, the sheet is not in it, or the sheet holds nothing.
    explicit SpreadsheetSource(const QString &path, const QString &sheet = {});
    ~SpreadsheetSource() override;

    // The names of a workbook's sheets, in its order. Throws DbError.
    static QStringList sheets(const QString &path);
    // Whether a file is a workbook this source reads, by its first bytes and
    // the name of its contents (not by its name alone).
    static bool isSpreadsheet(const QString &path);

    QString name() const override;
    QList<SourceColumn> columns() const override { return m_columns; }
    void rewind() override;
    bool next(SourceRow &row) override;
    double progress() const override;

    QString sheet() const { return m_sheet; }
    Format format() const { return m_format; }

    class Reader;

private:
    QString m_path;
    QString m_sheet;
    Format m_format = Format::Xlsx;
    QList<SourceColumn> m_columns;
    std::unique_ptr<Reader> m_reader;
};

} // namespace Import
