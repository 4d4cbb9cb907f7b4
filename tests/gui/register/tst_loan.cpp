// SPDX-License-Identifier: GPL-3.0-or-later
// The Loan page and the loan status in the header.

#include "fixtures/registertestsupport.h"
#include "gui/register/loanpage.h"
#include "gui/calendar/calendardialog.h"
#include "data/calendar/datecodec.h"

#include <QLabel>
#include <QCalendarWidget>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QToolButton>

class TstLoan : public QObject {
    Q_OBJECT
private slots:
    void statusRule_data();
    void statusRule();
    void statusFollowsTyping();
    void statusFollowsProgrammaticWrites();
    void statusFollowsMoves();
    void editLevelSeesStatusOnly();
    void loanFieldsSaved();
    void calendarButtonsTarget_data();
    void calendarButtonsTarget();
    void typedDates_data();
    void typedDates();
    void returnBeforeLoanWarned();
    void olderDatesMendedAtOpening();
};

// Yellow text goes with "On Loan" and white with "Off Loan", as the tests below pair them.
static bool isYellow(QLabel *l) { return textColour(l) == QColor(Qt::yellow); }
static bool isWhite(QLabel *l) { return textColour(l) == QColor(Qt::white); }

// The rule turns on emptiness, not content: a single blank counts as a name, so only the truly
// empty string gives "Off Loan".
void TstLoan::statusRule_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("status");
    QTest::newRow("empty") << "" << "Off Loan";
    QTest::newRow("one blank") << " " << "On Loan";
    QTest::newRow("name") << "Roro" << "On Loan";
}

void TstLoan::statusRule()
{
    QFETCH(QString, name);
    QFETCH(QString, status);
    // The rule is checked on its own, without a window.
    QCOMPARE(LoanStatus::forName(name), status);
}

void TstLoan::statusFollowsTyping()
{
    const QStringList titles = {QStringLiteral("Alpha")};
    RegisterEnv env(&titles);
    MainWindow &w = env.w();
    QVERIFY(showActive(&w));
    // Opening the Loan page must also put the cursor in the name field, as the next check shows.
    QVERIFY(w.showLoan());
    QLineEdit *name = env.line(QStringLiteral("On_Loan_To_Name"));
    QCOMPARE(QApplication::focusWidget(), name);
    QCOMPARE(w.findChild<QLabel *>("LoanStatus")->text(), QStringLiteral("Off Loan"));
    // One key press turns the status to "On Loan" in yellow before anything is saved.
    QTest::keyClick(name, 'J');
    QCOMPARE(w.findChild<QLabel *>("LoanStatus")->text(), QStringLiteral("On Loan"));
    QVERIFY(isYellow(w.findChild<QLabel *>("LoanStatus")));
    const QString id = w.findChild<QLabel *>("EntryNumber")->text();
    // Saving stores both the status text and the name, so the stored status agrees with the name.
    w.saveEntry();
    QCOMPARE(env.stored(id, QStringLiteral("On_Loan")), QStringLiteral("On Loan"));
    QCOMPARE(env.stored(id, QStringLiteral("On_Loan_To_Name")), QStringLiteral("J"));
    // Backspace empties the name again, which must give "Off Loan" in white.
    QTest::keyClick(name, Qt::Key_Backspace);
    QCOMPARE(w.findChild<QLabel *>("LoanStatus")->text(), QStringLiteral("Off Loan"));
    QVERIFY(isWhite(w.findChild<QLabel *>("LoanStatus")));
    w.nextEntry();   // only one entry: saved all the same
    // Leaving the only entry saved the emptied name, which is stored as an empty value alongside
    // "Off Loan".
    QCOMPARE(env.stored(id, QStringLiteral("On_Loan")), QStringLiteral("Off Loan"));
    QCOMPARE(env.stored(id, QStringLiteral("On_Loan_To_Name")), QString());
}

// The status must follow text set in code as well as typing. A single blank written while the Loan
// page was never opened still gives "On Loan", and clearing the field gives "Off Loan".
void TstLoan::statusFollowsProgrammaticWrites()
{
    const QStringList titles = {QStringLiteral("Alpha")};
    RegisterEnv env(&titles);
    MainWindow &w = env.w();
    // As a paste would write it, with the Loan page never opened.
    env.line(QStringLiteral("On_Loan_To_Name"))->setText(QStringLiteral(" "));
    QCOMPARE(w.findChild<QLabel *>("LoanStatus")->text(), QStringLiteral("On Loan"));
    QVERIFY(isYellow(w.findChild<QLabel *>("LoanStatus")));
    env.line(QStringLiteral("On_Loan_To_Name"))->clear();
    QCOMPARE(w.findChild<QLabel *>("LoanStatus")->text(), QStringLiteral("Off Loan"));
}

