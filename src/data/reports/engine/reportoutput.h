// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A laid-out report written to a PDF file, a CSV file or any paged device
// (a printer, through the program's windows).

#include "data/reports/engine/reportdocument.h"

#include <QByteArray>
#include <functional>

class QPagedPaintDevice;
class QPainter;

namespace ReportOutput {

// Told of each page done out of all; returning false cancels.
using Progress = std::function<bool(int done, int total)>;

// Lays out what is left and writes every page into a PDF file. Throws
// ReportError when the file cannot be written.
void writePdf(ReportDocument &doc, const QString &path, const QString &title, const Progress &progress = {});

// The report's entries as CSV (RFC 4180): UTF-8 after a byte-order mark, a
// header row of headings, then one record per selected entry in report
// order: the entry number first, each value as the register holds it, each
// date as the report shows it and in ISO form (yyyy-mm-dd) in the next
// column (see ReportDocument::exportColumns), texts through Csv::guardFormula
// (the register's whole numbers are left as they are); fields quoted where
// they hold a comma, a quote or a line break; lines ended by CR LF.
QByteArray csv(const ReportDocument &doc);
// Writes csv() into a file. Throws ReportError when it cannot be written.
void writeCsv(const ReportDocument &doc, const QString &path);

// Returns the file path names once every symbolic link is followed (the
// last one included), or refuses (throws ReportError) a file that a report
// is not to be written over: a database of a data folder (by its name, or an
// existing SQLite file under any name) and its -journal, -wal and -shm
// files, the marker or connection file of a data folder, a report layout
// (.rpt), or anything that is not a regular file (a folder, a device).
// writePdf and writeCsv check their path so and replace the file it
// resolves to only through a new file in that file's folder, renamed over
// it once whole: never through a link.
QString checkOutputFile(const QString &path);

// Lays out what is left and paints every page onto device through painter
// (begun on it), scaled from the report's dots to the device's. Returns false
// when progress cancelled (abort, if given, is called first).
bool paintPages(ReportDocument &doc, QPagedPaintDevice &device, QPainter &painter, double scale,
                const Progress &progress = {}, const std::function<void()> &abort = {});

} // namespace ReportOutput
