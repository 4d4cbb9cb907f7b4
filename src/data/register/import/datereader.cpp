// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/register/import/datereader.h"
#include "data/calendar/datecodec.h"

#include <QDate>
#include <algorithm>
#include <QLocale>
#include <QRegularExpression>

namespace Import {

namespace {

// This strips a trailing time, keeping the date before it, which must end in a digit. For example,
// "05/03/1998 9:05 PM" becomes "05/03/1998" and "1998-03-05T10:30:15.250" becomes "1998-03-05".
const QRegularExpression &timeTail()
{
    // " 10:30", "T10:30:15.250", " 9:05 PM", " 00:00:00"
    static const QRegularExpression re(QStringLiteral(R"(^(.*\d)(?:[ T]+\d{1,2}:\d{2}(?::\d{2}(?:[.,]\d+)?)?(?: ?[AaPp][Mm])?)$)"));
    return re;
}

// The back-reference makes both separators the same, so "05/03-1998" does not match. The captures
// are the first run, the separator, the middle run and the last run.
const QRegularExpression &numeric()
{
    // Three runs of digits joined twice by the same separator.
    static const QRegularExpression re(QStringLiteral(R"(^(\d{1,4})([/.,-])(\d{1,2})\2(\d{1,4})$)"));
    return re;
}

// This matches forms such as "5 March 1998", "05-Mar-1998" and "5 Mar. 1998".
const QRegularExpression &dayMonthName()
{
    static const QRegularExpression re(QStringLiteral(R"(^(\d{1,2})[ ,./-]+([A-Za-z]+)\.?[ ,./-]+(\d+)$)"));
    return re;
}

// This matches forms such as "March 5, 1998" and "Mar. 5 1998".
const QRegularExpression &monthNameDay()
{
    static const QRegularExpression re(QStringLiteral(R"(^([A-Za-z]+)\.? +(\d{1,2}),? +(\d+)$)"));
    return re;
}

// The checks run in a fixed order, so the first failing one gives the reason. The year's digits
// are counted from the text, so "05/03/98" fails on its year before its month is looked at.
std::optional<DateValue> checked(int day, int month, int year, qsizetype yearDigits, QString *why)
{
    auto fail = [&](const QString &reason) -> std::optional<DateValue> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    if (yearDigits != 4)
        return fail(QStringLiteral("the year must have four digits"));
    if (year < DateReader::FirstYear || year > DateReader::LastYear)
        return fail(QStringLiteral("the year must lie between %1 and %2").arg(DateReader::FirstYear).arg(DateReader::LastYear));
    if (month < 1 || month > 12)
        return fail(QStringLiteral("there is no month %1").arg(month));
    if (day < 1 || day > DateCodec::daysInMonth(month, year))
        return fail(QStringLiteral("%1 %2 has no day %3").arg(QLocale::c().monthName(month)).arg(year).arg(day));
    return DateValue{day, month, year};
}

} // namespace

QString DateReader::orderName(DateOrder order)
{
    switch (order) {
    case DateOrder::Found: return QStringLiteral("found from the data");
    case DateOrder::DayMonthYear: return QStringLiteral("day/month/year");
    case DateOrder::MonthDayYear: return QStringLiteral("month/day/year");
    case DateOrder::YearMonthDay: return QStringLiteral("year/month/day");
    }
    return {};
}

// Only the exact lower-case codes are accepted. For example, "DMY" gives nullopt.
std::optional<DateOrder> DateReader::parseOrder(const QString &text)
{
    if (text == QLatin1String("dmy"))
        return DateOrder::DayMonthYear;
    if (text == QLatin1String("mdy"))
        return DateOrder::MonthDayYear;
    if (text == QLatin1String("ymd"))
        return DateOrder::YearMonthDay;
    return std::nullopt;
}

// Only the positions of 'M' and 'd' in the short format are compared. "M/d/yy" gives month first,
// and "dd.MM.yyyy" gives day first.
DateOrder DateReader::localeOrder()
{
    const QString f = QLocale::system().dateFormat(QLocale::ShortFormat);
    const qsizetype d = f.indexOf(QLatin1Char('d'));
    const qsizetype m = f.indexOf(QLatin1Char('M'));
    return (m >= 0 && (d < 0 || m < d)) ? DateOrder::MonthDayYear : DateOrder::DayMonthYear;
}

// Year-first and dotted dates are skipped, because readText reads them the same way whatever the
// order. "25/03/1998" counts for day first, "03/25/1998" for month first, and "03/05/1998" counts
// as undecided. "05/05/1998" reads alike either way and counts for nothing.
void DateReader::learn(const QVariant &value, qint64 row)
{
    if (m_chosen != DateOrder::Found || value.typeId() != QMetaType::QString)
        return;
    QString text = value.toString().trimmed();
    const auto t = timeTail().match(text);
    if (t.hasMatch())
        text = t.captured(1);
    const auto m = numeric().match(text);
    if (!m.hasMatch() || m.captured(1).size() == 4 || m.captured(2) == QLatin1String("."))
        return;
    const int a = m.captured(1).toInt();
    const int b = m.captured(3).toInt();
    if (a > 12 && b <= 12) {
        if (m_dayFirst++ == 0) {
            m_firstDayFirst = text;
            m_firstDayFirstRow = row;
        }
    } else if (b > 12 && a <= 12) {
        if (m_monthFirst++ == 0) {
            m_firstMonthFirst = text;
            m_firstMonthFirstRow = row;
        }
    } else if (a >= 1 && b >= 1 && a != b) {
        ++m_open;
        const bool listed = std::any_of(m_ambiguous.cbegin(), m_ambiguous.cend(),
                                        [&](const QPair<QString, qint64> &a) { return a.first == text; });
        // At most three distinct undecided texts are kept, each with the first row it appeared in.
        if (m_ambiguous.size() < 3 && !listed)
            m_ambiguous.append({text, row});
    }
    // The example shown is recomputed on each call and follows the side currently winning. A tie
    // goes to day first.
    const bool monthFirst = m_monthFirst > m_dayFirst;
    m_deciding = monthFirst ? m_firstMonthFirst : m_firstDayFirst;
    m_decidingRow = monthFirst ? m_firstMonthFirstRow : m_firstDayFirstRow;
}

bool DateReader::undecided() const
{
    if (m_chosen != DateOrder::Found)
        return false;
    // The reading is undecided when only undecided dates have been seen, with no date that fixes
    // the order either way.
    return disagreeing() || (m_open > 0 && m_dayFirst == 0 && m_monthFirst == 0);
}

DateOrder DateReader::order() const
{
    if (m_chosen != DateOrder::Found)
        return m_chosen;
    // A tie, including when nothing has been learnt, reads as day first.
    return m_monthFirst > m_dayFirst ? DateOrder::MonthDayYear : DateOrder::DayMonthYear;
}

std::optional<DateValue> DateReader::read(const QVariant &value, QString *why) const
{
    switch (value.typeId()) {
    case QMetaType::QDate:
    case QMetaType::QDateTime: {
        const QDate d = value.toDate();
        if (!d.isValid()) {
            if (why)
                *why = QStringLiteral("the date is not valid");
            return std::nullopt;
        }
        // A date value has no text, so four year digits are passed, and only the year range, month
        // and day are checked.
        return checked(d.day(), d.month(), d.year(), 4, why);
    }
    case QMetaType::QString:
        return readText(value.toString(), why);
    default:
        if (why)
            *why = QStringLiteral("it is not a text or a date");
        return std::nullopt;
    }
}

std::optional<DateValue> DateReader::readText(const QString &value, QString *why) const
{
    QString text = value.trimmed();
    const auto t = timeTail().match(text);
    if (t.hasMatch())
        text = t.captured(1).trimmed();

    if (const auto m = numeric().match(text); m.hasMatch()) {
        const QString first = m.captured(1), sep = m.captured(2), middle = m.captured(3), last = m.captured(4);
        if (first.size() == 4)   // 1998-03-05, 1998/03/05, 1998,03,05
            return checked(last.toInt(), middle.toInt(), first.toInt(), first.size(), why);
        // A first run of three digits, such as "199/03/05", can be neither a day, a month nor a
        // four-digit year.
        if (first.size() > 2) {
            if (why)
                *why = QStringLiteral("the year must have four digits");
            return std::nullopt;
        }
        if (sep == QLatin1String("."))   // 05.03.1998
            return checked(first.toInt(), middle.toInt(), last.toInt(), last.size(), why);
        // order() never returns Found, so the default case is day/month/year.
        switch (order()) {
        case DateOrder::MonthDayYear:
            return checked(middle.toInt(), first.toInt(), last.toInt(), last.size(), why);
        case DateOrder::YearMonthDay:
            if (why)
                *why = QStringLiteral("the dates are read as year/month/day");
            return std::nullopt;
        default:
            return checked(first.toInt(), middle.toInt(), last.toInt(), last.size(), why);
        }
    }
    if (const auto m = dayMonthName().match(text); m.hasMatch()) {
        // monthOfName returning 0 means the word is not a month, and the next form is tried.
        if (const int month = DateCodec::monthOfName(m.captured(2)))
            return checked(m.captured(1).toInt(), month, m.captured(3).toInt(), m.captured(3).size(), why);
    }
    if (const auto m = monthNameDay().match(text); m.hasMatch()) {
        if (const int month = DateCodec::monthOfName(m.captured(1)))
            return checked(m.captured(2).toInt(), month, m.captured(3).toInt(), m.captured(3).size(), why);
    }
    // An empty reason means the text matched none of the date forms.
    if (why)
        why->clear();
    return std::nullopt;
}

} // namespace Import
