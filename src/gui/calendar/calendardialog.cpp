// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/calendar/calendardialog.h"
#include "gui/common/keyfilters.h"
#include "data/calendar/datecodec.h"

#include <QCalendarWidget>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <QTextCharFormat>
#include <QVBoxLayout>

// The constructor builds the grid, the row of month letters, the two year buttons and the column
// of command buttons, and ties each of them to the grid's selected date. No separate date is kept,
// so day(), month() and year() always read what the grid shows, and every control changes the date
// through setDate().
CalendarDialog::CalendarDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmcal"));
    setWindowTitle(QStringLiteral("Calendar"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);

    m_calendar = new QCalendarWidget(this);
    // A fixed UK English locale keeps the single-letter day headers and the grid's own texts the
    // same whatever the system locale is.
    m_calendar->setLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    m_calendar->setFirstDayOfWeek(Qt::Sunday);
    m_calendar->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // The grid's range uses the same DateCodec years that setDate() bounds to, so neither the
    // grid's own arrows nor its keys can show a year the dialog would refuse.
    m_calendar->setDateRange(QDate(DateCodec::FirstYear, 1, 1), QDate(DateCodec::LastYear, 12, 31));
    m_calendar->setGridVisible(true);
    // Weekends look like every other day: the grid marks only the chosen day.
    QTextCharFormat plain;
    // The brush comes from the dialog's palette, so weekend text follows the current colour scheme
    // instead of a fixed colour.
    plain.setForeground(palette().text());
    m_calendar->setWeekdayTextFormat(Qt::Saturday, plain);
    m_calendar->setWeekdayTextFormat(Qt::Sunday, plain);
    m_calendar->setMinimumSize(300, 210);
    m_calendar->setToolTip(QStringLiteral("Select by clicking on date; from the keyboard the arrows move by day "
                                          "and week, Page Up and Page Down by month, Ctrl+Page Up and "
                                          "Ctrl+Page Down by year, Return takes the day"));
    // Digits typed into the grid would open its own date box, which reads
    // numbers in the system's order and can show dates that do not exist;
    // a typed date goes into the date field itself.
    m_calendar->setDateEditEnabled(false);
    m_calendar->setAccessibleName(QStringLiteral("Calendar"));
    // Each pair gives a spoken name to a child widget of the grid, found by its object name; a
    // name that findChild does not find is skipped, and the other parts are still named. The year
    // button and the year edit share the name "Year".
    const QList<std::pair<const char *, const char *>> parts = {
        {"qt_calendar_prevmonth", "Previous month"}, {"qt_calendar_nextmonth", "Next month"},
        {"qt_calendar_monthbutton", "Month"},       {"qt_calendar_yearbutton", "Year"},
        {"qt_calendar_yearedit", "Year"},
    };
    for (const auto &[object, name] : parts) {
        if (QWidget *w = m_calendar->findChild<QWidget *>(QLatin1String(object)))
            w->setAccessibleName(QLatin1String(name));
    }

    auto *hint = new QLabel(QStringLiteral("Select by clicking on date"), this);
    hint->setAlignment(Qt::AlignCenter);

    // The row of month letters: a click moves the grid to that month. From
    // the keyboard the row is one stop of the Tab key (on the month shown);
    // Left, Right, Home and End move along it, Space or Return takes the
    // letter.
    auto *letters = new QHBoxLayout;
    letters->setSpacing(2);
    // The letter for month m is initials[m - 1]: m = 1 gives 'J' and m = 12 gives 'D'. The object
    // names Month1 to Month12 use the same 1-based numbers as monthLetter().
    const char *const initials = "JFMAMJJASOND";
    for (int m = 1; m <= 12; ++m) {
        auto *l = new QToolButton(this);
        l->setText(QString(QLatin1Char(initials[m - 1])));
        l->setObjectName(QStringLiteral("Month%1").arg(m));
        l->setMinimumWidth(20);
        l->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        l->setCursor(Qt::PointingHandCursor);
        // The spoken names and tooltips use English month names, as the grid does, whatever the
        // system language is.
        const QString name = QLocale(QLocale::English).monthName(m);
        l->setAccessibleName(name);
        l->setToolTip(QStringLiteral("%1 (Left and Right move along the letters, Space takes one)").arg(name));
        // m is captured by value, so each button selects its own month; setMonth() keeps the day
        // and the year.
        connect(l, &QToolButton::clicked, this, [this, m] { setMonth(m); });
        KeyFilters::OnKey::install(l, Qt::Key_Return, [l] { l->click(); });
        KeyFilters::OnKey::install(l, Qt::Key_Enter, [l] { l->click(); });
        // The index is bounded to 0..11, so Left on January and Right on December leave the focus
        // where it is. For March (m = 3), Left goes to index 1 (February) and Right to index 3
        // (April). m_letters is read only when a key is pressed, after all twelve buttons have
        // been added.
        auto step = [this](int to) {
            return [this, to] { m_letters.at(qBound(0, to, 11))->setFocus(Qt::TabFocusReason); };
        };
        KeyFilters::OnKey::install(l, Qt::Key_Left, step(m - 2));
        KeyFilters::OnKey::install(l, Qt::Key_Right, step(m));
        KeyFilters::OnKey::install(l, Qt::Key_Home, step(0));
        KeyFilters::OnKey::install(l, Qt::Key_End, step(11));
        letters->addWidget(l);
        m_letters << l;
    }

    auto *years = new QHBoxLayout;
    m_yearDown = new QToolButton(this);
    m_yearUp = new QToolButton(this);
    m_yearDown->setText(QStringLiteral("- 1 Year"));
    m_yearUp->setText(QStringLiteral("+ 1 Year"));
    m_yearDown->setObjectName(QStringLiteral("YearDown"));
    m_yearUp->setObjectName(QStringLiteral("YearUp"));
    // Only the backward button has red text.
    m_yearDown->setStyleSheet(QStringLiteral("color: #c00000;"));
    for (QToolButton *l : {m_yearDown, m_yearUp}) {
        l->setCursor(Qt::PointingHandCursor);
        l->setMinimumWidth(70);
        // StrongFocus lets the Tab key reach both year buttons, and the filters make Return and
        // Enter click them, as with the month letters.
        l->setFocusPolicy(Qt::StrongFocus);
        KeyFilters::OnKey::install(l, Qt::Key_Return, [l] { l->click(); });
        KeyFilters::OnKey::install(l, Qt::Key_Enter, [l] { l->click(); });
    }
    m_yearDown->setAccessibleName(QStringLiteral("One year back"));
    m_yearUp->setAccessibleName(QStringLiteral("One year on"));
    connect(m_yearDown, &QToolButton::clicked, this, [this] { previousYear(); });
    connect(m_yearUp, &QToolButton::clicked, this, [this] { nextYear(); });
    m_yearDown->setToolTip(QStringLiteral("One year back (Ctrl+Page Up)"));
    m_yearUp->setToolTip(QStringLiteral("One year on (Ctrl+Page Down)"));
    // The year labels' keys, wherever the focus is in the dialog.
    auto yearKey = [this](QKeyCombination key, void (CalendarDialog::*slot)()) {
        // Each shortcut is parented to the dialog, so it is deleted with the dialog; the member
        // pointer lets one lambda serve both directions.
        auto *shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, slot);
    };
    yearKey(Qt::CTRL | Qt::Key_PageUp, &CalendarDialog::previousYear);
    yearKey(Qt::CTRL | Qt::Key_PageDown, &CalendarDialog::nextYear);
    years->addWidget(m_yearDown);
    years->addStretch(1);
    years->addWidget(m_yearUp);

    auto *left = new QVBoxLayout;
    left->addWidget(m_calendar);
    left->addWidget(hint);
    left->addLayout(letters);
    left->addLayout(years);

    // The ampersands give the Alt mnemonics Alt+T, Alt+O, Alt+E and Alt+C.
    m_today = new QPushButton(QStringLiteral("&Today"), this);
    m_ok = new QPushButton(QStringLiteral("&Ok"), this);
    m_erase = new QPushButton(QStringLiteral("&Erase Date"), this);
    m_cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    // As the default button, Ok is pressed by Return unless the focused widget takes the key
    // first, as the month letters and year buttons do with their own filters.
    m_ok->setDefault(true);
    auto *right = new QVBoxLayout;
    right->addWidget(m_today);
    right->addStretch(1);
    right->addWidget(m_ok);
    right->addWidget(m_erase);
    right->addWidget(m_cancel);

    auto *main = new QHBoxLayout(this);
    main->addLayout(left, 1);
    main->addLayout(right);
    // SetFixedSize holds the dialog at its layout's size hint, so it cannot be resized.
    main->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_today, &QPushButton::clicked, this, &CalendarDialog::goToday);
    connect(m_ok, &QPushButton::clicked, this, &CalendarDialog::transfer);
    connect(m_erase, &QPushButton::clicked, this, &CalendarDialog::eraseDate);
    // Cancel goes through reject(), so m_choice stays None and m_chosen stays a null date.
    connect(m_cancel, &QPushButton::clicked, this, &CalendarDialog::reject);
    // A click or activation on a day closes the dialog at once, as Ok does; transfer() reads the
    // grid's selected date, not the date the signal carries.
    connect(m_calendar, &QCalendarWidget::clicked, this, [this] { transfer(); });
    connect(m_calendar, &QCalendarWidget::activated, this, [this] { transfer(); });
    // Paging the grid with its own arrows carries the selection along, so
    // the date written is always the one on show.
    connect(m_calendar, &QCalendarWidget::currentPageChanged, this, [this](int y, int m) {
        // A page outside the allowed years is sent back to the page of the selected date. Any
        // other new page moves the selection to the same day in that month through setDate(): from
        // 31 January the next-month arrow gives setDate(31, 2, y), and clampDay fits the day to
        // February. Selecting the date changes the page again, but that page then matches the
        // selection, so the handler stops there.
        if (y < DateCodec::FirstYear || y > DateCodec::LastYear)
            m_calendar->setCurrentPage(year(), month());
        else if (y != year() || m != month())
            setDate(day(), m, y);
    });

    // The grid reads the chosen day as a whole date; the letter of the month
    // shown is the row's stop of the Tab key.
    connect(m_calendar, &QCalendarWidget::selectionChanged, this, [this] {
        // This runs on every change of selection, so the Tab stop follows the month whichever
        // control changed it.
        letterStops();
        // The spoken full date goes on the inner table view, found by object name and skipped if
        // it is absent, and is also the calendar's description.
        const QString date = QLocale(QLocale::English, QLocale::UnitedKingdom)
                                 .toString(m_calendar->selectedDate(), QStringLiteral("dddd d MMMM yyyy"));
        if (auto *grid = m_calendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview")))
            grid->setAccessibleName(date);
        m_calendar->setAccessibleDescription(date);
    });

    // letterStops() is called directly as well: when the grid already shows today, setSelectedDate
    // does not change the date and emits no selectionChanged.
    goToday();
    letterStops();
    // The keyboard starts in the grid: the arrow keys move the day, Return
    // takes it.
    m_calendar->setFocus();
}

