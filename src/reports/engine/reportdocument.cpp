/*
 * Lays out register entries as a paged report and paints its pages. Layout turns the report
 * header, headings, group headers and footers, table rows and card fields into one flat list of
 * blocks, each with a kind, a top and a height, and records at which block each page begins; rows
 * and fields too tall for the space are split into line ranges. Layout runs in steps through
 * layoutSome, so early pages can be painted before the rest exist. Painting measures with the same
 * fonts and widths as layout.
 */
#include "reports/engine/reportdocument.h"
#include "calendar/datecodec.h"

#include <QFontDatabase>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace {

// Shared colours: ink for values, muted for labels and frame text, accent for titles and strong
// rules, rule for thin lines, band for heading and card title grounds, stripe for alternate rows.
const QColor ink(20, 24, 30);
const QColor muted(90, 98, 110);
const QColor accent(31, 58, 95);
const QColor rule(138, 147, 160);
const QColor band(228, 233, 240);
const QColor stripe(244, 246, 249);

// The static is set on the first call, so the font database is asked once per run.
QString familyName()
{
    // DejaVu Sans is installed with the program's packages; any sans serif
    // font stands in where it is missing.
    static const QString family = QFontDatabase::families().contains(QStringLiteral("DejaVu Sans"))
                                      ? QStringLiteral("DejaVu Sans")
                                      : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    return family;
}

// The pair \r\n is replaced first so it becomes one space, not two: "a\r\nb" gives "a b". Text
// without line breaks or tabs is returned as it came.
QString oneLine(const QString &s)
{
    if (!s.contains(QLatin1Char('\n')) && !s.contains(QLatin1Char('\r')) && !s.contains(QLatin1Char('\t')))
        return s;
    QString t = s;
    t.replace(QLatin1String("\r\n"), QLatin1String(" "));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    t.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return t;
}

} // namespace

ReportDocument::ReportDocument(ReportLayout layout, ReportData data)
    : m_layout(std::move(layout)), m_data(std::move(data))
{
    // Paper size in millimetres, swapped for landscape (210 × 297 becomes 297 × 210), then
    // converted to device units; the body is the page less the layout's margins.
    const QSizeF paperMm = QPageSize(m_layout.pageSize).size(QPageSize::Millimeter);
    const QSizeF oriented = m_layout.orientation == QPageLayout::Landscape ? paperMm.transposed() : paperMm;
    m_page = QSizeF(mm(oriented.width()), mm(oriented.height()));
    const QMarginsF &m = m_layout.marginsMm;
    m_body = QRectF(mm(m.left()), mm(m.top()), m_page.width() - mm(m.left()) - mm(m.right()),
                    m_page.height() - mm(m.top()) - mm(m.bottom()));
    setUpFonts();
    const RegisterRows &rows = m_data.rows;
    // m_value holds, for each table column or card field in layout order, the index of its value
    // in an entry, so measuring and painting index by position instead of searching names.
    if (m_layout.detail == ReportLayout::Detail::Table) {
        for (const LayoutColumn &c : m_layout.columns)
            m_value << rows.indexOf(c.field);
    } else {
        for (const LayoutField &f : m_layout.cardFields)
            m_value << rows.indexOf(f.field);
    }
}

QFont ReportDocument::makeFont(double points, bool bold) const
{
    QFont f(familyName());
    f.setStyleHint(QFont::SansSerif);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(true);
    // Points become pixels at DotsPerInch: at 300 dots per inch 10 points give 10 × 300 / 72 =
    // 41.7, rounded to 42; the size never falls below 1 pixel.
    f.setPixelSize(qMax(1, qRound(points * DotsPerInch / 72.0)));
    f.setBold(bold);
    return f;
}

void ReportDocument::setUpFonts()
{
    // Every font scales from the layout's size; for 10 points, small is 8.5, title 19, subtitle
    // 11.5 and group 11.
    const double b = m_layout.fontSize;
    m_fonts.base = makeFont(b, false);
    m_fonts.bold = makeFont(b, true);
    m_fonts.small = makeFont(b * 0.85, false);
    m_fonts.smallBold = makeFont(b * 0.85, true);
    m_fonts.title = makeFont(b * 1.9, true);
    m_fonts.subtitle = makeFont(b * 1.15, false);
    m_fonts.group = makeFont(b * 1.1, true);
    const QFontMetricsF fm(m_fonts.base);
    m_lineSpacing = fm.lineSpacing();
    m_ascent = fm.ascent();
    // Rows are padded above and below by about a fifth of a base line; the running header and
    // footer each take one small line plus 3 mm.
    m_pad = m_lineSpacing * 0.22;
    m_runningHeader = QFontMetricsF(m_fonts.small).lineSpacing() + mm(3);
    m_footer = QFontMetricsF(m_fonts.small).lineSpacing() + mm(3);
}

