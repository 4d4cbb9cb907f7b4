#include "data/reports/engine/reportdocument.h"

#include <QFontDatabase>
#include <QPainter>
#include <QGlyphRun>
#include <QTextLayout>
#include <cmath>

namespace {

const QColor ink(20, 24, 30);
const QColor muted(90, 98, 110);
const QColor accent(31, 58, 95);
const QColor rule(138, 147, 160);
const QColor band(228, 233, 240);
const QColor stripe(244, 246, 249);

QString familyName()
{
    // DejaVu Sans is installed with the program's packages; any sans serif
    // font stands in where it is missing.
    static const QString family = QFontDatabase::families().contains(QStringLiteral("DejaVu Sans"))
                                      ? QStringLiteral("DejaVu Sans")
                                      : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    return family;
}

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

// A date as the register shows dates: 05,Mar,1998.
QString displayDate(const QDate &d)
{
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (!d.isValid())
        return {};
    return QStringLiteral("%1,%2,%3").arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(QLatin1String(months[d.month() - 1])).arg(d.year());
}

} // namespace

ReportDocument::ReportDocument(ReportLayout layout, ReportData data)
    : m_layout(std::move(layout)), m_data(std::move(data))
{
    const QSizeF paperMm = QPageSize(m_layout.pageSize).size(QPageSize::Millimeter);
    const QSizeF oriented = m_layout.orientation == QPageLayout::Landscape ? paperMm.transposed() : paperMm;
    m_page = QSizeF(mm(oriented.width()), mm(oriented.height()));
    const QMarginsF &m = m_layout.marginsMm;
    m_body = QRectF(mm(m.left()), mm(m.top()), m_page.width() - mm(m.left()) - mm(m.right()),
                    m_page.height() - mm(m.top()) - mm(m.bottom()));
    setUpFonts();
    const RegisterRows &rows = m_data.rows;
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
    f.setPixelSize(qMax(1, qRound(points * DotsPerInch / 72.0)));
    f.setBold(bold);
    return f;
}

void ReportDocument::setUpFonts()
{
    const double b = m_layout.fontSize;
    const struct { double size; bool bold; } sizes[FontCount] = {
        {b, false}, {b, true}, {b * 0.85, false}, {b * 0.85, true}, {b * 1.9, true}, {b * 1.15, false}, {b * 1.1, true}};
    for (int i = 0; i < FontCount; ++i) {
        m_fonts[i].font = makeFont(sizes[i].size, sizes[i].bold);
        m_fonts[i].metrics = std::make_unique<QFontMetricsF>(m_fonts[i].font);
        m_fonts[i].advance.fill(-1);
    }
    const QFontMetricsF &fm = metrics(Base);
    m_lineSpacing = fm.lineSpacing();
    m_ascent = fm.ascent();
    m_pad = m_lineSpacing * 0.22;
    m_runningHeader = metrics(Small).lineSpacing() + mm(3);
    m_footer = metrics(Small).lineSpacing() + mm(3);
}

// Width of a text of the alphabets that are set one glyph per character,
// from the font's own advances, as shape() sets it; -1 when the text must be
// shaped to be measured.
double ReportDocument::quickWidth(Font font, QStringView text) const
{
    FontData &f = m_fonts[font];
    double sum = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= f.advance.size() || u < 0x20 || c.category() == QChar::Mark_NonSpacing)
            return -1;
        double &a = f.advance[u];
        if (a == -1) {
            if (!f.raw.isValid())
                f.raw = QRawFont::fromFont(f.font);
            const QList<quint32> g = f.raw.glyphIndexesForString(QString(c));
            // -2: not in the font, so the text needs a fallback font.
            a = g.size() == 1 && g.first() != 0
                    ? f.raw.advancesForGlyphIndexes(g, QRawFont::UseDesignMetrics).value(0).x()
                    : -2;
        }
        if (a < 0)
            return -1;
        sum += a;
    }
    return sum;
}

