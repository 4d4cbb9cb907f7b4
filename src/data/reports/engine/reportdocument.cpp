// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/reports/engine/reportdocument.h"
#include "data/reports/engine/reportformat.h"
#include "data/calendar/datecodec.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

// The widest line of a text.
double widestLine(const ReportFonts &fonts, ReportFonts::Font font, const QString &text)
{
    // A text with no line break is measured whole; otherwise "\r\n" is folded to "\n" first, so a
    // trailing '\r' is not measured as part of a line.
    if (!text.contains(QLatin1Char('\n')))
        return fonts.width(font, text);
    double w = 0;
    for (const QString &line : QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(QLatin1Char('\n')))
        w = qMax(w, fonts.width(font, line));
    return w;
}

} // namespace

// The members are built in the order the class declares them, so m_fonts and m_geometry use the
// already moved-in m_layout, and m_pagination and m_painter are handed the document itself.
ReportDocument::ReportDocument(ReportLayout layout, ReportData data, Sizing sizing)
    : m_layout(std::move(layout)), m_data(std::move(data)), m_fonts(m_layout.fontSize), m_geometry(m_layout, m_fonts),
      m_pagination(*this), m_painter(*this)
{
    if (m_layout.detail == ReportLayout::Detail::Table) {
        for (const LayoutColumn &c : m_layout.columns)
            m_views << view(c.field, c.dateForm, c.wrap);
        // With FirstPageFirst the widths come from a sample and m_settled stays false, so
        // settleColumns later measures every entry; Whole measures every entry now and counts as
        // settled at once.
        const bool sample = sizing == Sizing::FirstPageFirst;
        placeColumns(columnWidths(sample));
        m_settled = !sample;
    } else {
        // Card fields always wrap; sizeCardLabels takes the layout's card column count and, for
        // two or more, the label width.
        for (const LayoutField &f : m_layout.cardFields)
            m_views << view(f.field, f.dateForm, true);
        sizeCardLabels();
    }
    for (const LayoutField &f : m_layout.groupFields)
        m_groupViews << view(f.field, f.dateForm, true);
}

ReportDocument::FieldView ReportDocument::view(const QString &field, const QString &dateForm, bool wrap) const
{
    FieldView v;
    v.value = m_data.rows.indexOf(field);
    v.wrap = wrap;
    // Only date columns get a date form: the field's own, else the layout's; when both are empty
    // the date stays as stored.
    if (ReportFormat::isDateColumn(field))
        v.dateForm = dateForm.isEmpty() ? m_layout.dateForm : dateForm;
    // picked points into m_data's own hash of picked names, which this code does not change after
    // construction.
    auto names = m_data.pickedNames.constFind(field);
    if (names != m_data.pickedNames.constEnd())
        v.picked = &names.value();
    return v;
}

QString ReportDocument::shown(const QString *values, const FieldView &view) const
{
    const QString &v = values[view.value];
    // A date form wins over picks, and an empty picked value is returned as it is.
    if (!view.dateForm.isEmpty())
        return ReportFormat::date(v, view.dateForm);
    if (view.picked && !v.isEmpty()) {
        // Names picked one after another read as a list: one a line, or
        // parted by semicolons on one line.
        return ReportFormat::pickedItems(v, *view.picked).join(view.wrap ? QStringLiteral("\n") : QStringLiteral("; "));
    }
    return v;
}

QString ReportDocument::groupFieldText(int group, int i) const
{
    // A group's heading details are read from its first entry, the position groupStarts gives for
    // it.
    return shown(m_data.entry(m_data.groupStarts.at(group)), m_groupViews.at(i));
}

namespace {

// Entries sized first when the first page is to be shown at once: those
// the first pages show, and some spread over the rest.
constexpr int kFirstEntries = 300;
// A sample is 300 leading entries plus 1000 spread over the rest, taken only when there are more
// than 1300.
constexpr int kSpread = 1000;

} // namespace

