// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/reports/engine/reportpainter.h"
#include "data/reports/engine/reportdocument.h"

#include <QGlyphRun>
#include <QPainter>
#include <cmath>

namespace {

// Paints one page of a laid-out report. paintPage walks that page's blocks from the pagination and
// hands each, by its kind, to a method that places text and rules inside the block's y and height;
// the page frame (a running header from the second page on, and the footer) follows. Text is not
// drawn as it comes: drawCell shapes it and collects its glyphs in m_batches, one batch per raw
// font and colour, and flushText draws each batch as one glyph run at the end, so text always lies
// over the fills and rules. The widths and offsets used here match those ReportPagination sums
// into its heights.
const QColor ink(20, 24, 30);
const QColor muted(90, 98, 110);
const QColor accent(31, 58, 95);
const QColor rule(138, 147, 160);
const QColor band(228, 233, 240);
const QColor stripe(244, 246, 249);

} // namespace

using Kind = ReportPagination::Kind;

ReportPainter::ReportPainter(const ReportDocument &doc)
    : m_doc(doc), m_layout(doc.layout()), m_data(doc.data()), m_fonts(doc.fonts()), m_g(doc.geometry())
{
}

void ReportPainter::drawCell(QPainter &p, const QString &text, Font font, double x, double width,
                              double baseline, Qt::Alignment align) const
{
    // An empty text adds nothing to any batch.
    if (text.isEmpty())
        return;
    // A cell shows a single line; texts that wrap are split by the caller first.
    const QString flat = ReportDocument::oneLine(text);
    const Shaped *s = &m_fonts.shaped(font, flat);
    Shaped elided;
    // The shaped text comes from the fonts' cache by reference, and only an elided copy lives in
    // this call.
    if (s->advance > width) {
        // Cut with an ellipsis; such texts are not kept in the cache.
        QString cut = m_fonts.metrics(font).elidedText(flat, Qt::ElideRight, width);
        elided = m_fonts.shape(font, cut);
        // Each pass drops the character before the ellipsis: "Abcd…" becomes "Abc…", until the
        // width fits or one character is left.
        while (elided.advance > width && cut.size() > 1) {   // metrics and glyphs may differ slightly
            cut = cut.left(cut.size() - 2) + QChar(0x2026);
            elided = m_fonts.shape(font, cut);
        }
        s = &elided;
    }
    // Alignment uses the shaped advance, so a right-aligned value ends exactly at the cell's edge.
    if (align & Qt::AlignRight)
        x += width - s->advance;
    else if (align & Qt::AlignHCenter)
        x += (width - s->advance) / 2;
    // The shaped positions are offsets from a point one ascent above the baseline.
    const QPointF origin(x, baseline - s->ascent);
    // The pen colour at the time of the call goes with the glyphs, so callers set the pen before
    // drawCell; later pen changes do not recolour them.
    const QColor color = p.pen().color();
    for (const QGlyphRun &run : s->runs) {
        const QRawFont font = run.rawFont();
        TextBatch *batch = nullptr;
        // A linear search is enough, as a page uses only a few fonts and colours.
        for (TextBatch &b : m_batches)
            if (b.color == color && b.font == font) {
                batch = &b;
                break;
            }
        if (!batch) {
            m_batches.push_back(TextBatch{font, color, {}, {}});
            // The pointer is used only within this run, before another push_back could move the
            // vector.
            batch = &m_batches.last();
        }
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        // Glyph indexes and positions are appended in step, one position per glyph.
        batch->glyphs.append(glyphs);
        // Whole dots (1/1200 inch): the same to the eye, and a PDF file
        // writes whole numbers far more compactly.
        for (const QPointF &pos : positions)
            batch->positions.push_back(QPointF(std::round(pos.x() + origin.x()), std::round(pos.y() + origin.y())));
    }
}

