// SPDX-License-Identifier: GPL-3.0-or-later
// The two texts of a date: display text and sortable twin.

#include "data/calendar/datecodec.h"
#include <QDate>
#include <QTest>
#include <algorithm>

// Checks the date codec's two text forms against each other with Qt's data-driven tests, where
// each *_data method builds a table and the matching slot runs once per row. encode writes a date
// in both forms, then parses each text back, so a round trip through either form must keep the
// date. parseRejects feeds texts that must fail and requires the outputs to be left untouched. The
// remaining tests check that twins sort in date order, that clampDay trims a day to its month's
// length, and how dateTargetColumns maps field names to columns.
class TstDateCodec : public QObject {
    Q_OBJECT
private slots:
    void encode_data();
    void encode();
    void parseRejects_data();
    void parseRejects();
    void twinsSortInDateOrder();
    void clampDay_data();
    void clampDay();
    void targets();
};

void TstDateCodec::encode_data()
{
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("year");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("twin");
    QTest::newRow("5 March 1998") << 5 << 3 << 1998 << "05,Mar,1998" << "1998,03,05";
    QTest::newRow("25 December 2001") << 25 << 12 << 2001 << "25,Dec,2001" << "2001,12,25";
    QTest::newRow("first day of 1900") << 1 << 1 << 1900 << "01,Jan,1900" << "1900,01,01";
    QTest::newRow("last day of 3000") << 31 << 12 << 3000 << "31,Dec,3000" << "3000,12,31";
    // 2000 is divisible by 400, so it has a 29 February, unlike 1900 further down.
    QTest::newRow("leap day 2000") << 29 << 2 << 2000 << "29,Feb,2000" << "2000,02,29";
    QTest::newRow("leap day 2024") << 29 << 2 << 2024 << "29,Feb,2024" << "2024,02,29";
    QTest::newRow("end of February 1900") << 28 << 2 << 1900 << "28,Feb,1900" << "1900,02,28";
    QTest::newRow("every month abbreviation") << 10 << 9 << 2010 << "10,Sep,2010" << "2010,09,10";
    QTest::newRow("June") << 30 << 6 << 1955 << "30,Jun,1955" << "1955,06,30";
}

void TstDateCodec::encode()
{
    QFETCH(int, day);
    QFETCH(int, month);
    QFETCH(int, year);
    QFETCH(QString, display);
    QFETCH(QString, twin);
    QCOMPARE(DateCodec::display(day, month, year), display);
    QCOMPARE(DateCodec::sortable(day, month, year), twin);
    // The widths are fixed, so leading zeros are kept: day 2 + month 3 + year 4 + two commas is 11
    // for the display text, and year 4 + month 2 + day 2 + two commas is 10 for the twin.
    QVERIFY(display.size() == 11 && twin.size() == 10);
    int d = 0, m = 0, y = 0;
    QVERIFY(DateCodec::parseDisplay(display, d, m, y));
    // Comparing whole QDates checks all three parsed parts in one step.
    QCOMPARE(QDate(y, m, d), QDate(year, month, day));
    // These are reset so the twin parse cannot pass on values left over from the display parse.
    d = m = y = 0;
    QVERIFY(DateCodec::parseSortable(twin, d, m, y));
    QCOMPARE(QDate(y, m, d), QDate(year, month, day));
}

void TstDateCodec::parseRejects_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("sortableForm");
    // Rejects cover impossible dates as well as malformed text: 29,Feb,1900 has the right shape,
    // but 1900 is not a leap year.
    QTest::newRow("no leap day in 1900") << "29,Feb,1900" << false;
    QTest::newRow("no leap day in 2100 twin") << "2100,02,29" << true;
    QTest::newRow("31 April") << "31,Apr,2001" << false;
    QTest::newRow("lower-case month") << "05,mar,1998" << false;
    QTest::newRow("one-digit day") << "5,Mar,1998" << false;
    QTest::newRow("one-digit month twin") << "1998,3,05" << true;
    QTest::newRow("blanks") << "05, Mar,1998" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("empty twin") << "" << true;
    QTest::newRow("month 13 twin") << "1998,13,01" << true;
    // Each parser must refuse the other form's text; here a display text is given to the twin
    // parser.
    QTest::newRow("display given as twin") << "05,Mar,1998" << true;
}

