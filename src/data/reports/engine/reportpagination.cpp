// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/reports/engine/reportpagination.h"
#include "data/reports/engine/reportdocument.h"

#include <cmath>

// Places a report's bands onto pages as Blocks, each with its y and height, in one flat vector,
// and m_pageStarts holds the index of each page's first block. layoutSome drives the walk: it
// opens page 0 and then, for each entry in turn, places a group heading, a row or a card, and a
// group footer. placeLines and placeCard decide when a band moves to a new page through startPage,
// which lays down the report header (page 0 only), the column headings and a continued group
// heading. The heights worked out here use the same fonts, widths and offsets that ReportPainter
// draws with. The constructor keeps references into the document, so the document must outlive
// this object, and a layout change shows only after restart.
ReportPagination::ReportPagination(const ReportDocument &doc)
    : m_doc(doc), m_layout(doc.layout()), m_data(doc.data()), m_fonts(doc.fonts()), m_g(doc.geometry())
{
}

void ReportPagination::restart()
{
    // With m_pageStarts empty again, the next layoutSome call opens page 0 and places the report
    // header afresh.
    m_blocks.clear();
    m_pageStarts.clear();
    m_next = 0;
    m_y = 0;
    m_complete = false;
}

std::span<const ReportPagination::Block> ReportPagination::blocks(int page) const
{
    // Also gives an empty span before any layout, when pageCount is 0.
    if (page < 0 || page >= pageCount())
        return {};
    const int first = m_pageStarts.at(page);
    // The last page runs to the end of m_blocks, so its span grows while layoutSome adds entries;
    // a later push_back or restart can move or free the storage that a span points into.
    const int end = page + 1 < m_pageStarts.size() ? m_pageStarts.at(page + 1) : int(m_blocks.size());
    return std::span<const Block>(m_blocks.constData() + first, size_t(end - first));
}

double ReportPagination::spaceLeft() const
{
    // Can go below zero when a part of a band was placed taller than the room left, such as a
    // single forced line.
    return m_g.bodyBottom() - m_y;
}

double ReportPagination::reportHeaderHeight() const
{
    // Sums the lines paintReportHeader draws: the title, the organisation, the subtitle or print
    // date, and the criteria, plus 5 mm that holds the accent rule and the space under it.
    double h = m_fonts.metrics(ReportFonts::Title).lineSpacing();
    if (m_layout.showOrganisation && !m_data.organisation.isEmpty())
        h += m_fonts.metrics(ReportFonts::Subtitle).lineSpacing();
    if (!m_doc.subtitleText().isEmpty() || m_layout.showPrintDate)
        h += m_fonts.metrics(ReportFonts::Base).lineSpacing();
    return h + criteriaHeight() + reportMm(5);
}

// The selection and order in words under the heading.
double ReportPagination::criteriaHeight() const
{
    if (!m_layout.showCriteria || m_data.words.isEmpty())
        return 0;
    // The criteria wrap at the full body width, and 1 mm is the gap the painter leaves above them.
    return m_fonts.lineCount(m_data.words, ReportFonts::Base, m_g.body.width()) * m_g.lineSpacing + reportMm(1);
}

double ReportPagination::headingsHeight() const
{
    if (m_layout.detail != ReportLayout::Detail::Table || !m_layout.showHeadings)
        return 0;
    // The tallest wrapped heading sets the band's height, with at least one line; the 0.6 mm is
    // the strip paintHeadings leaves below its grey band.
    double lines = 1;
    for (int c = 0; c < m_layout.columns.size(); ++c)
        lines = qMax<double>(lines, m_fonts.lineCount(m_layout.columns.at(c).heading, ReportFonts::Bold,
                                                      m_g.columnWidth.at(c) - 2 * ReportGeometry::cellInset()));
    return lines * m_g.lineSpacing + 2 * m_g.pad + reportMm(0.6);
}

