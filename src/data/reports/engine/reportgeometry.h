// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the parts of a report go on its pages: the paper, the body within
// the margins, the running header and the footer, the line of the body text
// and the places of card fields. Pagination places the bands with it and
// painting draws them with the same measures, so what is placed is what
// is drawn.

#include "data/reports/engine/layout.h"
#include "data/reports/engine/reportfonts.h"

#include <QRectF>
#include <QSizeF>
#include <QVector>

struct ReportGeometry {
    QSizeF page;               // the paper, in dots
    QRectF body;               // the paper less the margins
    double lineSpacing = 0;    // of the body text
    double ascent = 0;         // of the body text
    double pad = 0;            // above and below the text of a row
    double runningHeader = 0;  // height of the running header of later pages
    double footer = 0;         // height of the page footer
    // The table's columns: where each begins and its width.
    QVector<double> columnX, columnWidth;
    // Cards: fields in 1 or 2 columns, and the width of a label beside
    // fields in two columns.
    int cardColumns = 1;
    double cardLabel = 0;

    ReportGeometry(const ReportLayout &layout, const ReportFonts &fonts)
    {
        const QSizeF paperMm = QPageSize(layout.pageSize).size(QPageSize::Millimeter);
        const QSizeF oriented = layout.orientation == QPageLayout::Landscape ? paperMm.transposed() : paperMm;
        page = QSizeF(reportMm(oriented.width()), reportMm(oriented.height()));
        const QMarginsF &m = layout.marginsMm;
        body = QRectF(reportMm(m.left()), reportMm(m.top()), page.width() - reportMm(m.left()) - reportMm(m.right()),
                      page.height() - reportMm(m.top()) - reportMm(m.bottom()));
        const QFontMetricsF &fm = fonts.metrics(ReportFonts::Base);
        lineSpacing = fm.lineSpacing();
        ascent = fm.ascent();
        pad = lineSpacing * 0.22;
        runningHeader = fonts.metrics(ReportFonts::Small).lineSpacing() + reportMm(3);
        // A second line with the print date (and who printed) when the
        // layout shows the date.
        footer = fonts.metrics(ReportFonts::Small).lineSpacing() * (layout.showPrintDate ? 2 : 1) + reportMm(3);
    }

    // Where the entries of a page may begin, and where they must end.
    double bodyTop(int pageIndex) const { return body.top() + (pageIndex > 0 ? runningHeader : 0); }
    double bodyBottom() const { return body.bottom() - footer; }

    // Blank on either side of the text of a table's cell.
    static double cellInset() { return reportMm(0.8); }

    // Where a card field goes: its label's place and width, and its
    // value's. Side -1 is the whole width of the card, 0 and 1 the left and
    // right halves of a card in two columns.
    struct CardPlace {
        double labelX, labelWidth, valueX, valueWidth;
    };
    CardPlace cardField(int side = -1) const
    {
        if (cardColumns < 2) {
            const double label = body.width() * 0.26;
            const double valueX = body.left() + label + reportMm(2);
            return {body.left() + reportMm(1.5), label - reportMm(1.5), valueX, body.right() - valueX - reportMm(1)};
        }
        const double gutter = reportMm(6);
        const double half = (body.width() - gutter) / 2;
        const double left = side == 1 ? body.left() + half + gutter : body.left();
        const double right = side == 0 ? body.left() + half : body.right();
        const double valueX = left + cardLabel + reportMm(1);
        return {left + reportMm(1.5), cardLabel - reportMm(1.5), valueX, right - valueX - reportMm(1)};
    }
};
