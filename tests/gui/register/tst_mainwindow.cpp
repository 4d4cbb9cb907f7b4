// SPDX-License-Identifier: GPL-3.0-or-later
// The main register window: navigation, saving, count, pages, gates, menus,
// guarded date fields and an empty register.

#include "fixtures/registertestsupport.h"
#include "gui/register/loanpage.h"
#include "gui/reports/printsupervisor.h"
#include "gui/setup/setupwindow.h"

#include <QAction>
#include <QHash>
#include <QRegularExpression>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTabBar>
#include <QToolButton>
#include "data/db/catalog.h"

using Box = Messages::Box;

// Exercises the main register window through its menus, keys, tab bar and buttons. Each slot
// builds a RegisterEnv, seeded with a list of titles or with the default fixture, and takes the
// window from it. ScriptedMessages records each box shown and hands out queued answers, while
// stored, storedCount and storedByTitle read the database directly, so checks can compare what is
// on screen with what was written. Child windows are either caught with whenModal, registered
// before the call that opens them, or intercepted through the environment's window hooks and
// WindowRequests, which record the request without showing anything. Slots with a _data partner
// run once per row.
class TstMainWindow : public QObject {
    Q_OBJECT
private slots:
    void windowFrame();
    void resizing();
    void navigation_data();
    void navigation();
    void editSavedWhenLeft_data();
    void editSavedWhenLeft();
    void exitCancelledKeepsEverything();
    void countLeavesFirstEntry();
    void gates_data();
    void gates();
    void pages();
    void menus();
    void mnemonicsUnique();
    void revertEntry();
    void laterCommandsAnswer();
    void shortcutsWinInFields();
    void guardedDateFields();
    void fieldLimits();
    void emptyRegister();
    void unreadableRegister();
    void headerReadsOutItsValues();
    void entryChangedElsewhere_data();
    void entryChangedElsewhere();
    void entryDeletedElsewhereKeptAsNew();
};

// Listed out of alphabetical order, yet the navigation rows expect the window to show Alpha first,
// then Bravo, then Charlie.
static const QStringList kThree = {QStringLiteral("Bravo"), QStringLiteral("Alpha"), QStringLiteral("Charlie")};

// Checks the title, the first size and the page layout. Fields must be reachable by their
// accessible names, every column that is neither a blob nor internal must have a field, and the
// twin fields must be hidden.
void TstMainWindow::windowFrame()
{
    RegisterEnv env;
    MainWindow &w = env.w();
    QCOMPARE(w.windowTitle(), QStringLiteral("Pellory"));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // It opens at the size its page asks for, as far as the screen has
    // room, and may be resized.
    QVERIFY(w.maximumSize().width() > w.width());
    QVERIFY(w.maximumSize().height() > w.height());
    // The window and its frame must fit the available area. Its size is its hint bounded by that
    // area less the frame: for example, a 900x1100 hint on a 1920x1040 area with a 0x30 frame
    // gives 900x1010.
    const QRect avail = w.screen()->availableGeometry();
    const QSize frame = w.frameGeometry().size() - w.size();
    QVERIFY(avail.contains(w.frameGeometry()));
    QCOMPARE(w.size(), w.sizeHint().boundedTo(avail.size() - frame));
    // Nothing is squeezed below the size it asks for.
    for (QWidget *c : w.centralWidget()->findChildren<QWidget *>()) {
        // Hidden widgets, those without a size hint and those whose horizontal policy is Ignored
        // are left out, since they claim no width.
        if (c->isVisibleTo(&w) && !c->sizeHint().isEmpty() && c->sizePolicy().horizontalPolicy() != QSizePolicy::Ignored)
            QVERIFY2(c->width() >= c->minimumSizeHint().width(), qPrintable(c->objectName() + c->accessibleName()));
    }
    QVERIFY(w.findChild<QWidget *>("HeaderBand")->property("hasPicture").toBool());
    QCOMPARE(w.findChild<QToolButton *>("AddButton")->text(), QStringLiteral("Add"));
    // Fields are found by their labels.
    auto byName = [&](const QString &name) {
        // Returns the first widget whose accessible name matches, so the two spaces in the
        // summary's label must be matched exactly.
        for (QWidget *c : w.findChildren<QWidget *>())
            if (c->accessibleName() == name)
                return c;
        return static_cast<QWidget *>(nullptr);
    };
    QCOMPARE(byName(QStringLiteral("Doc. File Number")), w.field(QStringLiteral("Document_File_Number")));
    QCOMPARE(byName(QStringLiteral("Loaned to Name")), w.field(QStringLiteral("On_Loan_To_Name")));
    QCOMPARE(byName(QStringLiteral("Document  Content Summary")), w.field(QStringLiteral("Document_Contents_Summary")));
    // Every column but the object has a field; the entry number is read only.
    for (const Catalog::Column &c : Catalog::documents().columns)
        if (c.type != Catalog::Type::Blob && !c.internal)
            QVERIFY2(w.field(QString::fromLatin1(c.name)), c.name);
    // The entry number is a label, not an editable field, and shows the stored ID.
    QCOMPARE(w.findChild<QLabel *>("EntryNumber")->text(), env.current(QStringLiteral("ID")));
    // Vorne and the twins whose names end in an underscore are kept off screen.
    for (const char *hidden : {"Vorne", "Date_Issue_", "On_Loan_To_Date_", "On_Loan_To_Return_Date_"})
        QVERIFY(w.field(QString::fromLatin1(hidden))->isHidden());
}