// Shapes a text into glyphs. Texts of the alphabets that are set one glyph
// per character, all of whose characters the font has, take the font's own
// glyphs and advances directly; any other text goes through full shaping.
ReportDocument::Shaped ReportDocument::shape(Font font, const QString &text) const
{
    FontData &f = m_fonts[font];
    Shaped s;
    bool simple = true;
    for (QChar c : text)
        if (c.unicode() >= f.advance.size() || c.unicode() < 0x20 || c.category() == QChar::Mark_NonSpacing) {
            simple = false;
            break;
        }
    if (simple) {
        if (!f.raw.isValid())
            f.raw = QRawFont::fromFont(f.font);
        QList<quint32> glyphs = f.raw.glyphIndexesForString(text);
        if (!glyphs.contains(0u) && glyphs.size() == text.size()) {
            const QList<QPointF> advances = f.raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
            QList<QPointF> positions;
            positions.reserve(glyphs.size());
            double x = 0;
            for (const QPointF &a : advances) {
                positions << QPointF(x, 0);
                x += a.x();
            }
            QGlyphRun run;
            run.setRawFont(f.raw);
            run.setGlyphIndexes(glyphs);
            run.setPositions(positions);
            s.runs << run;
            s.advance = x;
            s.ascent = 0;   // positions are on the baseline
            return s;
        }
    }
    QTextLayout layout(text, f.font);
    layout.setCacheEnabled(false);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setNumColumns(int(text.size()) + 1);
        s.advance = line.naturalTextWidth();
        s.ascent = line.ascent();
    }
    layout.endLayout();
    s.runs = layout.glyphRuns();
    return s;
}

const ReportDocument::Shaped &ReportDocument::shaped(Font font, const QString &text) const
{
    FontData &f = m_fonts[font];
    auto it = f.shaped.constFind(text);
    if (it != f.shaped.constEnd())
        return *it;
    // Texts repeat (types, places, names): each is shaped once. The cache is
    // emptied when it grows large.
    if (text.size() > 32) {
        f.scratch = shape(font, text);
        return f.scratch;
    }
    if (f.shaped.size() > 20000)
        f.shaped.clear();
    return *f.shaped.insert(text, shape(font, text));
}

