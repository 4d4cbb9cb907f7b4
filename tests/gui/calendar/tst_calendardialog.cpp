// SPDX-License-Identifier: GPL-3.0-or-later
// The calendar dialog: moving through months and years, and the choice it
// hands back (a date, erasing, or nothing).

#include "gui/calendar/calendardialog.h"

#include <QCalendarWidget>
#include <QDate>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QApplication>
#include <QTableView>
#include <QToolButton>
#include <QTest>

// Each test builds a fresh CalendarDialog, reaches its parts through accessors such as calendar(),
// monthLetter(n), the year labels and the four buttons, and drives them with QTest mouse and key
// events. Results are read back from the QCalendarWidget's selected and shown month and year, and
// from the dialog's visibility, choice() and chosenDate(). The dialog is shown first whenever
// events must reach a widget. Tests that type into the grid also wait for the window to become
// active and for focus to land on the grid's QTableView, because key clicks are sent to that view.
// Data-driven tests pair a start date and an action with the date expected afterwards.
class TstCalendarDialog : public QObject {
    Q_OBJECT
private slots:
    void opensOnToday();
    void monthLetters_data();
    void monthLetters();
    void yearLabels_data();
    void yearLabels();
    void pagingCarriesSelection();
    void todayButton();
    void okChoosesDate();
    void clickOnDayChooses();
    void keysMoveAndTake();
    void startsOnFieldDate_data();
    void startsOnFieldDate();
    void keysByMonthAndYear();
    void lettersAndYearsByKeys();
    void typedDigitsChangeNothing();
    void eraseAndCancel();
};

// Checks the state before any input: today selected, weeks starting on Sunday, and the label and
// button texts, where the & marks each button's Alt key.
void TstCalendarDialog::opensOnToday()
{
    CalendarDialog d;
    QCOMPARE(d.windowTitle(), QStringLiteral("Calendar"));
    QCOMPARE(d.calendar()->selectedDate(), QDate::currentDate());
    QCOMPARE(d.calendar()->firstDayOfWeek(), Qt::Sunday);
    QString letters;
    // Month letters are addressed by month number 1 to 12, so twelve calls spell the initials in
    // calendar order.
    for (int m = 1; m <= 12; ++m)
        letters += d.monthLetter(m)->text();
    QCOMPARE(letters, QStringLiteral("JFMAMJJASOND"));
    QCOMPARE(d.yearDownLabel()->text(), QStringLiteral("- 1 Year"));
    QCOMPARE(d.yearUpLabel()->text(), QStringLiteral("+ 1 Year"));
    QCOMPARE(d.todayButton()->text(), QStringLiteral("&Today"));
    QCOMPARE(d.okButton()->text(), QStringLiteral("&Ok"));
    QCOMPARE(d.eraseButton()->text(), QStringLiteral("&Erase Date"));
    QCOMPARE(d.cancelButton()->text(), QStringLiteral("&Cancel"));
    d.show();
    // Equal minimum and maximum sizes mean the dialog shown on screen cannot be resized.
    QCOMPARE(d.minimumSize(), d.maximumSize());
}

// When the day does not exist in the target month it drops to that month's last day: 31 January
// 2024 goes to 29 February, and in 2023 to 28 February.
void TstCalendarDialog::monthLetters_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<int>("letter");
    QTest::addColumn<QDate>("after");
    QTest::newRow("31 January to February, leap year") << QDate(2024, 1, 31) << 2 << QDate(2024, 2, 29);
    QTest::newRow("31 January to February") << QDate(2023, 1, 31) << 2 << QDate(2023, 2, 28);
    QTest::newRow("31 May to June") << QDate(2023, 5, 31) << 6 << QDate(2023, 6, 30);
    QTest::newRow("15 March to December") << QDate(1998, 3, 15) << 12 << QDate(1998, 12, 15);
    // Letter 6 is the second J, so a click picks its month by number, not by the letter shown.
    QTest::newRow("second J is June") << QDate(1998, 3, 15) << 6 << QDate(1998, 6, 15);
}

void TstCalendarDialog::monthLetters()
{
    QFETCH(QDate, start);
    QFETCH(int, letter);
    QFETCH(QDate, after);
    CalendarDialog d;
    // Shown so the mouse click reaches a visible label; the last check confirms a letter click
    // never closes the dialog.
    d.show();
    d.calendar()->setSelectedDate(start);
    QTest::mouseClick(d.monthLetter(letter), Qt::LeftButton);
    QCOMPARE(d.calendar()->selectedDate(), after);
    QCOMPARE(d.calendar()->monthShown(), after.month());
    QVERIFY(d.isVisible());
}

