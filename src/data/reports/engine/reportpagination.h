// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pages of a report: the bands of its layout (the report header, column
// headings, group headings and footers, rows or cards) placed one after
// another on pages of the layout's size. A group heading never stands alone
// at the foot of a page, a group that runs on to another page repeats its
// heading there, and a band taller than what is left of a page moves to the
// next one, or is split line by line when it is taller than a page.
//
// Entries are placed a slice at a time (layoutSome), so a window can show
// the first pages while the rest are still being placed.

#include <QVector>
#include <span>

class ReportDocument;
class ReportFonts;
struct ReportData;
struct ReportGeometry;
struct ReportLayout;

class ReportPagination {
public:
    enum class Kind : quint8 { ReportHeader, Headings, GroupHeader, GroupContinued, Row, GroupFooter,
                               CardTitle, CardField, Nothing };
    // One band, or the part of one that lies on a page.
    struct Block {
        Kind kind;
        int index;          // entry position, or group
        int sub;            // card field
        int firstLine;      // first text line shown (split rows and fields)
        int lines;          // text lines shown
        float y;
        float h;
        // Card fields side by side: the field beside sub; Whole: sub takes
        // the card's whole width; Alone: sub takes the left half only.
        int pair;
    };
    static constexpr int Whole = -1;
    static constexpr int Alone = -2;

    explicit ReportPagination(const ReportDocument &doc);

    // Places up to `entries` more entries; returns true once every entry
    // is placed.
    bool layoutSome(int entries);
    bool isComplete() const { return m_complete; }
    // Forgets every page: the layout starts again from the first entry.
    void restart();
    int entriesLaidOut() const { return m_next; }
    int pageCount() const { return int(m_pageStarts.size()); }
    // The bands of a page, top down.
    std::span<const Block> blocks(int page) const;

private:
    double spaceLeft() const;
    void startPage();
    void place(Kind kind, int index, int sub, int firstLine, int lines, double h, int pair = Whole);

    double reportHeaderHeight() const;
    double headingsHeight() const;
    double groupHeaderHeight(int group, bool continued) const;
    double groupFooterHeight() const;
    int rowLines(int position) const;
    double rowHeight(int lines) const;
    void placeRow(int position, double reserveAfter);
    void placeCard(int position, double reserveAfter);
    // Places a band of text lines, on a new page when it would fit there
    // whole but not here, split over pages when it is taller than a page.
    void placeLines(Kind kind, int index, int sub, int totalLines, double lineH, double pad, double reserveAfter,
                    int pair = Whole);
    QVector<int> cardFieldsShown(int position) const;
    double criteriaHeight() const;

    const ReportDocument &m_doc;
    const ReportLayout &m_layout;
    const ReportData &m_data;
    const ReportFonts &m_fonts;
    const ReportGeometry &m_g;

    QVector<Block> m_blocks;
    QVector<int> m_pageStarts;
    int m_next = 0;
    double m_y = 0;
    bool m_complete = false;
};