double ReportPagination::groupHeaderHeight(int group, bool continued) const
{
    double h = m_fonts.metrics(ReportFonts::Group).lineSpacing() + 2 * m_g.pad + reportMm(2);
    // A continued heading shows only the group's name, so its detail fields take no room.
    if (continued || m_layout.groupFields.isEmpty())
        return h;
    const QFontMetricsF &small = m_fonts.metrics(ReportFonts::Small);
    // The 18 % label width and 4 mm indent match paintGroupHeader, so the wrapped line counts
    // agree with what is drawn.
    const double labelWidth = m_g.body.width() * 0.18;
    const double valueWidth = m_g.body.width() - labelWidth - reportMm(4);
    for (int i = 0; i < m_layout.groupFields.size(); ++i) {
        const QString v = m_doc.groupFieldText(group, i);
        // Blank details take no height, as the painter skips them too.
        if (!v.trimmed().isEmpty())
            h += m_fonts.lineCount(v, ReportFonts::Small, valueWidth) * small.lineSpacing();
    }
    return h + reportMm(1.5);
}

double ReportPagination::groupFooterHeight() const
{
    return m_g.lineSpacing + 2 * m_g.pad + reportMm(3);
}

int ReportPagination::rowLines(int position) const
{
    int lines = 1;
    for (int c = 0; c < m_layout.columns.size(); ++c) {
        // Columns that do not wrap always count as one line; the painter cuts them with an
        // ellipsis.
        if (!m_layout.columns.at(c).wrap)
            continue;
        const double width = m_g.columnWidth.at(c) - 2 * ReportGeometry::cellInset();
        lines = qMax(lines, m_fonts.lineCount(m_doc.text(position, c), ReportFonts::Base, width));
    }
    return lines;
}

double ReportPagination::rowHeight(int lines) const
{
    return lines * m_g.lineSpacing + 2 * m_g.pad;
}

void ReportPagination::place(Kind kind, int index, int sub, int firstLine, int lines, double h, int pair)
{
    // y and h are kept as float to keep Block small, and m_y moves down so the next band follows
    // directly under this one.
    m_blocks.push_back(Block{kind, index, sub, firstLine, lines, float(m_y), float(h), pair});
    m_y += h;
}

void ReportPagination::startPage()
{
    // The new page's index equals the count of pages so far, and its first block index is recorded
    // before anything is placed on it.
    const int page = int(m_pageStarts.size());
    m_pageStarts.push_back(int(m_blocks.size()));
    m_y = m_g.bodyTop(page);
    if (page == 0)
        place(Kind::ReportHeader, 0, 0, 0, 0, reportHeaderHeight());
    if (m_layout.detail == ReportLayout::Detail::Table && m_layout.showHeadings)
        place(Kind::Headings, 0, 0, 0, 0, headingsHeight());
    // A group that runs on from the page before carries its name on.
    if (m_layout.grouped() && m_next < m_data.entryCount()) {
        const int group = m_data.groupOf(m_next);
        // The group began before m_next, so its first entry lies on an earlier page.
        if (group >= 0 && m_data.groupStarts.at(group) != m_next)
            place(Kind::GroupContinued, group, 0, 0, 0, groupHeaderHeight(group, true));
    }
}

