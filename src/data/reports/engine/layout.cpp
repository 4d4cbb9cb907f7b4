// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/reports/engine/layout.h"
#include "data/reports/engine/formula.h"
#include "data/reports/engine/reportformat.h"
#include "data/db/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSizeF>
#include <QStringDecoder>

#include <cmath>

namespace LayoutReader {

namespace {

// Checked in column() before each column is added, so the 41st "column:" line fails.
constexpr int MaxColumns = 40;
constexpr double MinAutoMm = 8;   // the least room a column of auto width is left
// Counted separately for group header fields and for card fields.
constexpr int MaxFields = 120;

// A key with repeats set may be given on many lines, each adding an entry. Every other key may
// appear once in its section, which entry() enforces.
struct Key {
    const char *name;
    bool repeats;
};

struct Section {
    const char *name;
    std::initializer_list<Key> keys;
};

// The accepted sections and their keys. entry() passes every listed key on to apply() as
// "section.key", so each pair here needs a branch there. "field" exists under both [group] and
// [detail], and only the section prefix tells them apart.
const Section sections[] = {
    {"report", {{"source", false}, {"table", false}, {"title", false}, {"selection", false}, {"sort", false},
                {"date-form", false}}},
    {"page", {{"size", false}, {"orientation", false}, {"margins", false}, {"font-size", false}}},
    {"report-header", {{"subtitle", false}, {"organisation", false}, {"print-date", false},
                       {"definition-title", false}, {"criteria", false}}},
    {"page-header", {{"headings", false}}},
    {"group", {{"field", false}, {"header", false}, {"footer", false}, {"header-field", true}, {"new-page", false}}},
    {"detail", {{"style", false}, {"column", true}, {"card-title", false}, {"field", true},
                {"stripes", false}, {"keep-together", false}, {"card-columns", false}}},
    {"page-footer", {{"page-numbers", false}, {"entry-count", false}, {"text", false}}},
};

const Section *findSection(const QString &name)
{
    // The comparison is exact; section() lowers the heading first, so headings may be written in
    // any letter case.
    for (const Section &s : sections)
        if (name == QLatin1String(s.name))
            return &s;
    return nullptr;
}

QString keyList(const Section &s)
{
    QStringList names;
    for (const Key &k : s.keys)
        names << QString::fromLatin1(k.name);
    return names.join(QStringLiteral(", "));
}

QString sectionList()
{
    QStringList names;
    for (const Section &s : sections)
        names << QStringLiteral("[%1]").arg(QLatin1String(s.name));
    return names.join(QStringLiteral(", "));
}

// Between 1 and 64 letters, digits or underscores. "Date_Issue_" passes, while "Date Issue" fails
// on the space.
bool isFieldName(const QString &s)
{
    if (s.isEmpty() || s.size() > 64)
        return false;
    for (QChar c : s)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
            return false;
    return true;
}

// "Date_Issue_" gives "Date Issue": the trailing underscore becomes a space and is trimmed away.
QString headingOf(const QString &field)
{
    QString h = field;
    h.replace(QLatin1Char('_'), QLatin1Char(' '));
    return h.trimmed();
}

// Reads one layout line by line. It tracks the current section and the lines where each section
// and single key were first seen, so duplicates can name them. finish() then checks the layout as
// a whole.
class Reader {
public:
    explicit Reader(const QString &fileName) : m_file(fileName) { m_layout.fileName = fileName; }

    // fail() names the line being read; failAt() names a line stored earlier, for checks made
    // after reading.
    [[noreturn]] void fail(const QString &fault) const { throw LayoutError(m_file, m_line, fault); }
    [[noreturn]] void failAt(int line, const QString &fault) const { throw LayoutError(m_file, line, fault); }