void TstMainWindow::resizing()
{
    // The several-line fields take the room a larger window gives and give
    // it back; the one-line fields and the labels stay beside each other.
    RegisterEnv env;
    MainWindow &w = env.w();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QSize start = w.size();
    // Heights are taken before any resize, as the baseline for every later check.
    auto height = [&](const char *column) { return w.field(QString::fromLatin1(column))->height(); };
    const int summary = height("Document_Contents_Summary");
    const int distribution = height("Distribution");
    const int title = height("Document_Title");
    // Returns the vertical offset between a field and the label, in the same parent, whose text
    // equals the field's accessible name, or -1000 when there is no such label.
    auto labelBeside = [&](const char *column) {
        QWidget *f = w.field(QString::fromLatin1(column));
        for (auto *l : f->parentWidget()->findChildren<QLabel *>())
            if (l->text() == f->accessibleName())
                return f->mapToGlobal(QPoint()).y() - l->mapToGlobal(QPoint()).y();
        return -1000;
    };
    const int summaryLabel = labelBeside("Document_Contents_Summary");

    // QTRY waits because the window system applies the resize later. Of the 300 extra pixels, the
    // summary must gain more than 100 and the distribution more than 50, while the one-line title
    // keeps its height.
    w.resize(start + QSize(200, 300));
    QTRY_COMPARE(w.size(), start + QSize(200, 300));
    QTRY_VERIFY(height("Document_Contents_Summary") > summary + 100);
    QVERIFY(height("Distribution") > distribution + 50);
    QCOMPARE(height("Document_Title"), title);
    QCOMPARE(labelBeside("Document_Contents_Summary"), summaryLabel);
    QVERIFY(w.field(QStringLiteral("Document_Title"))->width() > 100);

    // Back to where it started, the boxes are as they were.
    w.resize(start);
    QTRY_COMPARE(w.size(), start);
    // Waits again for the layout to give the room back.
    QTRY_COMPARE(height("Document_Contents_Summary"), summary);
    QCOMPARE(height("Distribution"), distribution);
    QCOMPARE(labelBeside("Document_Contents_Summary"), summaryLabel);

    // Much smaller: the boxes keep two lines, the one-line fields their
    // height, and the page scrolls.
    w.resize(start.width() / 2, start.height() / 2);
    QTRY_VERIFY(height("Document_Contents_Summary") <= summary);
    QCOMPARE(height("Document_Title"), title);
    // The summary may shrink to no less than two lines at the title font's line spacing.
    QVERIFY(height("Document_Contents_Summary") >= 2 * w.field(QStringLiteral("Document_Title"))->fontMetrics().lineSpacing());
    auto *scroller = w.findChild<QScrollArea *>(QStringLiteral("PageScroller"));
    // A positive scroll range means the page no longer fits and can scroll.
    QTRY_VERIFY(scroller->verticalScrollBar()->maximum() > 0);
}

void TstMainWindow::navigation_data()
{
    // start and step choose the entry to begin on and the button to click. An empty message means
    // no box may appear, and after is the title expected both on screen and as the current entry.
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QString>("start");     // first or last
    QTest::addColumn<QString>("step");      // next or previous
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("after");

    const QStringList one = {QStringLiteral("Only")};
    // With a single entry, both moves fail and the title stays.
    QTest::newRow("one entry, next") << one << "first" << "next" << "No Further Entries" << "Only";
    QTest::newRow("one entry, previous") << one << "first" << "previous" << "No Previous Entries" << "Only";
    QTest::newRow("last, next") << kThree << "last" << "next" << "No Further Entries" << "Charlie";
    QTest::newRow("first, previous") << kThree << "first" << "previous" << "No Previous Entries" << "Alpha";
    QTest::newRow("first, next") << kThree << "first" << "next" << "" << "Bravo";
    QTest::newRow("last, previous") << kThree << "last" << "previous" << "" << "Bravo";
}

void TstMainWindow::navigation()
{
    QFETCH(QStringList, titles);
    QFETCH(QString, start);
    QFETCH(QString, step);
    QFETCH(QString, message);
    QFETCH(QString, after);
    RegisterEnv env(&titles);
    MainWindow &w = env.w();
    // A conditional expression, used only to call one of the two moves.
    start == QLatin1String("first") ? w.firstEntry() : w.lastEntry();
    // Through the picture buttons, as a user would.
    QTest::mouseClick(step == QLatin1String("next") ? w.findChild<QToolButton *>("NextEntry") : w.findChild<QToolButton *>("PreviousEntry"), Qt::LeftButton);
    QCOMPARE(env.line(QStringLiteral("Document_Title"))->text(), after);
    QCOMPARE(env.current(), after);
    // When the move is impossible, exactly one information box appears.
    if (message.isEmpty()) {
        QVERIFY(env.messages.shown.isEmpty());
    } else {
        QCOMPARE(env.messages.texts(), QStringList{message});
        QCOMPARE(env.messages.shown.first().title, QStringLiteral("Pellory Manager"));
        QCOMPARE(env.messages.shown.first().icon, Messages::Icon::Information);
    }
}

void TstMainWindow::editSavedWhenLeft_data()
{
    // Each row names one way of leaving the entry Bravo after it was edited.
    QTest::addColumn<QString>("how");
    QTest::newRow("next") << "next";
    QTest::newRow("previous") << "previous";
    QTest::newRow("first") << "first";
    QTest::newRow("last") << "last";
    QTest::newRow("dialog in front") << "dialog";
    QTest::newRow("dialog in front, then edited again") << "dialog, again";
    QTest::newRow("exit") << "exit";
    QTest::newRow("close box") << "closebox";
}

