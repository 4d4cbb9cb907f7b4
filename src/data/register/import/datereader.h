// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Dates as sources hold them, read into a day, month and year: 1998-03-05,
// 05/03/1998 or 03/05/1998 (the order chosen, or found from the data),
// 05.03.1998, 05,Mar,1998 (and 5 March 1998, Mar 5, 1998), 1998,03,05, a
// time after the date being ignored, and the dates of an Access table.
// Years have four digits: a two-digit year names no century.

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <optional>

namespace Import {

// The order of day and month in a date such as 03/05/1998.
enum class DateOrder { Found, DayMonthYear, MonthDayYear, YearMonthDay };

struct DateValue {
    int day = 0;
    int month = 0;
    int year = 0;
};

class DateReader {
public:
    // The years a stored date may have, so that its sortable twin sorts.
    static constexpr int FirstYear = 1000;
    static constexpr int LastYear = 9999;

    explicit DateReader(DateOrder order = DateOrder::Found) : m_chosen(order) {}

    // Notes which order a value shows, for an order found from the data;
    // row is where the value stands in the source.
    void learn(const QVariant &value, qint64 row = 0);
    // The order dates like 03/05/1998 are read in: the chosen one, else the
    // one the learnt values show (the more common one when they disagree),
    // else day first (which then reads only dates that cannot be read
    // otherwise: see undecided).
    DateOrder order() const;
    DateOrder chosen() const { return m_chosen; }
    // The learnt values pointed both ways.
    bool disagreeing() const { return m_dayFirst > 0 && m_monthFirst > 0; }
    // No order was chosen and the learnt values leave dates such as
    // 03/05/1998 open: nothing decides, or the values point both ways. Such
    // dates are never guessed: the user is asked.
    bool undecided() const;
    // A value that could be read only one way, where it stands: the first
    // such value of the order found ("31/12/2021" and its row). Empty when
    // the order was chosen or nothing decided it.
    QString deciding() const { return m_deciding; }
    qint64 decidingRow() const { return m_decidingRow; }
    // Up to three values that read both ways, and their rows.
    QList<QPair<QString, qint64>> ambiguous() const { return m_ambiguous; }
    // The first value only day first reads, and the first only month first
    // reads (with their rows): both are set when the values disagree.
    QPair<QString, qint64> firstDayFirst() const { return {m_firstDayFirst, m_firstDayFirstRow}; }
    QPair<QString, qint64> firstMonthFirst() const { return {m_firstMonthFirst, m_firstMonthFirstRow}; }

    // The date a value stands for; nothing (and the reason, when asked for)
    // for a value that is no date. The empty text is no date either: the
    // caller decides what an empty value means.
    std::optional<DateValue> read(const QVariant &value, QString *why = nullptr) const;

    // "day/month/year" and so on; "found from the data" for Found.
    static QString orderName(DateOrder order);
    // "dmy", "mdy" or "ymd" (as the command line takes them).
    static std::optional<DateOrder> parseOrder(const QString &text);
    // The order of the system's short dates.
    static DateOrder localeOrder();

private:
    std::optional<DateValue> readText(const QString &text, QString *why) const;

    DateOrder m_chosen;
    qint64 m_dayFirst = 0;     // values only day/month/year can read (13/05/1998)
    qint64 m_monthFirst = 0;   // values only month/day/year can read (05/13/1998)
    qint64 m_open = 0;         // values both can read, differently (03/05/1998)
    QString m_deciding, m_firstDayFirst, m_firstMonthFirst;
    qint64 m_decidingRow = 0, m_firstDayFirstRow = 0, m_firstMonthFirstRow = 0;
    QList<QPair<QString, qint64>> m_ambiguous;
};

} // namespace Import