// The stored status column is made to disagree with the names. On each move the header must show
// the status worked out from the name, and leaving each entry must write that status back.
void TstLoan::statusFollowsMoves()
{
    const QStringList titles = {QStringLiteral("A lent"), QStringLiteral("B kept"), QStringLiteral("C lent")};
    RegisterEnv env(&titles);
    {
        // Stored statuses that disagree with the names, as older data may hold.
        Database db(env.fixture.dataFile(QStringLiteral("Document.MDB")));
        // The two lent titles get a name but "Off Loan"; "B kept" gets "On Loan" with no name,
        // plus a return date that plays no part in the expected status.
        db.exec(QStringLiteral("UPDATE Documents SET On_Loan_To_Name = 'Kim', On_Loan = 'Off Loan' "
                               "WHERE Document_Title LIKE '%lent'"));
        db.exec(QStringLiteral("UPDATE Documents SET On_Loan = 'On Loan', On_Loan_To_Return_Date_ = '1990,01,01' "
                               "WHERE Document_Title = 'B kept'"));
    }
    // The Database object closed at the end of the block above; the refresh makes the window read
    // the edited rows.
    env.w().session().source().refresh();
    MainWindow &w = env.w();
    // Expected statuses follow the names alone: a name gives "On Loan", none gives "Off Loan".
    const QStringList expect = {QStringLiteral("On Loan"), QStringLiteral("Off Loan"), QStringLiteral("On Loan")};
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            w.nextEntry();
        QCOMPARE(env.current(), titles[i]);
        QCOMPARE(w.findChild<QLabel *>("LoanStatus")->text(), expect[i]);
        QCOMPARE(isYellow(w.findChild<QLabel *>("LoanStatus")), expect[i] == QLatin1String("On Loan"));
    }
    // Moving back to the first entry leaves the third, so it too is saved before the stored
    // statuses are read.
    w.firstEntry();
    // What was shown is what was stored when each entry was left.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(env.storedByTitle(titles[i], QStringLiteral("On_Loan")), expect[i]);
}

// At Edit level showLoan refuses and the page stays hidden, yet the header status is still worked
// out from the name and stays visible. The refusal begins with two blanks because no user name is
// set, the usual form being a blank, the name, then " - ".
void TstLoan::editLevelSeesStatusOnly()
{
    const QStringList titles = {QStringLiteral("Alpha")};
    RegisterEnv env(&titles);
    MainWindow &w = env.w();
    env.state.CurrentLevel = QStringLiteral("Edit");
    env.line(QStringLiteral("On_Loan_To_Name"))->setText(QStringLiteral("Sam"));
    QVERIFY(!w.showLoan());
    QVERIFY(!loanPageShown(w));
    QCOMPARE(w.findChild<QLabel *>("LoanStatus")->text(), QStringLiteral("On Loan"));
    QVERIFY(w.findChild<QLabel *>("LoanStatus")->isVisibleTo(&w));
    QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("  - Your password does not allow access to loans")});
}

