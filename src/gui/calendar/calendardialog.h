// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The calendar dialog: picks a day, or the erasing of a date, and hands the
// choice back when it closes; the caller writes it into the date field pair
// it opened the calendar for (its DateTarget key). Created for each opening
// and discarded when it closes.

#include <QDate>
#include <QDialog>

class QCalendarWidget;
class QLabel;
class QPushButton;
class QToolButton;

class CalendarDialog : public QDialog {
    Q_OBJECT
public:
    explicit CalendarDialog(QWidget *parent = nullptr);

    enum class Choice {
        None,    // Cancel or the close box: nothing changes
        Date,    // Ok or a click on a day: chosenDate()
        Erase,   // Erase Date: both texts become empty
    };
    Choice choice() const { return m_choice; }
    QDate chosenDate() const { return m_chosen; }

    QCalendarWidget *calendar() const { return m_calendar; }
    QToolButton *monthLetter(int month) const { return m_letters.value(month - 1); }
    QToolButton *yearDownLabel() const { return m_yearDown; }
    QToolButton *yearUpLabel() const { return m_yearUp; }
    QPushButton *todayButton() const { return m_today; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *eraseButton() const { return m_erase; }
    QPushButton *cancelButton() const { return m_cancel; }

    // The calendar's selected date, part by part.
    int day() const;
    int month() const;
    int year() const;
    // Moves the grid to another month or year; the day stays, or becomes the
    // month's last day when the month is shorter.
    void setMonth(int month);
    void setYear(int year);

    // The day the grid opens on: the date the field holds; today's date for
    // an empty field or one holding no date.
    void startOn(const QString &fieldText);

public slots:
    void goToday();
    void previousYear();   // only while the year is above 1900
    void nextYear();       // only while the year is below 3000
    void transfer();       // chooses the selected date and closes
    void eraseDate();      // chooses to erase the date and closes

private:
    void setDate(int day, int month, int year);
    // The letter of the month shown is the one the Tab key stops on.
    void letterStops();
    Choice m_choice = Choice::None;
    QDate m_chosen;
    QCalendarWidget *m_calendar;
    QList<QToolButton *> m_letters;
    QToolButton *m_yearDown;
    QToolButton *m_yearUp;
    QPushButton *m_today;
    QPushButton *m_ok;
    QPushButton *m_erase;
    QPushButton *m_cancel;
};