    ReportLayout run(const QByteArray &bytes)
    {
        if (bytes.size() > MaxBytes)
            failAt(0, QStringLiteral("the file is larger than %1 bytes and cannot be a layout").arg(MaxBytes));
        qsizetype start = 0;
        // A leading UTF-8 byte order mark is skipped. It does not change the line count.
        if (bytes.startsWith("\xEF\xBB\xBF"))
            start = 3;
        bool sawFormat = false;
        // The "<=" lets a last line without a newline be read. For "a\n" (2 bytes) the loop runs
        // twice, the second time on an empty line that is then skipped.
        while (start <= bytes.size()) {
            qsizetype end = bytes.indexOf('\n', start);
            if (end < 0)
                end = bytes.size();
            // Every physical line is counted, blank and comment lines included, so messages name
            // the line as it stands in the file.
            ++m_line;
            QByteArray raw = bytes.mid(start, end - start);
            start = end + 1;
            // Lines ending in CR LF lose the CR.
            if (raw.endsWith('\r'))
                raw.chop(1);
            // The limit applies to bytes, before decoding.
            if (raw.size() > MaxLineLength)
                fail(QStringLiteral("the line is longer than %1 characters").arg(MaxLineLength));
            // A fresh stateless decoder per line, so a bad byte sequence is blamed on its own
            // line. A decoded NUL character is rejected as well.
            QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString line = decode(raw);
            if (decode.hasError() || line.contains(QChar(0)))
                fail(QStringLiteral("the line is not text in UTF-8"));
            const QString t = line.trimmed();
            // Blank lines and lines beginning with # are skipped, even before the format line. A #
            // later in a line is part of its value.
            if (t.isEmpty() || t.startsWith(QLatin1Char('#')))
                continue;
            if (!sawFormat) {
                // After trimming, the first meaningful line must match exactly: letter case and
                // the space after the colon matter.
                if (t != QLatin1String("pellory-layout: 1"))
                    fail(QStringLiteral("a layout file begins with the line \"pellory-layout: 1\""));
                sawFormat = true;
                continue;
            }
            if (t.startsWith(QLatin1Char('['))) {
                section(t);
                continue;
            }
            entry(t);
        }
        // From here on, fail() would name no line. finish() therefore names its lines explicitly
        // with failAt().
        m_line = 0;
        // A file holding only blanks and comment lines is treated as empty.
        if (!sawFormat)
            failAt(1, QStringLiteral("the file is empty; a layout file begins with the line \"pellory-layout: 1\""));
        finish();
        return m_layout;
    }

private:
    void section(const QString &t)
    {
        if (!t.endsWith(QLatin1Char(']')))
            fail(QStringLiteral("a section heading is written [name]"));
        // The name is trimmed and lowered, so "[ Detail ]" opens [detail].
        const QString name = t.mid(1, t.size() - 2).trimmed().toLower();
        m_section = findSection(name);
        if (!m_section)
            fail(QStringLiteral("there is no section [%1]; the sections are %2").arg(name, sectionList()));
        // Each section may be given only once, so its keys cannot be split over two headings.
        if (m_seenSections.contains(name))
            fail(QStringLiteral("the section [%1] was already given on line %2").arg(name).arg(m_seenSections.value(name)));
        m_seenSections.insert(name, m_line);
    }

    void entry(const QString &t)
    {
        const qsizetype colon = t.indexOf(QLatin1Char(':'));
        // Only the first colon splits the line, so a value such as a selection formula may contain
        // colons. A line with no key before its colon fails.
        if (colon <= 0)
            fail(QStringLiteral("a line is written \"key: value\" or [section]"));
        const QString key = t.left(colon).trimmed().toLower();
        const QString value = t.mid(colon + 1).trimmed();
        // A key-value line before any section heading has nowhere to belong.
        if (!m_section)
            fail(QStringLiteral("\"%1\" stands before any section; the sections are %2").arg(key, sectionList()));
        const Key *k = nullptr;
        for (const Key &candidate : m_section->keys)
            if (key == QLatin1String(candidate.name))
                k = &candidate;
        if (!k)
            fail(QStringLiteral("the section [%1] has no key \"%2\"; its keys are %3")
                     .arg(QLatin1String(m_section->name), key, keyList(*m_section)));
        // Duplicates are tracked per "section.key", so "field:" in [group] and in [detail] do not
        // clash.
        const QString full = QLatin1String(m_section->name) + QLatin1Char('.') + key;
        // Repeating keys are not recorded. Their counts are limited in apply() instead.
        if (!k->repeats) {
            if (m_seenKeys.contains(full))
                fail(QStringLiteral("\"%1\" was already given on line %2").arg(key).arg(m_seenKeys.value(full)));
            m_seenKeys.insert(full, m_line);
        }
        apply(full, value);
    }