// Years stay within 1900 to 3000, and a click past either end leaves the date unchanged; 29
// February moved to a non-leap year becomes 28 February.
void TstCalendarDialog::yearLabels_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<bool>("up");
    QTest::addColumn<QDate>("after");
    QTest::newRow("up") << QDate(1998, 3, 5) << true << QDate(1999, 3, 5);
    QTest::newRow("down") << QDate(1998, 3, 5) << false << QDate(1997, 3, 5);
    QTest::newRow("up stops at 3000") << QDate(3000, 6, 1) << true << QDate(3000, 6, 1);
    QTest::newRow("down stops at 1900") << QDate(1900, 6, 1) << false << QDate(1900, 6, 1);
    QTest::newRow("up to 3000") << QDate(2999, 12, 31) << true << QDate(3000, 12, 31);
    QTest::newRow("down to 1900") << QDate(1901, 1, 1) << false << QDate(1900, 1, 1);
    QTest::newRow("leap day up") << QDate(2024, 2, 29) << true << QDate(2025, 2, 28);
    QTest::newRow("leap day down") << QDate(2024, 2, 29) << false << QDate(2023, 2, 28);
}

void TstCalendarDialog::yearLabels()
{
    QFETCH(QDate, start);
    QFETCH(bool, up);
    QFETCH(QDate, after);
    CalendarDialog d;
    d.show();
    d.calendar()->setSelectedDate(start);
    QTest::mouseClick(up ? d.yearUpLabel() : d.yearDownLabel(), Qt::LeftButton);
    QCOMPARE(d.calendar()->selectedDate(), after);
    QCOMPARE(d.calendar()->yearShown(), after.year());
}

// Uses the QCalendarWidget's own paging, not the dialog's labels, to show the selection follows
// the page with the same day clamping.
void TstCalendarDialog::pagingCarriesSelection()
{
    CalendarDialog d;
    d.calendar()->setSelectedDate(QDate(2023, 1, 31));
    d.calendar()->showNextMonth();   // the grid's own arrow
    QCOMPARE(d.calendar()->selectedDate(), QDate(2023, 2, 28));
    // The grid offers no year outside the labels' range either.
    d.calendar()->setSelectedDate(QDate(1900, 1, 10));
    // The previous month would be December 1899, below the 1900 floor, so the selection stays on
    // 10 January 1900.
    d.calendar()->showPreviousMonth();
    QCOMPARE(d.calendar()->selectedDate(), QDate(1900, 1, 10));
}

// Today moves the selection but neither closes the dialog nor makes a choice, so choice() stays
// None.
void TstCalendarDialog::todayButton()
{
    CalendarDialog d;
    d.show();
    d.calendar()->setSelectedDate(QDate(1950, 7, 7));
    QTest::mouseClick(d.todayButton(), Qt::LeftButton);
    QCOMPARE(d.calendar()->selectedDate(), QDate::currentDate());
    QVERIFY(d.isVisible());
    QCOMPARE(d.choice(), CalendarDialog::Choice::None);
}

// Ok hides the dialog with QDialog::Accepted and hands back the selected date as a Date choice.
void TstCalendarDialog::okChoosesDate()
{
    CalendarDialog d;
    d.show();
    d.calendar()->setSelectedDate(QDate(2001, 12, 25));
    QTest::mouseClick(d.okButton(), Qt::LeftButton);
    QVERIFY(!d.isVisible());
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(d.choice(), CalendarDialog::Choice::Date);
    QCOMPARE(d.chosenDate(), QDate(2001, 12, 25));
}

void TstCalendarDialog::clickOnDayChooses()
{
    CalendarDialog d;
    d.show();
    // Waiting for the window to be exposed gives the grid real geometry, so visualRect below
    // points at the drawn cell.
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    d.calendar()->setSelectedDate(QDate(1998, 3, 1));
    // The day grid is the QTableView inside QCalendarWidget, found by type.
    auto *view = d.calendar()->findChild<QTableView *>();
    QVERIFY(view);
    // The cell showing the 5th of the month on show.
    QModelIndex cell;
    // Row 0 holds the weekday headings, and the last rows can show the next month's 5th, so only
    // rows 1 and 2 are searched; the 5th of the month shown always lands in one of them.
    for (int r = 0; r < view->model()->rowCount() && !cell.isValid(); ++r) {
        for (int c = 0; c < view->model()->columnCount(); ++c) {
            const QModelIndex i = view->model()->index(r, c);
            if (r >= 1 && r <= 2 && i.data().toString() == QLatin1String("5")) {
                cell = i;
                break;
            }
        }
    }
    QVERIFY(cell.isValid());
    // The click goes to the viewport at the centre of the cell's rectangle, as a real mouse click
    // would.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    QVERIFY(!d.isVisible());
    QCOMPARE(d.choice(), CalendarDialog::Choice::Date);
    QCOMPARE(d.chosenDate(), QDate(1998, 3, 5));
}