void ReportPainter::flushText(QPainter &p) const
{
    for (const TextBatch &b : m_batches) {
        if (b.glyphs.isEmpty())
            continue;
        // Positions are already absolute page coordinates, hence the run is drawn at (0, 0).
        QGlyphRun run;
        run.setRawFont(b.font);
        run.setGlyphIndexes(b.glyphs);
        run.setPositions(b.positions);
        p.setPen(b.color);
        p.drawGlyphRun(QPointF(0, 0), run);
    }
    // Cleared so the next page does not repeat this page's text.
    m_batches.clear();
}

void ReportPainter::paintFrame(QPainter &p, int page) const
{
    const QFontMetricsF &small = m_fonts.metrics(ReportFonts::Small);
    p.setPen(QPen(rule, reportMm(0.2)));
    // The first page has the full report header instead.
    if (page > 0) {
        // Running header: the report's title and the organisation.
        const double baseline = m_g.body.top() + small.ascent();
        p.setPen(muted);
        drawCell(p, m_doc.headingTitle(), ReportFonts::SmallBold, m_g.body.left(), m_g.body.width() * 0.6, baseline,
                 Qt::AlignLeft);
        if (m_layout.showOrganisation)
            drawCell(p, m_data.organisation, ReportFonts::Small, m_g.body.left() + m_g.body.width() * 0.6,
                     m_g.body.width() * 0.4, baseline, Qt::AlignRight);
        p.setPen(QPen(rule, reportMm(0.2)));
        const double y = m_g.body.top() + small.lineSpacing() + reportMm(1);
        p.drawLine(QPointF(m_g.body.left(), y), QPointF(m_g.body.right(), y));
    }
    // Page footer: entry count, the layout's text and the page number; under
    // them the print date and who printed.
    const double lineY = m_g.bodyBottom() + reportMm(1.5);
    p.setPen(QPen(rule, reportMm(0.2)));
    p.drawLine(QPointF(m_g.body.left(), lineY), QPointF(m_g.body.right(), lineY));
    const double baseline = lineY + reportMm(1) + small.ascent();
    p.setPen(muted);
    // Entry count, footer text and page number share the width in thirds.
    const double third = m_g.body.width() / 3;
    if (m_layout.showEntryCount)
        drawCell(p, m_doc.entryCountText(), ReportFonts::Small, m_g.body.left(), third, baseline, Qt::AlignLeft);
    drawCell(p, m_layout.footerText, ReportFonts::Small, m_g.body.left() + third, third, baseline, Qt::AlignHCenter);
    if (m_layout.showPageNumbers)
        drawCell(p, m_doc.pageNumberText(page), ReportFonts::Small, m_g.body.left() + 2 * third, third, baseline, Qt::AlignRight);
    if (m_layout.showPrintDate)
        drawCell(p, m_doc.printedText(), ReportFonts::Small, m_g.body.left(), m_g.body.width(),
                 baseline + small.lineSpacing(), Qt::AlignLeft);
}

