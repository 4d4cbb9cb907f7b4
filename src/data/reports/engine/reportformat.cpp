// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/reports/engine/reportformat.h"
#include "data/calendar/datecodec.h"
#include "data/lookup/lookuplists.h"

#include <QDate>
#include <QLocale>
#include <QVector>

namespace ReportFormat {

namespace {

// Finds which of the three date targets a column belongs to, matching either its display column or
// its sortable twin regardless of case. A column that matches none gets the default value, which
// isDateColumn reads as no date column and dateDisplayColumn as empty text.
DateTargetColumns datesOf(const QString &column)
{
    for (const char *key : {"DATE1", "DATE2", "DATE3"}) {
        const DateTargetColumns c = dateTargetColumns(QLatin1String(key));
        if (column.compare(c.display, Qt::CaseInsensitive) == 0 || column.compare(c.twin, Qt::CaseInsensitive) == 0)
            return c;
    }
    return {};
}

// The display form is tried first, then the sortable form. A text neither accepts, or one whose
// day, month and year make no real date, gives an invalid QDate, which every caller here treats as
// no date.
QDate parse(const QString &value)
{
    int d = 0, m = 0, y = 0;
    if (DateCodec::parseDisplay(value, d, m, y) || DateCodec::parseSortable(value, d, m, y))
        return QDate(y, m, d);
    return {};
}

} // namespace

bool isDateColumn(const QString &column)
{
    return datesOf(column).isValid();
}

QString dateDisplayColumn(const QString &column)
{
    return datesOf(column).display;
}

QString dateFormFault(const QString &form)
{
    // Blank forms are caught first, so they get the guidance on how to write a form rather than
    // the later fault about holding no piece.
    if (form.trimmed().isEmpty())
        return QStringLiteral("a date form is written with d, M and y, such as d MMM yyyy");
    if (form.size() > 40)
        return QStringLiteral("a date form has at most 40 characters");
    bool quoted = false, piece = false;
    // Only letters outside quotes are checked, and each quote flips quoting. So "d 'of' MMMM"
    // passes, while "d of M" stops at the o.
    for (QChar c : form) {
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
        } else if (!quoted && c.isLetter()) {
            if (c != QLatin1Char('d') && c != QLatin1Char('M') && c != QLatin1Char('y'))
                return QStringLiteral("\"%1\" is not a piece of a date form (d, M, y); write other text between "
                                      "single quotes").arg(c);
            piece = true;
        }
    }
    if (quoted)
        return QStringLiteral("a quote of the date form is not closed");
    if (!piece)
        return QStringLiteral("a date form holds at least one of d, M and y");
    return {};
}

QString date(const QString &value, const QString &form)
{
    // Empty and unreadable values come back as they are, so a report shows exactly what the
    // register holds.
    if (value.isEmpty())
        return value;
    const QDate d = parse(value);
    if (!d.isValid())
        return value;
    if (form.isEmpty())
        return DateCodec::display(d.day(), d.month(), d.year());
    // Month and day names in English, as the register writes them.
    return QLocale::c().toString(d, form);
}

QString isoDate(const QString &value)
{
    const QDate d = parse(value);
    return d.isValid() ? d.toString(Qt::ISODate) : QString();
}

QString pickedFrom(const QString &column)
{
    // The first Append invocation aimed at the column decides the table; other rules never mark a
    // column as picked.
    for (const LookupLists::Invocation &inv : LookupLists::invocations())
        if (inv.rule == LookupLists::Rule::Append && column.compare(inv.targetColumn(), Qt::CaseInsensitive) == 0)
            return inv.tableName();
    return {};
}

QStringList pickedItems(const QString &value, const QSet<QString> &names)
{
    QStringList items;
    const QStringList lines = QString(value).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        const QString lower = line.toLower();
        // With no names given, or a line that is itself one name, the line stays whole, so a name
        // with blanks in it is not split.
        if (names.isEmpty() || names.contains(lower)) {
            items << line;
            continue;
        }
        // Where a name may begin: the start and after each blank. next[i]
        // is where the longest name that begins at i and leaves a line made
        // of names ends, or -1.
        QVector<qsizetype> starts{0};
        for (qsizetype i = 0; i < line.size(); ++i)
            if (line.at(i) == QLatin1Char(' '))
                starts << i + 1;
        const qsizetype n = starts.size();
        QVector<qsizetype> next(n, -1);
        QVector<bool> whole(n + 1, false);
        whole[n] = true;   // past the end
        // Works back from the last possible start, and tries the longest span first at each start.
        // With the names "ann lee", "ann", "lee" and "bo", the line "Ann Lee Bo" has starts 0, 4
        // and 8: next[2]=3 for "bo", next[1]=2 for "lee", next[0]=2 for "ann lee". The items are
        // therefore "Ann Lee" and "Bo".
        for (qsizetype s = n - 1; s >= 0; --s) {
            for (qsizetype e = n; e > s; --e) {
                const qsizetype from = starts[s];
                // A span ends at the blank just before start e, or at the line's end when e is
                // past the last start.
                const qsizetype to = e == n ? line.size() : starts[e] - 1;
                if (whole[e] && names.contains(lower.mid(from, to - from))) {
                    next[s] = e;
                    whole[s] = true;
                    break;
                }
            }
        }
        // A line that is not made wholly of names stays one item, the case where no name list was
        // given aside.
        if (!whole[0]) {
            items << line;
            continue;
        }
        // Follows the chain that next records from the first start. Each next[s] lies past s, so
        // the walk reaches n.
        for (qsizetype s = 0; s < n; s = next[s]) {
            const qsizetype e = next[s];
            const qsizetype to = e == n ? line.size() : starts[e] - 1;
            items << line.mid(starts[s], to - starts[s]);
        }
    }
    return items;
}

} // namespace ReportFormat