void TstLoan::loanFieldsSaved()
{
    const QStringList titles = {QStringLiteral("Alpha"), QStringLiteral("Beta")};
    RegisterEnv env(&titles);
    MainWindow &w = env.w();
    QVERIFY(w.showLoan());
    const QString id = w.findChild<QLabel *>("EntryNumber")->text();
    // Ten line-edit columns with the text typed into each; the name value holds an apostrophe,
    // which must reach storage unchanged.
    const QList<QPair<QString, QString>> typed = {
        {"On_Loan_To_Name", "Tom O'Brien"}, {"On_Loan_To_Telephone", "01632 960 000"},
        {"On_Loan_To_Fax", "01632 960 001"}, {"On_Loan_To_EMail", "tom@example.org"},
        {"On_Loan_To_Return_Date", "05,Mar,1998"}, {"Order_Telephone", "0"}, {"Order_Fax", "1"},
        {"Order_EMail", "o@example.org"}, {"Order_Account_Number", "AC-1"}, {"Order_Number", "PO-1"},
    };
    for (const auto &[column, text] : typed)
        QTest::keyClicks(env.line(column), text);
    QTest::keyClicks(w.textEdit(QStringLiteral("On_Loan_To_Company")), QStringLiteral("Quarry Ltd"));
    QTest::keyClicks(w.textEdit(QStringLiteral("Order_Details_Company")), QStringLiteral("Books Direct"));
    // Moving on saves the first entry, and the Loan page stays open on the next one.
    w.nextEntry();
    QVERIFY(loanPageShown(w));
    for (const auto &[column, text] : typed)
        QCOMPARE(env.stored(id, column), text);
    QCOMPARE(env.stored(id, QStringLiteral("On_Loan_To_Company")), QStringLiteral("Quarry Ltd"));
    QCOMPARE(env.stored(id, QStringLiteral("Order_Details_Company")), QStringLiteral("Books Direct"));
    // The status column is never typed; it is derived from the typed name.
    QCOMPARE(env.stored(id, QStringLiteral("On_Loan")), QStringLiteral("On Loan"));
}

// Each button key names a display column and its sortable twin, the twin's name ending in an
// underscore. The erase row checks that both are emptied.
void TstLoan::calendarButtonsTarget_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("erase");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("twin");
    QTest::newRow("issued") << "DATE1" << false << "Date_Issue" << "Date_Issue_";
    QTest::newRow("loaned") << "DATE2" << false << "On_Loan_To_Date" << "On_Loan_To_Date_";
    QTest::newRow("return") << "DATE3" << false << "On_Loan_To_Return_Date" << "On_Loan_To_Return_Date_";
    QTest::newRow("return erased") << "DATE3" << true << "On_Loan_To_Return_Date" << "On_Loan_To_Return_Date_";
}

void TstLoan::calendarButtonsTarget()
{
    // The date the calendar hands back goes into the pair of fields its
    // button names, in both forms; the other dates keep theirs.
    QFETCH(QString, key);
    QFETCH(bool, erase);
    QFETCH(QString, display);
    QFETCH(QString, twin);
    const QStringList titles = {QStringLiteral("Alpha"), QStringLiteral("Beta")};
    RegisterEnv env(&titles);
    MainWindow &w = env.w();
    QVERIFY(showActive(&w));
    // The issue date button is used without opening the Loan page; the two loan dates need it
    // open.
    if (key != QLatin1String("DATE1"))
        QVERIFY(w.showLoan());
    const QString id = w.findChild<QLabel *>("EntryNumber")->text();
    const QStringList all = {"Date_Issue", "Date_Issue_", "On_Loan_To_Date", "On_Loan_To_Date_",
                             "On_Loan_To_Return_Date", "On_Loan_To_Return_Date_"};
    // All six fields are seeded with a 2000 date in their own form, so a write to the wrong field
    // shows up: display "01,Jan,2000", twin "2000,01,01".
    for (const QString &c : all)
        env.line(c)->setText(c.endsWith(QLatin1Char('_')) ? QStringLiteral("2000,01,01") : QStringLiteral("01,Jan,2000"));
    // erase is captured by value; after selecting 5 March 1998 the handler presses Erase or OK
    // accordingly.
    whenModal<CalendarDialog>([erase](CalendarDialog *d) {
        d->calendar()->setSelectedDate(QDate(1998, 3, 5));
        QTest::mouseClick(erase ? d->eraseButton() : d->okButton(), Qt::LeftButton);
    });
    QTest::mouseClick(w.findChild<QToolButton *>(key), Qt::LeftButton);
    // Only a chosen, not erased, return date of 1998 comes before the seeded loan date in 2000, so
    // only this row raises one warning, which is then cleared.
    if (key == QLatin1String("DATE3") && !erase) {
        // 1998 is before the loan date of 2000: pointed out, and kept.
        QCOMPARE(env.messages.shown.size(), 1);
        QVERIFY(env.messages.lastText().contains(QLatin1String("is before the Loaned Date")));
        env.messages.clear();
    }
    // Moving on saves the entry; no new message may appear.
    w.nextEntry();
    QVERIFY2(env.messages.shown.isEmpty(), qPrintable(env.messages.texts().join(QLatin1Char('|'))));
    for (const QString &c : all) {
        // For example, DATE2 without erase expects On_Loan_To_Date "05,Mar,1998" and
        // On_Loan_To_Date_ "1998,03,05", while the other four fields keep their 2000 values.
        const QString want = c == display ? (erase ? QString() : QStringLiteral("05,Mar,1998"))
                           : c == twin    ? (erase ? QString() : QStringLiteral("1998,03,05"))
                           : c.endsWith(QLatin1Char('_')) ? QStringLiteral("2000,01,01")
                                                         : QStringLiteral("01,Jan,2000");
        QCOMPARE(env.stored(id, c), want);
    }
}