void ReportPainter::paintReportHeader(QPainter &p, const Block &b) const
{
    // The lines come in the same set as reportHeaderHeight sums, with the organisation above the
    // title.
    double y = b.y;
    if (m_layout.showOrganisation && !m_data.organisation.isEmpty()) {
        const QFontMetricsF &fm = m_fonts.metrics(ReportFonts::Subtitle);
        p.setPen(muted);
        drawCell(p, m_data.organisation, ReportFonts::Subtitle, m_g.body.left(), m_g.body.width(), y + fm.ascent(), Qt::AlignLeft);
        y += fm.lineSpacing();
    }
    const QFontMetricsF &tfm = m_fonts.metrics(ReportFonts::Title);
    p.setPen(accent);
    drawCell(p, m_doc.headingTitle(), ReportFonts::Title, m_g.body.left(), m_g.body.width(), y + tfm.ascent(),
             Qt::AlignLeft);
    y += tfm.lineSpacing();
    const QFontMetricsF &fm = m_fonts.metrics(ReportFonts::Base);
    const QString subtitle = m_doc.subtitleText();
    if (!subtitle.isEmpty() || m_layout.showPrintDate) {
        p.setPen(ink);
        // The subtitle may be empty when only the date is shown; drawCell then draws nothing on
        // the left.
        drawCell(p, subtitle, ReportFonts::Base, m_g.body.left(), m_g.body.width() * 0.65, y + fm.ascent(), Qt::AlignLeft);
        if (m_layout.showPrintDate)
            drawCell(p, m_doc.printDateText(), ReportFonts::Base, m_g.body.left() + m_g.body.width() * 0.65,
                     m_g.body.width() * 0.35, y + fm.ascent(), Qt::AlignRight);
        y += fm.lineSpacing();
    }
    if (m_layout.showCriteria && !m_data.words.isEmpty()) {
        // What the report holds and in which order, in words.
        y += reportMm(1);
        p.setPen(muted);
        for (const QString &line : m_fonts.wrap(m_data.words, ReportFonts::Base, m_g.body.width())) {
            drawCell(p, line, ReportFonts::Base, m_g.body.left(), m_g.body.width(), y + fm.ascent(), Qt::AlignLeft);
            y += fm.lineSpacing();
        }
    }
    p.setPen(QPen(accent, reportMm(0.5)));
    // The rule lies within the 5 mm reserved by reportHeaderHeight.
    const double ruleY = y + reportMm(1.5);
    p.drawLine(QPointF(m_g.body.left(), ruleY), QPointF(m_g.body.right(), ruleY));
}

void ReportPainter::paintHeadings(QPainter &p, const Block &b) const
{
    // The grey band leaves out the 0.6 mm that headingsHeight adds below it.
    const double h = b.h - reportMm(0.6);
    p.fillRect(QRectF(m_g.body.left(), b.y, m_g.body.width(), h), band);
    p.setPen(QPen(rule, reportMm(0.25)));
    p.drawLine(QPointF(m_g.body.left(), b.y + h), QPointF(m_g.body.right(), b.y + h));
    p.setPen(ink);
    const double inset = ReportGeometry::cellInset();
    for (int c = 0; c < m_layout.columns.size(); ++c) {
        const LayoutColumn &col = m_layout.columns.at(c);
        const double x = m_g.columnX.at(c), w = m_g.columnWidth.at(c);
        const QStringList lines = m_fonts.wrap(col.heading, ReportFonts::Bold, w - 2 * inset);
        for (int i = 0; i < lines.size(); ++i)
            drawCell(p, lines[i], ReportFonts::Bold, x + inset, w - 2 * inset, b.y + m_g.pad + m_g.ascent + i * m_g.lineSpacing,
                     col.align);
    }
}

void ReportPainter::paintRow(QPainter &p, const Block &b) const
{
    // The stripe follows the entry's position, so the parts of a split row share it.
    if (m_layout.stripes && (b.index % 2) == 1)
        p.fillRect(QRectF(m_g.body.left(), b.y, m_g.body.width(), b.h), stripe);
    p.setPen(ink);
    const double inset = ReportGeometry::cellInset();
    const double top = b.y + m_g.pad + m_g.ascent;
    for (int c = 0; c < m_layout.columns.size(); ++c) {
        const LayoutColumn &col = m_layout.columns.at(c);
        const double x = m_g.columnX.at(c), w = m_g.columnWidth.at(c);
        const QString v = m_doc.text(b.index, c);
        if (!col.wrap) {
            // A value that does not wrap appears only in the first part of a split row.
            if (b.firstLine == 0)
                drawCell(p, v, ReportFonts::Base, x + inset, w - 2 * inset, top, col.align);
        } else {
            // Wrapped at the same width as rowLines counts, so firstLine and lines select the
            // right slice.
            const QStringList lines = m_fonts.wrap(v, ReportFonts::Base, w - 2 * inset);
            for (int i = 0; i < b.lines && b.firstLine + i < lines.size(); ++i)
                drawCell(p, lines.at(b.firstLine + i), ReportFonts::Base, x + inset, w - 2 * inset,
                         top + i * m_g.lineSpacing, col.align);
        }
    }
}