    bool yesNo(const QString &v)
    {
        // "yes" and "no" are accepted in any letter case; anything else fails.
        if (v.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0)
            return true;
        if (v.compare(QLatin1String("no"), Qt::CaseInsensitive) == 0)
            return false;
        fail(QStringLiteral("\"%1\" should be yes or no").arg(v));
    }

    double number(const QString &v, double lo, double hi, const char *what)
    {
        bool ok = false;
        QString s = v;
        // A trailing "mm" is dropped, so "12mm" and "12" both read as 12. Out of range, a margin
        // of "90" against 0 to 80 fails.
        if (s.endsWith(QLatin1String("mm")))
            s.chop(2);
        const double d = s.trimmed().toDouble(&ok);
        // "nan" reads as a number too, and lies outside no range.
        if (!ok || std::isnan(d) || d < lo || d > hi)
            fail(QStringLiteral("%1 should be a number from %2 to %3, not \"%4\"")
                     .arg(QLatin1String(what)).arg(lo).arg(hi).arg(v));
        return d;
    }

    QString field(const QString &v)
    {
        if (!isFieldName(v))
            fail(QStringLiteral("\"%1\" is not a column name (letters, digits and _)").arg(v));
        return v;
    }

    QString text(const QString &v, bool placeholders)
    {
        // 500 characters at most.
        if (v.size() > 500)
            fail(QStringLiteral("the text is longer than 500 characters"));
        // Each "{" is paired with the next "}". An unclosed "{" ends the scan and is allowed as
        // plain text.
        for (qsizetype open = v.indexOf(QLatin1Char('{')); open >= 0; open = v.indexOf(QLatin1Char('{'), open + 1)) {
            const qsizetype close = v.indexOf(QLatin1Char('}'), open + 1);
            if (close < 0)
                break;
            const QString name = v.mid(open + 1, close - open - 1);
            // {one|many}: the word for a group of one entry, and for others.
            const bool plural = name.count(QLatin1Char('|')) == 1 && !name.contains(QLatin1Char('{'));
            // Plain text accepts no brace pair at all. Group texts accept {value}, {count} and a
            // word pair with exactly one bar: "{entry|entries}" passes, "{a|b|c}" fails. In "{x
            // {value}", the name "x {value" holds a brace and fails.
            if (!placeholders || (name != QLatin1String("value") && name != QLatin1String("count") && !plural))
                fail(placeholders ? QStringLiteral("\"{%1}\" is not known; a group text may hold {value}, {count} "
                                                   "and {one|many}").arg(name)
                                  : QStringLiteral("\"{%1}\" is not known here; this text is shown as written").arg(name));
        }
        return v;
    }

    void checkFormula(const QString &v, bool sort)
    {
        // Parsed only to check it; the result is dropped and apply() keeps the raw text and its
        // line.
        try {
            if (sort)
                ReportFormula::SortField::parse(v, QStringLiteral("sort"));
            else
                ReportFormula::Formula::parse(v, QStringLiteral("selection"));
        } catch (const FormulaError &e) {
            // The fault is rethrown on the current line, with a 1-based character: offset 4
            // becomes "at character 5".
            fail(QStringLiteral("%1: at character %2: %3").arg(sort ? QStringLiteral("sort") : QStringLiteral("selection"))
                     .arg(e.offset() + 1).arg(e.fault()));
        }
    }

    QString dateForm(const QString &v)
    {
        // An empty fault from ReportFormat::dateFormFault means the form is accepted.
        const QString fault = ReportFormat::dateFormFault(v);
        if (!fault.isEmpty())
            fail(QStringLiteral("\"%1\": %2").arg(v, fault));
        return v;
    }

    // A card field or a group heading's detail: Column | Label | date form.
    LayoutField labelled(const QString &v, const char *form)
    {
        const QStringList p = parts(v, 1, 3, form);
        // Without a second part, the label is the heading made from the column. An empty second
        // part, as in "A | | form", gives an empty label rather than the heading.
        LayoutField f{field(p[0]), p.size() > 1 ? text(p[1], false) : headingOf(p[0]), {}, m_line};
        // The date form is optional, and an empty third part is ignored.
        if (p.size() > 2 && !p[2].isEmpty())
            f.dateForm = dateForm(p[2]);
        return f;
    }

