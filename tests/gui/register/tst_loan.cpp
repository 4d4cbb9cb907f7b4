// The Loan page and the loan status in the header.

#include "fixtures/registertestsupport.h"
#include "gui/register/loanpage.h"
#include "gui/calendar/calendardialog.h"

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
};

static bool isYellow(QLabel *l) { return l->styleSheet().contains(QLatin1String("color: yellow")); }
static bool isWhite(QLabel *l) { return l->styleSheet().contains(QLatin1String("color: white")); }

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
    QCOMPARE(LoanStatus::forName(name), status);
}

void TstLoan::statusFollowsTyping()
{
    const QStringList titles = {QStringLiteral("Alpha")};
    RegisterEnv env(&titles);
    MainWindow &w = env.w();
    QVERIFY(showActive(&w));
    QVERIFY(w.showLoan());
    QLineEdit *name = env.line(QStringLiteral("On_Loan_To_Name"));
    QCOMPARE(QApplication::focusWidget(), name);
    QCOMPARE(w.findChild<QLabel *>("LoanStatus")->text(), QStringLiteral("Off Loan"));
    QTest::keyClick(name, 'J');
    QCOMPARE(w.findChild<QLabel *>("LoanStatus")->text(), QStringLiteral("On Loan"));
    QVERIFY(isYellow(w.findChild<QLabel *>("LoanStatus")));
    const QString id = w.findChild<QLabel *>("EntryNumber")->text();
    w.saveEntry();
    QCOMPARE(env.stored(id, QStringLiteral("On_Loan")), QStringLiteral("On Loan"));
    QCOMPARE(env.stored(id, QStringLiteral("On_Loan_To_Name")), QStringLiteral("J"));
    QTest::keyClick(name, Qt::Key_Backspace);
    QCOMPARE(w.findChild<QLabel *>("LoanStatus")->text(), QStringLiteral("Off Loan"));
    QVERIFY(isWhite(w.findChild<QLabel *>("LoanStatus")));
    w.nextEntry();   // only one entry: saved all the same
    QCOMPARE(env.stored(id, QStringLiteral("On_Loan")), QStringLiteral("Off Loan"));
    QCOMPARE(env.stored(id, QStringLiteral("On_Loan_To_Name")), QString());
}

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

void TstLoan::statusFollowsMoves()
{
    const QStringList titles = {QStringLiteral("A lent"), QStringLiteral("B kept"), QStringLiteral("C lent")};
    RegisterEnv env(&titles);
    {
        // Stored statuses that disagree with the names, as older data may hold.
        Database db(env.fixture.dataFile(QStringLiteral("Document.MDB")));
        db.exec(QStringLiteral("UPDATE Documents SET On_Loan_To_Name = 'Kim', On_Loan = 'Off Loan' "
                               "WHERE Document_Title LIKE '%lent'"));
        db.exec(QStringLiteral("UPDATE Documents SET On_Loan = 'On Loan', On_Loan_To_Return_Date_ = '1990,01,01' "
                               "WHERE Document_Title = 'B kept'"));
    }
    env.w().session().source().refresh();
    MainWindow &w = env.w();
    const QStringList expect = {QStringLiteral("On Loan"), QStringLiteral("Off Loan"), QStringLiteral("On Loan")};
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            w.nextEntry();
        QCOMPARE(env.current(), titles[i]);
        QCOMPARE(w.findChild<QLabel *>("LoanStatus")->text(), expect[i]);
        QCOMPARE(isYellow(w.findChild<QLabel *>("LoanStatus")), expect[i] == QLatin1String("On Loan"));
    }
    w.firstEntry();
    // What was shown is what was stored when each entry was left.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(env.storedByTitle(titles[i], QStringLiteral("On_Loan")), expect[i]);
}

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
    const QList<QPair<QString, QString>> typed = {
        {"On_Loan_To_Name", "Tom O'Brien"}, {"On_Loan_To_Telephone", "01632 960 000"},
        {"On_Loan_To_Fax", "01632 960 001"}, {"On_Loan_To_EMail", "tom@example.org"},
        {"On_Loan_To_Return_Date", "soon"}, {"Order_Telephone", "0"}, {"Order_Fax", "1"},
        {"Order_EMail", "o@example.org"}, {"Order_Account_Number", "AC-1"}, {"Order_Number", "PO-1"},
    };
    for (const auto &[column, text] : typed)
        QTest::keyClicks(env.line(column), text);
    QTest::keyClicks(w.textEdit(QStringLiteral("On_Loan_To_Company")), QStringLiteral("Quarry Ltd"));
    QTest::keyClicks(w.textEdit(QStringLiteral("Order_Details_Company")), QStringLiteral("Books Direct"));
    w.nextEntry();
    QVERIFY(loanPageShown(w));
    for (const auto &[column, text] : typed)
        QCOMPARE(env.stored(id, column), text);
    QCOMPARE(env.stored(id, QStringLiteral("On_Loan_To_Company")), QStringLiteral("Quarry Ltd"));
    QCOMPARE(env.stored(id, QStringLiteral("Order_Details_Company")), QStringLiteral("Books Direct"));
    QCOMPARE(env.stored(id, QStringLiteral("On_Loan")), QStringLiteral("On Loan"));
}

void TstLoan::calendarButtonsTarget_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("twin");
    QTest::newRow("issued") << "DATE1" << "Date_Issue" << "Date_Issue_";
    QTest::newRow("loaned") << "DATE2" << "On_Loan_To_Date" << "On_Loan_To_Date_";
    QTest::newRow("return") << "DATE3" << "On_Loan_To_Return_Date" << "On_Loan_To_Return_Date_";
}

void TstLoan::calendarButtonsTarget()
{
    QFETCH(QString, key);
    QFETCH(QString, display);
    QFETCH(QString, twin);
    const QStringList titles = {QStringLiteral("Alpha"), QStringLiteral("Beta")};
    RegisterEnv env(&titles);
    MainWindow &w = env.w();
    QVERIFY(showActive(&w));
    if (key != QLatin1String("DATE1"))
        QVERIFY(w.showLoan());
    const QString id = w.findChild<QLabel *>("EntryNumber")->text();
    const QStringList all = {"Date_Issue", "Date_Issue_", "On_Loan_To_Date", "On_Loan_To_Date_",
                             "On_Loan_To_Return_Date", "On_Loan_To_Return_Date_"};
    for (const QString &c : all)
        env.line(c)->setText(QStringLiteral("keep"));
    whenModal<CalendarDialog>([](CalendarDialog *d) {
        d->calendar()->setSelectedDate(QDate(1998, 3, 5));
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    QTest::mouseClick(w.findChild<QToolButton *>(key), Qt::LeftButton);
    QCOMPARE(env.state.DateTarget, key);
    w.nextEntry();
    for (const QString &c : all) {
        const QString want = c == display ? QStringLiteral("05,Mar,1998")
                           : c == twin    ? QStringLiteral("1998,03,05")
                                          : QStringLiteral("keep");
        QCOMPARE(env.stored(id, c), want);
    }
}

QTEST_MAIN(TstLoan)
#include "tst_loan.moc"