// The widths of the table's columns. Without columns of auto width each
// column has the share the layout gives it. A column of auto width is as
// wide as its widest value (or its heading: a long one by its widest word)
// in this report, up to a third of the page; the columns that wrap take the room left over, or give up to
// half their own when the page is too narrow, and only then are all the
// columns narrowed alike to fit.
QVector<double> ReportDocument::columnWidths(bool sample) const
{
    const ReportGeometry &g = m_geometry;
    const double total = g.body.width();
    const double inset = ReportGeometry::cellInset();
    const int count = m_data.entryCount();
    QVector<int> entries;
    // Example: with 5300 entries the spread picks positions 300 + 5000 * k / 1000, that is 300,
    // 305, … 5295; the qint64 keeps the product from overflowing on very large counts.
    if (sample && count > kFirstEntries + kSpread) {
        for (int i = 0; i < kFirstEntries; ++i)
            entries << i;
        for (int k = 0; k < kSpread; ++k)
            entries << kFirstEntries + int(qint64(count - kFirstEntries) * k / kSpread);
    }
    const bool every = entries.isEmpty();
    QVector<double> widths;
    bool anyAuto = false;
    for (int c = 0; c < m_layout.columns.size(); ++c) {
        const LayoutColumn &col = m_layout.columns.at(c);
        if (!col.autoWidth) {
            widths << total * col.width;
            continue;
        }
        anyAuto = true;
        // A short heading stays on one line; a long one may take two, but
        // its words are not cut.
        double widest = m_fonts.width(ReportFonts::Bold, col.heading);
        // A heading wider than 16 average bold characters counts only by its widest word, since it
        // may take two lines.
        if (widest > 16 * m_fonts.metrics(ReportFonts::Bold).averageCharWidth()) {
            widest = 0;
            for (const QString &word : col.heading.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                widest = qMax(widest, m_fonts.width(ReportFonts::Bold, word));
        }
        const double most = total / 3;
        if (every) {
            // Over every entry the loop stops once the width reaches a third of the page, as it is
            // capped there anyway; a sample is always measured in full.
            for (int i = 0; i < count && widest < most; ++i)
                widest = qMax(widest, widestLine(m_fonts, ReportFonts::Base, text(i, c)));
        } else {
            for (int i : entries)
                widest = qMax(widest, widestLine(m_fonts, ReportFonts::Base, text(i, c)));
        }
        // The text width gets the cell inset on both sides and 1.2 mm more, then the cap of a
        // third of the page.
        widths << qMin(widest + 2 * inset + reportMm(1.2), most);
    }
    // Without any auto-width column the layout's shares are returned untouched.
    if (anyAuto) {
        double sum = 0, wrapping = 0;
        for (int c = 0; c < widths.size(); ++c) {
            sum += widths[c];
            // Only columns that wrap and have a fixed share are stretched or shrunk; auto-width
            // columns change only in the final scaling.
            if (m_layout.columns[c].wrap && !m_layout.columns[c].autoWidth)
                wrapping += widths[c];
        }
        // Example: total 100, sum 80, wrapping columns of 20 and 30 share the spare 20 as 8 and
        // 12. When the sum falls short and nothing wraps, the widths are left short.
        if (sum < total && wrapping > 0) {
            const double spare = total - sum;
            for (int c = 0; c < widths.size(); ++c)
                if (m_layout.columns[c].wrap && !m_layout.columns[c].autoWidth)
                    widths[c] += spare * widths[c] / wrapping;
        } else if (sum > total) {
            // Example: sum 130, total 100, wrapping 40 gives up 20, leaving 110, so every width is
            // then scaled by 100/110. With nothing wrapping, give is 0 and the wrapping > 0 guard
            // keeps the loop from dividing by zero.
            const double give = qMin(sum - total, wrapping / 2);
            for (int c = 0; c < widths.size() && wrapping > 0; ++c)
                if (m_layout.columns[c].wrap && !m_layout.columns[c].autoWidth)
                    widths[c] -= give * widths[c] / wrapping;
            sum -= give;
            if (sum > total)
                for (double &w : widths)
                    w *= total / sum;
        }
    }
    return widths;
}

void ReportDocument::placeColumns(const QVector<double> &widths)
{
    ReportGeometry &g = m_geometry;
    g.columnX.clear();
    g.columnWidth.clear();
    // Columns sit side by side from the body's left edge, each x the sum of the widths before it.
    double x = g.body.left();
    for (double w : widths) {
        g.columnX << x;
        g.columnWidth << w;
        x += w;
    }
}

bool ReportDocument::settleColumns()
{
    if (m_settled)
        return false;
    // The flag is set before measuring, so the widths are settled at most once; equal widths leave
    // the pages already laid out as they are.
    m_settled = true;
    const QVector<double> widths = columnWidths(false);
    if (widths == m_geometry.columnWidth)
        return false;
    placeColumns(widths);
    // Other widths move every cell, so the pagination starts over and the pages shown so far
    // change.
    m_pagination.restart();
    return true;
}

void ReportDocument::layoutFirstPage()
{
    // Calls the pagination directly, not layoutSome, so settleColumns does not run and the sampled
    // widths stay; 20 entries at a time until a second page is begun or all are placed.
    while (!m_pagination.isComplete() && m_pagination.pageCount() < 2)
        m_pagination.layoutSome(20);
}

// Cards with their fields side by side give the labels the room the widest
// of them needs, up to a fifth of the page.
void ReportDocument::sizeCardLabels()
{
    ReportGeometry &g = m_geometry;
    g.cardColumns = m_layout.cardColumns;
    // With fewer than two card columns the label width is left as it was.
    if (g.cardColumns < 2)
        return;
    double widest = 0;
    for (const LayoutField &f : m_layout.cardFields)
        widest = qMax(widest, m_fonts.width(ReportFonts::Bold, f.label));
    // The widest bold label plus 3.5 mm, capped at a fifth of the body width.
    g.cardLabel = qMin(widest + reportMm(3.5), g.body.width() / 5);
}

QString ReportDocument::oneLine(const QString &s)
{
    // The text is returned as it is when it holds none of the three characters; "\r\n" is replaced
    // first so it becomes one blank, not two.
    if (!s.contains(QLatin1Char('\n')) && !s.contains(QLatin1Char('\r')) && !s.contains(QLatin1Char('\t')))
        return s;
    QString t = s;
    t.replace(QLatin1String("\r\n"), QLatin1String(" "));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    t.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return t;
}

QPageLayout ReportDocument::pageLayout() const
{
    return QPageLayout(QPageSize(m_layout.pageSize), m_layout.orientation, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

void ReportDocument::layoutAll()
{
    // Steps of 5000 entries until layoutSome reports every entry placed; its first step also
    // settles the columns.
    while (!layoutSome(5000)) {
    }
}

void ReportDocument::paintPage(QPainter &p, int page) const
{
    m_painter.paintPage(p, page);
}

QString ReportDocument::headingTitle() const
{
    // The definition's title counts only when the layout asks for it and it is not blank; it is
    // trimmed and put on one line.
    if (m_layout.showDefinitionTitle && !m_data.heading.trimmed().isEmpty())
        return oneLine(m_data.heading.trimmed());
    return m_layout.title;
}

QString ReportDocument::subtitleText() const
{
    // Under a definition's own title the layout's title says which report it is.
    const QString title = headingTitle();
    // The test is by text, so a definition title equal to the layout's title shows only the
    // subtitle; otherwise it gives e.g. "Layout title — Subtitle", or the layout title alone.
    if (title == m_layout.title)
        return m_layout.subtitle;
    return m_layout.subtitle.isEmpty() ? m_layout.title : m_layout.title + QStringLiteral(" \u2014 ") + m_layout.subtitle;
}

QString ReportDocument::printDateText() const
{
    const QDate d = m_data.printDate;
    // An unset date leaves just "Printed ".
    if (!d.isValid())
        return QStringLiteral("Printed ");
    // The date is turned into its sortable stored form so it is written in the layout's date form
    // like any stored date.
    return QStringLiteral("Printed ") + ReportFormat::date(DateCodec::sortable(d.day(), d.month(), d.year()), m_layout.dateForm);
}

QString ReportDocument::printedText() const
{
    // Whoever printed it is trimmed and put on one line; when that is empty the "by" part is left
    // out.
    const QString by = oneLine(m_data.printedBy.trimmed());
    return by.isEmpty() ? printDateText() : printDateText() + QStringLiteral(" by ") + by;
}

QString ReportDocument::entryCountText() const
{
    const int n = m_data.entryCount();
    if (n == 0)
        return QStringLiteral("No entries");
    // Counts above one use the system locale's digit grouping, e.g. "1,234 entries" in an English
    // locale.
    return n == 1 ? QStringLiteral("1 entry") : QStringLiteral("%1 entries").arg(QLocale::system().toString(n));
}

QString ReportDocument::pageNumberText(int page) const
{
    // Until the columns are settled and every entry is placed the total is unknown and shows as
    // "…".
    if (!isComplete())
        return QStringLiteral("Page %1 of …").arg(page + 1);
    return QStringLiteral("Page %1 of %2").arg(page + 1).arg(pageCount());
}

namespace {

QString fillIn(QString text, const QString &value, int count)
{
    // {one|many} first, so that a value holding braces is left alone.
    static const QRegularExpression plural(QStringLiteral("\\{([^{}|]*)\\|([^{}|]*)\\}"));
    // The pattern takes braces holding one bar and no other brace or bar, so "{entry|entries}"
    // with count 3 becomes "entries", while "{value}" and "{count}" are not matched.
    text.replace(plural, count == 1 ? QStringLiteral("\\1") : QStringLiteral("\\2"));
    // A blank value reads "(none)".
    text.replace(QLatin1String("{value}"), value.trimmed().isEmpty() ? QStringLiteral("(none)") : ReportDocument::oneLine(value));
    text.replace(QLatin1String("{count}"), QString::number(count));
    return text;
}

} // namespace

QString ReportDocument::groupValue(int group) const
{
    const QString &value = m_data.entry(m_data.groupStarts.at(group))[m_data.groupColumn];
    // The group's value, from its first entry, is written in the layout's date form only when the
    // group field is a date column and the layout has a form.
    return m_layout.dateForm.isEmpty() || !ReportFormat::isDateColumn(m_layout.groupField)
               ? value
               : ReportFormat::date(value, m_layout.dateForm);
}

QString ReportDocument::groupHeaderText(int group, bool continued) const
{
    const QString value = groupValue(group);
    const QString text = fillIn(m_layout.groupHeader, value, m_data.groupSize(group));
    return continued ? text + QStringLiteral(" (continued)") : text;
}

QString ReportDocument::groupFooterText(int group) const
{
    const int n = m_data.groupSize(group);
    QString text = m_layout.groupFooter;
    // For a single entry the literal "{count} entries" becomes "1 entry" before fillIn fills the
    // other placeholders.
    if (n == 1)
        text.replace(QLatin1String("{count} entries"), QLatin1String("1 entry"));
    return fillIn(text, groupValue(group), n);
}

QVector<ReportDocument::ExportColumn> ReportDocument::exportColumns() const
{
    // The entry number, the group field and the details of its heading
    // (when the detail does not show them), then what the detail shows, each
    // column once.
    QVector<ExportColumn> out;
    const RegisterRows &rows = m_data.rows;
    // shown lets a group field the detail also shows keep its place among the detail's columns
    // instead of being exported ahead of them.
    QStringList shown;
    if (m_layout.detail == ReportLayout::Detail::Table) {
        for (const LayoutColumn &c : m_layout.columns)
            shown << c.field;
    } else {
        shown << m_layout.cardTitle;
        for (const LayoutField &f : m_layout.cardFields)
            shown << f.field;
    }
    // A field already added is skipped, so each field comes once; a date field yields two columns,
    // e.g. "Date" in the report's form and "Date (yyyy-mm-dd)".
    auto add = [&](const QString &field, QString heading, const QString &dateForm = {}) {
        for (const ExportColumn &c : out)
            if (c.field == field)
                return;
        // A blank heading falls back to the field name with blanks for "_".
        if (heading.isEmpty())
            heading = QString(field).replace(QLatin1Char('_'), QLatin1Char(' ')).trimmed();
        const int value = rows.indexOf(field);
        if (!ReportFormat::isDateColumn(field)) {
            out.push_back({field, heading, value, ExportColumn::Form::Stored, {}});
            return;
        }
        out.push_back({field, heading, value, ExportColumn::Form::Shown, dateForm.isEmpty() ? m_layout.dateForm : dateForm});
        out.push_back({field, heading + QStringLiteral(" (yyyy-mm-dd)"), value, ExportColumn::Form::Iso, {}});
    };
    // The entry number comes first, under a fixed heading, only when the register has an entry
    // number column.
    if (m_data.idColumn >= 0)
        add(m_data.rows.columns.at(m_data.idColumn), QStringLiteral("Entry No."));
    if (m_layout.grouped()) {
        if (!shown.contains(m_layout.groupField))
            add(m_layout.groupField, QString());
        for (const LayoutField &f : m_layout.groupFields)
            if (!shown.contains(f.field))
                add(f.field, f.label, f.dateForm);
    }
    if (m_layout.detail == ReportLayout::Detail::Table) {
        for (const LayoutColumn &c : m_layout.columns)
            add(c.field, c.heading, c.dateForm);
    } else {
        if (!m_layout.cardTitle.isEmpty())
            add(m_layout.cardTitle, QString());
        for (const LayoutField &f : m_layout.cardFields)
            add(f.field, f.label, f.dateForm);
    }
    return out;
}

QString ReportDocument::exportText(int position, const ExportColumn &column) const
{
    const QString &v = m_data.entry(position)[column.value];
    switch (column.form) {
    // A Shown column without a date form gives the stored value.
    case ExportColumn::Form::Shown: return column.dateForm.isEmpty() ? v : ReportFormat::date(v, column.dateForm);
    case ExportColumn::Form::Iso: return ReportFormat::isoDate(v);
    case ExportColumn::Form::Stored: break;
    }
    return v;
}
