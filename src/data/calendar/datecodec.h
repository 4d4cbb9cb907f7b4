// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two texts every date is stored as: the display text people read
// ("05,Mar,1998") and its sortable twin ("1998,03,05"), kept in a column of
// the same name followed by "_". Twins compare as text in date order.

#include <QString>

class DateCodec {
public:
    // Years the calendar offers.
    static constexpr int FirstYear = 1900;
    static constexpr int LastYear = 3000;

    // "Jan" .. "Dec" for months 1..12 (empty text for any other number).
    static QString monthAbbreviation(int month);
    // The month an English name stands for, in any letter case: its
    // abbreviation ("mar"), its full name ("March") or "Sept"; 0 for any
    // other text.
    static int monthOfName(const QString &name);
    // "01".."12" style pieces as the texts use them.
    static QString monthPiece(int month) { return QStringLiteral(",%1,").arg(month, 2, 10, QLatin1Char('0')); }
    static QString monthNamePiece(int month) { return QLatin1Char(',') + monthAbbreviation(month) + QLatin1Char(','); }

    // Display text: day as two digits, month abbreviation, year digits.
    static QString display(int day, int month, int year);
    // Sortable twin: year digits, month as two digits, day as two digits.
    static QString sortable(int day, int month, int year);

    // Reads either form back. Returns false for any text that is not a
    // valid date of that form.
    static bool parseDisplay(const QString &text, int &day, int &month, int &year);
    static bool parseSortable(const QString &text, int &day, int &month, int &year);
    // Reads a date a person typed: the display form, with the day in one or
    // two digits, the month's abbreviation or full English name in any
    // letter case, and commas, blanks, "-", "/" or "." between the parts
    // ("5 march 1998", "05-Mar-1998"); the sortable form, year first
    // ("1998,03,05", "1998-03-05"); or day, month and year as numbers, day
    // first as everywhere in the register, with one separator used twice
    // ("05/03/1998", "5.3.1998"). The year has four digits, within the
    // calendar's years. Blanks around the text are ignored. False for any
    // other text.
    static bool parseTyped(const QString &text, int &day, int &month, int &year);

    // Days in a month of the Gregorian calendar.
    static int daysInMonth(int month, int year);
    // The day kept when a calendar moves to another month or year: the same
    // day, or the month's last day when the month is shorter.
    static int clampDay(int day, int month, int year);
};

// Which fields a date key names: the visible display column and its twin.
struct DateTargetColumns {
    QString display;
    QString twin;
    bool isValid() const { return !display.isEmpty(); }
};
// "DATE1" (Issued), "DATE2" (Loaned Date), "DATE3" (Return Date); any other
// key names nothing.
DateTargetColumns dateTargetColumns(const QString &key);