    QStringList parts(const QString &v, int min, int max, const char *form)
    {
        // Split on every bar and trimmed. Empty parts still count, so "A||" has three parts.
        QStringList p = v.split(QLatin1Char('|'));
        for (QString &s : p)
            s = s.trimmed();
        if (p.size() < min || p.size() > max)
            fail(QStringLiteral("this is written \"%1\"").arg(QLatin1String(form)));
        return p;
    }

    void apply(const QString &key, const QString &v)
    {
        ReportLayout &l = m_layout;
        if (key == QLatin1String("report.source")) {
            // The source must be a bare file name: path separators, "." and ".." are refused.
            if (v.isEmpty() || v.contains(QLatin1Char('/')) || v.contains(QLatin1Char('\\')) || v == QLatin1String("..")
                || v == QLatin1String("."))
                fail(QStringLiteral("the source is the name of a database file beside the layout, such as Document.MDB"));
            l.source = v;
            l.sourceLine = m_line;
        } else if (key == QLatin1String("report.table")) {
            // The table is accepted in any letter case and stored with its fixed spelling.
            if (v.compare(QLatin1String("Documents"), Qt::CaseInsensitive) == 0)
                l.table = QStringLiteral("Documents");
            else if (v.compare(QLatin1String("History"), Qt::CaseInsensitive) == 0)
                l.table = QStringLiteral("History");
            else
                fail(QStringLiteral("the table is Documents (the entries) or History (their changes), not \"%1\"").arg(v));
        } else if (key == QLatin1String("report.title")) {
            l.title = text(v, false);
        } else if (key == QLatin1String("report.selection")) {
            checkFormula(v, false);
            l.selection = v;
            l.selectionLine = m_line;
        } else if (key == QLatin1String("report.sort")) {
            checkFormula(v, true);
            l.sort = v;
            l.sortLine = m_line;
        } else if (key == QLatin1String("report.date-form")) {
            l.dateForm = dateForm(v);
        } else if (key == QLatin1String("page.size")) {
            static const struct { const char *n; QPageSize::PageSizeId id; } sizes[] = {
                {"a4", QPageSize::A4}, {"a3", QPageSize::A3}, {"a5", QPageSize::A5},
                {"letter", QPageSize::Letter}, {"legal", QPageSize::Legal}};
            bool found = false;
            // Page sizes are matched ignoring case, so "a4" and "A4" both give A4.
            for (const auto &s : sizes)
                if (v.compare(QLatin1String(s.n), Qt::CaseInsensitive) == 0) {
                    l.pageSize = s.id;
                    found = true;
                }
            if (!found)
                fail(QStringLiteral("the page size \"%1\" is unknown; use A4, A3, A5, Letter or Legal").arg(v));
        } else if (key == QLatin1String("page.orientation")) {
            if (v.compare(QLatin1String("portrait"), Qt::CaseInsensitive) == 0)
                l.orientation = QPageLayout::Portrait;
            else if (v.compare(QLatin1String("landscape"), Qt::CaseInsensitive) == 0)
                l.orientation = QPageLayout::Landscape;
            else
                fail(QStringLiteral("the orientation should be portrait or landscape, not \"%1\"").arg(v));
        } else if (key == QLatin1String("page.margins")) {
            // Margins are split on spaces. QMarginsF takes left, top, right, bottom, so "10 20"
            // gives 10 top and bottom and 20 left and right. Four numbers run top, right, bottom,
            // left.
            const QStringList p = v.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (p.size() != 1 && p.size() != 2 && p.size() != 4)
                fail(QStringLiteral("margins are one, two or four numbers of millimetres (top right bottom left)"));
            QVector<double> m;
            for (const QString &s : p)
                m << number(s, 0, 80, "a margin");
            if (m.size() == 1)
                l.marginsMm = QMarginsF(m[0], m[0], m[0], m[0]);
            else if (m.size() == 2)
                l.marginsMm = QMarginsF(m[1], m[0], m[1], m[0]);
            else
                l.marginsMm = QMarginsF(m[3], m[0], m[1], m[2]);
            // Kept for finish() to blame; it stays 0 when the default margins are used.
            m_marginsLine = m_line;
        } else if (key == QLatin1String("page.font-size")) {
            l.fontSize = number(v, 6, 16, "the font size");
        } else if (key == QLatin1String("report-header.subtitle")) {
            l.subtitle = text(v, false);
        } else if (key == QLatin1String("report-header.organisation")) {
            l.showOrganisation = yesNo(v);
        } else if (key == QLatin1String("report-header.print-date")) {
            l.showPrintDate = yesNo(v);
        } else if (key == QLatin1String("report-header.definition-title")) {
            l.showDefinitionTitle = yesNo(v);
        } else if (key == QLatin1String("report-header.criteria")) {
            l.showCriteria = yesNo(v);
        } else if (key == QLatin1String("page-header.headings")) {
            l.showHeadings = yesNo(v);
        } else if (key == QLatin1String("group.field")) {
            l.groupField = field(v);
            l.groupLine = m_line;
        } else if (key == QLatin1String("group.header")) {
            l.groupHeader = text(v, true);
        } else if (key == QLatin1String("group.footer")) {
            l.groupFooter = text(v, true);
        } else if (key == QLatin1String("group.header-field")) {
            // Checked before adding, so the 121st "header-field:" line fails.
            if (l.groupFields.size() >= MaxFields)
                fail(QStringLiteral("a group shows at most %1 fields").arg(MaxFields));
            l.groupFields.push_back(labelled(v, "header-field: Column | Label | date form"));
        } else if (key == QLatin1String("group.new-page")) {
            l.groupNewPage = yesNo(v);
        } else if (key == QLatin1String("detail.style")) {
            if (v.compare(QLatin1String("table"), Qt::CaseInsensitive) == 0)
                l.detail = ReportLayout::Detail::Table;
            else if (v.compare(QLatin1String("card"), Qt::CaseInsensitive) == 0)
                l.detail = ReportLayout::Detail::Card;
            else
                fail(QStringLiteral("the style should be table or card, not \"%1\"").arg(v));
            // Kept so finish() can name this line when a style lacks its content; it is 0 when the
            // default style is used.
            m_styleLine = m_line;
        } else if (key == QLatin1String("detail.column")) {
            column(v);
        } else if (key == QLatin1String("detail.card-title")) {
            l.cardTitle = field(v);
            l.cardTitleLine = m_line;
        } else if (key == QLatin1String("detail.field")) {
            if (l.cardFields.size() >= MaxFields)
                fail(QStringLiteral("a card shows at most %1 fields").arg(MaxFields));
            l.cardFields.push_back(labelled(v, "field: Column | Label | date form"));
        } else if (key == QLatin1String("detail.stripes")) {
            l.stripes = yesNo(v);
        } else if (key == QLatin1String("detail.keep-together")) {
            l.keepTogether = yesNo(v);
        } else if (key == QLatin1String("detail.card-columns")) {
            // Only the exact texts "1" and "2" are accepted, so "2.0" fails.
            if (v != QLatin1String("1") && v != QLatin1String("2"))
                fail(QStringLiteral("a card shows its fields in 1 or 2 columns, not \"%1\"").arg(v));
            // The line is kept so finish() can reject card columns under the table style.
            l.cardColumns = v.toInt();
            m_cardColumnsLine = m_line;
        } else if (key == QLatin1String("page-footer.page-numbers")) {
            l.showPageNumbers = yesNo(v);
        } else if (key == QLatin1String("page-footer.entry-count")) {
            l.showEntryCount = yesNo(v);
        } else if (key == QLatin1String("page-footer.text")) {
            l.footerText = text(v, false);
        }
    }