void CalendarDialog::letterStops()
{
    // Only the letter at index month() - 1 gets StrongFocus and is a Tab stop; the other eleven
    // get ClickFocus and are reached by the mouse or by the arrow keys' setFocus(). In July, index
    // 6 is the stop.
    for (int i = 0; i < m_letters.size(); ++i)
        m_letters[i]->setFocusPolicy(i == month() - 1 ? Qt::StrongFocus : Qt::ClickFocus);
}

int CalendarDialog::day() const { return m_calendar->selectedDate().day(); }
int CalendarDialog::month() const { return m_calendar->selectedDate().month(); }
int CalendarDialog::year() const { return m_calendar->selectedDate().year(); }

void CalendarDialog::setDate(int day, int month, int year)
{
    // The year and month are bounded first, and clampDay gets the bounded values, so QDate is
    // never built from a month outside 1..12: setDate(15, 13, y) selects a day in December.
    year = qBound(DateCodec::FirstYear, year, DateCodec::LastYear);
    month = qBound(1, month, 12);
    m_calendar->setSelectedDate(QDate(year, month, DateCodec::clampDay(day, month, year)));
}

void CalendarDialog::setMonth(int month)
{
    // The current day is passed on, and setDate() fits it if the new month is shorter.
    setDate(day(), month, year());
}

