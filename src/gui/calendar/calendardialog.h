#pragma once
// The calendar dialog: picks a day and writes it, as display text and
// sortable twin, into the date field pair that DateTarget names; or erases
// both. Created for each opening and discarded when it closes.

#include <QDialog>
#include <functional>

class QCalendarWidget;
class QLabel;
class QLineEdit;
class QPushButton;
struct RunState;

class CalendarDialog : public QDialog {
    Q_OBJECT
public:
    // fieldOf gives the calling window's field bound to a column.
    CalendarDialog(RunState &state, std::function<QLineEdit *(const QString &column)> fieldOf,
           QWidget *parent = nullptr);

    QCalendarWidget *calendar() const { return m_calendar; }
    QLabel *monthLetter(int month) const { return m_letters.value(month - 1); }
    QLabel *yearDownLabel() const { return m_yearDown; }
    QLabel *yearUpLabel() const { return m_yearUp; }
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

public slots:
    void goToday();
    void previousYear();   // only while the year is above 1900
    void nextYear();       // only while the year is below 3000
    void transfer();       // writes the selected date and closes
    void eraseDate();      // empties both texts and closes

private:
    void setDate(int day, int month, int year);
    RunState &m_state;
    std::function<QLineEdit *(const QString &)> m_fieldOf;
    QCalendarWidget *m_calendar;
    QList<QLabel *> m_letters;
    QLabel *m_yearDown;
    QLabel *m_yearUp;
    QPushButton *m_today;
    QPushButton *m_ok;
    QPushButton *m_erase;
    QPushButton *m_cancel;
};
