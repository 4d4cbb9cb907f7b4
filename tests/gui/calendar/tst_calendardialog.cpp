// The calendar dialog: moving through months and years, and writing or
// erasing the target date pair.

#include "data/settings/runstate.h"
#include "gui/calendar/calendardialog.h"

#include <QCalendarWidget>
#include <QDate>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QApplication>
#include <QTableView>
#include <QTest>

namespace {
// The six date fields of a main window.
struct Fields {
    QHash<QString, QLineEdit *> byColumn;
    Fields()
    {
        for (const char *c : {"Date_Issue", "Date_Issue_", "On_Loan_To_Date", "On_Loan_To_Date_",
                              "On_Loan_To_Return_Date", "On_Loan_To_Return_Date_"}) {
            auto *e = new QLineEdit(QStringLiteral("before"));
            byColumn.insert(QString::fromLatin1(c), e);
        }
    }
    ~Fields() { qDeleteAll(byColumn); }
    std::function<QLineEdit *(const QString &)> resolver()
    {
        return [this](const QString &c) { return byColumn.value(c); };
    }
    QString text(const char *c) const { return byColumn.value(QString::fromLatin1(c))->text(); }
};
} // namespace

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
    void okWritesOnlyTarget_data();
    void okWritesOnlyTarget();
    void clickOnDayWrites();
    void keysMoveAndTake();
    void eraseAndCancel();
};

void TstCalendarDialog::opensOnToday()
{
    RunState state;
    state.DateTarget = QStringLiteral("DATE1");
    Fields f;
    f.byColumn[QStringLiteral("Date_Issue")]->setText(QStringLiteral("05,Mar,1998"));
    CalendarDialog d(state, f.resolver());
    QCOMPARE(d.windowTitle(), QStringLiteral("Calendar"));
    QCOMPARE(d.calendar()->selectedDate(), QDate::currentDate());
    QCOMPARE(d.calendar()->firstDayOfWeek(), Qt::Sunday);
    QString letters;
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
    QCOMPARE(d.minimumSize(), d.maximumSize());
}

void TstCalendarDialog::monthLetters_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<int>("letter");
    QTest::addColumn<QDate>("after");
    QTest::newRow("31 January to February, leap year") << QDate(2024, 1, 31) << 2 << QDate(2024, 2, 29);
    QTest::newRow("31 January to February") << QDate(2023, 1, 31) << 2 << QDate(2023, 2, 28);
    QTest::newRow("31 May to June") << QDate(2023, 5, 31) << 6 << QDate(2023, 6, 30);
    QTest::newRow("15 March to December") << QDate(1998, 3, 15) << 12 << QDate(1998, 12, 15);
    QTest::newRow("second J is June") << QDate(1998, 3, 15) << 6 << QDate(1998, 6, 15);
}

void TstCalendarDialog::monthLetters()
{
    QFETCH(QDate, start);
    QFETCH(int, letter);
    QFETCH(QDate, after);
    RunState state;
    Fields f;
    CalendarDialog d(state, f.resolver());
    d.show();
    d.calendar()->setSelectedDate(start);
    QTest::mouseClick(d.monthLetter(letter), Qt::LeftButton);
    QCOMPARE(d.calendar()->selectedDate(), after);
    QCOMPARE(d.calendar()->monthShown(), after.month());
    QVERIFY(d.isVisible());
}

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
    RunState state;
    Fields f;
    CalendarDialog d(state, f.resolver());
    d.show();
    d.calendar()->setSelectedDate(start);
    QTest::mouseClick(up ? d.yearUpLabel() : d.yearDownLabel(), Qt::LeftButton);
    QCOMPARE(d.calendar()->selectedDate(), after);
    QCOMPARE(d.calendar()->yearShown(), after.year());
}

void TstCalendarDialog::pagingCarriesSelection()
{
    RunState state;
    Fields f;
    CalendarDialog d(state, f.resolver());
    d.calendar()->setSelectedDate(QDate(2023, 1, 31));
    d.calendar()->showNextMonth();   // the grid's own arrow
    QCOMPARE(d.calendar()->selectedDate(), QDate(2023, 2, 28));
    // The grid offers no year outside the labels' range either.
    d.calendar()->setSelectedDate(QDate(1900, 1, 10));
    d.calendar()->showPreviousMonth();
    QCOMPARE(d.calendar()->selectedDate(), QDate(1900, 1, 10));
}