void ReportPagination::placeLines(Kind kind, int index, int sub, int totalLines, double lineH, double pad,
                                  double reserveAfter, int pair)
{
    const double whole = totalLines * lineH + 2 * pad;
    // Room on an empty later page below the headings and a continued group name: the most a band
    // can ever get.
    const double freshSpace = m_g.bodyBottom() - m_g.bodyTop(1) - headingsHeight()
                              - (m_layout.grouped() ? groupHeaderHeight(0, true) : 0);
    // Moves on only when the band, with what must follow it, fails here but fits a fresh page. For
    // example, with 100 left, a band of 120 and 900 on a fresh page, it moves; a band of 1000
    // stays and is split from here.
    if (whole + reserveAfter > spaceLeft() && whole + reserveAfter <= freshSpace)
        startPage();
    if (whole <= spaceLeft()) {
        place(kind, index, sub, 0, totalLines, whole, pair);
        return;
    }
    // Taller than a page: as many lines as fit on each page.
    int first = 0;
    while (first < totalLines) {
        // Whole lines that fit below the padding: with 50 left, a pad of 2 and lines of 10, that
        // is floor(46/10) = 4.
        int fit = int(std::floor((spaceLeft() - 2 * pad) / lineH));
        if (fit < 1) {
            startPage();
            // A fresh page still takes at least one line, so the loop always advances, even for a
            // line taller than the page.
            fit = qMax(1, int(std::floor((spaceLeft() - 2 * pad) / lineH)));
        }
        const int n = qMin(fit, totalLines - first);
        // Each part records its first line so that the painter picks the matching slice of wrapped
        // lines.
        place(kind, index, sub, first, n, n * lineH + 2 * pad, pair);
        first += n;
    }
}

void ReportPagination::placeRow(int position, double reserveAfter)
{
    placeLines(Kind::Row, position, 0, rowLines(position), m_g.lineSpacing, m_g.pad, reserveAfter);
}

QVector<int> ReportPagination::cardFieldsShown(int position) const
{
    // Fields without a value are left out of a card.
    QVector<int> shown;
    for (int f = 0; f < m_layout.cardFields.size(); ++f)
        if (!m_doc.text(position, f).trimmed().isEmpty())
            shown << f;
    return shown;
}

void ReportPagination::placeCard(int position, double reserveAfter)
{
    // The card's rows of fields: one field a row, or, in two columns, the
    // fields whose value fits on one line of half the card side by side
    // and any longer one across the whole card, in the layout's order.
    struct Row {
        int field;
        int pair;
        int lines;
    };
    QVector<Row> rows;
    const QVector<int> shown = cardFieldsShown(position);
    // Side -1 is the card's whole width and side 0 is its left half, as paintCardField uses them.
    const double wholeWidth = m_g.cardField(-1).valueWidth;
    if (m_g.cardColumns < 2) {
        for (int f : shown)
            rows.push_back({f, Whole, m_fonts.lineCount(m_doc.text(position, f), ReportFonts::Base, wholeWidth)});
    } else {
        const double halfWidth = m_g.cardField(0).valueWidth;
        int left = -1;
        for (int f : shown) {
            const QString v = m_doc.text(position, f);
            // A short single-line value waits for a partner; the next short one joins it on one
            // row.
            if (!v.contains(QLatin1Char('\n')) && m_fonts.width(ReportFonts::Base, v) <= halfWidth) {
                if (left < 0) {
                    left = f;
                } else {
                    rows.push_back({left, f, 1});
                    left = -1;
                }
                continue;
            }
            // A long value ends any waiting short one, which then takes the left half alone, so
            // the layout's order is kept. Fields A short, B long, C and D short give rows {A,
            // Alone}, {B, Whole}, {C, D}.
            if (left >= 0)
                rows.push_back({left, Alone, 1});
            left = -1;
            rows.push_back({f, Whole, m_fonts.lineCount(v, ReportFonts::Base, wholeWidth)});
        }
        if (left >= 0)
            rows.push_back({left, Alone, 1});
    }

    // The title's line and padding, plus the 2 mm the painter leaves above its band and 2 mm below
    // it.
    const double titleH = m_fonts.metrics(ReportFonts::Group).lineSpacing() + 2 * m_g.pad + reportMm(4);
    // Fields side by side sit closer together.
    const double gap = m_g.cardColumns < 2 ? m_g.pad : m_g.pad * 0.6;
    double total = titleH + reportMm(3);
    for (const Row &r : rows)
        total += r.lines * m_g.lineSpacing + 2 * gap;
    // No column headings are subtracted, because headings are placed only in table layouts.
    const double freshSpace = m_g.bodyBottom() - m_g.bodyTop(1) - (m_layout.grouped() ? groupHeaderHeight(0, true) : 0);
    if (total + reserveAfter > spaceLeft()) {
        // A card starts on a new page when it would fit there whole, or when
        // not even its title and first line fit here.
        const double firstPart = titleH + (rows.isEmpty() ? 0 : m_g.lineSpacing + 2 * gap);
        // Without keepTogether, a card that is too long starts here and placeLines splits its
        // fields.
        if ((m_layout.keepTogether && total + reserveAfter <= freshSpace) || firstPart > spaceLeft())
            startPage();
    }
    place(Kind::CardTitle, position, 0, 0, 0, titleH);
    for (int i = 0; i < rows.size(); ++i) {
        // The last row carries the card's closing 3 mm and the caller's reserve, so it can move to
        // the next page together with the group footer.
        const double reserve = i + 1 == rows.size() ? reportMm(3) + reserveAfter : 0;
        placeLines(Kind::CardField, position, rows[i].field, rows[i].lines, m_g.lineSpacing, gap, reserve, rows[i].pair);
    }
    // The space after a card belongs to no block.
    m_y += reportMm(3);
}