    void column(const QString &v)
    {
        // Between three and six parts. Missing or empty later parts leave the column's defaults in
        // place.
        const QStringList p = parts(v, 3, 6, "column: Column | Heading | width | alignment | wrap | date form");
        if (m_layout.columns.size() >= MaxColumns)
            fail(QStringLiteral("a table has at most %1 columns").arg(MaxColumns));
        LayoutColumn c;
        c.line = m_line;
        c.field = field(p[0]);
        c.heading = text(p[1], false);
        const QString w = p[2];
        // Three width forms. "auto" sets a flag; "25%" becomes the share 0.25; "40mm" is stored as
        // -40 until finish() knows the body width.
        if (w.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0) {
            c.autoWidth = true;
        } else if (w.endsWith(QLatin1Char('%'))) {
            c.width = number(w.chopped(1), 1, 100, "a width in per cent") / 100.0;
        } else if (w.endsWith(QLatin1String("mm"))) {
            // number() strips the "mm" itself, so w is passed whole.
            c.width = -number(w, 1, 1000, "a width in millimetres");   // turned into a share in finish()
        } else {
            fail(QStringLiteral("a column width is written in per cent (25%), millimetres (40mm) or auto, not \"%1\"").arg(w));
        }
        if (p.size() > 3 && !p[3].isEmpty()) {
            const QString a = p[3].toLower();
            if (a == QLatin1String("left"))
                c.align = Qt::AlignLeft;
            else if (a == QLatin1String("right"))
                c.align = Qt::AlignRight;
            else if (a == QLatin1String("centre") || a == QLatin1String("center"))
                c.align = Qt::AlignHCenter;
            else
                fail(QStringLiteral("the alignment should be left, right or centre, not \"%1\"").arg(p[3]));
        }
        if (p.size() > 4 && !p[4].isEmpty()) {
            const QString a = p[4].toLower();
            if (a == QLatin1String("wrap"))
                c.wrap = true;
            else if (a == QLatin1String("clip"))
                c.wrap = false;
            else
                fail(QStringLiteral("the fifth part should be wrap or clip, not \"%1\"").arg(p[4]));
        }
        if (p.size() > 5 && !p[5].isEmpty())
            c.dateForm = dateForm(p[5]);
        m_layout.columns.push_back(c);
    }