void TstLoan::typedDates_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("display");   // stored; "<refused>": not saved until mended
    QTest::addColumn<QString>("twin");
    struct Case {
        const char *name, *typed, *display, *twin;
    };
    // Accepted forms all become DD,Mon,YYYY with a YYYY,MM,DD twin: " 5 mar 1998 " gives
    // "05,Mar,1998" and "1998,03,05". Slash and dot forms are read day first, so "03/01/2020" is 3
    // January. Refused rows leave their twin empty and unused.
    const Case cases[] = {
        {"display form", "25,Dec,2001", "25,Dec,2001", "2001,12,25"},
        {"blanks, one-digit day, small letters", " 5 mar 1998 ", "05,Mar,1998", "1998,03,05"},
        {"full month name, dashes", "5-March-1998", "05,Mar,1998", "1998,03,05"},
        {"day first, slashes", "03/01/2020", "03,Jan,2020", "2020,01,03"},
        {"day first, dots, one digit", "3.1.2020", "03,Jan,2020", "2020,01,03"},
        {"year first", "2001-12-25", "25,Dec,2001", "2001,12,25"},
        {"sortable form", "2001,12,25", "25,Dec,2001", "2001,12,25"},
        {"emptied", "", "", ""},
        {"blanks only: emptied", "   ", "", ""},
        {"words", "next Friday", "<refused>", ""},
        {"no such day", "31,Feb,2001", "<refused>", ""},
        {"day first, no such month", "03/13/2020", "<refused>", ""},
        {"mixed separators", "03/01-2020", "<refused>", ""},
        {"digits run together", "03042019", "<refused>", ""},
        {"two-digit year", "05,Mar,98", "<refused>", ""},
        {"outside the calendar's years", "05,Mar,1850", "<refused>", ""},
    };
    // The one key that gets every case.
    const char *full[] = {"DATE3"};
    for (const char *key : {"DATE1", "DATE2", "DATE3"}) {
        for (const Case &c : cases) {
            // Every case for one field; the forms that matter for the others.
            const bool always = QByteArray(c.name).startsWith("day first, slashes") || QByteArray(c.name) == "year first"
                                || QByteArray(c.name) == "blanks, one-digit day, small letters"
                                || QByteArray(c.name) == "digits run together" || QByteArray(c.name) == "emptied";
            // qstrcmp returns 0 when the key is DATE3, the only key not filtered.
            if (!always && qstrcmp(key, full[0]) != 0)
                continue;
            QTest::addRow("%s: %s", key, c.name) << key << c.typed << c.display << c.twin;
        }
    }
}

