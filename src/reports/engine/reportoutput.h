#pragma once
// A laid-out report written to a PDF file, a CSV file or a printer.

#include "reports/engine/reportdocument.h"

#include <QByteArray>
#include <functional>

class QPrinter;

namespace ReportOutput {

// Told of each page done out of all; returning false cancels.
using Progress = std::function<bool(int done, int total)>;

// Lays out what is left and writes every page into a PDF file. Throws
// ReportError when the file cannot be written.
void writePdf(ReportDocument &doc, const QString &path, const QString &title, const Progress &progress = {});

// The report's entries as CSV (RFC 4180): UTF-8, a header row of headings,
// then one record per selected entry in report order, each value exactly as
// the register holds it; fields quoted where they hold a comma, a quote or a
// line break; lines ended by CR LF.
QByteArray csv(const ReportDocument &doc);
// Writes csv() into a file. Throws ReportError when it cannot be written.
void writeCsv(const ReportDocument &doc, const QString &path);

// Lays out what is left and prints every page. Returns false when progress
// cancelled the job (nothing more is sent); throws ReportError when the
// printer fails.
bool print(ReportDocument &doc, QPrinter &printer, const QString &title, const Progress &progress = {});

} // namespace ReportOutput