    void finish()
    {
        ReportLayout &l = m_layout;
        // Every layout must name its data source.
        if (l.source.isEmpty())
            failAt(0, QStringLiteral("the layout names no data source: add \"source: Document.MDB\" under [report]"));
        // The body must leave room for something to print.
        const QSizeF page = QPageSize(l.pageSize).size(QPageSize::Millimeter);
        const QSizeF oriented = l.orientation == QPageLayout::Landscape ? page.transposed() : page;
        const double bodyWidth = oriented.width() - l.marginsMm.left() - l.marginsMm.right();
        const double bodyHeight = oriented.height() - l.marginsMm.top() - l.marginsMm.bottom();
        // Reported at the margins line, or at no line when margins were never given.
        if (bodyWidth < 50 || bodyHeight < 60)
            failAt(m_marginsLine, QStringLiteral("the margins leave less than 50 by 60 millimetres of the page to print on"));
        if (l.detail == ReportLayout::Detail::Table) {
            if (l.columns.isEmpty())
                failAt(m_styleLine, QStringLiteral("a table needs at least one \"column:\" line under [detail]"));
            // A table takes neither card fields nor card columns; each is named at its own line.
            if (!l.cardFields.isEmpty())
                failAt(l.cardFields.first().line, QStringLiteral("\"field:\" belongs to the card style; a table has \"column:\" lines"));
            if (m_cardColumnsLine > 0)
                failAt(m_cardColumnsLine, QStringLiteral("\"card-columns:\" belongs to the card style"));
            // Each column of auto width needs room of at least MinAutoMm.
            double total = 0;
            for (LayoutColumn &c : l.columns) {
                // Millimetres become a share of the body width: 40 mm on a 170 mm body gives about
                // 0.235.
                if (c.width < 0)
                    c.width = -c.width / bodyWidth;
                // An auto column counts as MinAutoMm: 8 mm on a 170 mm body adds about 0.047.
                total += c.autoWidth ? MinAutoMm / bodyWidth : c.width;
                // A running total, so the first column that overflows is the one named. The 1.0001
                // tolerance absorbs rounding: three columns of 33.3334% total 1.000002 and pass.
                if (total > 1.0001)
                    failAt(c.line, QStringLiteral("the columns up to this one are wider than the page (%1 millimetres between the margins)")
                                       .arg(qRound(bodyWidth)));
            }
        } else {
            // A card needs a title, at least one field, or both.
            if (l.cardTitle.isEmpty() && l.cardFields.isEmpty())
                failAt(m_styleLine, QStringLiteral("a card needs a \"card-title:\" or \"field:\" lines under [detail]"));
            if (!l.columns.isEmpty())
                failAt(l.columns.first().line, QStringLiteral("\"column:\" belongs to the table style; a card has \"field:\" lines"));
        }
        // Group header fields need a column to group by.
        if (!l.groupFields.isEmpty() && l.groupField.isEmpty())
            failAt(l.groupFields.first().line, QStringLiteral("\"header-field:\" needs a \"field:\" to group by in [group]"));
        // A title is given when the layout sets none.
        if (l.title.isEmpty())
            l.title = QStringLiteral("Register of Documents");
    }