void TstLoan::typedDates()
{
    // Every date field takes typing the same way: a date typed in is stored
    // as the calendar stores it, display text and sortable twin; a text
    // that is no date keeps the entry from being saved until it is mended
    // or emptied, and the cursor goes back into the field.
    QFETCH(QString, key);
    QFETCH(QString, typed);
    QFETCH(QString, display);
    QFETCH(QString, twin);
    // Maps the key to the names of its display and twin columns.
    const DateTargetColumns columns = dateTargetColumns(key);
    const QStringList titles = {QStringLiteral("Alpha"), QStringLiteral("Beta")};
    RegisterEnv env(&titles);
    MainWindow &w = env.w();
    QVERIFY(showActive(&w));
    QVERIFY(w.showLoan());
    // The Loan page is opened for every key; for DATE1 the details page is shown again afterwards.
    if (key == QLatin1String("DATE1"))
        w.showDetails();
    const QString id = w.findChild<QLabel *>("EntryNumber")->text();
    // A known date is stored first, so a refused text can be shown to leave "01,Jan,2000" in
    // storage.
    env.line(columns.display)->setText(QStringLiteral("01,Jan,2000"));
    env.line(columns.twin)->setText(QStringLiteral("2000,01,01"));
    QVERIFY(w.saveEntry());
    QLineEdit *field = env.line(columns.display);
    QVERIFY(!field->isReadOnly());
    field->setFocus();
    field->selectAll();
    // Select-all then Delete empties the field, so the typed text replaces the seed entirely.
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, typed);
    // A second field on the same page gets "0123" to show whether the rest of the entry was saved:
    // it is stored after an accepted date and empty after a refused one.
    QLineEdit *other = env.line(key == QLatin1String("DATE1") ? QStringLiteral("Revision")
                                                              : QStringLiteral("On_Loan_To_Telephone"));
    other->setFocus();
    QTest::keyClicks(other, QStringLiteral("0123"));
    w.nextEntry();
    // Accepted: no message, the move happened, and both forms plus the other field are stored.
    if (display != QLatin1String("<refused>")) {
        QVERIFY2(env.messages.shown.isEmpty(), qPrintable(env.messages.texts().join(QLatin1Char('|'))));
        QCOMPARE(env.current(), QStringLiteral("Beta"));
        QCOMPARE(env.stored(id, columns.display), display);
        QCOMPARE(env.stored(id, columns.twin), twin);
        QCOMPARE(env.stored(id, other->objectName()), QStringLiteral("0123"));
        return;
    }
    // Told which form is expected; nothing of the entry saved; still on it,
    // with the cursor in the field.
    QCOMPARE(env.messages.shown.size(), 1);
    const QString told = env.messages.lastText();
    QVERIFY2(told.contains(QStringLiteral("\"%1\" is not a date").arg(typed)), qPrintable(told));
    QVERIFY2(told.contains(QLatin1String("05,Mar,1998")), qPrintable(told));
    QCOMPARE(env.current(), QStringLiteral("Alpha"));
    QCOMPARE(field->text(), typed);
    // Polled, since the cursor may return to the field through events handled after the message.
    QTRY_COMPARE(QApplication::focusWidget(), field);
    QCOMPARE(env.stored(id, columns.display), QStringLiteral("01,Jan,2000"));
    // Nothing of the entry was saved, not even the other field.
    QCOMPARE(env.stored(id, other->objectName()), QString());
    // Mended, it is saved with the rest.
    env.messages.clear();
    // Typing over the selection replaces the bad text; "7 Apr 2021" becomes "07,Apr,2021" with
    // twin "2021,04,07".
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("7 Apr 2021"));
    w.nextEntry();
    QVERIFY(env.messages.shown.isEmpty());
    QCOMPARE(env.current(), QStringLiteral("Beta"));
    QCOMPARE(env.stored(id, columns.display), QStringLiteral("07,Apr,2021"));
    QCOMPARE(env.stored(id, columns.twin), QStringLiteral("2021,04,07"));
    QCOMPARE(env.stored(id, other->objectName()), QStringLiteral("0123"));
}