void TstCalendarDialog::keysMoveAndTake()
{
    // The calendar opens with the keyboard in the grid: the arrow keys move
    // the day, Return takes it.
    CalendarDialog d;
    d.calendar()->setSelectedDate(QDate(1998, 3, 5));
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    auto *view = d.calendar()->findChild<QTableView *>();
    // QTRY_COMPARE polls, since focus can reach the grid after the window becomes active.
    QTRY_COMPARE(QApplication::focusWidget(), view);
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_Down);
    // Right moves 5 March to the 6th, Down adds a week: the 13th.
    QCOMPARE(d.calendar()->selectedDate(), QDate(1998, 3, 13));
    // Return in the grid both takes the date and closes the dialog.
    QTest::keyClick(view, Qt::Key_Return);
    QVERIFY(!d.isVisible());
    QCOMPARE(d.choice(), CalendarDialog::Choice::Date);
    QCOMPARE(d.chosenDate(), QDate(1998, 3, 13));
}

// Field text is read as "day,Mon,year" or as day first with slashes; empty or unreadable text
// falls back to today.
void TstCalendarDialog::startsOnFieldDate_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QDate>("start");
    QTest::newRow("display form") << "03,Apr,2019" << QDate(2019, 4, 3);
    QTest::newRow("typed day first") << "03/04/2019" << QDate(2019, 4, 3);
    QTest::newRow("empty field: today") << "" << QDate::currentDate();
    QTest::newRow("no date: today") << "soon" << QDate::currentDate();
}

// startOn both selects the date and turns the page to its month and year.
void TstCalendarDialog::startsOnFieldDate()
{
    QFETCH(QString, field);
    QFETCH(QDate, start);
    CalendarDialog d;
    d.startOn(field);
    QCOMPARE(d.calendar()->selectedDate(), start);
    QCOMPARE(d.calendar()->monthShown(), start.month());
    QCOMPARE(d.calendar()->yearShown(), start.year());
}

