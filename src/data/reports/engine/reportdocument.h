#pragma once
// One report laid out in pages: the bands of the layout filled with the
// entries of the report, placed on pages of the layout's size, and painted
// the same way on the screen, into a PDF file and on a printer.
//
// Everything is measured in dots of 1/1200 inch with fonts sized in those
// dots, so the pages come out the same on every device. Pages are laid out a
// slice at a time (layoutSome), so a window can show the first pages while
// the rest are still being laid out.

#include "data/reports/engine/layout.h"
#include "data/reports/engine/reportdata.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QRawFont>
#include <QColor>
#include <array>
#include <QPageLayout>
#include <QStringList>
#include <memory>

class QPainter;

class ReportDocument {
public:
    static constexpr double DotsPerInch = 1200;

    ReportDocument(ReportLayout layout, ReportData data);

    const ReportLayout &layout() const { return m_layout; }
    const ReportData &data() const { return m_data; }

    // The paper, with no margins of its own: the report paints its margins.
    QPageLayout pageLayout() const;
    QSizeF pageSize() const { return m_page; }   // in dots

    // Lays out up to `entries` more entries; returns true once every entry
    // is placed. layoutAll() finishes the work.
    bool layoutSome(int entries);
    void layoutAll();
    bool isComplete() const { return m_complete; }
    int entriesLaidOut() const { return m_next; }

    // Pages laid out so far (all of them once complete).
    int pageCount() const;

    // Paints a page in dots: the painter's coordinates must be dots, the
    // page's top left corner at the origin.
    void paintPage(QPainter &p, int page) const;

    // The columns of a CSV export: the group field and its heading's details
    // (when the detail does not show them), then the fields the detail
    // shows, with their headings.
    struct ExportColumn {
        QString field;
        QString heading;
        int value;         // index into the entry's values
    };
    QVector<ExportColumn> exportColumns() const;

    // Texts of the bands, as the pages show them.
    QString entryCountText() const;
    QString pageNumberText(int page) const;
    QString groupHeaderText(int group, bool continued) const;
    QString groupFooterText(int group) const;

private:
    enum class Kind : quint8 { ReportHeader, Headings, GroupHeader, GroupContinued, Row, GroupFooter,
                               CardTitle, CardField, Nothing };
    struct Block {
        Kind kind;
        int index;          // entry position, or group
        int sub;            // card field
        int firstLine;      // first text line shown (split rows and fields)
        int lines;          // text lines shown
        float y;
        float h;
    };
    enum Font { Base, Bold, Small, SmallBold, Title, Subtitle, Group, FontCount };
    // A text shaped into glyphs once, for measuring and drawing.
    struct Shaped {
        QList<QGlyphRun> runs;
        double advance = 0;
        double ascent = 0;
    };
    struct FontData {
        QFont font;
        std::unique_ptr<QFontMetricsF> metrics;
        std::array<double, 0x0590> advance;   // per character, -1 until measured
        QHash<QString, Shaped> shaped;
        QRawFont raw;
        Shaped scratch;   // the last long text shaped
    };

    void setUpFonts();
    double mm(double v) const { return v / 25.4 * DotsPerInch; }
    QFont makeFont(double points, bool bold) const;

    // Lines a text takes when wrapped to width (at least one).
    QStringList wrap(const QString &text, Font font, double width) const;
    int lineCount(const QString &text, Font font, double width) const;
    double quickWidth(Font font, QStringView text) const;
    void wrapSimple(const QString &text, Font font, double width, QStringList &out) const;
    const Shaped &shaped(Font font, const QString &text) const;
    Shaped shape(Font font, const QString &text) const;
    const QFontMetricsF &metrics(Font font) const;

    double bodyTop(int page) const;
    double bodyBottom() const;
    void startPage();
    void place(Kind kind, int index, int sub, int firstLine, int lines, double h);
    double spaceLeft() const { return bodyBottom() - m_y; }

    double reportHeaderHeight() const;
    double headingsHeight() const;
    double groupHeaderHeight(int group, bool continued) const;
    double groupFooterHeight() const;
    int rowLines(int position) const;
    double rowHeight(int lines) const;
    double lineHeight() const { return m_lineSpacing; }
    void placeRow(int position, double reserveAfter);
    void placeCard(int position, double reserveAfter);
    // Places a band of text lines, on a new page when it would fit there
    // whole but not here, split over pages when it is taller than a page.
    void placeLines(Kind kind, int index, int sub, int totalLines, double lineH, double pad, double reserveAfter);
    void cardFieldLayout(double &labelWidth, double &valueX, double &valueWidth) const;
    QVector<int> cardFieldsShown(int position) const;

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

    // Glyphs gathered while a page is painted, drawn together at its end:
    // one text item per font and colour instead of one per cell.
    struct TextBatch {
        QRawFont font;
        QColor color;
        QVector<quint32> glyphs;
        QVector<QPointF> positions;
    };
    void flushText(QPainter &p) const;

    ReportLayout m_layout;
    ReportData m_data;
    mutable QVector<TextBatch> m_batches;
    QSizeF m_page;
    QRectF m_body;          // page less margins
    mutable FontData m_fonts[FontCount];
    double m_lineSpacing = 0;
    double m_ascent = 0;
    double m_pad = 0;
    double m_runningHeader = 0;
    double m_footer = 0;
    QVector<int> m_value;   // value index of each table column / card field

    QVector<Block> m_blocks;
    QVector<int> m_pageStarts;
    int m_next = 0;
    double m_y = 0;
    bool m_complete = false;
};