void ReportPainter::paintCardTitle(QPainter &p, const Block &b) const
{
    const QFontMetricsF &fm = m_fonts.metrics(ReportFonts::Group);
    const double top = b.y + reportMm(2);
    const double h = fm.lineSpacing() + 2 * m_g.pad;
    p.fillRect(QRectF(m_g.body.left(), top, m_g.body.width(), h), band);
    p.setPen(QPen(accent, reportMm(0.4)));
    p.drawLine(QPointF(m_g.body.left(), top), QPointF(m_g.body.right(), top));
    p.setPen(accent);
    const QString title = m_layout.cardTitle.isEmpty()
                              ? QString()
                              : m_data.entry(b.index)[m_data.rows.indexOf(m_layout.cardTitle)];
    const double numberWidth = m_g.body.width() * 0.2;
    drawCell(p, title, ReportFonts::Group, m_g.body.left() + reportMm(1.5), m_g.body.width() - numberWidth - reportMm(3),
             top + m_g.pad + fm.ascent(), Qt::AlignLeft);
    p.setPen(muted);
    // The entry's place among all entries, one-based: "3 of 120".
    drawCell(p, QStringLiteral("%1 of %2").arg(b.index + 1).arg(m_data.entryCount()), ReportFonts::Small,
             m_g.body.right() - numberWidth - reportMm(1.5), numberWidth, top + m_g.pad + fm.ascent(), Qt::AlignRight);
}

void ReportPainter::paintCardField(QPainter &p, const Block &b) const
{
    const double top = b.y + m_g.pad + m_g.ascent;
    auto field = [&](int f, int side) {
        const ReportGeometry::CardPlace at = m_g.cardField(side);
        // A field's label goes only beside its first part.
        if (b.firstLine == 0) {
            p.setPen(muted);
            drawCell(p, m_layout.cardFields.at(f).label, ReportFonts::Bold, at.labelX, at.labelWidth, top, Qt::AlignLeft);
        }
        p.setPen(ink);
        const QStringList lines = m_fonts.wrap(m_doc.text(b.index, f), ReportFonts::Base, at.valueWidth);
        for (int i = 0; i < b.lines && b.firstLine + i < lines.size(); ++i)
            drawCell(p, lines.at(b.firstLine + i), ReportFonts::Base, at.valueX, at.valueWidth, top + i * m_g.lineSpacing,
                     Qt::AlignLeft);
    };
    // Whole spans the card; otherwise sub takes the left half, and a field index in pair takes the
    // right half, while Alone leaves the right half empty.
    if (b.pair == ReportPagination::Whole) {
        field(b.sub, -1);
    } else {
        field(b.sub, 0);
        if (b.pair >= 0)
            field(b.pair, 1);
    }
    // A thin line closes each field row.
    p.setPen(QPen(band, reportMm(0.2)));
    p.drawLine(QPointF(m_g.body.left(), b.y + b.h), QPointF(m_g.body.right(), b.y + b.h));
}