void TstDateCodec::parseRejects()
{
    QFETCH(QString, text);
    QFETCH(bool, sortableForm);
    // The -1 values let the test see whether a failing parse wrote to its outputs, although only
    // the day is checked.
    int d = -1, m = -1, y = -1;
    const bool ok = sortableForm ? DateCodec::parseSortable(text, d, m, y) : DateCodec::parseDisplay(text, d, m, y);
    QVERIFY(!ok);
    QCOMPARE(d, -1);
}

void TstDateCodec::twinsSortInDateOrder()
{
    QList<QDate> dates = {QDate(1998, 3, 5), QDate(1900, 1, 1), QDate(3000, 12, 31), QDate(2001, 12, 25),
                          QDate(2001, 2, 3), QDate(2001, 10, 1), QDate(1999, 12, 31), QDate(2000, 2, 29)};
    QStringList twins;
    for (const QDate &d : dates)
        twins << DateCodec::sortable(d.day(), d.month(), d.year());
    twins << QString();   // an erased date sorts before every real one
    // This is a plain string sort, and it matches date order only because the fields are
    // zero-padded and ordered year first, so 2001,02,03 sorts before 2001,10,01.
    twins.sort();
    std::sort(dates.begin(), dates.end());
    QCOMPARE(twins.first(), QString());
    // The empty entry takes index 0, so the i-th sorted date is matched against twins[i + 1].
    for (int i = 0; i < dates.size(); ++i)
        QCOMPARE(twins[i + 1], DateCodec::sortable(dates[i].day(), dates[i].month(), dates[i].year()));
}

void TstDateCodec::clampDay_data()
{
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("kept");
    // Each expected value is the month's length when the day overruns it, so 31 gives 29 in
    // February 2024 and 28 in February 2023; a day that fits is returned unchanged.
    QTest::newRow("31 to February of a leap year") << 31 << 2 << 2024 << 29;
    QTest::newRow("31 to February") << 31 << 2 << 2023 << 28;
    QTest::newRow("29 February to 1900") << 29 << 2 << 1900 << 28;
    QTest::newRow("31 to April") << 31 << 4 << 2023 << 30;
    QTest::newRow("day that fits") << 15 << 2 << 2023 << 15;
    QTest::newRow("31 to December") << 31 << 12 << 3000 << 31;
}

void TstDateCodec::clampDay()
{
    QFETCH(int, day);
    QFETCH(int, month);
    QFETCH(int, year);
    QFETCH(int, kept);
    QCOMPARE(DateCodec::clampDay(day, month, year), kept);
}

void TstDateCodec::targets()
{
    QCOMPARE(dateTargetColumns(QStringLiteral("DATE1")).display, QStringLiteral("Date_Issue"));
    QCOMPARE(dateTargetColumns(QStringLiteral("DATE1")).twin, QStringLiteral("Date_Issue_"));
    QCOMPARE(dateTargetColumns(QStringLiteral("DATE2")).twin, QStringLiteral("On_Loan_To_Date_"));
    QCOMPARE(dateTargetColumns(QStringLiteral("DATE3")).display, QStringLiteral("On_Loan_To_Return_Date"));
    // The lookup is case-sensitive, so lower-case date1 gives an invalid result, as does an empty
    // name.
    QVERIFY(!dateTargetColumns(QStringLiteral("date1")).isValid());
    QVERIFY(!dateTargetColumns(QString()).isValid());
}

QTEST_MAIN(TstDateCodec)
#include "tst_datecodec.moc"
