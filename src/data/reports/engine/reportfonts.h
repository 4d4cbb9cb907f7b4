// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The type of one report: its seven fonts, sized from the layout's body
// text, and the glyph cache that measures, wraps and shapes texts in them.
//
// Sizes are in dots of 1/1200 inch, so a text measures the same on every
// device. Texts of the alphabets set one glyph per character take the font's
// own glyphs and advances directly; any other text goes through full
// shaping. Texts that repeat (types, places, names) are shaped once.

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QRawFont>
#include <QStringList>
#include <array>
#include <memory>

// Dots per inch of every measure of a report.
inline constexpr double ReportDotsPerInch = 1200;

// Millimetres in dots.
inline double reportMm(double v)
{
    return v / 25.4 * ReportDotsPerInch;
}

class ReportFonts {
public:
    enum Font { Base, Bold, Small, SmallBold, Title, Subtitle, Group, FontCount };

    // A text shaped into glyphs, for measuring and drawing.
    struct Shaped {
        QList<QGlyphRun> runs;
        double advance = 0;
        double ascent = 0;   // 0: the glyph positions are on the baseline
    };

    // The fonts of a report whose body text is `points` high.
    explicit ReportFonts(double points);
    ReportFonts(const ReportFonts &) = delete;
    ReportFonts &operator=(const ReportFonts &) = delete;

    const QFontMetricsF &metrics(Font font) const { return *m_fonts[font].metrics; }

    // The text shaped; short texts are kept for the next time.
    const Shaped &shaped(Font font, const QString &text) const;
    // The text shaped afresh, not kept.
    Shaped shape(Font font, const QString &text) const;
    // Width of a text of the alphabets set one glyph per character, from the
    // font's own advances, as shape() sets it; -1 when the text must be
    // shaped to be measured.
    double quickWidth(Font font, QStringView text) const;
    // Width of a text on one line.
    double width(Font font, const QString &text) const
    {
        const double quick = quickWidth(font, text);
        return quick >= 0 ? quick : shaped(font, text).advance;
    }

    // Lines a text takes when wrapped to width (at least one): at its own
    // line breaks, then at blanks, a word wider than the line at any
    // character.
    QStringList wrap(const QString &text, Font font, double width) const;
    int lineCount(const QString &text, Font font, double width) const;

private:
    struct FontData {
        QFont font;
        std::unique_ptr<QFontMetricsF> metrics;
        std::array<double, 0x0590> advance;   // per character, -1 until measured
        QHash<QString, Shaped> shaped;
        QRawFont raw;
        Shaped scratch;   // the last long text shaped
    };

    void wrapSimple(const QString &text, Font font, double width, QStringList &out) const;

    mutable FontData m_fonts[FontCount];
};