void ReportPainter::paintGroupHeader(QPainter &p, const Block &b) const
{
    // A continued heading omits the details, as groupHeaderHeight does for it.
    const bool continued = b.kind == Kind::GroupContinued;
    const QFontMetricsF &fm = m_fonts.metrics(ReportFonts::Group);
    const double top = b.y + reportMm(2);
    p.setPen(accent);
    drawCell(p, m_doc.groupHeaderText(b.index, continued), ReportFonts::Group, m_g.body.left(), m_g.body.width(),
             top + m_g.pad + fm.ascent(), Qt::AlignLeft);
    double y = top + fm.lineSpacing() + 2 * m_g.pad;
    if (!continued && !m_layout.groupFields.isEmpty()) {
        const QFontMetricsF &small = m_fonts.metrics(ReportFonts::Small);
        const double labelWidth = m_g.body.width() * 0.18;
        const double valueX = m_g.body.left() + labelWidth + reportMm(4);
        // These widths match groupHeaderHeight, so the drawn lines fill exactly the height it
        // gave.
        const double valueWidth = m_g.body.width() - labelWidth - reportMm(4);
        for (int i = 0; i < m_layout.groupFields.size(); ++i) {
            const LayoutField &f = m_layout.groupFields.at(i);
            // Details without a value are left out.
            const QString v = m_doc.groupFieldText(b.index, i);
            // Skipped exactly as groupHeaderHeight skips blank values.
            if (v.trimmed().isEmpty())
                continue;
            const QStringList lines = m_fonts.wrap(v, ReportFonts::Small, valueWidth);
            p.setPen(muted);
            drawCell(p, f.label, ReportFonts::SmallBold, m_g.body.left() + reportMm(4), labelWidth, y + small.ascent(), Qt::AlignLeft);
            p.setPen(ink);
            for (const QString &line : lines) {
                drawCell(p, line, ReportFonts::Small, valueX, valueWidth, y + small.ascent(), Qt::AlignLeft);
                y += small.lineSpacing();
            }
        }
    }
    p.setPen(QPen(accent, reportMm(0.3)));
    // The rule sits 0.5 mm above the block's bottom.
    p.drawLine(QPointF(m_g.body.left(), b.y + b.h - reportMm(0.5)), QPointF(m_g.body.right(), b.y + b.h - reportMm(0.5)));
}

void ReportPainter::paintBlock(QPainter &p, const Block &b) const
{
    switch (b.kind) {
    case Kind::ReportHeader: paintReportHeader(p, b); break;
    case Kind::Headings: paintHeadings(p, b); break;
    case Kind::GroupHeader:
    case Kind::GroupContinued: paintGroupHeader(p, b); break;
    case Kind::Row: paintRow(p, b); break;
    case Kind::CardTitle: paintCardTitle(p, b); break;
    case Kind::CardField: paintCardField(p, b); break;
    case Kind::GroupFooter: {
        p.setPen(QPen(rule, reportMm(0.2)));
        const double y = b.y + reportMm(0.5);
        p.drawLine(QPointF(m_g.body.left(), y), QPointF(m_g.body.right(), y));
        p.setPen(accent);
        // The footer text is right-aligned under a thin rule.
        drawCell(p, m_doc.groupFooterText(b.index), ReportFonts::Bold, m_g.body.left(), m_g.body.width(),
                 y + m_g.pad + m_g.ascent, Qt::AlignRight);
        break;
    }
    case Kind::Nothing:
        p.setPen(muted);
        // Drawn on the second of the block's two lines.
        drawCell(p, QStringLiteral("No entries match this selection."), ReportFonts::Base, m_g.body.left(), m_g.body.width(),
                 b.y + m_g.lineSpacing + m_g.ascent, Qt::AlignLeft);
        break;
    }
}

void ReportPainter::paintPage(QPainter &p, int page) const
{
    // Pages not yet laid out or out of range are ignored.
    if (page < 0 || page >= m_doc.pageCount())
        return;
    // save and restore keep the pen and render hints from reaching the caller's painter.
    p.save();
    p.setRenderHint(QPainter::TextAntialiasing);
    // Drops batches left by an earlier page that was cut short.
    m_batches.clear();
    for (const Block &b : m_doc.pagination().blocks(page))
        paintBlock(p, b);
    // The frame's text joins the same batches, so one flush draws every text on the page above all
    // fills.
    paintFrame(p, page);
    flushText(p);
    p.restore();
}