void TstLoan::returnBeforeLoanWarned()
{
    // A return date before the loan date is pointed out, typed or chosen;
    // it is a warning only: the dates are kept as given.
    const QStringList titles = {QStringLiteral("Alpha"), QStringLiteral("Beta")};
    RegisterEnv env(&titles);
    MainWindow &w = env.w();
    QVERIFY(showActive(&w));
    QVERIFY(w.showLoan());
    const QString id = w.findChild<QLabel *>("EntryNumber")->text();
    QLineEdit *loaned = env.line(QStringLiteral("On_Loan_To_Date"));
    QLineEdit *due = env.line(QStringLiteral("On_Loan_To_Return_Date"));
    loaned->setFocus();
    // "10/05/2021" is read day first, as 10 May 2021; the return date "2021-05-09" below is year
    // first, as 9 May, one day earlier.
    QTest::keyClicks(loaned, QStringLiteral("10/05/2021"));
    due->setFocus();
    // No warning while the return date is still empty.
    QVERIFY(env.messages.shown.isEmpty());
    QTest::keyClicks(due, QStringLiteral("2021-05-09"));
    // The warning comes when focus leaves the return field, not on each key press.
    loaned->setFocus();
    QCOMPARE(env.messages.shown.size(), 1);
    QVERIFY2(env.messages.lastText().contains(QLatin1String("The Return Date 09,May,2021 is before the Loaned Date "
                                                            "10,May,2021")),
             qPrintable(env.messages.lastText()));
    // Leaving the field again without a change says nothing more.
    due->setFocus();
    loaned->setFocus();
    QCOMPARE(env.messages.shown.size(), 1);
    // The calendar's choice is checked too.
    env.messages.clear();
    whenModal<CalendarDialog>([](CalendarDialog *d) {
        // The calendar's choice of 1 April 2021 also falls before 10 May, so it too is warned of
        // once.
        d->calendar()->setSelectedDate(QDate(2021, 4, 1));
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    QTest::mouseClick(w.findChild<QToolButton *>(QStringLiteral("DATE3")), Qt::LeftButton);
    QCOMPARE(env.messages.shown.size(), 1);
    env.messages.clear();
    w.nextEntry();
    QVERIFY(env.messages.shown.isEmpty());
    // Both dates are kept: the loan date's twin "2021,05,10" and the calendar's return date twin
    // "2021,04,01".
    QCOMPARE(env.stored(id, QStringLiteral("On_Loan_To_Date_")), QStringLiteral("2021,05,10"));
    QCOMPARE(env.stored(id, QStringLiteral("On_Loan_To_Return_Date_")), QStringLiteral("2021,04,01"));
}

void TstLoan::olderDatesMendedAtOpening()
{
    // A register written before typed Return Dates were read: display texts
    // without their twin, or with the one the calendar wrote before.
    Fixture fx;
    Database db(fx.dataFile(QStringLiteral("Document.MDB")));
    // The table is emptied so only the six rows below exist.
    db.exec(QStringLiteral("DELETE FROM Documents"));
    const QList<QStringList> rows = {
        // title, display as stored, twin as stored, display after, twin after
        {"Typed", "03,Jan,2020", "", "03,Jan,2020", "2020,01,03"},
        {"Typed over", "10,Apr,2024", "2024,03,01", "10,Apr,2024", "2024,04,10"},
        {"Typed loosely", "4 may 2023", "", "04,May,2023", "2023,05,04"},
        {"Emptied", "", "2019,11,30", "", "2019,11,30"},
        {"No date", "soon", "", "soon", ""},
        {"Sound", "05,Mar,1998", "1998,03,05", "05,Mar,1998", "1998,03,05"},
    };
    // Each row's display and twin are written to both the Return Date pair and the issue date
    // pair; only the Return Date pair may be mended. For example, "Typed over" has display 10
    // April but twin "2024,03,01", and the display wins, giving "2024,04,10". An empty display
    // keeps its twin, and "soon" is left alone with an empty twin.
    for (const QStringList &r : rows)
        db.exec(QStringLiteral("INSERT INTO Documents (Document_Title, On_Loan_To_Return_Date, On_Loan_To_Return_Date_, "
                               "Date_Issue, Date_Issue_) VALUES (?, ?, ?, ?, ?)"),
                {r[0], r[1], r[2], r[1], r[2]});
    RunState state = fx.state();
    ScriptedMessages messages;
    MainWindow w(state, messages);
    // The mending happens while the register opens and raises no message.
    QVERIFY(w.openRegister());
    QVERIFY(messages.shown.isEmpty());
    for (const QStringList &r : rows) {
        QSqlQuery q = db.exec(QStringLiteral("SELECT On_Loan_To_Return_Date, On_Loan_To_Return_Date_, Date_Issue, "
                                             "Date_Issue_ FROM Documents WHERE Document_Title = ?"),
                              {r[0]});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), r[3]);
        QCOMPARE(q.value(1).toString(), r[4]);
        // The calendar's dates are left as they are.
        QCOMPARE(q.value(2).toString(), r[1]);
        QCOMPARE(q.value(3).toString(), r[2]);
    }
    // The fields show the mended entry.
    w.lastEntry();
    QCOMPARE(w.lineEdit(QStringLiteral("Document_Title"))->text(), QStringLiteral("Typed over"));
    // The twin field shows the mended value, so the window reads the rows after they were mended.
    QCOMPARE(w.lineEdit(QStringLiteral("On_Loan_To_Return_Date_"))->text(), QStringLiteral("2024,04,10"));
}

QTEST_MAIN(TstLoan)
#include "tst_loan.moc"
