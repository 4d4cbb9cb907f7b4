// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Painting the pages of a report: each band of a page drawn from the entries
// it stands for, then the running header and the page footer around them.
// The painter's coordinates must be dots (1/1200 inch) with the page's top
// left corner at the origin.
//
// Glyphs are gathered while a page is painted and drawn together at its end:
// one text item per font and colour instead of one per cell.

#include "data/reports/engine/reportfonts.h"
#include "data/reports/engine/reportpagination.h"

#include <QColor>
#include <QRawFont>
#include <QVector>

class QPainter;
class ReportDocument;

class ReportPainter {
public:
    explicit ReportPainter(const ReportDocument &doc);

    void paintPage(QPainter &p, int page) const;

private:
    using Block = ReportPagination::Block;
    using Font = ReportFonts::Font;
    using Shaped = ReportFonts::Shaped;

    void paintFrame(QPainter &p, int page) const;
    void paintBlock(QPainter &p, const Block &b) const;
    void paintRow(QPainter &p, const Block &b) const;
    void paintCardTitle(QPainter &p, const Block &b) const;
    void paintCardField(QPainter &p, const Block &b) const;
    void paintGroupHeader(QPainter &p, const Block &b) const;
    void paintReportHeader(QPainter &p, const Block &b) const;
    void paintHeadings(QPainter &p, const Block &b) const;
    void drawCell(QPainter &p, const QString &text, Font font, double x, double width, double baseline,
                  Qt::Alignment align) const;

    struct TextBatch {
        QRawFont font;
        QColor color;
        QVector<quint32> glyphs;
        QVector<QPointF> positions;
    };
    void flushText(QPainter &p) const;

    const ReportDocument &m_doc;
    const ReportLayout &m_layout;
    const ReportData &m_data;
    const ReportFonts &m_fonts;
    const ReportGeometry &m_g;
    mutable QVector<TextBatch> m_batches;
};