QPageLayout ReportDocument::pageLayout() const
{
    return QPageLayout(QPageSize(m_layout.pageSize), m_layout.orientation, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

int ReportDocument::pageCount() const
{
    return int(m_pageStarts.size());
}

QStringList ReportDocument::wrap(const QString &text, const QFont &font, double width) const
{
    QStringList out;
    const QFontMetricsF fm(font);
    // Windows line ends are normalised first so each \r\n splits once; an empty paragraph stays as
    // an empty line, so blank lines in a value are counted and drawn.
    const QStringList paragraphs = QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n"))
                                       .split(QLatin1Char('\n'));
    for (const QString &par : paragraphs) {
        // A paragraph that fits is kept as it is; longer ones go through QTextLayout, breaking at
        // word boundaries and inside a word only when it alone is wider than the line, with each
        // piece trimmed.
        if (fm.horizontalAdvance(par) <= width) {
            out << par;
            continue;
        }
        QTextLayout tl(par, font);
        QTextOption opt;
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        tl.setTextOption(opt);
        tl.beginLayout();
        while (true) {
            QTextLine line = tl.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            out << par.mid(line.textStart(), line.textLength()).trimmed();
        }
        tl.endLayout();
    }
    if (out.isEmpty())
        out << QString();
    return out;
}

int ReportDocument::lineCount(const QString &text, const QFont &font, double width) const
{
    // Shortcut for the common single line; it must agree with wrap, because layout heights come
    // from this count while painting draws wrap's lines.
    if (!text.contains(QLatin1Char('\n')) && QFontMetricsF(font).horizontalAdvance(text) <= width)
        return 1;
    return int(wrap(text, font, width).size());
}

// ---- vertical layout -------------------------------------------------------

double ReportDocument::bodyTop(int page) const
{
    // Page 0 opens with the report header instead of the running header, so only later pages
    // reserve room for it.
    return m_body.top() + (page > 0 ? m_runningHeader : 0);
}

double ReportDocument::bodyBottom() const
{
    return m_body.bottom() - m_footer;
}

double ReportDocument::reportHeaderHeight() const
{
    // Sums the lines paintReportHeader draws: title, organisation when shown and present, subtitle
    // or print date, plus 5 mm for the rule and gap below.
    double h = QFontMetricsF(m_fonts.title).lineSpacing();
    if (m_layout.showOrganisation && !m_data.organisation.isEmpty())
        h += QFontMetricsF(m_fonts.subtitle).lineSpacing();
    if (!m_layout.subtitle.isEmpty() || m_layout.showPrintDate)
        h += QFontMetricsF(m_fonts.base).lineSpacing();
    return h + mm(5);
}

double ReportDocument::headingsHeight() const
{
    // Height of the tallest wrapped heading, measured at its column width less the 0.8 mm inset
    // each side that paintHeadings uses, plus padding and 0.6 mm under the band for the rule.
    if (m_layout.detail != ReportLayout::Detail::Table || !m_layout.showHeadings)
        return 0;
    double lines = 1;
    for (const LayoutColumn &c : m_layout.columns)
        lines = qMax<double>(lines, lineCount(c.heading, m_fonts.bold, m_body.width() * c.width - 2 * mm(0.8)));
    return lines * m_lineSpacing + 2 * m_pad + mm(0.6);
}

double ReportDocument::groupHeaderHeight(int group, bool continued) const
{
    // A continued header is the group line alone; a full one adds the group fields' values from
    // the group's first entry, wrapped at the value width paintGroupHeader uses.
    double h = QFontMetricsF(m_fonts.group).lineSpacing() + 2 * m_pad + mm(2);
    if (continued || m_layout.groupFields.isEmpty())
        return h;
    const QFontMetricsF small(m_fonts.small);
    const double labelWidth = m_body.width() * 0.18;
    const double valueWidth = m_body.width() - labelWidth - mm(4);
    const QString *first = m_data.entry(m_data.groupStarts.at(group));
    for (const LayoutField &f : m_layout.groupFields) {
        const QString &v = first[m_data.rows.indexOf(f.field)];
        h += lineCount(v, m_fonts.small, valueWidth) * small.lineSpacing();
    }
    return h + mm(1.5);
}

double ReportDocument::groupFooterHeight() const
{
    return m_lineSpacing + 2 * m_pad + mm(3);
}

int ReportDocument::rowLines(int position) const
{
    // Only wrapping columns can add lines; the others are drawn as one line, shortened with an
    // ellipsis, so a row holding only such columns is one line high.
    const QString *values = m_data.entry(position);
    int lines = 1;
    for (int c = 0; c < m_layout.columns.size(); ++c) {
        const LayoutColumn &col = m_layout.columns.at(c);
        if (!col.wrap)
            continue;
        const double width = m_body.width() * col.width - 2 * mm(0.8);
        lines = qMax(lines, lineCount(values[m_value.at(c)], m_fonts.base, width));
    }
    return lines;
}

double ReportDocument::rowHeight(int lines) const
{
    return lines * m_lineSpacing + 2 * m_pad;
}

void ReportDocument::place(Kind kind, int index, int sub, int firstLine, int lines, double h)
{
    m_blocks.push_back(Block{kind, index, sub, firstLine, lines, float(m_y), float(h)});
    m_y += h;
}

void ReportDocument::startPage()
{
    // The page's first block index is recorded before anything is placed, so paintPage can find
    // the page's range.
    const int page = int(m_pageStarts.size());
    m_pageStarts.push_back(int(m_blocks.size()));
    m_y = bodyTop(page);
    if (page == 0)
        place(Kind::ReportHeader, 0, 0, 0, 0, reportHeaderHeight());
    if (m_layout.detail == ReportLayout::Detail::Table && m_layout.showHeadings)
        place(Kind::Headings, 0, 0, 0, 0, headingsHeight());
    // A group that runs on from the page before carries its name on.
    if (m_layout.grouped() && m_next < m_data.entryCount()) {
        const int group = m_data.groupOf(m_next);
        if (group >= 0 && m_data.groupStarts.at(group) != m_next)
            place(Kind::GroupContinued, group, 0, 0, 0, groupHeaderHeight(group, true));
    }
}

void ReportDocument::placeLines(Kind kind, int index, int sub, int totalLines, double lineH, double pad,
                                double reserveAfter, double minFirst)
{
    Q_UNUSED(minFirst);
    const double whole = totalLines * lineH + 2 * pad;
    // freshSpace is the room on a new later page after its running header, headings and a
    // continued group header; a block that would fit there, with what must follow it, moves there
    // instead of starting here.
    const double freshSpace = bodyBottom() - bodyTop(1) - headingsHeight()
                              - (m_layout.grouped() ? groupHeaderHeight(0, true) : 0);
    // reserveAfter keeps room for what must follow, such as a group footer, so that is not left
    // alone on the next page.
    if (whole + reserveAfter > spaceLeft() && whole + reserveAfter <= freshSpace)
        startPage();
    if (whole <= spaceLeft()) {
        place(kind, index, sub, 0, totalLines, whole);
        return;
    }
    // Taller than a page: as many lines as fit on each page.
    int first = 0;
    // Each piece records its first line and count so painting draws just that slice: with 30 lines
    // and room for 12, the first piece takes 12 and the next page takes the rest, or as many as
    // fit. Each piece holds at least one line even if it overruns, so the loop ends.
    while (first < totalLines) {
        int fit = int(std::floor((spaceLeft() - 2 * pad) / lineH));
        if (fit < 1) {
            startPage();
            fit = qMax(1, int(std::floor((spaceLeft() - 2 * pad) / lineH)));
        }
        const int n = qMin(fit, totalLines - first);
        place(kind, index, sub, first, n, n * lineH + 2 * pad);
        first += n;
    }
}

void ReportDocument::placeRow(int position, double reserveAfter)
{
    placeLines(Kind::Row, position, 0, rowLines(position), m_lineSpacing, m_pad, reserveAfter, 0);
}

void ReportDocument::cardFieldLayout(double &labelWidth, double &valueX, double &valueWidth) const
{
    // Labels take 26% of the body; values start 2 mm after them and stop 1 mm short of the right
    // edge. Placing and painting both call this, so their line counts match.
    labelWidth = m_body.width() * 0.26;
    valueX = m_body.left() + labelWidth + mm(2);
    valueWidth = m_body.right() - valueX - mm(1);
}

QVector<int> ReportDocument::cardFieldsShown(int position) const
{
    // Fields without a value are left out of a card.
    QVector<int> shown;
    // The sub of a CardField block is an index into cardFields, taken from this list.
    const QString *values = m_data.entry(position);
    for (int f = 0; f < m_layout.cardFields.size(); ++f)
        if (!values[m_value.at(f)].trimmed().isEmpty())
            shown << f;
    return shown;
}

void ReportDocument::placeCard(int position, double reserveAfter)
{
    double labelWidth, valueX, valueWidth;
    cardFieldLayout(labelWidth, valueX, valueWidth);
    const QString *values = m_data.entry(position);
    // The title block includes 4 mm of space, 2 mm of it above the band paintCardTitle draws.
    const double titleH = QFontMetricsF(m_fonts.group).lineSpacing() + 2 * m_pad + mm(4);
    const double gap = m_pad;
    const QVector<int> shown = cardFieldsShown(position);
    QVector<int> lines;
    // total counts the title, each shown field with its padding and the 3 mm gap after the card.
    double total = titleH + mm(3);
    for (int f : shown) {
        lines << lineCount(values[m_value.at(f)], m_fonts.base, valueWidth);
        total += lines.last() * m_lineSpacing + 2 * gap;
    }
    const double freshSpace = bodyBottom() - bodyTop(1) - (m_layout.grouped() ? groupHeaderHeight(0, true) : 0);
    if (total + reserveAfter > spaceLeft()) {
        // A card starts on a new page when it would fit there whole, or when
        // not even its title and first line fit here.
        const double firstPart = titleH + (lines.isEmpty() ? 0 : m_lineSpacing + 2 * gap);
        // With keepTogether off, or when the card is taller than a fresh page, a card that does
        // not fit still starts here if its title and first line do, and its fields flow onto the
        // next page.
        if ((m_layout.keepTogether && total + reserveAfter <= freshSpace) || firstPart > spaceLeft())
            startPage();
    }
    place(Kind::CardTitle, position, 0, 0, 0, titleH);
    for (int i = 0; i < shown.size(); ++i) {
        // Only the last field reserves the closing gap and what must follow the card, so earlier
        // fields may break across pages freely.
        const double reserve = i + 1 == shown.size() ? mm(3) + reserveAfter : 0;
        placeLines(Kind::CardField, position, shown[i], lines[i], m_lineSpacing, gap, reserve, 0);
    }
    m_y += mm(3);
}

bool ReportDocument::layoutSome(int entries)
{
    if (m_complete)
        return true;
    // The first call opens page 0; with no entries a single Nothing block is placed and layout is
    // complete at once.
    if (m_pageStarts.isEmpty()) {
        startPage();
        if (m_data.entryCount() == 0) {
            place(Kind::Nothing, 0, 0, 0, 0, m_lineSpacing * 2);
            m_complete = true;
            return true;
        }
    }
    const bool table = m_layout.detail == ReportLayout::Detail::Table;
    // At least one entry is placed per call, so a count of 0 still makes progress.
    const int end = qMin(m_data.entryCount(), m_next + qMax(1, entries));
    while (m_next < end) {
        const int position = m_next;
        int group = -1;
        bool groupStart = false, groupEnd = false;
        if (m_layout.grouped()) {
            group = m_data.groupOf(position);
            groupStart = m_data.groupStarts.at(group) == position;
            // A group ends where the next one starts; the last ends at the entry count. With
            // groupStarts 0, 4, 9 and 12 entries, entries 3, 8 and 11 end groups.
            groupEnd = position + 1 == m_data.groupStarts.value(group + 1, m_data.entryCount());
        }
        if (groupStart) {
            // With groupNewPage, each later group opens a page, except when the page has just
            // begun, seen from headings being the last block.
            if (m_layout.groupNewPage && position > 0 && m_blocks.last().kind != Kind::Headings)
                startPage();
            // A group heading never stands alone at the foot of a page.
            const double header = groupHeaderHeight(group, false);
            // The header is kept with the start of its group: up to three lines of the first row
            // in a table, or a card title and two lines; if these do not fit, both move on.
            const double firstLines = table ? rowHeight(qMin(rowLines(position), 3))
                                            : QFontMetricsF(m_fonts.group).lineSpacing() + 2 * m_pad + mm(4)
                                                  + m_lineSpacing * 2;
            if (header + firstLines > spaceLeft())
                startPage();
            place(Kind::GroupHeader, group, 0, 0, 0, header);
        }
        // The last entry of a group reserves the footer's height so the footer stays with it.
        const double reserve = groupEnd ? groupFooterHeight() : 0;
        if (table)
            placeRow(position, reserve);
        else
            placeCard(position, reserve);
        ++m_next;
        if (groupEnd) {
            // A footer that still does not fit goes to the next page.
            if (groupFooterHeight() > spaceLeft())
                startPage();
            place(Kind::GroupFooter, group, 0, 0, 0, groupFooterHeight());
        }
    }
    m_complete = m_next >= m_data.entryCount();
    return m_complete;
}

void ReportDocument::layoutAll()
{
    while (!layoutSome(5000)) {
    }
}

// ---- texts -----------------------------------------------------------------

QString ReportDocument::entryCountText() const
{
    const int n = m_data.entryCount();
    if (n == 0)
        return QStringLiteral("No entries");
    return n == 1 ? QStringLiteral("1 entry") : QStringLiteral("%1 entries").arg(QLocale::system().toString(n));
}

QString ReportDocument::pageNumberText(int page) const
{
    // While layout runs the total is not known, so page 3 shows "Page 3 of …".
    if (!m_complete)
        return QStringLiteral("Page %1 of …").arg(page + 1);
    return QStringLiteral("Page %1 of %2").arg(page + 1).arg(pageCount());
}

static QString fillIn(QString text, const QString &value, int count)
{
    // A blank value reads (none); others are flattened to one line so a header stays on its line.
    text.replace(QLatin1String("{value}"), value.trimmed().isEmpty() ? QStringLiteral("(none)") : oneLine(value));
    text.replace(QLatin1String("{count}"), QString::number(count));
    return text;
}

QString ReportDocument::groupHeaderText(int group, bool continued) const
{
    // A group's value is that of its first entry in the grouping column.
    const QString value = m_data.entry(m_data.groupStarts.at(group))[m_data.groupColumn];
    const QString text = fillIn(m_layout.groupHeader, value, m_data.groupSize(group));
    return continued ? text + QStringLiteral(" (continued)") : text;
}

QString ReportDocument::groupFooterText(int group) const
{
    const int n = m_data.groupSize(group);
    QString text = m_layout.groupFooter;
    // Only the exact text "{count} entries" is made singular: a footer of "{count} entries" for
    // one entry reads "1 entry".
    if (n == 1)
        text.replace(QLatin1String("{count} entries"), QLatin1String("1 entry"));
    const QString value = m_data.entry(m_data.groupStarts.at(group))[m_data.groupColumn];
    return fillIn(text, value, n);
}

QVector<ReportDocument::ExportColumn> ReportDocument::exportColumns() const
{
    QVector<ExportColumn> out;
    const RegisterRows &rows = m_data.rows;
    bool groupShown = false;
    // In a table the group field leads when grouped and not already a column, headed by its name
    // with underscores made spaces, e.g. Office_Department as Office Department.
    if (m_layout.detail == ReportLayout::Detail::Table) {
        for (const LayoutColumn &c : m_layout.columns)
            groupShown = groupShown || c.field == m_layout.groupField;
        if (m_layout.grouped() && !groupShown) {
            QString heading = m_layout.groupField;
            out.push_back({m_layout.groupField, heading.replace(QLatin1Char('_'), QLatin1Char(' ')).trimmed(),
                           rows.indexOf(m_layout.groupField)});
        }
        for (const LayoutColumn &c : m_layout.columns)
            out.push_back({c.field, c.heading, rows.indexOf(c.field)});
    } else {
        // Cards export the group field, then the card title field unless it is the group field,
        // then the card fields with their labels.
        if (m_layout.grouped()) {
            QString heading = m_layout.groupField;
            out.push_back({m_layout.groupField, heading.replace(QLatin1Char('_'), QLatin1Char(' ')).trimmed(),
                           rows.indexOf(m_layout.groupField)});
        }
        if (!m_layout.cardTitle.isEmpty() && m_layout.cardTitle != m_layout.groupField) {
            QString heading = m_layout.cardTitle;
            out.push_back({m_layout.cardTitle, heading.replace(QLatin1Char('_'), QLatin1Char(' ')).trimmed(),
                           rows.indexOf(m_layout.cardTitle)});
        }
        for (const LayoutField &f : m_layout.cardFields)
            out.push_back({f.field, f.label, rows.indexOf(f.field)});
    }
    return out;
}

// ---- painting --------------------------------------------------------------

void ReportDocument::drawCell(QPainter &p, const QString &text, const QFont &font, double x, double width,
                              double baseline, Qt::Alignment align) const
{
    if (text.isEmpty())
        return;
    const QFontMetricsF fm(font);
    QString shown = oneLine(text);
    double advance = fm.horizontalAdvance(shown);
    // Text wider than the cell is cut with an ellipsis at the right; alignment then uses the width
    // actually drawn, so right-aligned text ends at the cell's edge.
    if (advance > width) {
        shown = fm.elidedText(shown, Qt::ElideRight, width);
        advance = fm.horizontalAdvance(shown);
    }
    if (align & Qt::AlignRight)
        x += width - advance;
    else if (align & Qt::AlignHCenter)
        x += (width - advance) / 2;
    if (p.font() != font)
        p.setFont(font);
    p.drawText(QPointF(x, baseline), shown);
}

void ReportDocument::paintFrame(QPainter &p, int page) const
{
    const QFontMetricsF small(m_fonts.small);
    p.setPen(QPen(rule, mm(0.2)));
    // Later pages show the title in the left 60% and, when shown, the organisation right-aligned
    // in the remaining 40%, with a rule under them.
    if (page > 0) {
        // Running header: the report's title and the organisation.
        const double baseline = m_body.top() + small.ascent();
        p.setPen(muted);
        drawCell(p, m_layout.title, m_fonts.smallBold, m_body.left(), m_body.width() * 0.6, baseline, Qt::AlignLeft);
        if (m_layout.showOrganisation)
            drawCell(p, m_data.organisation, m_fonts.small, m_body.left() + m_body.width() * 0.6,
                     m_body.width() * 0.4, baseline, Qt::AlignRight);
        p.setPen(QPen(rule, mm(0.2)));
        const double y = m_body.top() + small.lineSpacing() + mm(1);
        p.drawLine(QPointF(m_body.left(), y), QPointF(m_body.right(), y));
    }
    // Page footer: entry count, the layout's text and the page number.
    const double lineY = bodyBottom() + mm(1.5);
    p.setPen(QPen(rule, mm(0.2)));
    p.drawLine(QPointF(m_body.left(), lineY), QPointF(m_body.right(), lineY));
    const double baseline = lineY + mm(1) + small.ascent();
    p.setPen(muted);
    const double third = m_body.width() / 3;
    if (m_layout.showEntryCount)
        drawCell(p, entryCountText(), m_fonts.small, m_body.left(), third, baseline, Qt::AlignLeft);
    drawCell(p, m_layout.footerText, m_fonts.small, m_body.left() + third, third, baseline, Qt::AlignHCenter);
    if (m_layout.showPageNumbers)
        drawCell(p, pageNumberText(page), m_fonts.small, m_body.left() + 2 * third, third, baseline, Qt::AlignRight);
}

void ReportDocument::paintReportHeader(QPainter &p, const Block &b) const
{
    // Draws in the order reportHeaderHeight measured: organisation, title, then subtitle on the
    // left 65% and print date on the right 35%, with the rule 1.5 mm below.
    double y = b.y;
    if (m_layout.showOrganisation && !m_data.organisation.isEmpty()) {
        const QFontMetricsF fm(m_fonts.subtitle);
        p.setPen(muted);
        drawCell(p, m_data.organisation, m_fonts.subtitle, m_body.left(), m_body.width(), y + fm.ascent(), Qt::AlignLeft);
        y += fm.lineSpacing();
    }
    const QFontMetricsF tfm(m_fonts.title);
    p.setPen(accent);
    drawCell(p, m_layout.title, m_fonts.title, m_body.left(), m_body.width(), y + tfm.ascent(), Qt::AlignLeft);
    y += tfm.lineSpacing();
    if (!m_layout.subtitle.isEmpty() || m_layout.showPrintDate) {
        const QFontMetricsF fm(m_fonts.base);
        p.setPen(ink);
        drawCell(p, m_layout.subtitle, m_fonts.base, m_body.left(), m_body.width() * 0.65, y + fm.ascent(), Qt::AlignLeft);
        if (m_layout.showPrintDate) {
            const QDate d = m_data.printDate;
            drawCell(p, QStringLiteral("Printed %1").arg(DateCodec::display(d.day(), d.month(), d.year())),
                     m_fonts.base, m_body.left() + m_body.width() * 0.65, m_body.width() * 0.35, y + fm.ascent(),
                     Qt::AlignRight);
        }
        y += fm.lineSpacing();
    }
    p.setPen(QPen(accent, mm(0.5)));
    const double ruleY = y + mm(1.5);
    p.drawLine(QPointF(m_body.left(), ruleY), QPointF(m_body.right(), ruleY));
}

void ReportDocument::paintHeadings(QPainter &p, const Block &b) const
{
    // The band stops 0.6 mm short of the block's foot, the room headingsHeight added for the rule.
    const double h = b.h - mm(0.6);
    p.fillRect(QRectF(m_body.left(), b.y, m_body.width(), h), band);
    p.setPen(QPen(rule, mm(0.25)));
    p.drawLine(QPointF(m_body.left(), b.y + h), QPointF(m_body.right(), b.y + h));
    p.setPen(ink);
    double x = m_body.left();
    const double inset = mm(0.8);
    for (const LayoutColumn &c : m_layout.columns) {
        const double w = m_body.width() * c.width;
        const QStringList lines = wrap(c.heading, m_fonts.bold, w - 2 * inset);
        for (int i = 0; i < lines.size(); ++i)
            drawCell(p, lines[i], m_fonts.bold, x + inset, w - 2 * inset, b.y + m_pad + m_ascent + i * m_lineSpacing,
                     c.align);
        x += w;
    }
}

void ReportDocument::paintRow(QPainter &p, const Block &b) const
{
    // Stripes follow the entry's position, so every second entry is shaded, and each piece of a
    // split row is shaded alike.
    if (m_layout.stripes && (b.index % 2) == 1)
        p.fillRect(QRectF(m_body.left(), b.y, m_body.width(), b.h), stripe);
    p.setPen(ink);
    const QString *values = m_data.entry(b.index);
    const double inset = mm(0.8);
    const double top = b.y + m_pad + m_ascent;
    double x = m_body.left();
    for (int c = 0; c < m_layout.columns.size(); ++c) {
        const LayoutColumn &col = m_layout.columns.at(c);
        const double w = m_body.width() * col.width;
        const QString &v = values[m_value.at(c)];
        // A non-wrapping value appears only in a row's first piece; a wrapping one that fits one
        // line skips wrap, otherwise only this piece's slice of its lines is drawn.
        if (!col.wrap) {
            if (b.firstLine == 0)
                drawCell(p, v, m_fonts.base, x + inset, w - 2 * inset, top, col.align);
        } else if (b.firstLine == 0 && b.lines >= 1 && lineCount(v, m_fonts.base, w - 2 * inset) == 1) {
            drawCell(p, v, m_fonts.base, x + inset, w - 2 * inset, top, col.align);
        } else {
            const QStringList lines = wrap(v, m_fonts.base, w - 2 * inset);
            for (int i = 0; i < b.lines && b.firstLine + i < lines.size(); ++i)
                drawCell(p, lines.at(b.firstLine + i), m_fonts.base, x + inset, w - 2 * inset,
                         top + i * m_lineSpacing, col.align);
        }
        x += w;
    }
}

void ReportDocument::paintCardTitle(QPainter &p, const Block &b) const
{
    const QFontMetricsF fm(m_fonts.group);
    const double top = b.y + mm(2);
    const double h = fm.lineSpacing() + 2 * m_pad;
    p.fillRect(QRectF(m_body.left(), top, m_body.width(), h), band);
    p.setPen(QPen(accent, mm(0.4)));
    p.drawLine(QPointF(m_body.left(), top), QPointF(m_body.right(), top));
    p.setPen(accent);
    // An empty cardTitle leaves the title blank; the right fifth shows the entry's place, e.g. "3
    // of 40" for the third of 40 entries.
    const QString title = m_layout.cardTitle.isEmpty()
                              ? QString()
                              : m_data.entry(b.index)[m_data.rows.indexOf(m_layout.cardTitle)];
    const double numberWidth = m_body.width() * 0.2;
    drawCell(p, title, m_fonts.group, m_body.left() + mm(1.5), m_body.width() - numberWidth - mm(3),
             top + m_pad + fm.ascent(), Qt::AlignLeft);
    p.setPen(muted);
    drawCell(p, QStringLiteral("%1 of %2").arg(b.index + 1).arg(m_data.entryCount()), m_fonts.small,
             m_body.right() - numberWidth - mm(1.5), numberWidth, top + m_pad + fm.ascent(), Qt::AlignRight);
}

void ReportDocument::paintCardField(QPainter &p, const Block &b) const
{
    double labelWidth, valueX, valueWidth;
    cardFieldLayout(labelWidth, valueX, valueWidth);
    const double top = b.y + m_pad + m_ascent;
    if (b.firstLine == 0) {
        p.setPen(muted);
        drawCell(p, m_layout.cardFields.at(b.sub).label, m_fonts.bold, m_body.left() + mm(1.5), labelWidth - mm(1.5),
                 top, Qt::AlignLeft);
    }
    p.setPen(ink);
    const QString &v = m_data.entry(b.index)[m_value.at(b.sub)];
    const QStringList lines = wrap(v, m_fonts.base, valueWidth);
    for (int i = 0; i < b.lines && b.firstLine + i < lines.size(); ++i)
        drawCell(p, lines.at(b.firstLine + i), m_fonts.base, valueX, valueWidth, top + i * m_lineSpacing, Qt::AlignLeft);
    p.setPen(QPen(band, mm(0.2)));
    p.drawLine(QPointF(m_body.left(), b.y + b.h), QPointF(m_body.right(), b.y + b.h));
}

void ReportDocument::paintGroupHeader(QPainter &p, const Block &b) const
{
    const bool continued = b.kind == Kind::GroupContinued;
    const QFontMetricsF fm(m_fonts.group);
    const double top = b.y + mm(2);
    p.setPen(accent);
    drawCell(p, groupHeaderText(b.index, continued), m_fonts.group, m_body.left(), m_body.width(),
             top + m_pad + fm.ascent(), Qt::AlignLeft);
    double y = top + fm.lineSpacing() + 2 * m_pad;
    // Group field lines advance y one small line at a time, matching the count groupHeaderHeight
    // added; the closing rule sits 0.5 mm above the block's foot.
    if (!continued && !m_layout.groupFields.isEmpty()) {
        const QFontMetricsF small(m_fonts.small);
        const double labelWidth = m_body.width() * 0.18;
        const double valueX = m_body.left() + labelWidth + mm(4);
        const double valueWidth = m_body.width() - labelWidth - mm(4);
        const QString *first = m_data.entry(m_data.groupStarts.at(b.index));
        for (const LayoutField &f : m_layout.groupFields) {
            const QStringList lines = wrap(first[m_data.rows.indexOf(f.field)], m_fonts.small, valueWidth);
            p.setPen(muted);
            drawCell(p, f.label, m_fonts.smallBold, m_body.left() + mm(4), labelWidth, y + small.ascent(), Qt::AlignLeft);
            p.setPen(ink);
            for (const QString &line : lines) {
                drawCell(p, line, m_fonts.small, valueX, valueWidth, y + small.ascent(), Qt::AlignLeft);
                y += small.lineSpacing();
            }
        }
    }
    p.setPen(QPen(accent, mm(0.3)));
    p.drawLine(QPointF(m_body.left(), b.y + b.h - mm(0.5)), QPointF(m_body.right(), b.y + b.h - mm(0.5)));
}

void ReportDocument::paintBlock(QPainter &p, const Block &b) const
{
    switch (b.kind) {
    case Kind::ReportHeader: paintReportHeader(p, b); break;
    case Kind::Headings: paintHeadings(p, b); break;
    case Kind::GroupHeader:
    case Kind::GroupContinued: paintGroupHeader(p, b); break;
    case Kind::Row: paintRow(p, b); break;
    case Kind::CardTitle: paintCardTitle(p, b); break;
    case Kind::CardField: paintCardField(p, b); break;
    // The footer text sits right-aligned under a thin rule 0.5 mm into its block.
    case Kind::GroupFooter: {
        p.setPen(QPen(rule, mm(0.2)));
        const double y = b.y + mm(0.5);
        p.drawLine(QPointF(m_body.left(), y), QPointF(m_body.right(), y));
        p.setPen(accent);
        drawCell(p, groupFooterText(b.index), m_fonts.bold, m_body.left(), m_body.width(),
                 y + m_pad + m_ascent, Qt::AlignRight);
        break;
    }
    case Kind::Nothing:
        p.setPen(muted);
        drawCell(p, QStringLiteral("No entries match this selection."), m_fonts.base, m_body.left(), m_body.width(),
                 b.y + m_lineSpacing + m_ascent, Qt::AlignLeft);
        break;
    }
}

void ReportDocument::paintPage(QPainter &p, int page) const
{
    if (page < 0 || page >= pageCount())
        return;
    const int first = m_pageStarts.at(page);
    // The last page runs to the end of the block list, which may still grow while layout is
    // incomplete.
    const int end = page + 1 < m_pageStarts.size() ? m_pageStarts.at(page + 1) : int(m_blocks.size());
    p.save();
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(m_fonts.base);
    for (int i = first; i < end; ++i)
        paintBlock(p, m_blocks.at(i));
    paintFrame(p, page);
    p.restore();
}