// Typed edits stay on screen until the entry is left; every way of leaving must write them, as the
// closing checks show.
void TstMainWindow::editSavedWhenLeft()
{
    QFETCH(QString, how);
    RegisterEnv env(&kThree);
    MainWindow &w = env.w();
    QVERIFY(showActive(&w));
    // One step from the first entry, Alpha, lands on Bravo.
    w.nextEntry();   // Bravo, in the middle
    const QString id = w.findChild<QLabel *>("EntryNumber")->text();
    QLineEdit *author = env.line(QStringLiteral("Author"));
    QTest::keyClicks(author, QStringLiteral("O'Neil"));
    QPlainTextEdit *desc = env.w().textEdit(QStringLiteral("Document_Description"));
    QTest::keyClicks(desc, QStringLiteral("two"));
    QTest::keyClick(desc, Qt::Key_Return);
    QTest::keyClicks(desc, QStringLiteral("lines"));
    // Typing alone writes nothing: the stored author is still empty.
    QCOMPARE(env.stored(id, QStringLiteral("Author")), QString());
    QString expectedAuthor = QStringLiteral("O'Neil");

    if (how == QLatin1String("next")) {
        w.nextEntry();
    } else if (how == QLatin1String("previous")) {
        w.previousEntry();
    } else if (how == QLatin1String("first")) {
        w.firstEntry();
    } else if (how == QLatin1String("last")) {
        w.lastEntry();
    } else if (how.startsWith(QLatin1String("dialog"))) {
        {
            // A second window takes activation from the main window, which then saves in place.
            // The widget is destroyed at the end of this block.
            QWidget other;
            other.setWindowTitle(QStringLiteral("another window"));
            QVERIFY(showActive(&other));
            QTRY_VERIFY(!w.isActiveWindow());
        }
        if (how.endsWith(QLatin1String("again"))) {
            // Saved in place: what was saved is the entry's stored state, so
            // a second edit of the same field is no change made elsewhere.
            QCOMPARE(env.stored(id, QStringLiteral("Author")), QStringLiteral("O'Neil"));
            QVERIFY(showActive(&w));
            // Typed after the first save; moving on must save it with no question shown.
            QTest::keyClicks(author, QStringLiteral(" Jr"));
            w.nextEntry();
            QVERIFY2(env.messages.shown.isEmpty(), qPrintable(env.messages.lastText()));
            expectedAuthor = QStringLiteral("O'Neil Jr");
        }
    } else if (how == QLatin1String("exit")) {
        // Exit asks with OK and Cancel. With no answer scripted, the test expects the program to
        // end once and the current entry to read Alpha afterwards.
        QSignalSpy ended(&w, &MainWindow::ended);
        w.exitProgram();
        QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("Exit Pellory")});
        QCOMPARE(env.messages.shown.first().buttons, Messages::Buttons::OkCancel);
        QCOMPARE(ended.size(), 1);
        QCOMPARE(env.current(), QStringLiteral("Alpha"));
    } else {
        // The close box ends the program without asking.
        QSignalSpy ended(&w, &MainWindow::ended);
        w.close();
        QVERIFY(env.messages.shown.isEmpty());
        QCOMPARE(ended.size(), 1);
    }
    QCOMPARE(env.stored(id, QStringLiteral("Author")), expectedAuthor);
    // The Return typed in the description is stored as a line feed.
    QCOMPARE(env.stored(id, QStringLiteral("Document_Description")), QStringLiteral("two\nlines"));
}

// Cancelling the exit question keeps the window on Charlie with the typed owner still in its
// field, and writes nothing: the edit is saved only once exit is confirmed.
void TstMainWindow::exitCancelledKeepsEverything()
{
    RegisterEnv env(&kThree);
    MainWindow &w = env.w();
    w.lastEntry();
    const QString id = w.findChild<QLabel *>("EntryNumber")->text();
    QTest::keyClicks(env.line(QStringLiteral("Owner")), QStringLiteral("Kim"));
    env.messages.answers = {Messages::Answer::Cancel};
    QSignalSpy ended(&w, &MainWindow::ended);
    w.exitProgram();
    QVERIFY(ended.isEmpty());
    QCOMPARE(env.current(), QStringLiteral("Charlie"));
    QCOMPARE(env.line(QStringLiteral("Owner"))->text(), QStringLiteral("Kim"));
    QCOMPARE(env.stored(id, QStringLiteral("Owner")), QString());
}

// Counting saves the edited entry, reports the number of stored entries and then shows the first
// entry.
void TstMainWindow::countLeavesFirstEntry()
{
    RegisterEnv env;
    MainWindow &w = env.w();
    const QString first = env.current();
    w.nextEntry();
    w.nextEntry();
    QVERIFY(env.current() != first);
    // Typed after the existing text, so the stored revision only has to end with the 9.
    QTest::keyClicks(env.line(QStringLiteral("Revision")), QStringLiteral("9"));
    const QString id = w.findChild<QLabel *>("EntryNumber")->text();
    w.countEntries();
    // The message has two spaces before the number.
    QCOMPARE(env.messages.texts(),
             QStringList{QStringLiteral("Number of entries  ") + QString::number(env.storedCount())});
    QCOMPARE(env.messages.shown.first().title, QStringLiteral("Pellory Manager"));
    QCOMPARE(env.current(), first);
    QCOMPARE(env.line(QStringLiteral("Document_Title"))->text(), first);
    QVERIFY(env.stored(id, QStringLiteral("Revision")).endsWith(QLatin1Char('9')));
}

void TstMainWindow::gates_data()
{
    // Each level is tried against delete, the loan menu, the loan tab and setup. Levels compare
    // case-sensitively, so lower-case administrator passes no gate, and neither does an empty
    // level. Edit Delete also reaches loans, while Edit Loan reaches only loans.
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("passes");
    const QString del = QStringLiteral("delete"), loanMenu = QStringLiteral("loan menu"),
                  loanTab = QStringLiteral("loan tab"), setup = QStringLiteral("setup");
    struct Row { const char *level; bool del, loan, setup; };
    const Row rows[] = {
        {"Administrator", true, true, true},
        {"Edit Delete", true, true, false},
        {"Edit Loan", false, true, false},
        {"Edit", false, false, false},
        {"", false, false, false},
        {"administrator", false, false, false},
    };
    for (const Row &r : rows) {
        const QString l = QString::fromLatin1(r.level);
        // addRow puts the level into the row name, so the empty level gives a name starting with a
        // colon.
        QTest::addRow("%s: delete", r.level) << l << del << r.del;
        QTest::addRow("%s: loan menu", r.level) << l << loanMenu << r.loan;
        QTest::addRow("%s: loan tab", r.level) << l << loanTab << r.loan;
        QTest::addRow("%s: setup", r.level) << l << setup << r.setup;
    }
}

