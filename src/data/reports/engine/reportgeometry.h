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

struct ReportGeometry {
    QSizeF page;               // the paper, in dots
    QRectF body;               // the paper less the margins
    double lineSpacing = 0;    // of the body text
    double ascent = 0;         // of the body text
    double pad = 0;            // above and below the text of a row
    double runningHeader = 0;  // height of the running header of later pages
    double footer = 0;         // height of the page footer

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
        footer = fonts.metrics(ReportFonts::Small).lineSpacing() + reportMm(3);
    }

    // Where the entries of a page may begin, and where they must end.
    double bodyTop(int pageIndex) const { return body.top() + (pageIndex > 0 ? runningHeader : 0); }
    double bodyBottom() const { return body.bottom() - footer; }

    // A card field: the width of its label, where its value begins and the
    // width of the value.
    void cardField(double &labelWidth, double &valueX, double &valueWidth) const
    {
        labelWidth = body.width() * 0.26;
        valueX = body.left() + labelWidth + reportMm(2);
        valueWidth = body.right() - valueX - reportMm(1);
    }
};