void TstCalendarDialog::todayButton()
{
    RunState state;
    state.DateTarget = QStringLiteral("DATE1");
    Fields f;
    CalendarDialog d(state, f.resolver());
    d.show();
    d.calendar()->setSelectedDate(QDate(1950, 7, 7));
    QTest::mouseClick(d.todayButton(), Qt::LeftButton);
    QCOMPARE(d.calendar()->selectedDate(), QDate::currentDate());
    QVERIFY(d.isVisible());
    QCOMPARE(f.text("Date_Issue"), QStringLiteral("before"));
}

void TstCalendarDialog::okWritesOnlyTarget_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("twin");
    QTest::newRow("DATE1") << "DATE1" << "Date_Issue" << "Date_Issue_";
    QTest::newRow("DATE2") << "DATE2" << "On_Loan_To_Date" << "On_Loan_To_Date_";
    QTest::newRow("DATE3") << "DATE3" << "On_Loan_To_Return_Date" << "On_Loan_To_Return_Date_";
    QTest::newRow("unknown key writes nothing") << "DATE4" << "" << "";
}

void TstCalendarDialog::okWritesOnlyTarget()
{
    QFETCH(QString, key);
    QFETCH(QString, display);
    QFETCH(QString, twin);
    RunState state;
    state.DateTarget = key;
    Fields f;
    CalendarDialog d(state, f.resolver());
    d.show();
    d.calendar()->setSelectedDate(QDate(2001, 12, 25));
    QTest::mouseClick(d.okButton(), Qt::LeftButton);
    QVERIFY(!d.isVisible());
    QCOMPARE(d.result(), int(QDialog::Accepted));
    for (auto it = f.byColumn.cbegin(); it != f.byColumn.cend(); ++it) {
        const QString want = it.key() == display ? QStringLiteral("25,Dec,2001")
                           : it.key() == twin    ? QStringLiteral("2001,12,25")
                                                 : QStringLiteral("before");
        QCOMPARE(it.value()->text(), want);
    }
    QCOMPARE(state.DateTarget, key);
}

void TstCalendarDialog::clickOnDayWrites()
{
    RunState state;
    state.DateTarget = QStringLiteral("DATE2");
    Fields f;
    CalendarDialog d(state, f.resolver());
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    d.calendar()->setSelectedDate(QDate(1998, 3, 1));
    auto *view = d.calendar()->findChild<QTableView *>();
    QVERIFY(view);
    // The cell showing the 5th of the month on show.
    QModelIndex cell;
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
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    QVERIFY(!d.isVisible());
    QCOMPARE(f.text("On_Loan_To_Date"), QStringLiteral("05,Mar,1998"));
    QCOMPARE(f.text("On_Loan_To_Date_"), QStringLiteral("1998,03,05"));
    QCOMPARE(f.text("Date_Issue"), QStringLiteral("before"));
}

void TstCalendarDialog::keysMoveAndTake()
{
    // The calendar opens with the keyboard in the grid: the arrow keys move
    // the day, Return takes it.
    RunState state;
    state.DateTarget = QStringLiteral("DATE2");
    Fields f;
    CalendarDialog d(state, f.resolver());
    d.calendar()->setSelectedDate(QDate(1998, 3, 5));
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    auto *view = d.calendar()->findChild<QTableView *>();
    QTRY_COMPARE(QApplication::focusWidget(), view);
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(d.calendar()->selectedDate(), QDate(1998, 3, 13));
    QTest::keyClick(view, Qt::Key_Return);
    QVERIFY(!d.isVisible());
    QCOMPARE(f.text("On_Loan_To_Date"), QStringLiteral("13,Mar,1998"));
    QCOMPARE(f.text("On_Loan_To_Date_"), QStringLiteral("1998,03,13"));
}

void TstCalendarDialog::eraseAndCancel()
{
    RunState state;
    state.DateTarget = QStringLiteral("DATE3");
    Fields f;
    {
        CalendarDialog d(state, f.resolver());
        d.show();
        QTest::mouseClick(d.cancelButton(), Qt::LeftButton);
        QVERIFY(!d.isVisible());
    }
    {
        CalendarDialog d(state, f.resolver());
        d.show();
        d.close();   // the close box
    }
    for (QLineEdit *e : f.byColumn)
        QCOMPARE(e->text(), QStringLiteral("before"));
    CalendarDialog d(state, f.resolver());
    d.show();
    QTest::mouseClick(d.eraseButton(), Qt::LeftButton);
    QVERIFY(!d.isVisible());
    QCOMPARE(f.text("On_Loan_To_Return_Date"), QString());
    QCOMPARE(f.text("On_Loan_To_Return_Date_"), QString());
    QCOMPARE(f.text("On_Loan_To_Date"), QStringLiteral("before"));
    QCOMPARE(f.text("Date_Issue_"), QStringLiteral("before"));
}

QTEST_MAIN(TstCalendarDialog)
#include "tst_calendardialog.moc"