// Runs one command at one level and checks that it either runs or is refused with a single box
// naming the user and the refusal.
void TstMainWindow::gates()
{
    QFETCH(QString, level);
    QFETCH(QString, command);
    QFETCH(bool, passes);
    RegisterEnv env(&kThree);
    MainWindow &w = env.w();
    env.state.CurrentLevel = level;
    env.state.CurrentUser = QStringLiteral("Roro");
    bool setupOpened = false;
    // The setup hook records that setup was asked for and returns no dialog, so nothing opens.
    env.windows->hooks[WindowKind::Setup] = [&](MainWindow &, QWidget *, const QString &) {
        setupOpened = true;
        return std::unique_ptr<QDialog>();
    };
    env.messages.answers = {Messages::Answer::Cancel};   // for the delete confirmation

    QString suffix;
    if (command == QLatin1String("delete")) {
        w.action(QStringLiteral("&Controls"), QStringLiteral("&Delete entry"))->trigger();
        suffix = QStringLiteral(" - Your password does not allow deletions");
        // A delete that passes still only asks. The scripted Cancel answers, so all three entries
        // remain in every row.
        if (passes) {
            QCOMPARE(env.messages.texts(),
                     QStringList{QStringLiteral("Delete current entry\n\nEntry %1: Alpha").arg(env.current(QStringLiteral("ID")))});
            // Return answers Cancel: the entry is not lost to a stray key.
            QVERIFY(env.messages.shown.first().cancelByDefault);
        }
        QCOMPARE(env.storedCount(), 3);
    } else if (command == QLatin1String("setup")) {
        w.action(QStringLiteral("&Tools"), QStringLiteral("&Setup"))->trigger();
        suffix = QStringLiteral(" - Your password does not allow you to access this option");
        QCOMPARE(setupOpened, passes);
    } else {
        // Clicks the centre of the second tab, the loan page, as a user would.
        if (command == QLatin1String("loan tab"))
            QTest::mouseClick(w.findChild<QTabBar *>("PageTabs"), Qt::LeftButton, {},
                              w.findChild<QTabBar *>("PageTabs")->tabRect(1).center());
        else
            w.action(QStringLiteral("&File"), QStringLiteral("&Loan Tab"))->trigger();
        suffix = QStringLiteral(" - Your password does not allow access to loans");
        QCOMPARE(loanPageShown(w), passes);
        QCOMPARE(w.findChild<QWidget *>("LoanPage")->isVisibleTo(&w), passes);
        QCOMPARE(w.findChild<QWidget *>("DetailsPage")->isVisibleTo(&w), !passes);
        // A refused page leaves the tab bar on the page shown.
        QCOMPARE(w.findChild<QTabBar *>("PageTabs")->currentIndex(), passes ? 1 : 0);
    }
    // Each refusal is one information box whose text is a space, the user name and the refusal.
    if (!passes) {
        QCOMPARE(env.messages.texts(), QStringList{QStringLiteral(" Roro") + suffix});
        QCOMPARE(env.messages.shown.first().title, QStringLiteral("Pellory Manager"));
        QCOMPARE(env.messages.shown.first().icon, Messages::Icon::Information);
    } else if (command != QLatin1String("delete")) {
        // A page change or setup that passes shows no box at all.
        QVERIFY(env.messages.shown.isEmpty());
    }
}