void TstCalendarDialog::keysByMonthAndYear()
{
    // Page Up and Page Down move by month, with Ctrl by year (within the
    // labels' years); the grid reads the day as a whole date.
    CalendarDialog d;
    d.startOn(QStringLiteral("31,Jan,2019"));
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    auto *view = d.calendar()->findChild<QTableView *>();
    QTRY_COMPARE(QApplication::focusWidget(), view);
    QTest::keyClick(view, Qt::Key_PageDown);
    // 31 January has no February match, so Page Down gives 28 February 2019.
    QCOMPARE(d.calendar()->selectedDate(), QDate(2019, 2, 28));
    QTest::keyClick(view, Qt::Key_PageDown, Qt::ControlModifier);
    // Ctrl+Page Down keeps the day already clamped to 28, even though 2020 is a leap year.
    QCOMPARE(d.calendar()->selectedDate(), QDate(2020, 2, 28));
    QTest::keyClick(view, Qt::Key_PageUp, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(d.calendar()->selectedDate(), QDate(2018, 2, 28));
    // The grid's accessible name reads the whole selected date with its weekday.
    QCOMPARE(view->accessibleName(), QStringLiteral("Wednesday 28 February 2018"));
    // startOn works while the dialog is open; from 1 January 1900 a year back would pass the
    // floor, so Ctrl+Page Up changes nothing.
    d.startOn(QStringLiteral("01,Jan,1900"));
    QTest::keyClick(view, Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(d.calendar()->selectedDate(), QDate(1900, 1, 1));
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(d.chosenDate(), QDate(1900, 1, 1));
}

void TstCalendarDialog::lettersAndYearsByKeys()
{
    // The month letters are one stop of the Tab key, on the month shown;
    // the arrows move along them, Space or Return takes one (and Return
    // does not close the dialog); the year labels are pressed by keys too.
    CalendarDialog d;
    d.startOn(QStringLiteral("31,Jan,2019"));
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    QStringList stops;
    // Only the letter of the month shown accepts Tab focus, so the twelve letters form a single
    // Tab stop.
    for (int m = 1; m <= 12; ++m) {
        if (d.monthLetter(m)->focusPolicy() & Qt::TabFocus)
            stops << d.monthLetter(m)->accessibleName();
    }
    QCOMPARE(stops, QStringList{QStringLiteral("January")});
    d.monthLetter(1)->setFocus(Qt::TabFocusReason);
    // Right moves focus to the February letter without selecting February.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QCOMPARE(QApplication::focusWidget(), d.monthLetter(2));
    QCOMPARE(d.calendar()->selectedDate(), QDate(2019, 1, 31));   // moving takes nothing
    // Space takes February: 31 January clamps to 28 February 2019.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(d.calendar()->selectedDate(), QDate(2019, 2, 28));
    // End jumps focus to the December letter.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    QCOMPARE(QApplication::focusWidget(), d.monthLetter(12));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    // Left reaches November and Return takes it: 28 February becomes 28 November 2019, and the
    // dialog stays open.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(d.isVisible());
    QCOMPARE(d.calendar()->selectedDate(), QDate(2019, 11, 28));
    // The Tab stop follows the month shown, moving from January to November.
    QVERIFY(d.monthLetter(11)->focusPolicy() & Qt::TabFocus);
    QVERIFY(!(d.monthLetter(1)->focusPolicy() & Qt::TabFocus));
    QVERIFY(d.monthLetter(11)->toolTip().contains(QLatin1String("Space")));

    // Both year labels are Tab stops of their own.
    for (QToolButton *b : {d.yearUpLabel(), d.yearDownLabel()})
        QVERIFY(b->focusPolicy() & Qt::TabFocus);
    d.yearUpLabel()->setFocus(Qt::TabFocusReason);
    // Space on the up label adds a year: 28 November 2020.
    QTest::keyClick(d.yearUpLabel(), Qt::Key_Space);
    QCOMPARE(d.calendar()->selectedDate(), QDate(2020, 11, 28));
    d.yearDownLabel()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(d.yearDownLabel(), Qt::Key_Return);
    // Two Returns on the down label take it back two years, to 2018, without closing the dialog or
    // making a choice.
    QTest::keyClick(d.yearDownLabel(), Qt::Key_Return);
    QCOMPARE(d.calendar()->selectedDate(), QDate(2018, 11, 28));
    QVERIFY(d.isVisible());
    QCOMPARE(d.choice(), CalendarDialog::Choice::None);
}

void TstCalendarDialog::typedDigitsChangeNothing()
{
    // Digits typed into the grid open no date box of their own and never
    // make a date that does not exist.
    CalendarDialog d;
    d.startOn(QStringLiteral("05,Mar,1998"));
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    auto *view = d.calendar()->findChild<QTableView *>();
    QTRY_COMPARE(QApplication::focusWidget(), view);
    // Eight digits that could read as 3 April 2019 leave the selection on 5 March 1998.
    QTest::keyClicks(view, QStringLiteral("03042019"));
    QCOMPARE(d.calendar()->selectedDate(), QDate(1998, 3, 5));
    QTest::keyClick(view, Qt::Key_Return);
    QVERIFY(!d.isVisible());
    QCOMPARE(d.chosenDate(), QDate(1998, 3, 5));
}

// Three ways out: Cancel and the close box leave no choice; Erase leaves an Erase choice with no
// date.
void TstCalendarDialog::eraseAndCancel()
{
    {
        CalendarDialog d;
        d.show();
        QTest::mouseClick(d.cancelButton(), Qt::LeftButton);
        QVERIFY(!d.isVisible());
        QCOMPARE(d.choice(), CalendarDialog::Choice::None);
    }
    {
        CalendarDialog d;
        d.show();
        d.close();   // the close box
        QCOMPARE(d.choice(), CalendarDialog::Choice::None);
    }
    CalendarDialog d;
    d.show();
    QTest::mouseClick(d.eraseButton(), Qt::LeftButton);
    QVERIFY(!d.isVisible());
    QCOMPARE(d.choice(), CalendarDialog::Choice::Erase);
    // An Erase choice carries an invalid date, so there is no date to read from it.
    QVERIFY(!d.chosenDate().isValid());
}

QTEST_MAIN(TstCalendarDialog)
#include "tst_calendardialog.moc"
