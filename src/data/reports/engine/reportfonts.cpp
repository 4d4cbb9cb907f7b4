// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/reports/engine/reportfonts.h"

#include <QFontDatabase>
#include <QTextLayout>

namespace {

QString familyName()
{
    // DejaVu Sans is installed with the program's packages; any sans serif
    // font stands in where it is missing.
    static const QString family = QFontDatabase::families().contains(QStringLiteral("DejaVu Sans"))
                                      ? QStringLiteral("DejaVu Sans")
                                      : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    return family;
}

QFont makeFont(double points, bool bold)
{
    QFont f(familyName());
    f.setStyleHint(QFont::SansSerif);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(true);
    f.setPixelSize(qMax(1, qRound(points * ReportDotsPerInch / 72.0)));
    f.setBold(bold);
    return f;
}

} // namespace

ReportFonts::ReportFonts(double points)
{
    const double b = points;
    const struct { double size; bool bold; } sizes[FontCount] = {
        {b, false}, {b, true}, {b * 0.85, false}, {b * 0.85, true}, {b * 1.9, true}, {b * 1.15, false}, {b * 1.1, true}};
    for (int i = 0; i < FontCount; ++i) {
        m_fonts[i].font = makeFont(sizes[i].size, sizes[i].bold);
        m_fonts[i].metrics = std::make_unique<QFontMetricsF>(m_fonts[i].font);
        m_fonts[i].advance.fill(-1);
    }
}

// Width of a text of the alphabets that are set one glyph per character,
// from the font's own advances, as shape() sets it; -1 when the text must be
// shaped to be measured.
double ReportFonts::quickWidth(Font font, QStringView text) const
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
ReportFonts::Shaped ReportFonts::shape(Font font, const QString &text) const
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

const ReportFonts::Shaped &ReportFonts::shaped(Font font, const QString &text) const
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

QStringList ReportFonts::wrap(const QString &text, Font font, double width) const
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

int ReportFonts::lineCount(const QString &text, Font font, double width) const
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
void ReportFonts::wrapSimple(const QString &text, Font font, double width, QStringList &out) const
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