// F3, F2, a tab click, Ctrl+Tab and the arrows on the focused tab bar each switch between the two
// pages. A switch made away from the tab bar puts the focus in the new page's first field.
void TstMainWindow::pages()
{
    RegisterEnv env(&kThree);
    MainWindow &w = env.w();
    QVERIFY(showActive(&w));
    auto *tabs = w.findChild<QTabBar *>("PageTabs");
    QVERIFY(tabs);
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(0), QStringLiteral("Details"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Loan"));
    QVERIFY(!loanPageShown(w));
    QCOMPARE(QApplication::focusWidget(), w.field(QStringLiteral("Document_File_Number")));
    QCOMPARE(tabs->currentIndex(), 0);

    // F3 shows the loan page and puts the focus in the borrower's name.
    QTest::keyClick(&w, Qt::Key_F3);
    QVERIFY(loanPageShown(w));
    QCOMPARE(QApplication::focusWidget(), w.field(QStringLiteral("On_Loan_To_Name")));
    QCOMPARE(tabs->currentIndex(), 1);

    // The page stays while moving from entry to entry.
    w.nextEntry();
    QVERIFY(loanPageShown(w));

    // Details always puts the focus in the file number, not the title.
    w.field(QStringLiteral("Document_Title"))->setFocus();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    QVERIFY(!loanPageShown(w));
    QCOMPARE(QApplication::focusWidget(), w.field(QStringLiteral("Document_File_Number")));
    QTest::keyClick(&w, Qt::Key_F3);
    // F2 sent to the loan page's focused field must still return to details.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    QVERIFY(!loanPageShown(w));
    QCOMPARE(tabs->currentIndex(), 0);

    // From the keyboard: Ctrl+Tab from a field (a several-line one too)
    // switches the page, and on the focused tab bar the arrows do, the
    // focus staying on the bar.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    QVERIFY(loanPageShown(w));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(!loanPageShown(w));
    w.field(QStringLiteral("Document_Description"))->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    QVERIFY(loanPageShown(w));
    // Ctrl+Tab in a several-line field switches the page instead of inserting a tab character.
    QVERIFY(!w.textEdit(QStringLiteral("Document_Description"))->toPlainText().contains(QLatin1Char('\t')));
    w.showDetails();
    // The tab bar accepts Tab focus, so it can be reached from the keyboard.
    QVERIFY(tabs->focusPolicy() & Qt::TabFocus);
    tabs->setFocus(Qt::TabFocusReason);
    QTest::keyClick(tabs, Qt::Key_Right);
    QVERIFY(loanPageShown(w));
    QCOMPARE(QApplication::focusWidget(), tabs);
    QTest::keyClick(tabs, Qt::Key_Left);
    QVERIFY(!loanPageShown(w));
    QCOMPARE(QApplication::focusWidget(), tabs);
    QVERIFY(env.messages.shown.isEmpty());
}

// Compares each menu's captions, separators and shortcuts, in order, with the expected lists.
void TstMainWindow::menus()
{
    RegisterEnv env(&kThree);
    MainWindow &w = env.w();
    // Caption, then shortcut after a tab; "-" is a separator.
    const QList<QPair<QString, QStringList>> expected = {
        {"&File", {"&Details Tab\tF2", "&Loan Tab\tF3", "-", "&Objects (Pictures / Sounds etc.)\tF4",
                   "&View Document Information\tCtrl+I", "Go To &Web Site\tCtrl+B", "-",
                   "&Print/View Reports\tF11", "-", "&Import Entries...", "-", "&Exit Pellory\tCtrl+E"}},
        {"&Controls", {"&Add entry\tCtrl+A", "-", "&First entry\tCtrl+F", "&Last entry\tCtrl+L",
                       "&Next entry\tCtrl+N", "&Previous entry\tCtrl+P", "-", "&Delete entry\tCtrl+D"}},
        {"&Edit", {"&Options", "-", "&Copy Entry", "-", "&Paste Entry", "-", "&Revert Entry\tCtrl+R"}},
        {"&Search", {"&Options\tCtrl+O", "-", "&Previous Entry\tF8", "&Next Entry\tF9", "-", "&Goto\tCtrl+G"}},
        {"&Tools", {"&Setup\tCtrl+S", "Ne&w Register...", "-", "&Number of Entries", "-", "&Change Entry Order",
                    "&Update Entry Order\tCtrl+U", "-", "&Back Up Now", "-", "&Loans...\tCtrl+Shift+L", "-",
                    "Entry &History\tCtrl+H", "Chan&ges...",
                    "Chec&k History", "&Restore Deleted Entry..."}},
        {"&Help", {"&Contents ...\tF1", "-", "&How to Use Help", "-", "&About"}},
    };
    const QList<QAction *> menus = w.menuBar()->actions();
    QCOMPARE(menus.size(), expected.size());
    for (int i = 0; i < menus.size(); ++i) {
        QCOMPARE(menus[i]->text(), expected[i].first);
        QStringList got;
        for (QAction *a : menus[i]->menu()->actions()) {
            // A separator becomes -, an action without a shortcut gives its caption alone, and any
            // other gives its caption, a tab and the PortableText form of its shortcut.
            if (a->isSeparator())
                got << QStringLiteral("-");
            else if (a->shortcut().isEmpty())
                got << a->text();
            else
                got << a->text() + QLatin1Char('\t') + a->shortcut().toString(QKeySequence::PortableText);
        }
        QCOMPARE(got, expected[i].second);
    }
}

void TstMainWindow::mnemonicsUnique()
{
    // In the menu bar and in each menu, no two captions share an access
    // letter, so Alt+T, N always reaches the same command.
    RegisterEnv env(&kThree);
    MainWindow &w = env.w();
    // Takes the character after the first ampersand that is not followed by another ampersand,
    // lowercased. A caption without one gives a null character, which fails the check.
    auto letterOf = [](const QString &caption) {
        const qsizetype at = caption.indexOf(QRegularExpression(QStringLiteral("&[^&]")));
        return at < 0 ? QChar() : caption.at(at + 1).toLower();
    };
    // Checks one list of actions: separators are skipped, and each letter may appear only once in
    // that list. The menu bar and each menu are therefore checked on their own.
    auto check = [&](const QString &where, const QList<QAction *> &actions) {
        QHash<QChar, QString> seen;
        for (QAction *a : actions) {
            if (a->isSeparator())
                continue;
            const QChar letter = letterOf(a->text());
            QVERIFY2(!letter.isNull(), qPrintable(where + QStringLiteral(": no access letter in ") + a->text()));
            QVERIFY2(!seen.contains(letter), qPrintable(where + QStringLiteral(": ") + seen.value(letter)
                                                         + QStringLiteral(" and ") + a->text()));
            seen.insert(letter, a->text());
        }
    };
    check(QStringLiteral("menu bar"), w.menuBar()->actions());
    for (QAction *m : w.menuBar()->actions())
        check(m->text(), m->menu()->actions());
    // The keys of the two buttons without a caption are in the menus and
    // their tool tips.
    QCOMPARE(w.findChild<QToolButton *>("ViewerButton")->toolTip(), QStringLiteral("View Document Information (Ctrl+I)"));
    QCOMPARE(w.findChild<QToolButton *>("WebButton")->toolTip(), QStringLiteral("Go To Web Site (Ctrl+B)"));
    QCOMPARE(w.findChild<QToolButton *>("WebButton")->accessibleName(), QStringLiteral("Go To Web Site"));
}

void TstMainWindow::revertEntry()
{
    // Revert Entry puts the fields back as last saved, before the entry is
    // left; nothing is written, and the next move saves nothing of the edit.
    RegisterEnv env(&kThree);
    MainWindow &w = env.w();
    QVERIFY(showActive(&w));
    const QString id = env.current(QStringLiteral("ID"));
    QLineEdit *author = env.line(QStringLiteral("Author"));
    const QString before = author->text();
    author->setFocus();
    QTest::keyClicks(author, QStringLiteral("zz"));
    auto *description = w.field(QStringLiteral("Document_Description"));
    QVERIFY(description);
    qobject_cast<QPlainTextEdit *>(description)->setPlainText(QStringLiteral("changed"));
    // Ctrl+R reaches Revert Entry while the focus is in the author field.
    QTest::keyClick(author, Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(author->text(), before);
    // The description goes back to its stored value.
    QCOMPARE(qobject_cast<QPlainTextEdit *>(description)->toPlainText(), env.stored(id, QStringLiteral("Document_Description")));
    // Leaving after the revert must write neither edit and show no question.
    w.nextEntry();
    QCOMPARE(env.stored(id, QStringLiteral("Author")), before);
    QCOMPARE(env.stored(id, QStringLiteral("Document_Description")).contains(QLatin1String("changed")), false);
    QVERIFY(env.messages.shown.isEmpty());
}

// Print/View Reports, Setup and the twelve pick buttons each open their window over the main
// window without any message box.
void TstMainWindow::laterCommandsAnswer()
{
    RegisterEnv env(&kThree);
    MainWindow &w = env.w();
    // Print/View Reports opens the Print Supervisor over the main window; it
    // closes by its own command.
    env.messages.clear();
    QString printingName;
    // Registered before the action is triggered. The callback reads the supervisor's name and
    // closes it through its own Close action.
    whenModal<PrintSupervisor>([&](PrintSupervisor *printing) {
        printingName = printing->objectName();
        printing->action(QStringLiteral("&File"), QStringLiteral("&Close"))->trigger();
    });
    w.action(QStringLiteral("&File"), QStringLiteral("&Print/View Reports"))->trigger();
    QCOMPARE(printingName, QStringLiteral("Printing"));
    QVERIFY(env.messages.shown.isEmpty());
    // Setup passes its gate and opens the setup window, which closes by its own command.
    env.messages.clear();
    QString setupTitle;
    whenModal<SetupWindow>([&](SetupWindow *setupWindow) {
        setupTitle = setupWindow->windowTitle();
        // The close action is found by its caption among all of the setup window's actions.
        for (QAction *a : setupWindow->findChildren<QAction *>())
            if (a->text() == QLatin1String("&Close User Options"))
                a->trigger();
    });
    w.setup();
    QCOMPARE(setupTitle, QStringLiteral("User Information"));
    QVERIFY(env.messages.shown.isEmpty());
    QCOMPARE(w.findChild<QToolButton *>("ViewerButton")->accessibleName(), QStringLiteral("View Document Information"));
    QCOMPARE(w.findChild<QToolButton *>("WebButton")->accessibleName(), QStringLiteral("Go To Web Site"));

    // Pick buttons store their key first, for the pick list to read, and
    // open it over the main window; each one's name says which field it fills.
    const QList<std::tuple<QString, QString, QString>> picks = {
        {"Box_Text16", "Document_Type", "Document Type"}, {"Box_Text7", "Author", "Author"},
        {"Box_Text17", "Document_Criticality", "Doc. Criticality"}, {"Box_Text15", "Location_Building", "Location"},
        {"Box_Text18", "Office_Department", "Office / Dept."}, {"Box_Text6", "Work_Station_File", "Work Station /File"},
        {"Box_Text19", "Owner", "Owner"}, {"Box_Text9", "Job_Title", "Job Title"},
        {"Box_Text13", "Reviewer", "Reviewer"}, {"Box_Text20", "Issuing_Authority", "Issuing Authority"},
        {"Box_Text39", "Distribution", "Distribution"}, {"Box_Text10", "KeyWords", "Keywords"},
    };
    // Records pick-list requests instead of opening the list; clear resets the recorded key and
    // caller before each button.
    WindowRequests requests(*env.windows, WindowKind::PickList);
    QSet<QString> names;
    for (const auto &[key, column, label] : picks) {
        env.messages.clear();
        requests.clear();
        QToolButton *b = w.findChild<QToolButton *>(key);
        QVERIFY2(b, qPrintable(key));
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(requests.key, key);
        QCOMPARE(requests.caller, &w);
        QVERIFY(env.messages.shown.isEmpty());
        // pickTargetField maps each button's key to the field that button fills.
        QCOMPARE(w.pickTargetField(key), w.field(column));
        QCOMPARE(b->accessibleName(), QStringLiteral("Pick %1 from the list").arg(label));
        names << b->accessibleName();
        // Alt+Down in the field does what the button (which takes no
        // focus) does, and the button says so.
        requests.clear();
        w.field(column)->setFocus();
        // Alt+Down in the field must make the same request as clicking the button.
        QTest::keyClick(w.field(column), Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(requests.key, key);
        QCOMPARE(requests.caller, &w);
        QVERIFY2(b->toolTip().endsWith(QLatin1String("(Alt+Down)")), qPrintable(b->toolTip()));
        QVERIFY(b->accessibleDescription().contains(QLatin1String("Alt+Down")));
        QVERIFY(w.field(column)->accessibleDescription().contains(QLatin1String("Alt+Down")));
    }
    // Equal sizes show that all twelve accessible names differ, since the set keeps one copy of
    // each name.
    QCOMPARE(names.size(), picks.size());
}

// Menu shortcuts take precedence over the editing keys of the focused field.
void TstMainWindow::shortcutsWinInFields()
{
    RegisterEnv env(&kThree);
    MainWindow &w = env.w();
    QVERIFY(showActive(&w));
    QLineEdit *title = env.line(QStringLiteral("Document_Title"));
    title->setFocus();
    QCOMPARE(env.current(), QStringLiteral("Alpha"));
    QTest::keyClick(title, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(env.current(), QStringLiteral("Bravo"));
    // Focus is read again after each move, since a move may change it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_L, Qt::ControlModifier);
    QCOMPARE(env.current(), QStringLiteral("Charlie"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(env.current(), QStringLiteral("Alpha"));
    // Ctrl+U in a field would empty it on this platform; here it is the
    // menu's Update Entry Order, which keeps what was typed.
    w.lastEntry();
    const QString id = w.findChild<QLabel *>("EntryNumber")->text();
    w.textEdit(QStringLiteral("Reviewer_Comments"))->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("kept"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_U, Qt::ControlModifier);
    // The test expects Update Entry Order to make the first entry, Alpha, current and to have
    // written the typed comment.
    QCOMPARE(env.current(), QStringLiteral("Alpha"));
    QCOMPARE(env.stored(id, QStringLiteral("Reviewer_Comments")), QStringLiteral("kept"));
    QVERIFY(env.messages.shown.isEmpty());
}

// Date fields accept typing, open their calendars with Alt+Down and are stored in two forms.
void TstMainWindow::guardedDateFields()
{
    RegisterEnv env(&kThree);
    MainWindow &w = env.w();
    QVERIFY(showActive(&w));
    QVERIFY(w.showLoan());
    const QString id = w.findChild<QLabel *>("EntryNumber")->text();
    // Every date field takes typing; a click in it asks nothing.
    for (const char *column : {"Date_Issue", "On_Loan_To_Date", "On_Loan_To_Return_Date"}) {
        QLineEdit *e = env.line(QString::fromLatin1(column));
        QVERIFY(!e->isReadOnly());
        QVERIFY(e->toolTip().contains(QLatin1String("05/03/1998")));
        // A click must show no box; each tool tip holds an example date.
        QTest::mouseClick(e, Qt::LeftButton);
    }
    QVERIFY(env.messages.shown.isEmpty());
    // Set directly, so the test can check that opening a calendar leaves it unchanged.
    env.line(QStringLiteral("Date_Issue"))->setText(QStringLiteral("05,Mar,1998"));
    // Alt+Down in each date field opens its calendar.
    QStringList calendarKeys;
    // The calendar hook records each key and returns no dialog, so no date is picked and the field
    // text stays.
    env.windows->hooks[WindowKind::Calendar] = [&](MainWindow &, QWidget *, const QString &key) {
        calendarKeys << key;
        return std::unique_ptr<QDialog>();
    };
    for (const char *column : {"On_Loan_To_Date", "On_Loan_To_Return_Date"}) {
        env.line(QString::fromLatin1(column))->setFocus();
        QTest::keyClick(env.line(QString::fromLatin1(column)), Qt::Key_Down, Qt::AltModifier);
    }
    w.showDetails();
    env.line(QStringLiteral("Date_Issue"))->setFocus();
    QTest::keyClick(env.line(QStringLiteral("Date_Issue")), Qt::Key_Down, Qt::AltModifier);
    // DATE2 and DATE3 are the keys of the loan and return dates, and DATE1 that of the issue date
    // on the details page.
    QCOMPARE(calendarKeys, (QStringList{QStringLiteral("DATE2"), QStringLiteral("DATE3"), QStringLiteral("DATE1")}));
    QCOMPARE(env.line(QStringLiteral("Date_Issue"))->text(), QStringLiteral("05,Mar,1998"));
    QVERIFY(w.showLoan());
    // The return date takes typing, and is stored in both forms.
    QLineEdit *ret = env.line(QStringLiteral("On_Loan_To_Return_Date"));
    QTest::keyClicks(ret, QStringLiteral("5 Mar 1998"));
    QCOMPARE(ret->text(), QStringLiteral("5 Mar 1998"));
    // The hidden twins take no keys at all.
    QLineEdit *twin = env.line(QStringLiteral("Date_Issue_"));
    QTest::keyClicks(twin, QStringLiteral("2001"));
    QCOMPARE(twin->text(), QString());
    w.nextEntry();
    // The return date is stored as day, month name and year separated by commas, and its twin as
    // year, month and day.
    QCOMPARE(env.stored(id, QStringLiteral("On_Loan_To_Return_Date")), QStringLiteral("05,Mar,1998"));
    QCOMPARE(env.stored(id, QStringLiteral("On_Loan_To_Return_Date_")), QStringLiteral("1998,03,05"));
}

// Each line edit's maximum length equals its column's limit in the catalog, and the several-line
// fields are cut to their limits too.
void TstMainWindow::fieldLimits()
{
    RegisterEnv env(&kThree);
    MainWindow &w = env.w();
    const QString id = w.findChild<QLabel *>("EntryNumber")->text();
    for (const Catalog::Column &c : Catalog::documents().columns) {
        const QString column = QString::fromLatin1(c.name);
        if (auto *e = w.lineEdit(column); e && c.limit > 0)
            QCOMPARE(e->maxLength(), c.limit);
    }
    QLineEdit *revision = env.line(QStringLiteral("Revision"));
    // Seven digits typed, five kept: the revision's limit is 5.
    QTest::keyClicks(revision, QStringLiteral("1234567"));
    QCOMPARE(revision->text(), QStringLiteral("12345"));
    // Several-line fields are held to their limits too, typed or pasted.
    QPlainTextEdit *desc = w.textEdit(QStringLiteral("Document_Description"));
    desc->setFocus();
    // 300 inserted characters are cut to 220, and further typing at the limit is dropped.
    desc->insertPlainText(QString(300, QLatin1Char('d')));
    QCOMPARE(desc->toPlainText().size(), 220);
    QTest::keyClicks(desc, QStringLiteral("zz"));
    QCOMPARE(desc->toPlainText().size(), 220);
    QVERIFY(!desc->toPlainText().contains(QLatin1Char('z')));
    QPlainTextEdit *summary = w.textEdit(QStringLiteral("Document_Contents_Summary"));
    // Text set with setPlainText is cut too, here to 5000 characters.
    summary->setPlainText(QString(6000, QLatin1Char('s')));
    QCOMPARE(summary->toPlainText().size(), 5000);
    w.nextEntry();
    QVERIFY(env.messages.shown.isEmpty());
    QCOMPARE(env.stored(id, QStringLiteral("Document_Description")).size(), 220);
    QCOMPARE(env.stored(id, QStringLiteral("Document_Contents_Summary")).size(), 5000);
    QCOMPARE(env.stored(id, QStringLiteral("Revision")), QStringLiteral("12345"));
}

// With no entries, the fields are read only, the pick and calendar buttons are disabled and typing
// is ignored. The first new entry opens them all.
void TstMainWindow::emptyRegister()
{
    const QStringList none;
    RegisterEnv env(&none);
    MainWindow &w = env.w();
    QVERIFY(showActive(&w));
    QLineEdit *title = env.line(QStringLiteral("Document_Title"));
    QVERIFY(title->isReadOnly());
    QVERIFY(w.textEdit(QStringLiteral("Distribution"))->isReadOnly());
    QVERIFY(!w.findChild<QToolButton *>(QStringLiteral("Box_Text7"))->isEnabled());
    QVERIFY(!w.findChild<QToolButton *>(QStringLiteral("DATE1"))->isEnabled());
    QTest::keyClicks(title, QStringLiteral("lost?"));
    QCOMPARE(title->text(), QString());
    // Moves and delete say that there is no entry yet (see tst_emptyregister).
    w.nextEntry();
    w.deleteEntry();
    // The next move and the delete each show one box.
    QCOMPARE(env.messages.shown.size(), 2);
    QVERIFY(env.messages.lastText().startsWith(QStringLiteral("The register has no entries yet.")));
    QCOMPARE(env.storedCount(), 0);
    // Once an entry exists, the fields open up.
    w.session().source().addNew();
    w.lineEdit(QStringLiteral("Vorne"))->setText(QStringLiteral("Vorne"));
    w.session().source().moveLast();
    QVERIFY(!title->isReadOnly());
    QVERIFY(w.findChild<QToolButton *>(QStringLiteral("Box_Text7"))->isEnabled());
    QVERIFY(!w.findChild<QLabel *>("EntryNumber")->text().isEmpty());
}

void TstMainWindow::unreadableRegister()
{
    // Builds the window on a register file that spoilDatabase has made unreadable; openRegister
    // fails and shows exactly one box.
    Fixture fixture;
    spoilDatabase(fixture.dataFile(QStringLiteral("Document.MDB")));
    RunState state = fixture.state();
    ScriptedMessages messages;
    MainWindow w(state, messages);
    QVERIFY(!w.openRegister());
    QCOMPARE(messages.shown.size(), 1);
    QVERIFY(messages.lastText().startsWith(QLatin1String("The register cannot be opened.")));
}

void TstMainWindow::headerReadsOutItsValues()
{
    // The accessible names of the entry number and the loan status carry their values, and they
    // follow each move or edit.
    RegisterEnv env(&kThree);
    MainWindow &w = env.w();
    auto *number = w.findChild<QLabel *>(QStringLiteral("EntryNumber"));
    auto *status = w.findChild<QLabel *>(QStringLiteral("LoanStatus"));
    QCOMPARE(number->accessibleName(), QStringLiteral("Entry number ") + env.current(QStringLiteral("ID")));
    QCOMPARE(status->accessibleName(), QStringLiteral("Loan status Off Loan"));
    w.nextEntry();
    QCOMPARE(number->accessibleName(), QStringLiteral("Entry number ") + env.current(QStringLiteral("ID")));
    QVERIFY(number->accessibleName() != QStringLiteral("Entry number "));
    // Typing a borrower's name, without saving, turns the status to On Loan.
    env.line(QStringLiteral("On_Loan_To_Name"))->setText(QStringLiteral("Kim"));
    QCOMPARE(status->accessibleName(), QStringLiteral("Loan status On Loan"));
}

void TstMainWindow::entryChangedElsewhere_data()
{
    // Ok keeps the value written elsewhere; Cancel writes the one typed here.
    QTest::addColumn<bool>("keepTheirs");
    QTest::newRow("keep theirs") << true;
    QTest::newRow("write mine") << false;
}

void TstMainWindow::entryChangedElsewhere()
{
    // A second connection changes Author and Revision while this window holds unsaved edits to
    // Author and Owner.
    QFETCH(bool, keepTheirs);
    RegisterEnv env(&kThree);
    MainWindow &w = env.w();
    const QString id = env.current(QStringLiteral("ID"));
    env.line(QStringLiteral("Author"))->setText(QStringLiteral("Typed here"));
    env.line(QStringLiteral("Owner"))->setText(QStringLiteral("Owner here"));
    {
        // The second connection exists only within this block.
        Database other(env.fixture.dataFile(QStringLiteral("Document.MDB")));
        other.exec(QStringLiteral("UPDATE Documents SET Author = 'Typed there', Revision = 'B' WHERE ID = ?"), {id});
    }
    env.messages.answers = {keepTheirs ? Messages::Answer::Ok : Messages::Answer::Cancel};
    w.nextEntry();
    // Leaving the entry asks one question with a choice, and only about fields changed on both
    // sides.
    QCOMPARE(env.messages.shown.size(), 1);
    const Messages::Box &box = env.messages.shown.first();
    QCOMPARE(box.buttons, Messages::Buttons::Choice);
    QVERIFY2(box.text.contains(QStringLiteral("Author: theirs \"Typed there\", yours \"Typed here\"")), qPrintable(box.text));
    QVERIFY(!box.text.contains(QStringLiteral("Revision")));   // changed there only: no question
    QCOMPARE(env.stored(id, QStringLiteral("Author")), keepTheirs ? QStringLiteral("Typed there") : QStringLiteral("Typed here"));
    // Owner, changed only here, is written; Revision, changed only elsewhere, is kept.
    QCOMPARE(env.stored(id, QStringLiteral("Owner")), QStringLiteral("Owner here"));
    QCOMPARE(env.stored(id, QStringLiteral("Revision")), QStringLiteral("B"));
    QCOMPARE(env.current(), QStringLiteral("Bravo"));   // and the move went on
}

void TstMainWindow::entryDeletedElsewhereKeptAsNew()
{
    // The entry is deleted through another connection while its title is being edited; leaving it
    // offers to keep the edit as a new entry.
    RegisterEnv env(&kThree);
    MainWindow &w = env.w();
    const QString id = env.current(QStringLiteral("ID"));
    env.line(QStringLiteral("Document_Title"))->setText(QStringLiteral("Alpha, revised"));
    {
        Database other(env.fixture.dataFile(QStringLiteral("Document.MDB")));
        other.exec(QStringLiteral("DELETE FROM Documents WHERE ID = ?"), {id});
    }
    // The question comes while the typed text is still on screen.
    QString onScreen;
    // onShow captures the field text at the moment the box appears.
    env.messages.onShow = [&](const Messages::Box &) { onScreen = env.line(QStringLiteral("Document_Title"))->text(); };
    env.messages.answers = {Messages::Answer::Ok};
    w.nextEntry();
    QCOMPARE(onScreen, QStringLiteral("Alpha, revised"));
    QVERIFY(env.messages.texts().first().contains(QStringLiteral("deleted this entry")));
    // The kept entry stands last, as every new one does, and is shown.
    QCOMPARE(env.messages.texts().last(), QStringLiteral("No Further Entries"));
    QCOMPARE(env.current(), QStringLiteral("Alpha, revised"));
    QCOMPARE(env.storedByTitle(QStringLiteral("Alpha, revised"), QStringLiteral("Document_Title")),
             QStringLiteral("Alpha, revised"));
    // The kept entry takes the place of the deleted one, so the count stays at 3.
    QCOMPARE(env.storedCount(), 3);
}

QTEST_MAIN(TstMainWindow)
#include "tst_mainwindow.moc"
