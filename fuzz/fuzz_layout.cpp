// SPDX-License-Identifier: GPL-3.0-or-later
// Report layout files: read, checked, and their fields bound to the
// register's columns as a report run does before it reads any entry.

#include "data/db/catalog.h"
#include "data/reports/engine/formula.h"
#include "data/reports/engine/layout.h"
#include "fuzzcheck.h"

#include <QPageSize>
#include <QSizeF>

#include <cmath>

namespace {

// Gives the register's own spelling of a column named in a layout, or an empty text when the
// register has no such column; the selection binding below takes that empty text to mean a missing
// column.
QString canonical(const QString &name)
{
    const Catalog::Column *c = Catalog::column(Catalog::documentsTable(), name);
    return c ? QString::fromLatin1(c->name) : QString();
}

// Bounds are inclusive; NaN and infinities are never within.
bool within(double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; }

// What a layout the reader accepts promises the pages that print it.
void checkAccepted(const ReportLayout &l)
{
    Fuzz::check(!l.source.isEmpty(), "an accepted layout names its source");
    Fuzz::check(within(l.fontSize, 6, 16), "the font size is from 6 to 16", QString::number(l.fontSize));
    const QMarginsF m = l.marginsMm;
    for (double v : {m.left(), m.top(), m.right(), m.bottom()})
        Fuzz::check(within(v, 0, 80), "a margin is from 0 to 80 mm", QString::number(v));
    // The page in millimetres, turned for landscape so width runs across the printed page: A4's
    // 210 by 297 becomes 297 by 210.
    QSizeF page = QPageSize(l.pageSize).size(QPageSize::Millimeter);
    if (l.orientation == QPageLayout::Landscape)
        page.transpose();
    Fuzz::check(page.width() - m.left() - m.right() >= 50 && page.height() - m.top() - m.bottom() >= 60,
                "the margins leave 50 by 60 mm to print on");
    double total = 0;
    for (const LayoutColumn &c : l.columns) {
        // A column's width is its share of the printable width, above 0 and at most 1.
        Fuzz::check(within(c.width, 0, 1) && c.width > 0, "a column's width is a share of the page",
                    QString::number(c.width));
        total += c.width;
    }
    // Allows 0.0001 over one so that shares such as three thirds, whose floating-point sum may
    // land just above 1, still pass.
    Fuzz::check(total <= 1.0001, "the columns fit the page", QString::number(total));
    Fuzz::check(l.detail == ReportLayout::Detail::Table ? !l.columns.isEmpty() && l.cardFields.isEmpty()
                                                        : l.columns.isEmpty(),
                "a table has columns and a card has none");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = Fuzz::bytes(data, size);
    // A file with no newline still has one line, so a fault on its only line stays in range.
    const int lines = int(bytes.count('\n')) + 1;
    try {
        ReportLayout l = LayoutReader::parse(bytes, QStringLiteral("DocumentFuzz.rpt"));
        checkAccepted(l);
        LayoutReader::bindFields(l, canonical);
        // Every known column binds to 0, since only whether a column exists is tested here, not
        // where its value lies.
        ReportFormula::Formula::parse(l.selection, QStringLiteral("selection"))
            .bind([](const QString &column) { return canonical(column).isEmpty() ? -1 : 0; });
        // The sort is parsed only so that a sort the reader let through throws nothing but
        // FormulaError.
        ReportFormula::SortField::parse(l.sort, QStringLiteral("sort"));
    } catch (const LayoutError &e) {
        Fuzz::check(e.line() >= 0 && e.line() <= lines, "a fault names a line of the file", e.message());
    } catch (const FormulaError &) {
        // A field of the selection the register lacks: a report run names it.
    }
    return 0;
}