void CalendarDialog::setYear(int year)
{
    setDate(day(), month(), year);
}

void CalendarDialog::goToday()
{
    // If the clock's year is outside the allowed range, setDate() bounds it, so the grid still
    // opens on a valid date.
    const QDate today = QDate::currentDate();
    setDate(today.day(), today.month(), today.year());
}

void CalendarDialog::startOn(const QString &fieldText)
{
    int d = 0, m = 0, y = 0;
    // When parseTyped reports failure, the field text is ignored and the grid opens on today. On
    // success the parts still go through setDate(), which bounds and fits them.
    if (DateCodec::parseTyped(fieldText, d, m, y))
        setDate(d, m, y);
    else
        goToday();
}

void CalendarDialog::previousYear()
{
    // At the first allowed year this does nothing; nextYear() stops in the same way at the last
    // year.
    if (year() > DateCodec::FirstYear)
        setYear(year() - 1);
}

void CalendarDialog::nextYear()
{
    if (year() < DateCodec::LastYear)
        setYear(year() + 1);
}

void CalendarDialog::transfer()
{
    m_choice = Choice::Date;
    // The date is rebuilt from the grid's parts just before accept(), so the caller gets the day
    // that is on show.
    m_chosen = QDate(year(), month(), day());
    accept();
}

void CalendarDialog::eraseDate()
{
    m_choice = Choice::Erase;
    // A null QDate goes with Erase; the caller tells it apart from Date by choice(), not by the
    // date.
    m_chosen = QDate();
    accept();
}