bool ReportPagination::layoutSome(int entries)
{
    // Nothing more happens until restart.
    if (m_complete)
        return true;
    if (m_pageStarts.isEmpty()) {
        startPage();
        // With no entries, one Nothing block two lines high completes the layout.
        if (m_data.entryCount() == 0) {
            place(Kind::Nothing, 0, 0, 0, 0, m_g.lineSpacing * 2);
            m_complete = true;
            return true;
        }
    }
    const bool table = m_layout.detail == ReportLayout::Detail::Table;
    // Each call places at least one entry, even when entries is 0 or negative.
    const int end = qMin(m_data.entryCount(), m_next + qMax(1, entries));
    while (m_next < end) {
        const int position = m_next;
        int group = -1;
        bool groupStart = false, groupEnd = false;
        if (m_layout.grouped()) {
            group = m_data.groupOf(position);
            groupStart = m_data.groupStarts.at(group) == position;
            // A group ends where the next one begins; the last group ends at the entry count.
            groupEnd = position + 1 == m_data.groupStarts.value(group + 1, m_data.entryCount());
        }
        if (groupStart) {
            // The first group, or a page that holds nothing yet but its headings, needs no new
            // page.
            if (m_layout.groupNewPage && position > 0 && m_blocks.last().kind != Kind::Headings)
                startPage();
            // A group heading never stands alone at the foot of a page.
            const double header = groupHeaderHeight(group, false);
            // A heading is kept with at least the first three lines of a row, or a card's title
            // and two lines.
            const double firstLines = table ? rowHeight(qMin(rowLines(position), 3))
                                            : m_fonts.metrics(ReportFonts::Group).lineSpacing() + 2 * m_g.pad + reportMm(4)
                                                  + m_g.lineSpacing * 2;
            if (header + firstLines > spaceLeft())
                startPage();
            place(Kind::GroupHeader, group, 0, 0, 0, header);
        }
        // The footer's height is reserved after a group's last entry, so that entry moves with the
        // footer rather than leaving it alone on the next page.
        const double reserve = groupEnd ? groupFooterHeight() : 0;
        if (table)
            placeRow(position, reserve);
        else
            placeCard(position, reserve);
        ++m_next;
        if (groupEnd) {
            // The footer still goes to a new page when even it alone does not fit.
            if (groupFooterHeight() > spaceLeft())
                startPage();
            place(Kind::GroupFooter, group, 0, 0, 0, groupFooterHeight());
        }
    }
    // The layout is complete once every entry has been placed.
    m_complete = m_next >= m_data.entryCount();
    return m_complete;
}
