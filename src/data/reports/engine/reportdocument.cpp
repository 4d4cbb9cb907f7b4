#include "data/reports/engine/reportdocument.h"

#include <QLocale>

ReportDocument::ReportDocument(ReportLayout layout, ReportData data)
    : m_layout(std::move(layout)), m_data(std::move(data)), m_fonts(m_layout.fontSize), m_geometry(m_layout, m_fonts),
      m_value(valueIndexesOf(m_layout, m_data)), m_pagination(*this), m_painter(*this)
{
}

QVector<int> ReportDocument::valueIndexesOf(const ReportLayout &layout, const ReportData &data)
{
    QVector<int> out;
    if (layout.detail == ReportLayout::Detail::Table) {
        for (const LayoutColumn &c : layout.columns)
            out << data.rows.indexOf(c.field);
    } else {
        for (const LayoutField &f : layout.cardFields)
            out << data.rows.indexOf(f.field);
    }
    return out;
}

QString ReportDocument::oneLine(const QString &s)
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

QPageLayout ReportDocument::pageLayout() const
{
    return QPageLayout(QPageSize(m_layout.pageSize), m_layout.orientation, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

void ReportDocument::layoutAll()
{
    while (!layoutSome(5000)) {
    }
}

void ReportDocument::paintPage(QPainter &p, int page) const
{
    m_painter.paintPage(p, page);
}

QString ReportDocument::entryCountText() const
{
    const int n = m_data.entryCount();
    if (n == 0)
        return QStringLiteral("No entries");
    return n == 1 ? QStringLiteral("1 entry") : QStringLiteral("%1 entries").arg(QLocale::system().toString(n));
}

QString ReportDocument::pageNumberText(int page) const
{
    if (!isComplete())
        return QStringLiteral("Page %1 of …").arg(page + 1);
    return QStringLiteral("Page %1 of %2").arg(page + 1).arg(pageCount());
}

namespace {

QString fillIn(QString text, const QString &value, int count)
{
    text.replace(QLatin1String("{value}"), value.trimmed().isEmpty() ? QStringLiteral("(none)") : ReportDocument::oneLine(value));
    text.replace(QLatin1String("{count}"), QString::number(count));
    return text;
}

} // namespace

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
