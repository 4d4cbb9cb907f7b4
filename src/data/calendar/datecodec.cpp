// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/calendar/datecodec.h"
#include <QRegularExpression>
#include <QStringList>

// Shared by monthAbbreviation and monthOfName; month m is at index m - 1.
static const char *const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

QString DateCodec::monthAbbreviation(int month)
{
    if (month < 1 || month > 12)
        return QString();
    return QString::fromLatin1(kMonths[month - 1]);
}

// The name is lowercased, then compared without case to the abbreviation and exactly to the
// lowercase full name. For example, "MARCH" gives "march", which matches full[2] and returns 3;
// "Sept" is accepted only for month 9.
int DateCodec::monthOfName(const QString &name)
{
    static const char *const full[12] = {"january", "february", "march", "april", "may", "june",
                                         "july", "august", "september", "october", "november", "december"};
    const QString n = name.toLower();
    for (int m = 1; m <= 12; ++m) {
        if (n.compare(QLatin1String(kMonths[m - 1]), Qt::CaseInsensitive) == 0 || n == QLatin1String(full[m - 1])
            || (m == 9 && n == QLatin1String("sept")))
            return m;
    }
    return 0;
}

static QString twoDigits(int n)
{
    // Pads to at least two digits: 5 gives "05", while 123 stays "123".
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString DateCodec::display(int day, int month, int year)
{
    // For example, (5, 3, 1998) gives "05" + ",Mar," + "1998", which is "05,Mar,1998".
    return twoDigits(day) + monthNamePiece(month) + QString::number(year);
}

QString DateCodec::sortable(int day, int month, int year)
{
    // For example, (5, 3, 1998) gives "1998,03,05"; these texts compare in date order while years
    // have four digits.
    return QString::number(year) + monthPiece(month) + twoDigits(day);
}

int DateCodec::daysInMonth(int month, int year)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    if (month == 2) {
        // 2000 is a leap year, but 1900 is not.
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        return leap ? 29 : 28;
    }
    return days[month - 1];
}

int DateCodec::clampDay(int day, int month, int year)
{
    const int last = daysInMonth(month, year);
    if (day < 1)
        return 1;
    return day > last ? last : day;
}

// A digits value of 0 allows any length. Only ASCII digits pass, so signs and blanks that toInt
// would accept are refused; toInt reports failure on overflow.
static bool number(const QString &text, int digits, int &out)
{
    if (text.isEmpty() || (digits > 0 && text.size() != digits))
        return false;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    bool ok = false;
    out = text.toInt(&ok);
    return ok;
}

static bool valid(int day, int month, int year)
{
    return year >= 1 && month >= 1 && month <= 12 && day >= 1
        && day <= DateCodec::daysInMonth(month, year);
}

bool DateCodec::parseDisplay(const QString &text, int &day, int &month, int &year)
{
    // The text must split on commas into exactly three parts.
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 3)
        return false;
    int d = 0, y = 0, m = 0;
    // The day needs exactly two digits, and a year with a leading zero is refused, so each date
    // has one text.
    if (!number(parts[0], 2, d) || !number(parts[2], 0, y) || parts[2].startsWith(QLatin1Char('0')))
        return false;
    for (int i = 1; i <= 12; ++i) {
        // The match is case-sensitive; when no month matches, m stays 0 and valid() rejects the
        // date.
        if (parts[1] == monthAbbreviation(i))
            m = i;
    }
    if (!valid(d, m, y))
        return false;
    day = d;
    month = m;
    year = y;
    return true;
}

bool DateCodec::parseSortable(const QString &text, int &day, int &month, int &year)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 3)
        return false;
    int d = 0, m = 0, y = 0;
    // The month and day need exactly two digits each, and the year any length with no leading
    // zero.
    if (!number(parts[0], 0, y) || parts[0].startsWith(QLatin1Char('0')) || !number(parts[1], 2, m)
        || !number(parts[2], 2, d) || !valid(d, m, y))
        return false;
    day = d;
    month = m;
    year = y;
    return true;
}

bool DateCodec::parseTyped(const QString &text, int &day, int &month, int &year)
{
    // An optional period may follow the month name ("Mar."), and runs of blanks, commas, periods,
    // slashes or dashes separate the parts.
    static const QRegularExpression named(
        QStringLiteral("^(\\d{1,2})[\\s,./-]+([A-Za-z]{3,9})\\.?[\\s,./-]+(\\d{4})$"));
    static const QRegularExpression yearFirst(
        QStringLiteral("^(\\d{4})[\\s,./-]+(\\d{1,2})[\\s,./-]+(\\d{1,2})$"));
    // The back-reference \2 makes both separators the same: "5.3.1998" matches, "5.3/1998" does
    // not.
    static const QRegularExpression dayFirst(
        QStringLiteral("^(\\d{1,2})([\\s,./-])(\\d{1,2})\\2(\\d{4})$"));
    const QString t = text.trimmed();
    int d = 0, m = 0, y = 0;
    if (const QRegularExpressionMatch n = named.match(t); n.hasMatch()) {
        m = monthOfName(n.captured(2));
        d = n.captured(1).toInt();
        y = n.captured(3).toInt();
    } else if (const QRegularExpressionMatch s = yearFirst.match(t); s.hasMatch()) {
        y = s.captured(1).toInt();
        m = s.captured(2).toInt();
        d = s.captured(3).toInt();
    } else if (const QRegularExpressionMatch f = dayFirst.match(t); f.hasMatch()) {
        d = f.captured(1).toInt();
        m = f.captured(3).toInt();
        y = f.captured(4).toInt();
    } else {
        return false;
    }
    // Checks the calendar's year range and the real month length: "31/04/2001" fails, since April
    // has 30 days.
    if (y < FirstYear || y > LastYear || !valid(d, m, y))
        return false;
    day = d;
    month = m;
    year = y;
    return true;
}

// Each twin is the display column name followed by "_"; any other key returns empty columns, whose
// isValid() is false.
DateTargetColumns dateTargetColumns(const QString &key)
{
    if (key == QLatin1String("DATE1"))
        return {QStringLiteral("Date_Issue"), QStringLiteral("Date_Issue_")};
    if (key == QLatin1String("DATE2"))
        return {QStringLiteral("On_Loan_To_Date"), QStringLiteral("On_Loan_To_Date_")};
    if (key == QLatin1String("DATE3"))
        return {QStringLiteral("On_Loan_To_Return_Date"), QStringLiteral("On_Loan_To_Return_Date_")};
    return {};
}