const QFontMetricsF &ReportDocument::metrics(Font font) const
{
    return *m_fonts[font].metrics;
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

QStringList ReportDocument::wrap(const QString &text, Font font, double width) const
{
    QStringList out;
    const QStringList paragraphs = QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n"))
                                       .split(QLatin1Char('\n'));
    for (const QString &par : paragraphs) {
        const double quick = quickWidth(font, par);
        if (quick >= 0) {
            if (quick <= width)
                out << par;
            else
                wrapSimple(par, font, width, out);
            continue;
        }
        if (shaped(font, par).advance <= width) {
            out << par;
            continue;
        }
        QTextLayout tl(par, m_fonts[font].font);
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

int ReportDocument::lineCount(const QString &text, Font font, double width) const
{
    if (!text.contains(QLatin1Char('\n'))) {
        const double quick = quickWidth(font, text);
        if (quick >= 0 ? quick <= width : shaped(font, text).advance <= width)
            return 1;
    }
    return int(wrap(text, font, width).size());
}

// Breaks a text of simple alphabets into lines at blanks, a word wider than
// the line at any character; the same widths shape() sets it with.
void ReportDocument::wrapSimple(const QString &text, Font font, double width, QStringList &out) const
{
    const FontData &f = m_fonts[font];
    const qsizetype n = text.size();
    qsizetype start = 0;
    while (start < n) {
        while (start < n && text.at(start) == QLatin1Char(' '))
            ++start;
        if (start >= n)
            break;
        double x = 0;
        qsizetype i = start, lastBreak = -1;
        while (i < n) {
            const double a = f.advance[text.at(i).unicode()];
            if (x + a > width && i > start)
                break;
            if (text.at(i) == QLatin1Char(' '))
                lastBreak = i;
            x += a;
            ++i;
        }
        qsizetype end = i;
        if (i < n && lastBreak > start && text.at(i) != QLatin1Char(' '))
            end = lastBreak;
        out << text.mid(start, end - start).trimmed();
        start = end;
    }
}

// ---- vertical layout -------------------------------------------------------

double ReportDocument::bodyTop(int page) const
{
    return m_body.top() + (page > 0 ? m_runningHeader : 0);
}

double ReportDocument::bodyBottom() const
{
    return m_body.bottom() - m_footer;
}

double ReportDocument::reportHeaderHeight() const
{
    double h = metrics(Title).lineSpacing();
    if (m_layout.showOrganisation && !m_data.organisation.isEmpty())
        h += metrics(Subtitle).lineSpacing();
    if (!m_layout.subtitle.isEmpty() || m_layout.showPrintDate)
        h += metrics(Base).lineSpacing();
    return h + mm(5);
}

double ReportDocument::headingsHeight() const
{
    if (m_layout.detail != ReportLayout::Detail::Table || !m_layout.showHeadings)
        return 0;
    double lines = 1;
    for (const LayoutColumn &c : m_layout.columns)
        lines = qMax<double>(lines, lineCount(c.heading, Bold, m_body.width() * c.width - 2 * mm(0.8)));
    return lines * m_lineSpacing + 2 * m_pad + mm(0.6);
}

double ReportDocument::groupHeaderHeight(int group, bool continued) const
{
    double h = metrics(Group).lineSpacing() + 2 * m_pad + mm(2);
    if (continued || m_layout.groupFields.isEmpty())
        return h;
    const QFontMetricsF &small = metrics(Small);
    const double labelWidth = m_body.width() * 0.18;
    const double valueWidth = m_body.width() - labelWidth - mm(4);
    const QString *first = m_data.entry(m_data.groupStarts.at(group));
    for (const LayoutField &f : m_layout.groupFields) {
        const QString &v = first[m_data.rows.indexOf(f.field)];
        if (!v.trimmed().isEmpty())
            h += lineCount(v, Small, valueWidth) * small.lineSpacing();
    }
    return h + mm(1.5);
}

double ReportDocument::groupFooterHeight() const
{
    return m_lineSpacing + 2 * m_pad + mm(3);
}

int ReportDocument::rowLines(int position) const
{
    const QString *values = m_data.entry(position);
    int lines = 1;
    for (int c = 0; c < m_layout.columns.size(); ++c) {
        const LayoutColumn &col = m_layout.columns.at(c);
        if (!col.wrap)
            continue;
        const double width = m_body.width() * col.width - 2 * mm(0.8);
        lines = qMax(lines, lineCount(values[m_value.at(c)], Base, width));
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
                                double reserveAfter)
{
    const double whole = totalLines * lineH + 2 * pad;
    const double freshSpace = bodyBottom() - bodyTop(1) - headingsHeight()
                              - (m_layout.grouped() ? groupHeaderHeight(0, true) : 0);
    if (whole + reserveAfter > spaceLeft() && whole + reserveAfter <= freshSpace)
        startPage();
    if (whole <= spaceLeft()) {
        place(kind, index, sub, 0, totalLines, whole);
        return;
    }
    // Taller than a page: as many lines as fit on each page.
    int first = 0;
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
    placeLines(Kind::Row, position, 0, rowLines(position), m_lineSpacing, m_pad, reserveAfter);
}

void ReportDocument::cardFieldLayout(double &labelWidth, double &valueX, double &valueWidth) const
{
    labelWidth = m_body.width() * 0.26;
    valueX = m_body.left() + labelWidth + mm(2);
    valueWidth = m_body.right() - valueX - mm(1);
}

QVector<int> ReportDocument::cardFieldsShown(int position) const
{
    // Fields without a value are left out of a card.
    QVector<int> shown;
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
    const double titleH = metrics(Group).lineSpacing() + 2 * m_pad + mm(4);
    const double gap = m_pad;
    const QVector<int> shown = cardFieldsShown(position);
    QVector<int> lines;
    double total = titleH + mm(3);
    for (int f : shown) {
        lines << lineCount(values[m_value.at(f)], Base, valueWidth);
        total += lines.last() * m_lineSpacing + 2 * gap;
    }
    const double freshSpace = bodyBottom() - bodyTop(1) - (m_layout.grouped() ? groupHeaderHeight(0, true) : 0);
    if (total + reserveAfter > spaceLeft()) {
        // A card starts on a new page when it would fit there whole, or when
        // not even its title and first line fit here.
        const double firstPart = titleH + (lines.isEmpty() ? 0 : m_lineSpacing + 2 * gap);
        if ((m_layout.keepTogether && total + reserveAfter <= freshSpace) || firstPart > spaceLeft())
            startPage();
    }
    place(Kind::CardTitle, position, 0, 0, 0, titleH);
    for (int i = 0; i < shown.size(); ++i) {
        const double reserve = i + 1 == shown.size() ? mm(3) + reserveAfter : 0;
        placeLines(Kind::CardField, position, shown[i], lines[i], m_lineSpacing, gap, reserve);
    }
    m_y += mm(3);
}

bool ReportDocument::layoutSome(int entries)
{
    if (m_complete)
        return true;
    if (m_pageStarts.isEmpty()) {
        startPage();
        if (m_data.entryCount() == 0) {
            place(Kind::Nothing, 0, 0, 0, 0, m_lineSpacing * 2);
            m_complete = true;
            return true;
        }
    }
    const bool table = m_layout.detail == ReportLayout::Detail::Table;
    const int end = qMin(m_data.entryCount(), m_next + qMax(1, entries));
    while (m_next < end) {
        const int position = m_next;
        int group = -1;
        bool groupStart = false, groupEnd = false;
        if (m_layout.grouped()) {
            group = m_data.groupOf(position);
            groupStart = m_data.groupStarts.at(group) == position;
            groupEnd = position + 1 == m_data.groupStarts.value(group + 1, m_data.entryCount());
        }
        if (groupStart) {
            if (m_layout.groupNewPage && position > 0 && m_blocks.last().kind != Kind::Headings)
                startPage();
            // A group heading never stands alone at the foot of a page.
            const double header = groupHeaderHeight(group, false);
            const double firstLines = table ? rowHeight(qMin(rowLines(position), 3))
                                            : metrics(Group).lineSpacing() + 2 * m_pad + mm(4)
                                                  + m_lineSpacing * 2;
            if (header + firstLines > spaceLeft())
                startPage();
            place(Kind::GroupHeader, group, 0, 0, 0, header);
        }
        const double reserve = groupEnd ? groupFooterHeight() : 0;
        if (table)
            placeRow(position, reserve);
        else
            placeCard(position, reserve);
        ++m_next;
        if (groupEnd) {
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
    if (!m_complete)
        return QStringLiteral("Page %1 of …").arg(page + 1);
    return QStringLiteral("Page %1 of %2").arg(page + 1).arg(pageCount());
}

static QString fillIn(QString text, const QString &value, int count)
{
    text.replace(QLatin1String("{value}"), value.trimmed().isEmpty() ? QStringLiteral("(none)") : oneLine(value));
    text.replace(QLatin1String("{count}"), QString::number(count));
    return text;
}

QString ReportDocument::groupHeaderText(int group, bool continued) const
{
    const QString value = m_data.entry(m_data.groupStarts.at(group))[m_data.groupColumn];
    const QString text = fillIn(m_layout.groupHeader, value, m_data.groupSize(group));
    return continued ? text + QStringLiteral(" (continued)") : text;
}

QString ReportDocument::groupFooterText(int group) const
{
    const int n = m_data.groupSize(group);
    QString text = m_layout.groupFooter;
    if (n == 1)
        text.replace(QLatin1String("{count} entries"), QLatin1String("1 entry"));
    const QString value = m_data.entry(m_data.groupStarts.at(group))[m_data.groupColumn];
    return fillIn(text, value, n);
}

QVector<ReportDocument::ExportColumn> ReportDocument::exportColumns() const
{
    // The group field and the details of its heading first (when the detail
    // does not show them), then what the detail shows, each column once.
    QVector<ExportColumn> out;
    const RegisterRows &rows = m_data.rows;
    QStringList shown;
    if (m_layout.detail == ReportLayout::Detail::Table) {
        for (const LayoutColumn &c : m_layout.columns)
            shown << c.field;
    } else {
        shown << m_layout.cardTitle;
        for (const LayoutField &f : m_layout.cardFields)
            shown << f.field;
    }
    auto add = [&](const QString &field, QString heading) {
        for (const ExportColumn &c : out)
            if (c.field == field)
                return;
        if (heading.isEmpty())
            heading = QString(field).replace(QLatin1Char('_'), QLatin1Char(' ')).trimmed();
        out.push_back({field, heading, rows.indexOf(field)});
    };
    if (m_layout.grouped()) {
        if (!shown.contains(m_layout.groupField))
            add(m_layout.groupField, QString());
        for (const LayoutField &f : m_layout.groupFields)
            if (!shown.contains(f.field))
                add(f.field, f.label);
    }
    if (m_layout.detail == ReportLayout::Detail::Table) {
        for (const LayoutColumn &c : m_layout.columns)
            add(c.field, c.heading);
    } else {
        if (!m_layout.cardTitle.isEmpty())
            add(m_layout.cardTitle, QString());
        for (const LayoutField &f : m_layout.cardFields)
            add(f.field, f.label);
    }
    return out;
}

// ---- painting --------------------------------------------------------------

void ReportDocument::drawCell(QPainter &p, const QString &text, Font font, double x, double width,
                              double baseline, Qt::Alignment align) const
{
    if (text.isEmpty())
        return;
    const QString flat = oneLine(text);
    const Shaped *s = &shaped(font, flat);
    Shaped elided;
    if (s->advance > width) {
        // Cut with an ellipsis; such texts are not kept in the cache.
        QString cut = metrics(font).elidedText(flat, Qt::ElideRight, width);
        elided = shape(font, cut);
        while (elided.advance > width && cut.size() > 1) {   // metrics and glyphs may differ slightly
            cut = cut.left(cut.size() - 2) + QChar(0x2026);
            elided = shape(font, cut);
        }
        s = &elided;
    }
    if (align & Qt::AlignRight)
        x += width - s->advance;
    else if (align & Qt::AlignHCenter)
        x += (width - s->advance) / 2;
    const QPointF origin(x, baseline - s->ascent);
    const QColor color = p.pen().color();
    for (const QGlyphRun &run : s->runs) {
        const QRawFont font = run.rawFont();
        TextBatch *batch = nullptr;
        for (TextBatch &b : m_batches)
            if (b.color == color && b.font == font) {
                batch = &b;
                break;
            }
        if (!batch) {
            m_batches.push_back(TextBatch{font, color, {}, {}});
            batch = &m_batches.last();
        }
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        batch->glyphs.append(glyphs);
        // Whole dots (1/1200 inch): the same to the eye, and a PDF file
        // writes whole numbers far more compactly.
        for (const QPointF &pos : positions)
            batch->positions.push_back(QPointF(std::round(pos.x() + origin.x()), std::round(pos.y() + origin.y())));
    }
}

void ReportDocument::flushText(QPainter &p) const
{
    for (const TextBatch &b : m_batches) {
        if (b.glyphs.isEmpty())
            continue;
        QGlyphRun run;
        run.setRawFont(b.font);
        run.setGlyphIndexes(b.glyphs);
        run.setPositions(b.positions);
        p.setPen(b.color);
        p.drawGlyphRun(QPointF(0, 0), run);
    }
    m_batches.clear();
}

void ReportDocument::paintFrame(QPainter &p, int page) const
{
    const QFontMetricsF &small = metrics(Small);
    p.setPen(QPen(rule, mm(0.2)));
    if (page > 0) {
        // Running header: the report's title and the organisation.
        const double baseline = m_body.top() + small.ascent();
        p.setPen(muted);
        drawCell(p, m_layout.title, SmallBold, m_body.left(), m_body.width() * 0.6, baseline, Qt::AlignLeft);
        if (m_layout.showOrganisation)
            drawCell(p, m_data.organisation, Small, m_body.left() + m_body.width() * 0.6,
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
        drawCell(p, entryCountText(), Small, m_body.left(), third, baseline, Qt::AlignLeft);
    drawCell(p, m_layout.footerText, Small, m_body.left() + third, third, baseline, Qt::AlignHCenter);
    if (m_layout.showPageNumbers)
        drawCell(p, pageNumberText(page), Small, m_body.left() + 2 * third, third, baseline, Qt::AlignRight);
}

void ReportDocument::paintReportHeader(QPainter &p, const Block &b) const
{
    double y = b.y;
    if (m_layout.showOrganisation && !m_data.organisation.isEmpty()) {
        const QFontMetricsF &fm = metrics(Subtitle);
        p.setPen(muted);
        drawCell(p, m_data.organisation, Subtitle, m_body.left(), m_body.width(), y + fm.ascent(), Qt::AlignLeft);
        y += fm.lineSpacing();
    }
    const QFontMetricsF &tfm = metrics(Title);
    p.setPen(accent);
    drawCell(p, m_layout.title, Title, m_body.left(), m_body.width(), y + tfm.ascent(), Qt::AlignLeft);
    y += tfm.lineSpacing();
    if (!m_layout.subtitle.isEmpty() || m_layout.showPrintDate) {
        const QFontMetricsF &fm = metrics(Base);
        p.setPen(ink);
        drawCell(p, m_layout.subtitle, Base, m_body.left(), m_body.width() * 0.65, y + fm.ascent(), Qt::AlignLeft);
        if (m_layout.showPrintDate) {
            const QDate d = m_data.printDate;
            drawCell(p, QStringLiteral("Printed %1").arg(displayDate(d)),
                     Base, m_body.left() + m_body.width() * 0.65, m_body.width() * 0.35, y + fm.ascent(),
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
    const double h = b.h - mm(0.6);
    p.fillRect(QRectF(m_body.left(), b.y, m_body.width(), h), band);
    p.setPen(QPen(rule, mm(0.25)));
    p.drawLine(QPointF(m_body.left(), b.y + h), QPointF(m_body.right(), b.y + h));
    p.setPen(ink);
    double x = m_body.left();
    const double inset = mm(0.8);
    for (const LayoutColumn &c : m_layout.columns) {
        const double w = m_body.width() * c.width;
        const QStringList lines = wrap(c.heading, Bold, w - 2 * inset);
        for (int i = 0; i < lines.size(); ++i)
            drawCell(p, lines[i], Bold, x + inset, w - 2 * inset, b.y + m_pad + m_ascent + i * m_lineSpacing,
                     c.align);
        x += w;
    }
}

void ReportDocument::paintRow(QPainter &p, const Block &b) const
{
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
        if (!col.wrap) {
            if (b.firstLine == 0)
                drawCell(p, v, Base, x + inset, w - 2 * inset, top, col.align);
        } else {
            const QStringList lines = wrap(v, Base, w - 2 * inset);
            for (int i = 0; i < b.lines && b.firstLine + i < lines.size(); ++i)
                drawCell(p, lines.at(b.firstLine + i), Base, x + inset, w - 2 * inset,
                         top + i * m_lineSpacing, col.align);
        }
        x += w;
    }
}

void ReportDocument::paintCardTitle(QPainter &p, const Block &b) const
{
    const QFontMetricsF &fm = metrics(Group);
    const double top = b.y + mm(2);
    const double h = fm.lineSpacing() + 2 * m_pad;
    p.fillRect(QRectF(m_body.left(), top, m_body.width(), h), band);
    p.setPen(QPen(accent, mm(0.4)));
    p.drawLine(QPointF(m_body.left(), top), QPointF(m_body.right(), top));
    p.setPen(accent);
    const QString title = m_layout.cardTitle.isEmpty()
                              ? QString()
                              : m_data.entry(b.index)[m_data.rows.indexOf(m_layout.cardTitle)];
    const double numberWidth = m_body.width() * 0.2;
    drawCell(p, title, Group, m_body.left() + mm(1.5), m_body.width() - numberWidth - mm(3),
             top + m_pad + fm.ascent(), Qt::AlignLeft);
    p.setPen(muted);
    drawCell(p, QStringLiteral("%1 of %2").arg(b.index + 1).arg(m_data.entryCount()), Small,
             m_body.right() - numberWidth - mm(1.5), numberWidth, top + m_pad + fm.ascent(), Qt::AlignRight);
}

void ReportDocument::paintCardField(QPainter &p, const Block &b) const
{
    double labelWidth, valueX, valueWidth;
    cardFieldLayout(labelWidth, valueX, valueWidth);
    const double top = b.y + m_pad + m_ascent;
    if (b.firstLine == 0) {
        p.setPen(muted);
        drawCell(p, m_layout.cardFields.at(b.sub).label, Bold, m_body.left() + mm(1.5), labelWidth - mm(1.5),
                 top, Qt::AlignLeft);
    }
    p.setPen(ink);
    const QString &v = m_data.entry(b.index)[m_value.at(b.sub)];
    const QStringList lines = wrap(v, Base, valueWidth);
    for (int i = 0; i < b.lines && b.firstLine + i < lines.size(); ++i)
        drawCell(p, lines.at(b.firstLine + i), Base, valueX, valueWidth, top + i * m_lineSpacing, Qt::AlignLeft);
    p.setPen(QPen(band, mm(0.2)));
    p.drawLine(QPointF(m_body.left(), b.y + b.h), QPointF(m_body.right(), b.y + b.h));
}

void ReportDocument::paintGroupHeader(QPainter &p, const Block &b) const
{
    const bool continued = b.kind == Kind::GroupContinued;
    const QFontMetricsF &fm = metrics(Group);
    const double top = b.y + mm(2);
    p.setPen(accent);
    drawCell(p, groupHeaderText(b.index, continued), Group, m_body.left(), m_body.width(),
             top + m_pad + fm.ascent(), Qt::AlignLeft);
    double y = top + fm.lineSpacing() + 2 * m_pad;
    if (!continued && !m_layout.groupFields.isEmpty()) {
        const QFontMetricsF &small = metrics(Small);
        const double labelWidth = m_body.width() * 0.18;
        const double valueX = m_body.left() + labelWidth + mm(4);
        const double valueWidth = m_body.width() - labelWidth - mm(4);
        const QString *first = m_data.entry(m_data.groupStarts.at(b.index));
        for (const LayoutField &f : m_layout.groupFields) {
            // Details without a value are left out.
            const QString &v = first[m_data.rows.indexOf(f.field)];
            if (v.trimmed().isEmpty())
                continue;
            const QStringList lines = wrap(v, Small, valueWidth);
            p.setPen(muted);
            drawCell(p, f.label, SmallBold, m_body.left() + mm(4), labelWidth, y + small.ascent(), Qt::AlignLeft);
            p.setPen(ink);
            for (const QString &line : lines) {
                drawCell(p, line, Small, valueX, valueWidth, y + small.ascent(), Qt::AlignLeft);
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
    case Kind::GroupFooter: {
        p.setPen(QPen(rule, mm(0.2)));
        const double y = b.y + mm(0.5);
        p.drawLine(QPointF(m_body.left(), y), QPointF(m_body.right(), y));
        p.setPen(accent);
        drawCell(p, groupFooterText(b.index), Bold, m_body.left(), m_body.width(),
                 y + m_pad + m_ascent, Qt::AlignRight);
        break;
    }
    case Kind::Nothing:
        p.setPen(muted);
        drawCell(p, QStringLiteral("No entries match this selection."), Base, m_body.left(), m_body.width(),
                 b.y + m_lineSpacing + m_ascent, Qt::AlignLeft);
        break;
    }
}

void ReportDocument::paintPage(QPainter &p, int page) const
{
    if (page < 0 || page >= pageCount())
        return;
    const int first = m_pageStarts.at(page);
    const int end = page + 1 < m_pageStarts.size() ? m_pageStarts.at(page + 1) : int(m_blocks.size());
    p.save();
    p.setRenderHint(QPainter::TextAntialiasing);
    m_batches.clear();
    for (int i = first; i < end; ++i)
        paintBlock(p, m_blocks.at(i));
    paintFrame(p, page);
    flushText(p);
    p.restore();
}
