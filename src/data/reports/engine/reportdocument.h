// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One report laid out in pages: the bands of the layout filled with the
// entries of the report, placed on pages of the layout's size, and painted
// the same way on the screen, into a PDF file and on a printer.
//
// Everything is measured in dots of 1/1200 inch with fonts sized in those
// dots, so the pages come out the same on every device. The work is shared
// by three parts: the fonts and their glyph cache (ReportFonts), the placing
// of bands on pages (ReportPagination) and the painting of a page
// (ReportPainter); this class holds them together with the layout and the
// entries, and gives the texts the bands show.

#include "data/reports/engine/layout.h"
#include "data/reports/engine/reportdata.h"
#include "data/reports/engine/reportfonts.h"
#include "data/reports/engine/reportgeometry.h"
#include "data/reports/engine/reportpagination.h"
#include "data/reports/engine/reportpainter.h"

#include <QPageLayout>
#include <QStringList>

class QPainter;

class ReportDocument {
public:
    static constexpr double DotsPerInch = ReportDotsPerInch;

    // How the table's columns of auto width are sized. Whole: from every
    // entry, before anything is laid out (printing, PDF). FirstPageFirst:
    // from the first entries and a sample of the rest, so that the first
    // page can be shown at once; the widths from every entry are settled
    // before anything past the first page is laid out (see settleColumns).
    enum class Sizing { Whole, FirstPageFirst };
    ReportDocument(ReportLayout layout, ReportData data, Sizing sizing = Sizing::Whole);
    ReportDocument(const ReportDocument &) = delete;
    ReportDocument &operator=(const ReportDocument &) = delete;

    const ReportLayout &layout() const { return m_layout; }
    const ReportData &data() const { return m_data; }

    // The paper, with no margins of its own: the report paints its margins.
    QPageLayout pageLayout() const;
    QSizeF pageSize() const { return m_geometry.page; }   // in dots

    // Lays out up to `entries` more entries; returns true once every entry
    // is placed. layoutAll() finishes the work.
    bool layoutSome(int entries)
    {
        settleColumns();
        return m_pagination.layoutSome(entries);
    }
    void layoutAll();
    // Lays out the first page only, with the columns as sized so far.
    void layoutFirstPage();
    // Sizes the columns from every entry if that is still to be done; when
    // the widths come out otherwise than the first ones, the layout starts
    // over with them. Returns true when it did (the pages shown so far
    // change).
    bool settleColumns();
    bool columnsSettled() const { return m_settled; }
    bool isComplete() const { return m_settled && m_pagination.isComplete(); }
    int entriesLaidOut() const { return m_pagination.entriesLaidOut(); }

    // Pages laid out so far (all of them once complete).
    int pageCount() const { return m_pagination.pageCount(); }

    // Paints a page in dots: the painter's coordinates must be dots, the
    // page's top left corner at the origin.
    void paintPage(QPainter &p, int page) const;

    // The columns of a CSV export: the entry number, the group field and
    // its heading's details (when the detail does not show them), then the
    // fields the detail shows, with their headings; a date as the report
    // shows it with its ISO form (yyyy-mm-dd) in the column after it.
    struct ExportColumn {
        enum class Form { Stored, Shown, Iso };
        QString field;
        QString heading;
        int value;         // index into the entry's values
        Form form = Form::Stored;
        QString dateForm;  // Shown: how the report writes the date
    };
    QVector<ExportColumn> exportColumns() const;
    // The value of an export column for the entry at position.
    QString exportText(int position, const ExportColumn &column) const;

    // How a table column, a card field or a group heading's detail shows
    // its value.
    struct FieldView {
        int value = -1;                          // index into the entry's values
        QString dateForm;                        // dates written so; empty: as stored
        const QSet<QString> *picked = nullptr;   // filled by picks: the names of its lookup table
        bool wrap = true;                        // false: shown on one line
    };
    // The text of table column or card field `slot` for the entry at
    // position, as the page shows it.
    QString text(int position, int slot) const { return shown(m_data.entry(position), m_views.at(slot)); }
    // The text of the group's heading detail i.
    QString groupFieldText(int group, int i) const;

    // Texts of the bands, as the pages show them.
    QString headingTitle() const;      // a definition's title, or the layout's
    QString subtitleText() const;      // the layout's title under a definition's, and the subtitle
    QString printDateText() const;
    // The footer's second line: "Printed 14 Dec 2026 by Mary Jones", or
    // without "by ..." when nobody signed in.
    QString printedText() const;
    QString entryCountText() const;
    QString pageNumberText(int page) const;
    QString groupHeaderText(int group, bool continued) const;
    QString groupFooterText(int group) const;

    // The parts the pages are made with.
    const ReportFonts &fonts() const { return m_fonts; }
    const ReportGeometry &geometry() const { return m_geometry; }
    const ReportPagination &pagination() const { return m_pagination; }

    // A text on one line: line breaks and tabs become blanks.
    static QString oneLine(const QString &s);

private:
    QString shown(const QString *values, const FieldView &view) const;
    QString groupValue(int group) const;
    FieldView view(const QString &field, const QString &dateForm, bool wrap) const;
    // The widths of the table's columns, from every entry or (sample) from
    // the first ones and some spread over the rest.
    QVector<double> columnWidths(bool sample) const;
    void placeColumns(const QVector<double> &widths);
    void sizeCardLabels();

    ReportLayout m_layout;
    ReportData m_data;
    ReportFonts m_fonts;
    ReportGeometry m_geometry;
    QVector<FieldView> m_views;        // each table column, or each card field
    QVector<FieldView> m_groupViews;   // each detail of a group heading
    ReportPagination m_pagination;
    bool m_settled = true;
    ReportPainter m_painter;
};
