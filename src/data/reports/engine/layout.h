// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A report layout as read from a layout file ("Document*.rpt"): which
// register it reads, the page, the bands of the report and the fields they
// show. The file format is described in docs/report-layouts.md; reading it is
// a pure function of the file's bytes.

#include "data/reports/engine/reporterror.h"

#include <QByteArray>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <QVector>
#include <functional>

struct LayoutColumn {
    QString field;
    QString heading;
    double width = 0;          // share of the body width, 0..1 (auto: 0)
    bool autoWidth = false;    // as wide as its widest value, within the page
    Qt::Alignment align = Qt::AlignLeft;
    bool wrap = false;
    QString dateForm;          // how its dates are written; empty: the report's form
    int line = 0;              // where it was written
};

struct LayoutField {
    QString field;
    QString label;
    QString dateForm;          // how its dates are written; empty: the report's form
    int line = 0;
};

struct ReportLayout {
    enum class Detail { Table, Card };

    QString fileName;          // for messages

    // [report]
    QString source;            // register database, beside the layout file
    int sourceLine = 0;
    QString table = QStringLiteral("Documents");   // the entries, or History: the changes
    QString title;
    QString selection;         // joined by And with the formula handed in
    int selectionLine = 0;
    QString sort;              // used when no sort field is handed in
    int sortLine = 0;
    QString dateForm;          // how dates are written; empty: as the register writes them

    // [page]
    QPageSize::PageSizeId pageSize = QPageSize::A4;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF marginsMm{15, 15, 15, 15};   // left, top, right, bottom
    double fontSize = 9;

    // [report-header]
    QString subtitle;
    bool showOrganisation = true;
    bool showPrintDate = true;
    bool showDefinitionTitle = true;   // a definition's title heads the report
    bool showCriteria = true;          // the selection and order in words

    // [page-header]
    bool showHeadings = true;

    // [group]
    QString groupField;
    int groupLine = 0;
    QString groupHeader = QStringLiteral("{value}");
    QString groupFooter = QStringLiteral("{count} entries");
    QVector<LayoutField> groupFields;   // shown under the group heading
    bool groupNewPage = false;

    // [detail]
    Detail detail = Detail::Table;
    QVector<LayoutColumn> columns;
    QString cardTitle;
    int cardTitleLine = 0;
    QVector<LayoutField> cardFields;
    bool stripes = true;
    bool keepTogether = true;
    int cardColumns = 1;       // card fields side by side: 1 or 2

    // [page-footer]
    bool showPageNumbers = true;
    bool showEntryCount = true;
    QString footerText;

    bool grouped() const { return !groupField.isEmpty(); }
};

namespace LayoutReader {

// Largest layout file read, and longest line.
inline constexpr qsizetype MaxBytes = 1024 * 1024;
inline constexpr qsizetype MaxLineLength = 4000;

// Reads a layout from the bytes of its file. fileName only names the file in
// messages. Throws LayoutError naming the line and the fault.
ReportLayout parse(const QByteArray &bytes, const QString &fileName);

// Reads a layout file from disk (the name is matched without regard to
// letter case). Throws LayoutError when it is missing or unreadable.
ReportLayout read(const QString &path);

// Checks the layout's field names against the register's columns:
// canonical(name) gives the stored name, or empty when there is none. Field
// names in the layout are replaced by their stored form. Throws LayoutError
// naming the line of the first unknown field, or of a date form given to a
// field that holds no dates.
void bindFields(ReportLayout &layout, const std::function<QString(const QString &)> &canonical);

} // namespace LayoutReader