    QString m_file;
    // The line being read; 0 once reading is done.
    int m_line = 0;
    // Lines where the margins, the style and the card columns were given; each is 0 when that key
    // is absent.
    int m_marginsLine = 0;
    int m_styleLine = 0;
    int m_cardColumnsLine = 0;
    const Section *m_section = nullptr;
    // Maps each section seen, and each single key seen (as "section.key"), to its first line.
    QHash<QString, int> m_seenSections;
    QHash<QString, int> m_seenKeys;
    ReportLayout m_layout;
};

} // namespace

ReportLayout parse(const QByteArray &bytes, const QString &fileName)
{
    // A fresh Reader for each call, since its state belongs to a single file.
    return Reader(fileName).run(bytes);
}

ReportLayout read(const QString &path)
{
    const QString resolved = Paths::resolve(path);
    const QFileInfo fi(resolved);
    // An empty name, a trailing slash or a directory throws an error that names no file.
    if (fi.fileName().isEmpty() || resolved.endsWith(QLatin1Char('/')) || fi.isDir())
        throw LayoutError(QString(), 0, QStringLiteral("no report layout file is named"));
    if (!fi.exists())
        throw LayoutError(resolved, 0, QStringLiteral("the file cannot be found in the folder %1")
                                           .arg(QDir::toNativeSeparators(fi.absolutePath())));
    // A file over the limit is refused before it is opened.
    if (fi.size() > MaxBytes)
        throw LayoutError(resolved, 0, QStringLiteral("the file is larger than %1 bytes and cannot be a layout").arg(MaxBytes));
    QFile f(resolved);
    if (!f.open(QIODevice::ReadOnly))
        throw LayoutError(resolved, 0, QStringLiteral("the file cannot be read: %1").arg(f.errorString()));
    // At most MaxBytes+1 bytes are read. A file that grew after the size check still exceeds
    // run()'s limit and is refused there.
    const QByteArray bytes = f.read(MaxBytes + 1);
    if (f.error() != QFile::NoError)
        throw LayoutError(resolved, 0, QStringLiteral("the file cannot be read: %1").arg(f.errorString()));
    return parse(bytes, resolved);
}

void bindFields(ReportLayout &l, const std::function<QString(const QString &)> &canonical)
{
    // canonical maps a written column name to its stored spelling, or to empty text when there is
    // none. Each field is replaced by the stored spelling, and a date form is allowed only on a
    // column ReportFormat::isDateColumn accepts.
    auto check = [&](QString &field, int line, const QString &dateForm = {}) {
        const QString stored = canonical(field);
        if (stored.isEmpty())
            throw LayoutError(l.fileName, line, QStringLiteral("the register has no column \"%1\"").arg(field));
        if (!dateForm.isEmpty() && !ReportFormat::isDateColumn(stored))
            throw LayoutError(l.fileName, line, QStringLiteral("the column \"%1\" holds no dates, so it takes no date form")
                                                    .arg(stored));
        field = stored;
    };
    // The checks run by kind, not in file order: group field, group fields, table columns, card
    // title, then card fields. The first failure throws.
    if (!l.groupField.isEmpty())
        check(l.groupField, l.groupLine);
    for (LayoutField &f : l.groupFields)
        check(f.field, f.line, f.dateForm);
    for (LayoutColumn &c : l.columns)
        check(c.field, c.line, c.dateForm);
    if (!l.cardTitle.isEmpty())
        check(l.cardTitle, l.cardTitleLine);
    for (LayoutField &f : l.cardFields)
        check(f.field, f.line, f.dateForm);
}

} // namespace LayoutReader
