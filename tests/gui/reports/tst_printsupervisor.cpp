// SPDX-License-Identifier: GPL-3.0-or-later
// The Print Supervisor as the user meets it: opened with F11 from the main
// window on the sample data, driven through its fields, menus, arrows and
// the two pickers; checked against what reaches Prt_Head.mdb and what the
// report engine holds when a run begins. Each stock definition is printed
// to PDF through the whole sequence.

#include "fixtures/printingtestsupport.h"
#include "fixtures/registertestsupport.h"
#include "fixtures/reportexpectations.h"
#include "fixtures/reporttestsupport.h"
#include "gui/reports/definitionlist.h"
#include "gui/reports/reportwindow.h"
#include "gui/reports/printsupervisor.h"
#include "data/reports/reportfiles.h"
#include "gui/reports/reportfilepicker.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QStringListModel>
#include <QStandardPaths>
#include <QStyleHints>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace ReportTest;

// Qt Test runs these private slots in declaration order, and each slot ending in _data feeds its
// rows to the slot of the same name without the suffix. Every test builds its own PrintingEnv, so
// nothing carries from one test to the next except the double-click interval set in initTestCase.
class TstPrintSupervisor : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before any test slot.
    void initTestCase();
    void opensOnFirstDefinition();
    void windowParts();
    void typingRules();
    void choosingFromLists();
    void listsByKeys();
    void altKeysNeverType();
    void saveBeforeEveryCommand_data();
    void saveBeforeEveryCommand();
    void addThenFilePicker();
    void deleteFromMenu();
    void lockedElsewhere();
    void listOfDefinitions();
    void filePicker();
    void printButton();
    void stockDefinitionsToPdf_data();
    void stockDefinitionsToPdf();
    void changesDefinition();
    void reportWindowOnScreen();
    void apostropheInCriteria();
    void typedReturnDateIsOverdue();
    void failureSaysWhy_data();
    void failureSaysWhy();
    void noDefinitionsToShow_data();
    void noDefinitionsToShow();
};

namespace {

const QString kTitle = QStringLiteral("Report_Title");

// The base RegisterEnv is built before defs, so the fixture that defs is constructed from already
// exists when defs needs it.
struct PrintingEnv : RegisterEnv {
    Definitions defs{fixture};

    // Opens the Print Supervisor as F11 does and runs action on it; a
    // window the action leaves open is closed by its Close command.
    template <typename F>
    void withPrinting(F action, const char *file = __builtin_FILE(), int line = __builtin_LINE())
    {
        // The handler is armed before the trigger at the end, because that trigger is what opens
        // the window. The default file and line arguments capture the caller, so a failure inside
        // the body is reported at the test that called withPrinting.
        whenModal<PrintSupervisor>(
            [action](PrintSupervisor *p) {
                // If the body leaves the window shown, its own Close command takes it down, so no
                // test ends with a Print Supervisor still up.
                action(p);
                if (p->isVisible())
                    p->closeWindow();
            },
            file, line);
        w().action(QStringLiteral("&File"), QStringLiteral("&Print/View Reports"))->trigger();
    }
};

// Collects the item texts in order, so that a whole list can be compared in one QCOMPARE.
QStringList items(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Chooses an item the way a user does: a click anywhere on the list's text
// opens it, a click on the item takes it.
bool chooseFromList(QComboBox *box, const QString &item)
{
    // Not so soon after the last click that the two make a double click.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    // These boxes are editable, so the click lands on the line edit that shows the text, which
    // opens the list.
    QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
    QAbstractItemView *view = box->view();
    // Waits up to 5 seconds for the list to appear, then gives up with a warning that names the
    // box.
    if (!QTest::qWaitFor([view] { return view->isVisible(); }, 5000)) {
        qWarning() << "the list did not open:" << box->objectName();
        return false;
    }
    // A list opened by a press takes no release for a moment (so that
    // press, drag and release can choose).
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    // An exact match only. If the text is not an item, the function returns false with the list
    // still open, and the caller's QVERIFY fails.
    const int row = box->findText(item, Qt::MatchExactly);
    if (row < 0)
        return false;
    // The row is taken in column 0 and scrolled into view, so that visualRect gives a point inside
    // the viewport even in the long sorted column-name lists.
    const QModelIndex index = view->model()->index(row, 0);
    view->scrollTo(index);
    // On a busy machine the list may still be refusing releases when the
    // first click comes: click again until it takes one.
    bool closed = false;
    // Up to five clicks, each followed by a wait of up to one second for the list to close. A
    // click that lands while the list still refuses releases is simply tried again.
    for (int attempt = 0; attempt < 5 && !closed; ++attempt) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        closed = QTest::qWaitFor([view] { return !view->isVisible(); }, 1000);
    }
    // On failure the warning gives the row rectangle and the viewport size, so a click outside the
    // visible area can be told apart from a slow machine.
    if (!closed)
        qWarning() << "the list did not close:" << box->objectName() << view->visualRect(index) << view->viewport()->size();
    return closed;
}

// The window in front again once a dialog over it has closed, as the
// desktop makes it, so that its shortcuts reach it.
bool reactivate(QWidget *w)
{
    // Returns whether the window really became active; keyboard shortcuts sent afterwards only
    // reach it if it did.
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

// Flattens a menu bar into one list. Each top menu gives its text plus ':', a separator gives "-",
// and an item with a shortcut gives its text, a tab and the shortcut in PortableText form, for
// example "&Close\tCtrl+E". Every top-level action is assumed to carry a menu.
QStringList menuText(QMenuBar *bar)
{
    QStringList out;
    for (QAction *m : bar->actions()) {
        out << m->text() + QLatin1Char(':');
        for (QAction *a : m->menu()->actions()) {
            if (a->isSeparator())
                out << QStringLiteral("-");
            else if (a->shortcut().isEmpty())
                out << a->text();
            else
                out << a->text() + QLatin1Char('\t') + a->shortcut().toString(QKeySequence::PortableText);
        }
    }
    return out;
}

} // namespace

// At 150 ms, each chooseFromList waits 2 × (150 + 50) = 400 ms instead of twice the desktop
// default.
void TstPrintSupervisor::initTestCase()
{
    // A short double-click interval: an open list refuses a release for that
    // long, and each choice from a list waits it out twice.
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(150);
}

// Both openings must show the same start state; the first deliberately leaves the window
// elsewhere, so the second proves that nothing is remembered between openings.
void TstPrintSupervisor::opensOnFirstDefinition()
{
    // Every opening starts on the first definition and the General tab, with
    // the normal pointer.
    PrintingEnv env;
    // Ids in stored order; the window is expected to open on ids.first().
    const QList<qint64> ids = env.defs.ids();
    for (int opening = 0; opening < 2; ++opening) {
        // Set inside the body, so a window that never opened fails the test here instead of
        // passing silently.
        bool shown = false;
        env.withPrinting([&](PrintSupervisor *p) {
            shown = true;
            QCOMPARE(p->tabs()->currentIndex(), 0);
            QCOMPARE(p->numberBox()->text(), QString::number(ids.first()));
            QCOMPARE(p->reportField()->text(), QStringLiteral("DocumentList.rpt"));
            QCOMPARE(p->titleField()->toPlainText(), QStringLiteral("Register of documents by title"));
            QCOMPARE(p->fieldList(5)->currentText(), QStringLiteral("Document_Title"));
            QVERIFY(!QGuiApplication::overrideCursor());
            QCOMPARE(p->parentWidget(), env.window.get());
            QVERIFY(p->isModal());
            // Leave it elsewhere for the next opening.
            p->tabs()->setCurrentIndex(1);
            // Two Ctrl+N from the first definition land on the third one, ids[2].
            QTest::keyClick(p->titleField(), Qt::Key_N, Qt::ControlModifier);
            QTest::keyClick(p->titleField(), Qt::Key_N, Qt::ControlModifier);
            QCOMPARE(p->numberBox()->text(), QString::number(ids[2]));
        });
        QVERIFY(shown);
    }
    // The main window's registry of opened windows counts one opening per trigger.
    QCOMPARE(env.windows->opened.count(WindowKind::PrintSupervisor), 2);
    QVERIFY(env.messages.shown.isEmpty());
    // F11 is the shortcut on the menu action that withPrinting triggers.
    QCOMPARE(env.w().action(QStringLiteral("&File"), QStringLiteral("&Print/View Reports"))->shortcut(),
             QKeySequence(Qt::Key_F11));
}

// Checks the fixed layout of the window: names, menus, captions, limits, list contents, focus and
// how it closes.
void TstPrintSupervisor::windowParts()
{
    PrintingEnv env;
    env.withPrinting([&](PrintSupervisor *p) {
        QCOMPARE(p->objectName(), QStringLiteral("Printing"));
        QCOMPARE(p->windowTitle(), QStringLiteral("Print Supervisor"));
        // No close box and no minimise or maximise buttons are requested in the window flags.
        QVERIFY(!(p->windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(!(p->windowFlags() & Qt::WindowMinMaxButtonsHint));
        QCOMPARE(p->tabs()->tabText(0), QStringLiteral("General"));
        QCOMPARE(p->tabs()->tabText(1), QStringLiteral("Search/Order"));
        // The menus in the flattened form that menuText gives, with separators as "-".
        QCOMPARE(menuText(p->menuBar()),
                 (QStringList{"&File:", "&Close\tCtrl+E", "&Entries:", "&Add Entry\tCtrl+A", "-",
                              "&Previous Entry\tCtrl+P", "&Next Entry\tCtrl+N", "-", "&Delete Entry\tCtrl+D", "-",
                              "&List Available Reports\tCtrl+L"}));

        // Captions, tool tips and what a screen reader reads.
        QCOMPARE(p->moreButton()->text(), QStringLiteral("&More >"));
        // Both buttons name Alt+Down in their tool tips, as the key that opens a list.
        QCOMPARE(p->moreButton()->toolTip(), QStringLiteral("List Available Reports (Alt+Down)"));
        QCOMPARE(p->listButton()->toolTip(), QStringLiteral("View Existing Reports (Alt+Down)"));
        QCOMPARE(p->printButton()->toolTip(), QStringLiteral("Print Selected Report"));
        QCOMPARE(p->closeButton()->toolTip(), QStringLiteral("Close Report Window"));
        QCOMPARE(p->addLabel()->text(), QStringLiteral("Add"));
        QCOMPARE(p->addLabel()->accessibleName(), QStringLiteral("Add"));
        QCOMPARE(p->previousArrow()->accessibleName(), QStringLiteral("Previous Entry"));
        QCOMPARE(p->nextArrow()->accessibleName(), QStringLiteral("Next Entry"));
        // The number box is disabled; a screen reader gets the number from its accessible name,
        // which carries the id of the definition shown.
        QVERIFY(!p->numberBox()->isEnabled());
        QCOMPARE(p->numberBox()->accessibleName(), QStringLiteral("Report number %1").arg(env.defs.ids().first()));
        QCOMPARE(p->findChild<QLabel *>(QStringLiteral("DateNote"))->text(),
                 QStringLiteral("Note :-\nEnter dates in the following format\nyyyy,mm,dd"));
        QVERIFY(p->findChild<QWidget *>(QStringLiteral("HeadingBand")));

        // Limits, from the column catalogue.
        QCOMPARE(p->reportField()->maxLength(), 50);
        // Each of the four search-value boxes accepts at most 35 characters.
        for (int row = 1; row <= 4; ++row)
            QCOMPARE(p->valueBox(row)->maxLength(), 35);

        // The fixed lists, and the five column-name lists sorted.
        for (int row = 1; row <= 4; ++row)
            QCOMPARE(items(p->operatorList(row)), (QStringList{"Like", "=", "<", ">"}));
        QCOMPARE(items(p->directionList()), (QStringList{"Ascending  1-9 A-Z", "Descending  9-1 Z-A"}));
        QCOMPARE(items(p->outputList()), (QStringList{"Screen", "Printer"}));
        // The expected order is built by sorting the catalogue's names case-insensitively, the
        // same comparison the five lists are checked against.
        QStringList sorted = SelectionFormula::fieldNames();
        std::sort(sorted.begin(), sorted.end(),
                  [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        // Guards the sort itself: the case-insensitive first name of the catalogue is known.
        QCOMPARE(sorted.first(), QStringLiteral("Author"));
        for (int row = 1; row <= 5; ++row)
            QCOMPARE(items(p->fieldList(row)), sorted);

        // It starts on a named control; the close box does not close it,
        // Escape does, as its Close commands do.
        QCOMPARE(QApplication::focusWidget(), p->printButton());
        // QWidget::close returns false when the close event is refused; the window stays shown.
        QVERIFY(!p->close());
        QVERIFY(p->isVisible());
        // Escape has the same effect as the Close commands.
        QTest::keyClick(p->reportField(), Qt::Key_Escape);
        QVERIFY(!p->isVisible());
    });
    QVERIFY(env.messages.shown.isEmpty());
}

void TstPrintSupervisor::typingRules()
{
    PrintingEnv env;
    // The edits below are made on the first definition, and the store is checked for its id
    // afterwards.
    const qint64 first = env.defs.ids().first();
    env.withPrinting([&](PrintSupervisor *p) {
        // Keys change nothing in the Report field and the lists.
        QTest::keyClicks(p->reportField(), QStringLiteral("abc"));
        QTest::keyClick(p->reportField(), Qt::Key_Backspace);
        QCOMPARE(p->reportField()->text(), QStringLiteral("DocumentList.rpt"));
        p->tabs()->setCurrentIndex(1);
        // Keys sent to the combo box and letters sent straight into its line edit both leave the
        // current text as it was.
        for (QComboBox *box : {p->fieldList(1), p->operatorList(2), p->fieldList(5), p->directionList()}) {
            const QString before = box->currentText();
            QTest::keyClicks(box, QStringLiteral("xyz"));
            QTest::keyClick(box, Qt::Key_Delete);
            QTest::keyClick(box, Qt::Key_Backspace);
            QTest::keyClicks(box->lineEdit(), QStringLiteral("q"));
            QCOMPARE(box->currentText(), before);
        }
        // "Output To" is chosen from its list only: typing changes nothing.
        QComboBox *output = p->outputList();
        // Home, Delete, Backspace and typed text in Output To all leave "Screen", the value it
        // opened on.
        QTest::keyClick(output, Qt::Key_Home);
        QTest::keyClick(output, Qt::Key_Delete);
        QTest::keyClick(output, Qt::Key_Backspace);
        QTest::keyClicks(output, QStringLiteral("Fax"));
        QCOMPARE(output->currentText(), QStringLiteral("Screen"));

        // Text fields keep to their limits; the lists cut what is set.
        QTest::keyClicks(p->valueBox(1), QString(40, QLatin1Char('v')));
        QCOMPARE(p->valueBox(1)->text(), QString(35, QLatin1Char('v')));
        p->tabs()->setCurrentIndex(0);
        // The title is cleared first so the count starts at zero: 60 typed, 55 kept.
        p->titleField()->clear();
        QTest::keyClicks(p->titleField(), QString(60, QLatin1Char('t')));
        QCOMPARE(p->titleField()->toPlainText(), QString(55, QLatin1Char('t')));
        // setEditText bypasses the keyboard, yet the list still cuts the text: the 8 characters of
        // "Likeness" become the 5 of "Liken".
        p->operatorList(3)->setEditText(QStringLiteral("Likeness"));
        QCOMPARE(p->operatorList(3)->currentText(), QStringLiteral("Liken"));
        // Column-name lists keep at most 50 characters: 60 are set, 50 remain.
        p->fieldList(4)->setEditText(QString(60, QLatin1Char('f')));
        QCOMPARE(p->fieldList(4)->currentText(), QString(50, QLatin1Char('f')));

        // Moving on with Ctrl+N saves the definition, so the stored values below show what the
        // window wrote.
        QTest::keyClick(p->titleField(), Qt::Key_N, Qt::ControlModifier);
    });
    // Output is still "Screen", since none of the typing above changed it.
    QCOMPARE(env.defs.value(first, QStringLiteral("Output")), QStringLiteral("Screen"));
    QCOMPARE(env.defs.value(first, QStringLiteral("Find01")), QString(35, QLatin1Char('v')));
    QCOMPARE(env.defs.value(first, kTitle), QString(55, QLatin1Char('t')));
    QCOMPARE(env.defs.value(first, QStringLiteral("Option03")), QStringLiteral("Liken"));
    QCOMPARE(env.defs.value(first, QStringLiteral("Field04")), QString(50, QLatin1Char('f')));
    // Report_Type is unchanged, since the read-only field took no keys.
    QCOMPARE(env.defs.value(first, QStringLiteral("Report_Type")), QStringLiteral("DocumentList.rpt"));
}

void TstPrintSupervisor::choosingFromLists()
{
    // Stored texts that are not items are shown as stored; the mouse
    // chooses an item, which is what is stored.
    PrintingEnv env;
    const qint64 first = env.defs.ids().first();
    // Values that are not items of their lists are stored directly: an unknown operator, a NULL, a
    // column that is no longer in the catalogue and an unknown direction.
    env.defs.exec(QStringLiteral("UPDATE Report_Selections SET Option01 = 'xx', Option02 = NULL, "
                                 "FieldOrder = 'Gone_Column', Ass_Des = 'Sideways' WHERE ID = ?"),
                  {first});
    env.withPrinting([&](PrintSupervisor *p) {
        p->tabs()->setCurrentIndex(1);
        // Each is shown exactly as stored; the NULL shows as empty text.
        QCOMPARE(p->operatorList(1)->currentText(), QStringLiteral("xx"));
        QCOMPARE(p->operatorList(2)->currentText(), QString());
        QCOMPARE(p->fieldList(5)->currentText(), QStringLiteral("Gone_Column"));
        QCOMPARE(p->directionList()->currentText(), QStringLiteral("Sideways"));
        // A click on a closed list's text opens it and leaves it open, with
        // rows as tall as those of the program's other lists.
        QListView other;
        QStringListModel otherRows({QStringLiteral("Row")});
        other.setModel(&otherRows);
        for (QComboBox *box : {p->fieldList(1), p->operatorList(2), p->fieldList(5), p->directionList(), p->outputList()}) {
            // The click lands 8 pixels into the text, well left of any arrow button.
            QTest::mouseClick(box->lineEdit(), Qt::LeftButton, {}, QPoint(8, box->lineEdit()->height() / 2));
            QTRY_VERIFY2(box->view()->isVisible(), qPrintable(box->objectName()));
            // Waiting past the double-click interval proves the list stays open after the release,
            // instead of closing again on it.
            QTest::qWait(QApplication::doubleClickInterval() + 50);
            QVERIFY2(box->view()->isVisible(), qPrintable(box->objectName()));
            other.setFont(box->view()->font());
            // A row of the opened list is at least as tall as a row of an ordinary list view in
            // the same font.
            QVERIFY(box->view()->sizeHintForRow(0) >= other.sizeHintForRow(0));
            box->hidePopup();
            QTRY_VERIFY(!box->view()->isVisible());
        }
        QVERIFY(chooseFromList(p->operatorList(1), QStringLiteral(">")));
        QVERIFY(chooseFromList(p->fieldList(5), QStringLiteral("Order_EMail")));
        QVERIFY(chooseFromList(p->directionList(), QStringLiteral("Descending  9-1 Z-A")));
        QVERIFY(chooseFromList(p->outputList(), QStringLiteral("Printer")));
        QCOMPARE(p->operatorList(1)->currentText(), QStringLiteral(">"));
        // The arrow saves the chosen values and moves on to the second definition.
        QTest::mouseClick(p->nextArrow(), Qt::LeftButton);
        QCOMPARE(p->numberBox()->text(), QString::number(env.defs.ids()[1]));
    });
    QCOMPARE(env.defs.value(first, QStringLiteral("Option01")), QStringLiteral(">"));
    QCOMPARE(env.defs.value(first, QStringLiteral("FieldOrder")), QStringLiteral("Order_EMail"));
    QCOMPARE(env.defs.value(first, QStringLiteral("Ass_Des")), QStringLiteral("Descending  9-1 Z-A"));
    QCOMPARE(env.defs.value(first, QStringLiteral("Output")), QStringLiteral("Printer"));
    // Left alone, a stored text stays as it was.
    QCOMPARE(env.defs.value(first, QStringLiteral("Option02")), QStringLiteral("<null>"));
}

void TstPrintSupervisor::listsByKeys()
{
    // Every list is operated from the keyboard: the arrows step, letters
    // find, Alt+Down and F4 open it, and in the open list the arrows move
    // and Return takes the row. What is chosen is what is stored.
    PrintingEnv env;
    // All choices below are made on the first definition and saved when Ctrl+N leaves it.
    const qint64 first = env.defs.ids().first();
    env.withPrinting([&](PrintSupervisor *p) {
        p->tabs()->setCurrentIndex(1);
        QComboBox *field = p->fieldList(1);
        field->setFocus();
        // Home selects the first item; the list is sorted, so that is "Author".
        QTest::keyClick(field, Qt::Key_Home);
        QCOMPARE(field->currentText(), QStringLiteral("Author"));
        QTest::keyClick(field, Qt::Key_Down);
        QCOMPARE(field->currentText(), field->itemText(1));
        QTest::keyClick(field, Qt::Key_End);
        QCOMPARE(field->currentText(), field->itemText(field->count() - 1));
        // Typed letters search the items, so "own" finds "Owner".
        QTest::keyClicks(field, QStringLiteral("own"));
        QCOMPARE(field->currentText(), QStringLiteral("Owner"));
        // Waiting past the keyboard input interval ends the search, so the next D starts a new
        // search instead of extending "own".
        QTest::qWait(QApplication::keyboardInputInterval() + 50);
        QTest::keyClick(field, Qt::Key_D);
        QCOMPARE(field->currentText(), QStringLiteral("Database_Reference_Number"));
        // A second D moves on to another item starting with D.
        QTest::keyClick(field, Qt::Key_D);
        QVERIFY(field->currentText().startsWith(QLatin1Char('D')));
        QVERIFY(field->currentText() != QStringLiteral("Database_Reference_Number"));

        // Opened by Alt+Down and by F4; Return takes the row moved to,
        // Escape leaves the list as it was.
        QComboBox *op = p->operatorList(1);
        op->setFocus();
        // Alt+Down opens the list; End goes to its last row, ">", and Return takes it without
        // closing the Print Supervisor.
        QTest::keyClick(op, Qt::Key_Down, Qt::AltModifier);
        QTRY_VERIFY(op->view()->isVisible());
        QTest::keyClick(op->view(), Qt::Key_End);
        QTest::keyClick(op->view(), Qt::Key_Return);
        QTRY_VERIFY(!op->view()->isVisible());
        QCOMPARE(op->currentText(), QStringLiteral(">"));
        QVERIFY(p->isVisible());
        // F4 opens it as well; Escape closes it and drops the move to Home, so ">" stays.
        QTest::keyClick(op, Qt::Key_F4);
        QTRY_VERIFY(op->view()->isVisible());
        QTest::keyClick(op->view(), Qt::Key_Home);
        QTest::keyClick(op->view(), Qt::Key_Escape);
        QTRY_VERIFY(!op->view()->isVisible());
        QCOMPARE(op->currentText(), QStringLiteral(">"));
        QVERIFY(p->isVisible());

        // Down in the direction list steps from Ascending to Descending.
        QTest::keyClick(p->directionList(), Qt::Key_Down);
        // P jumps to "Printer"; S jumps back to "Screen" and Down steps to "Printer" again.
        QTest::keyClick(p->outputList(), Qt::Key_P);
        QCOMPARE(p->outputList()->currentText(), QStringLiteral("Printer"));
        QTest::keyClick(p->outputList(), Qt::Key_S);
        QTest::keyClick(p->outputList(), Qt::Key_Down);
        QCOMPARE(p->outputList()->currentText(), QStringLiteral("Printer"));

        // Ctrl+Tab moves between the pages from a list as from any field.
        QTest::keyClick(p->outputList(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(p->tabs()->currentIndex(), 0);
        // Ctrl+N saves before it moves, which writes the choices checked below.
        QTest::keyClick(p->printButton(), Qt::Key_N, Qt::ControlModifier);
    });
    QCOMPARE(env.defs.value(first, QStringLiteral("Option01")), QStringLiteral(">"));
    QCOMPARE(env.defs.value(first, QStringLiteral("Ass_Des")), QStringLiteral("Descending  9-1 Z-A"));
    QCOMPARE(env.defs.value(first, QStringLiteral("Output")), QStringLiteral("Printer"));
    // Only the first letter is checked, since which D item the second press reaches depends on the
    // sorted catalogue.
    QVERIFY(env.defs.value(first, QStringLiteral("Field01")).startsWith(QLatin1Char('D')));
}

void TstPrintSupervisor::altKeysNeverType()
{
    // Alt with a letter in any field of either page runs a command of the
    // window or does nothing: the stored definition is the same afterwards.
    // Alt+P prints from both pages.
    PrintingEnv env;
    const qint64 first = env.defs.ids().first();
    // A date criterion with "<" is set, so that a stray "p" typed by Alt+P would show up in the
    // value and in the formula.
    env.defs.exec(QStringLiteral("UPDATE Report_Selections SET Field01 = 'Date_Issue_', Option01 = '<', "
                                 "Find01 = '2020,12,31', Output = 'Screen' WHERE ID = ?"),
                  {first});
    // Reads the whole stored row over a connection of its own, as name=value pairs, so the before
    // and after compare every column.
    auto row = [&env, first] {
        Database db(env.defs.path);
        QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM Report_Selections WHERE ID = ?"), {first});
        QStringList out;
        if (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                out << q.record().fieldName(i) + QLatin1Char('=') + q.value(i).toString();
        return out;
    };
    const QStringList before = row();
    // Records each run the window starts instead of running the report engine.
    RecordingTarget target;
    env.withPrinting([&](PrintSupervisor *p) {
        p->setReportTarget(&target);
        // Letters no command of the window has (Alt+C closes, Alt+P prints,
        // Alt+M opens the file picker, Alt+F and Alt+E the menus).
        const QString idle = QStringLiteral("abdghijklnoqrstuvwxyz0123456789");
        for (int page = 0; page < 2; ++page) {
            p->tabs()->setCurrentIndex(page);
            // findChildren also returns inner widgets, such as the line edits inside the combo
            // boxes, so these get the keys as well.
            const QList<QWidget *> fields = p->tabs()->widget(page)->findChildren<QWidget *>();
            for (QWidget *w : fields) {
                // Hidden, disabled and unfocusable widgets are skipped, since they cannot take
                // keys.
                if (!w->isVisible() || w->focusPolicy() == Qt::NoFocus || !w->isEnabled())
                    continue;
                w->setFocus();
                for (QChar c : idle)
                    QTest::keyClick(w, c.toLatin1(), Qt::AltModifier);
            }
            // On the General page the value box is hidden, so Alt+P goes to the title field there
            // and to the first value box on the Search/Order page.
            QTest::keyClick(p->valueBox(1)->isVisible() ? static_cast<QWidget *>(p->valueBox(1)) : p->titleField(),
                            Qt::Key_P, Qt::AltModifier);
            // Each page's Alt+P adds exactly one run: 1 after page 0, 2 after page 1.
            QTRY_COMPARE(target.runs.size(), page + 1);
        }
        QCOMPARE(p->valueBox(1)->text(), QStringLiteral("2020,12,31"));
        QCOMPARE(p->outputList()->currentText(), QStringLiteral("Screen"));
        // Alt+C closes from the Search/Order page too.
        QTest::keyClick(p->valueBox(1), Qt::Key_C, Qt::AltModifier);
        QVERIFY(!p->isVisible());
    });
    QCOMPARE(target.runs.size(), 2);
    // The formula of the second run must not contain the date followed by "p".
    QCOMPARE(target.runs.last().formula.count(QStringLiteral("2020,12,31p")), 0);
    // Printing saves before it runs; the row is identical only if no key changed a value.
    QCOMPARE(row(), before);
    QVERIFY(env.messages.shown.isEmpty());
}

// Each row names a command by which the window can leave the edited definition; the test expects
// the edit to be saved by each of them.
void TstPrintSupervisor::saveBeforeEveryCommand_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("Ctrl+N") << "next";
    QTest::newRow("right arrow") << "right";
    QTest::newRow("Ctrl+P") << "previous";
    QTest::newRow("left arrow") << "left";
    QTest::newRow("Ctrl+L, cancelled") << "list";
    QTest::newRow("View Existing Reports, chosen") << "view";
    QTest::newRow("Ctrl+A") << "add";
    QTest::newRow("Add label") << "addlabel";
    QTest::newRow("Print") << "print";
    QTest::newRow("Close button") << "close";
    QTest::newRow("Ctrl+E") << "ctrl+e";
}

void TstPrintSupervisor::saveBeforeEveryCommand()
{
    QFETCH(QString, command);
    PrintingEnv env;
    const QList<qint64> ids = env.defs.ids();
    RecordingTarget target;
    QStringList listed;
    env.withPrinting([&](PrintSupervisor *p) {
        p->setReportTarget(&target);
        // Ctrl+N goes to the second definition first, so the edit lands on ids[1], not on the
        // definition the window opened with.
        QTest::keyClick(p->titleField(), Qt::Key_N, Qt::ControlModifier);   // from the second
        // The title is selected so that typing replaces it entirely.
        p->titleField()->selectAll();
        QTest::keyClicks(p->titleField(), QStringLiteral("Edited here"));
        QWidget *focus = p->titleField();
        if (command == QLatin1String("next")) {
            QTest::keyClick(focus, Qt::Key_N, Qt::ControlModifier);
        } else if (command == QLatin1String("right")) {
            QTest::mouseClick(p->nextArrow(), Qt::LeftButton);
        } else if (command == QLatin1String("previous")) {
            QTest::keyClick(focus, Qt::Key_P, Qt::ControlModifier);
        } else if (command == QLatin1String("left")) {
            QTest::mouseClick(p->previousArrow(), Qt::LeftButton);
        } else if (command == QLatin1String("list") || command == QLatin1String("view")) {
            // The list dialog's column 1 holds the titles; they are collected before the dialog is
            // cancelled or a row is taken.
            whenModal<DefinitionListDialog>([&](DefinitionListDialog *d) {
                for (int i = 0; i < d->list()->topLevelItemCount(); ++i)
                    listed << d->list()->topLevelItem(i)->text(1);
                if (command == QLatin1String("list")) {
                    QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
                } else {
                    // Row 0 is taken, which may be a different definition, so the window leaves
                    // the edited one either way.
                    d->list()->setCurrentItem(d->list()->topLevelItem(0));
                    QTest::mouseClick(d->okButton(), Qt::LeftButton);
                }
            });
            if (command == QLatin1String("list"))
                QTest::keyClick(focus, Qt::Key_L, Qt::ControlModifier);
            else
                QTest::mouseClick(p->listButton(), Qt::LeftButton);
        } else if (command == QLatin1String("add") || command == QLatin1String("addlabel")) {
            // The add commands open the file picker; it is rejected here, so the rows test only
            // the save that comes first.
            whenModal<ReportFilePicker>([](ReportFilePicker *f) { f->reject(); });
            if (command == QLatin1String("add"))
                QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
            else
                QTest::mouseClick(p->addLabel(), Qt::LeftButton);
        } else if (command == QLatin1String("print")) {
            QTest::mouseClick(p->printButton(), Qt::LeftButton);
            // The print ran once, after the save.
            QCOMPARE(target.runs.size(), 1);
        } else if (command == QLatin1String("close")) {
            QTest::mouseClick(p->closeButton(), Qt::LeftButton);
        } else {
            QTest::keyClick(focus, Qt::Key_E, Qt::ControlModifier);
        }
        // Both close commands hide the window; the save checked below happened before it closed.
        if (command == QLatin1String("close") || command == QLatin1String("ctrl+e"))
            QVERIFY(!p->isVisible());
    });
    // Whatever the command, the second definition's title is stored as typed.
    QCOMPARE(env.defs.value(ids[1], kTitle), QStringLiteral("Edited here"));
    if (command == QLatin1String("list") || command == QLatin1String("view")) {
        // The list shows the title just saved, in title order.
        QVERIFY2(listed.contains(QStringLiteral("Edited here")), qPrintable(listed.join(QLatin1Char('|'))));
        // The titles as listed must already be in case-insensitive order.
        QStringList sorted = listed;
        std::sort(sorted.begin(), sorted.end(),
                  [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        QCOMPARE(listed, sorted);
    }
    QVERIFY(env.messages.shown.isEmpty());
}

void TstPrintSupervisor::addThenFilePicker()
{
    PrintingEnv env;
    // The count before the add, so the new row shows up as exactly one more.
    const int before = env.defs.count();
    qint64 added = 0;
    env.withPrinting([&](PrintSupervisor *p) {
        // The new definition is stored before the picker opens; cancelling
        // the picker keeps it.
        whenModal<ReportFilePicker>([&](ReportFilePicker *f) {
            QCOMPARE(env.defs.count(), before + 1);
            added = env.defs.ids().last();
            QCOMPARE(env.defs.value(added, QStringLiteral("Field03")), QStringLiteral("Document_Code_ISBN"));
            // The stored definition still shows "New" in the number box, and the same word in its
            // accessible name.
            QCOMPARE(p->numberBox()->text(), QStringLiteral("New"));
            QCOMPARE(p->numberBox()->accessibleName(), QStringLiteral("Report number New"));
            QTest::mouseClick(f->cancelButton(), Qt::LeftButton);
        });
        // Ctrl+A blanks the fields and fills the defaults checked below: Document_Code_ISBN, Like,
        // Ascending and Screen.
        QTest::keyClick(p->titleField(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(p->reportField()->text(), QString());
        QCOMPARE(p->titleField()->toPlainText(), QString());
        for (int row = 1; row <= 4; ++row) {
            QCOMPARE(p->fieldList(row)->currentText(), QStringLiteral("Document_Code_ISBN"));
            QCOMPARE(p->operatorList(row)->currentText(), QStringLiteral("Like"));
            QCOMPARE(p->valueBox(row)->text(), QString());
        }
        QCOMPARE(p->fieldList(5)->currentText(), QStringLiteral("Document_Code_ISBN"));
        QCOMPARE(p->directionList()->currentText(), QStringLiteral("Ascending  1-9 A-Z"));
        QCOMPARE(p->outputList()->currentText(), QStringLiteral("Screen"));
        QCOMPARE(p->numberBox()->text(), QStringLiteral("New"));

        // A file chosen with a click shows at once and is stored at the
        // next move; the number shows once the definition is loaded again.
        whenModal<ReportFilePicker>([&](ReportFilePicker *f) {
            QListWidgetItem *item = f->list()->findItems(QStringLiteral("DocumentLoans.rpt"), Qt::MatchExactly).value(0);
            QVERIFY(item);
            QTest::mouseClick(f->list()->viewport(), Qt::LeftButton, {},
                              f->list()->visualItemRect(item).center());
            QVERIFY(!f->isVisible());
        });
        // A click on the Report field opens the picker.
        QTest::mouseClick(p->reportField(), Qt::LeftButton);
        QCOMPARE(p->reportField()->text(), QStringLiteral("DocumentLoans.rpt"));
        QCOMPARE(p->numberBox()->text(), QStringLiteral("New"));
        // Still empty in the store: the chosen file has only reached the window so far.
        QCOMPARE(env.defs.value(added, QStringLiteral("Report_Type")), QString());
        // The picker has just closed, so the window is activated again before its Ctrl shortcuts
        // are sent.
        QVERIFY(reactivate(p));
        // Ctrl+P saves the new definition and leaves it; Ctrl+N comes back to it, since the new
        // one has the highest id and so sits last, and loads it with its real number.
        QTest::keyClick(p->titleField(), Qt::Key_P, Qt::ControlModifier);
        QTest::keyClick(p->titleField(), Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(p->numberBox()->text(), QString::number(added));
    });
    QCOMPARE(env.defs.value(added, QStringLiteral("Report_Type")), QStringLiteral("DocumentLoans.rpt"));
    // The title was left empty and stays empty in the store.
    QCOMPARE(env.defs.value(added, kTitle), QString());
}

void TstPrintSupervisor::deleteFromMenu()
{
    PrintingEnv env;
    const QList<qint64> ids = env.defs.ids();
    // At the "Edit Loan" level, Ctrl+D only shows the refusal and deletes nothing.
    env.state.CurrentLevel = QStringLiteral("Edit Loan");
    env.withPrinting([&](PrintSupervisor *p) {
        // From the first definition to the second, which is the one deleted later.
        QTest::keyClick(p->titleField(), Qt::Key_N, Qt::ControlModifier);
        QTest::keyClick(p->titleField(), Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(env.messages.texts(), QStringList{"  - Your password does not allow deletions"});
        // The sample holds six definitions, and all six are still there.
        QCOMPARE(env.defs.count(), 6);
        // At the "Edit Delete" level, Ctrl+D asks first, with Cancel as the default button.
        env.state.CurrentLevel = QStringLiteral("Edit Delete");
        env.messages.clear();
        QTest::keyClick(p->titleField(), Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(env.messages.texts(), QStringList{"  - Delete Entry"});
        QVERIFY(env.messages.shown.first().cancelByDefault);
        // After the deletion the window shows the definition before the deleted one, here the
        // first.
        QCOMPARE(p->numberBox()->text(), QString::number(ids.first()));
    });
    // The expected ids are the original ones without ids[1].
    QCOMPARE(env.defs.ids(), QList<qint64>(ids).mid(0, 1) + ids.mid(2));
}

void TstPrintSupervisor::lockedElsewhere()
{
    // Another workstation holds Prt_Head.mdb for writing: the save fails with
    // a clear word, the window stays on the definition with what was typed,
    // and closing asks before anything is given up.
    PrintingEnv env;
    const QList<qint64> ids = env.defs.ids();
    // A second connection to Prt_Head.mdb stands in as the other workstation.
    auto other = std::make_unique<Database>(env.defs.path);
    env.withPrinting([&](PrintSupervisor *p) {
        // The window's own connection waits only 100 for the lock, so the failing save returns
        // quickly.
        setLockWait(*p->store().source().database(), 100);
        p->titleField()->setPlainText(QStringLiteral("Typed while locked"));
        // An open transaction on the other connection holds the file, so the save made by Ctrl+N
        // fails.
        other->beginTrans();
        // The failed save shows one message and keeps both the number and the typed text.
        QTest::keyClick(p->titleField(), Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(env.messages.shown.size(), 1);
        QVERIFY2(env.messages.lastText().startsWith(QLatin1String("The report definitions could not be updated.")),
                 qPrintable(env.messages.lastText()));
        QCOMPARE(p->numberBox()->text(), QString::number(ids.first()));
        QCOMPARE(p->titleField()->toPlainText(), QStringLiteral("Typed while locked"));

        env.messages.clear();
        // Cancel answers the question the Close button asks, so the window stays open with the
        // unsaved edit.
        env.messages.answers = {Messages::Answer::Cancel};
        QTest::mouseClick(p->closeButton(), Qt::LeftButton);
        QVERIFY(p->isVisible());
        QVERIFY(env.messages.lastText().endsWith(
            QLatin1String("Close the Print Supervisor without saving the changes to this definition?")));

        // Once the other connection rolls back, Ctrl+N can save and move on to the second
        // definition.
        other->rollback();
        QVERIFY(reactivate(p));
        QTest::keyClick(p->titleField(), Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(p->numberBox()->text(), QString::number(ids[1]));
    });
    // The text typed while the file was locked is stored after the lock is released.
    QCOMPARE(env.defs.value(ids.first(), kTitle), QStringLiteral("Typed while locked"));
}

void TstPrintSupervisor::listOfDefinitions()
{
    PrintingEnv env;
    const QList<qint64> ids = env.defs.ids();
    // A seventh definition whose title sorts first, "Archive...", and whose id is not among the
    // sample's ids.
    env.defs.insert(QStringLiteral("Archive of everything"), QStringLiteral("DocumentCards.rpt"), 70000);
    env.withPrinting([&](PrintSupervisor *p) {
        // Ok without a row: told, the list stays open; then a double click.
        whenModal<DefinitionListDialog>([&](DefinitionListDialog *d) {
            QCOMPARE(d->objectName(), QStringLiteral("ListReports"));
            QCOMPARE(d->windowTitle(), QStringLiteral("Listing of Current Reports"));
            QVERIFY(!(d->windowFlags() & Qt::WindowCloseButtonHint));
            QTreeWidget *list = d->list();
            // The six sample definitions plus the one inserted above.
            QCOMPARE(list->topLevelItemCount(), 7);
            // Rows are in title order, so the inserted definition comes first, with its id in
            // column 0.
            QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("70000"));
            QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("Archive of everything"));
            // It opens with the first row selected and the keyboard in the
            // list; with the selection taken away, Ok says what is missing.
            QCOMPARE(list->selectedItems(), QList<QTreeWidgetItem *>{list->topLevelItem(0)});
            QCOMPARE(QApplication::focusWidget(), list);
            list->clearSelection();
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
            QCOMPARE(env.messages.texts(), QStringList{"  - Select item from the list below first"});
            QVERIFY(d->isVisible());
            const QRect r = list->visualItemRect(list->topLevelItem(0));
            // A double click: press and release, then the second press.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
        });
        // Ctrl+L opens the list; the double click takes the row and the window loads definition
        // 70000.
        QTest::keyClick(p->titleField(), Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(p->numberBox()->text(), QStringLiteral("70000"));
        QCOMPARE(p->titleField()->toPlainText(), QStringLiteral("Archive of everything"));

        // Cancel and Ctrl+E hand back nothing; the window stays where it was.
        whenModal<DefinitionListDialog>([](DefinitionListDialog *d) {
            // A row is current, yet Ctrl+E closes the dialog and hands back nothing.
            d->list()->setCurrentItem(d->list()->topLevelItem(3));
            QTest::keyClick(d->list(), Qt::Key_E, Qt::ControlModifier);
            QVERIFY(!d->isVisible());
        });
        // The list button opens the same dialog; the window stays on 70000.
        QTest::mouseClick(p->listButton(), Qt::LeftButton);
        QCOMPARE(p->numberBox()->text(), QStringLiteral("70000"));

        // A definition deleted elsewhere while the list was open: told, and
        // the window stays on a definition that exists.
        env.messages.clear();
        // Focus is returned to the window after the dialog, so Ctrl+L reaches it.
        QVERIFY(reactivate(p));
        whenModal<DefinitionListDialog>([&](DefinitionListDialog *d) {
            QTreeWidgetItem *item = d->list()->findItems(QString::number(ids[2]), Qt::MatchExactly, 0).value(0);
            QVERIFY(item);
            d->list()->setCurrentItem(item);
            // The definition is deleted while its row is current in the open dialog, then Return
            // takes that row.
            env.defs.exec(QStringLiteral("DELETE FROM Report_Selections WHERE ID = ?"), {ids[2]});
            QTest::keyClick(d->list(), Qt::Key_Return);
            QVERIFY(!d->isVisible());
        });
        QTest::keyClick(p->titleField(), Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(env.messages.texts(),
                 QStringList{QStringLiteral("  - Report %1 no longer exists - it may have been deleted at another "
                                            "workstation")
                                 .arg(ids[2])});
        // The window stays on the definition it had, 70000.
        QCOMPARE(p->numberBox()->text(), QStringLiteral("70000"));
        QVERIFY(p->isVisible());
    });
}

void TstPrintSupervisor::filePicker()
{
    PrintingEnv env;
    const QString data = env.fixture.dataDir();
    // Extra files test the filter: a second copy of a name in other letter case, and names without
    // the expected prefix or ending.
    for (const char *name : {"DocumentSales.rpt", "documentsales.RPT", "Report1.rpt", "Document.rpt.bak",
                             "MyDocument.rpt"}) {
        QFile f(data + QLatin1String(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // A folder whose name looks like a report file, which must not be listed.
    QVERIFY(QDir(data).mkdir(QStringLiteral("DocumentFolder.rpt")));
    // 8 + 50 + 4 = 62 characters, more than the 50 the Report field keeps.
    const QString longName = QStringLiteral("Document") + QString(50, QLatin1Char('x')) + QStringLiteral(".rpt");
    {
        QFile f(data + longName);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // Case-insensitive name order: "DocumentSales.rpt" and "documentsales.RPT" are equal when case
    // is ignored, and both come before "Documentxxx..." because s sorts before x. Report1.rpt, the
    // .bak file, MyDocument.rpt and the folder are left out.
    const QStringList expected = {"DocumentCards.rpt", "DocumentChanges.rpt", "DocumentList.rpt", "DocumentLoans.rpt",
                                  "DocumentLocations.rpt", "DocumentOverdue.rpt", "DocumentSales.rpt",
                                  "documentsales.RPT", longName};
    env.withPrinting([&](PrintSupervisor *p) {
        const QString number = p->numberBox()->text();
        whenModal<ReportFilePicker>([&](ReportFilePicker *f) {
            QCOMPARE(f->objectName(), QStringLiteral("PrintUser"));
            QCOMPARE(f->windowTitle(), QStringLiteral("User Defined Reports"));
            QStringList listed;
            for (int i = 0; i < f->list()->count(); ++i)
                listed << f->list()->item(i)->text();
            QCOMPARE(listed, expected);
            QVERIFY(!f->emptyNote()->isVisible());
            QCOMPARE(f->findChild<QLabel *>(QStringLiteral("Prompt"))->text(),
                     QStringLiteral("Click on the Report To Select"));
            QCOMPARE(f->findChild<QLabel *>(QStringLiteral("AdditionalHeading"))->text(),
                     QStringLiteral("Additional Reports can be added by :-"));
            const QString item1 = f->findChild<QLabel *>(QStringLiteral("Item1"))->text();
            // The example name in the help text must itself pass the picker's filter.
            QVERIFY(item1.contains(QLatin1String("DocumentYourname.rpt")));
            QVERIFY(!item1.contains(QLatin1String("Crystal")));
            QVERIFY(ReportFiles::matches(QStringLiteral("DocumentYourname.rpt")));
            QCOMPARE(f->findChild<QLabel *>(QStringLiteral("Item2"))->text(),
                     QStringLiteral("Contact Vorne for their report writing service  (See Help, About Menu)"));
            // A name longer than a definition keeps is refused with a word.
            f->list()->setCurrentRow(int(expected.size()) - 1);
            QTest::mouseClick(f->okButton(), Qt::LeftButton);
            QVERIFY(f->isVisible());
            QVERIFY(env.messages.lastText().contains(QLatin1String("more than the 50")));
            // Keys move the choice; Ok takes it.
            f->list()->setCurrentRow(0);
            QTest::keyClick(f->list(), Qt::Key_Down);
            QTest::keyClick(f->list(), Qt::Key_Down);
            QTest::keyClick(f->list(), Qt::Key_Down);
            QVERIFY(f->isVisible());
            QTest::keyClick(f->list(), Qt::Key_Return);
        });
        // The More button opens the picker; Return above took the row.
        QTest::mouseClick(p->moreButton(), Qt::LeftButton);
        QCOMPARE(p->reportField()->text(), QStringLiteral("DocumentLoans.rpt"));
        // Choosing a file does not change the definition's number.
        QCOMPARE(p->numberBox()->text(), number);

        // The close box cancels; an empty or missing folder lists nothing.
        env.state.DataPath = env.fixture.root() + QStringLiteral("/NoSuchFolder/");
        whenModal<ReportFilePicker>([&](ReportFilePicker *f) {
            QCOMPARE(f->list()->count(), 0);
            QVERIFY(f->emptyNote()->isVisible());
            // Ok with nothing listed leaves the picker open; closing it cancels.
            QTest::mouseClick(f->okButton(), Qt::LeftButton);
            QVERIFY(f->isVisible());
            f->close();
        });
        QTest::mouseClick(p->reportField(), Qt::LeftButton);
        QCOMPARE(p->reportField()->text(), QStringLiteral("DocumentLoans.rpt"));
        // DataPath is put back before the window closes and saves.
        env.state.DataPath = env.fixture.dataDir();
    });
}

void TstPrintSupervisor::printButton()
{
    // What the engine holds when the run begins comes from the fields as
    // typed; the pre-check refuses box 2 without box 1 and saves nothing.
    PrintingEnv env;
    const qint64 first = env.defs.ids().first();
    RecordingTarget target;
    env.withPrinting([&](PrintSupervisor *p) {
        p->setReportTarget(&target);
        p->tabs()->setCurrentIndex(1);
        // A value in box 2 with box 1 empty is refused by the check that runs before anything is
        // saved or run.
        QTest::keyClicks(p->valueBox(2), QStringLiteral("Smith"));
        p->titleField()->setPlainText(QStringLiteral("Not yet"));
        QTest::mouseClick(p->printButton(), Qt::LeftButton);
        QCOMPARE(env.messages.texts(), QStringList{"  - Enter Search String in Top Box First"});
        QVERIFY(target.calls.isEmpty());
        // The title set above is not stored, because the refusal came before the save.
        QCOMPARE(env.defs.value(first, kTitle), QStringLiteral("Register of documents by title"));

        env.messages.clear();
        QVERIFY(chooseFromList(p->fieldList(1), QStringLiteral("Author")));
        QVERIFY(chooseFromList(p->operatorList(1), QStringLiteral(">")));
        // An apostrophe and a trailing space test quoting and that the value is kept as typed.
        QTest::keyClicks(p->valueBox(1), QStringLiteral("Jo'nes "));
        QVERIFY(chooseFromList(p->fieldList(2), QStringLiteral("Owner")));
        QVERIFY(chooseFromList(p->directionList(), QStringLiteral("Descending  9-1 Z-A")));
        QVERIFY(chooseFromList(p->outputList(), QStringLiteral("Printer")));
        QTest::mouseClick(p->printButton(), Qt::LeftButton);
        QVERIFY(p->isVisible());
    });
    QVERIFY(env.messages.shown.isEmpty());
    QCOMPARE(target.runs.size(), 1);
    const RecordingTarget::Values &v = target.runs.first();
    // The file path is DataPath joined to the Report field with a backslash.
    QCOMPARE(v.file, env.state.DataPath + QStringLiteral("\\DocumentList.rpt"));
    // Row 1 ("Author", ">", the typed value) becomes value < column with the apostrophe doubled;
    // row 2, left at its Like operator, becomes "In"; both sides are lowercased and the rows are
    // joined by And.
    QCOMPARE(v.formula, QStringLiteral("lowercase('Jo''nes ') < lowercase({Documents.Author}) And "
                                       "lowercase('Smith') In lowercase({Documents.Owner})"));
    // The first definition sorts on Document_Title; Descending adds a leading "-".
    QCOMPARE(v.sort, QStringLiteral("-{Documents.Document_Title}"));
    // "Printer" as output gives destination 1.
    QCOMPARE(v.destination, 1);
    // The run title is the report file name plus " Report".
    QCOMPARE(v.title, QStringLiteral("DocumentList.rpt Report"));
    // The target was cleared after the run.
    QVERIFY(target.cleared());
    // Once the check passes, the print saves the definition as typed.
    QCOMPARE(env.defs.value(first, kTitle), QStringLiteral("Not yet"));
    QCOMPARE(env.defs.value(first, QStringLiteral("Find01")), QStringLiteral("Jo'nes "));
}

void TstPrintSupervisor::stockDefinitionsToPdf_data()
{
    // How many next-arrow clicks lead from the first definition to the one printed.
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("find");   // a criterion on the title, or none
    QTest::addColumn<QString>("where");  // the entries the report must hold
    QTest::addColumn<int>("pages");      // on the sample register; -1: not fixed
    // The condition that marks an entry as being on loan, shared by two rows.
    const QString onLoan = QStringLiteral("On_Loan = 'On Loan'");
    QTest::newRow("register list") << 0 << "DocumentList.rpt" << "Register of Documents" << "" << "" << 2;
    QTest::newRow("register list, titles with an e")
        << 0 << "DocumentList.rpt" << "Register of Documents" << "e" << "lower(Document_Title) LIKE '%e%'" << -1;
    QTest::newRow("by location") << 1 << "DocumentLocations.rpt" << "Documents by Location" << "" << "" << 2;
    QTest::newRow("loans") << 2 << "DocumentLoans.rpt" << "Documents on Loan" << "" << onLoan << 1;
    QTest::newRow("overdue") << 3 << "DocumentOverdue.rpt" << "Overdue Loans" << ""
        << onLoan + QStringLiteral(" AND On_Loan_To_Return_Date_ <> '' AND On_Loan_To_Return_Date_ < ?") << 1;
    QTest::newRow("cards") << 4 << "DocumentCards.rpt" << "Document Cards" << "" << "" << -1;
}

void TstPrintSupervisor::stockDefinitionsToPdf()
{
    QFETCH(int, position);
    QFETCH(QString, layout);
    QFETCH(QString, heading);
    QFETCH(QString, find);
    QFETCH(QString, where);
    QFETCH(int, pages);
    PrintingEnv env;
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("report.pdf"));
    QString formula;
    env.withPrinting([&](PrintSupervisor *p) {
        // Each click on the arrow moves one definition forward.
        for (int i = 0; i < position; ++i)
            QTest::mouseClick(p->nextArrow(), Qt::LeftButton);
        QCOMPARE(p->reportField()->text(), layout);
        p->tabs()->setCurrentIndex(1);
        // With a criterion, row 1 is set to Document_Title, keeping the default operator, and the
        // text is typed.
        if (!find.isEmpty()) {
            QVERIFY(chooseFromList(p->fieldList(1), QStringLiteral("Document_Title")));
            QTest::keyClicks(p->valueBox(1), find);
        }
        QVERIFY(chooseFromList(p->outputList(), QStringLiteral("Printer")));
        // The printer the engine asks for writes to a PDF file instead of a real printer.
        p->engine().setPrinterChooser([pdf] {
            auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(pdf);
            return printer;
        });
        QTest::mouseClick(p->printButton(), Qt::LeftButton);
        // The selection of the run, from the working values it left.
        formula = p->sequence().formula().selectionFormula(PrintSequence::criteriaTexts(p->store()).values);
        // Cleared after the run.
        QCOMPARE(p->engine().reportFileName(), QString());
        QCOMPARE(p->engine().selectionFormula(), QString());
        QCOMPARE(p->engine().sortFields(0), QString());
        QCOMPARE(p->engine().windowTitle(), QString());
        // The destination reads 1 after the clear.
        QCOMPARE(p->engine().destination(), 1);
        QVERIFY(p->isVisible());
    });
    QVERIFY2(env.messages.shown.isEmpty(), qPrintable(env.messages.texts().join(QLatin1Char('|'))));
    // A criterion gives a formula, and no criterion gives none.
    QCOMPARE(formula.isEmpty(), find.isEmpty());

    // The entries and pages the database says the report must have.
    const QVariantList values = where.contains(QLatin1Char('?')) ? QVariantList{todayTwin()} : QVariantList{};
    // Counts the entries in the sample register that meet the row's condition; every stock report
    // must hold at least one.
    const int expected = entryCount(env.fixture, where, values);
    QVERIFY(expected > 0);
    const int printed = pdfPages(pdf);
    QVERIFY(printed >= 1);
    if (pages > 0)
        QCOMPARE(printed, pages);
    // The text must carry the heading and the count line for the expected number of entries.
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains(heading), qPrintable(text.left(400)));
    QVERIFY2(text.contains(countText(expected)), qPrintable(text.left(400)));
    // Each page carries its own "Page n of m" footer.
    for (int page = 1; page <= printed; ++page)
        QVERIFY(pdfText(pdf, page).contains(QStringLiteral("Page %1 of %2").arg(page).arg(printed)));
    if (!find.isEmpty()) {
        // The criterion narrowed the report.
        QVERIFY(expected < entryCount(env.fixture));
    }
}

void TstPrintSupervisor::changesDefinition()
{
    // The definition of the changes offers the history's columns and asks
    // for dates as the history keeps them; it prints the changes from one
    // date up to another.
    PrintingEnv env;
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("changes.pdf"));
    // Same as the namespace-level items; this local lambda hides it inside the test.
    auto items = [](QComboBox *box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    };
    env.withPrinting([&](PrintSupervisor *p) {
        auto *note = p->findChild<QLabel *>(QStringLiteral("DateNote"));
        QVERIFY(note);
        // Before moving, the first definition offers the register's columns and the date note
        // shows the comma form.
        QVERIFY(items(p->fieldList(1)).contains(QStringLiteral("Document_Title")));
        QVERIFY(note->text().endsWith(QLatin1String("yyyy,mm,dd")));
        // Five clicks from the first reach the sixth definition, the one for the changes.
        for (int i = 0; i < 5; ++i)
            QTest::mouseClick(p->nextArrow(), Qt::LeftButton);
        QCOMPARE(p->reportField()->text(), QStringLiteral("DocumentChanges.rpt"));
        QCOMPARE(p->titleField()->toPlainText(), QStringLiteral("Changes by date and user"));
        // Every search row offers the history's columns and none of the register's.
        for (int row = 1; row <= 4; ++row) {
            const QStringList offered = items(p->fieldList(row));
            QVERIFY2(offered.contains(QStringLiteral("Changed_At")) && offered.contains(QStringLiteral("User_Name"))
                         && !offered.contains(QStringLiteral("Document_Title")),
                     qPrintable(offered.join(QLatin1Char(','))));
        }
        QCOMPARE(p->fieldList(1)->currentText(), QStringLiteral("Changed_At"));
        // The date note switches to the dash form the history keeps.
        QVERIFY(note->text().endsWith(QLatin1String("yyyy-mm-dd")));
        p->tabs()->setCurrentIndex(1);
        QTest::keyClicks(p->valueBox(1), QStringLiteral("2000-01-01"));
        // From 2000-01-01 up to tomorrow, so that changes made today fall inside the range.
        QTest::keyClicks(p->valueBox(2), QDate::currentDate().addDays(1).toString(Qt::ISODate));
        QVERIFY(chooseFromList(p->outputList(), QStringLiteral("Printer")));
        p->engine().setPrinterChooser([pdf] {
            auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(pdf);
            return printer;
        });
        QTest::mouseClick(p->printButton(), Qt::LeftButton);
        // Back on a definition of the entries, their columns again.
        QTest::mouseClick(p->previousArrow(), Qt::LeftButton);
        QVERIFY(items(p->fieldList(1)).contains(QStringLiteral("Document_Title")));
        QVERIFY(note->text().endsWith(QLatin1String("yyyy,mm,dd")));
    });
    QVERIFY2(env.messages.shown.isEmpty(), qPrintable(env.messages.texts().join(QLatin1Char('|'))));
    QVERIFY2(pdfText(pdf).contains(QStringLiteral("Changes by date and user")), qPrintable(pdfText(pdf).left(400)));
    // What was typed is kept with the definition, as with every other one.
    const qint64 id = env.defs.ids().last();
    QCOMPARE(env.defs.value(id, QStringLiteral("Find01")), QStringLiteral("2000-01-01"));
}

void TstPrintSupervisor::reportWindowOnScreen()
{
    // "Screen": a report window the engine owns, titled by the report
    // definition's title, which stays open after the Print Supervisor
    // closes.
    PrintingEnv env;
    // A QPointer turns null when the window it watches is destroyed; the end of the test relies on
    // that.
    QPointer<ReportWindow> shown;
    env.withPrinting([&](PrintSupervisor *p) {
        QTest::mouseClick(p->printButton(), Qt::LeftButton);
        shown = p->engine().lastWindow();
        QVERIFY(shown);
        // The window title is the definition's title with spaces simplified, and it is not empty.
        QCOMPARE(shown->windowTitle(), p->titleField()->toPlainText().simplified());
        QVERIFY(!shown->windowTitle().isEmpty());
        // The engine was cleared after the run, though its window stays open.
        QCOMPARE(p->engine().reportFileName(), QString());
        // Saved as a file, it is offered in the Documents folder under the
        // definition's title.
        const QFileInfo offered(shown->suggestedFile(QStringLiteral("pdf")));
        // If there is no Documents folder, the home folder is expected instead.
        QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (!QFileInfo(documents).isDir())
            documents = QDir::homePath();
        QCOMPARE(offered.absolutePath(), QDir(documents).absolutePath());
        QString expected = p->titleField()->toPlainText().simplified();
        // A '/' in the title cannot appear in a file name, so it is expected as '-'.
        expected.replace(QLatin1Char('/'), QLatin1Char('-'));
        QCOMPARE(offered.fileName(), expected + QStringLiteral(".pdf"));
    });
    QVERIFY(env.messages.shown.isEmpty());
    QVERIFY(shown);
    QVERIFY(shown->isVisible());
    shown->close();
    // Closing the window destroys it, which the QPointer shows by becoming null.
    QTRY_VERIFY(!shown);
}

// The entries of the report in the window of the last run, by one column.
QStringList shownEntries(ReportWindow *w, const QString &column)
{
    // Gives one text per entry: the value in that column, or a marker when there is no window or
    // no such column.
    QStringList out;
    if (!w)
        return {QStringLiteral("<no report window>")};
    const ReportData &data = w->document().data();
    // The column index is found by name in data.rows; -1 when the column is absent.
    const int c = data.rows.indexOf(column);
    for (int i = 0; i < data.entryCount(); ++i)
        out << (c < 0 ? QStringLiteral("<no column %1>").arg(column) : data.entry(i)[c]);
    return out;
}

void TstPrintSupervisor::apostropheInCriteria()
{
    // A name of the sample data with an apostrophe in it selects its entries.
    PrintingEnv env;
    const QString name = QStringLiteral("K. O'Donnell");
    int expected = 0;
    {
        // The expected count is taken straight from the register, with the name as a bound value.
        Database db(env.fixture.dataFile(QStringLiteral("Document.MDB")));
        QSqlQuery q = db.exec(QStringLiteral("SELECT count(*) FROM Documents WHERE Author = ?"), {name});
        expected = q.next() ? q.value(0).toInt() : -1;
    }
    // The sample must contain the name, or the test would prove nothing.
    QVERIFY(expected > 0);
    QStringList authors;
    env.withPrinting([&](PrintSupervisor *p) {
        p->tabs()->setCurrentIndex(1);
        QVERIFY(chooseFromList(p->fieldList(1), QStringLiteral("Author")));
        QVERIFY(chooseFromList(p->operatorList(1), QStringLiteral("=")));
        QTest::keyClicks(p->valueBox(1), name);
        QTest::mouseClick(p->printButton(), Qt::LeftButton);
        // The Author column of the shown report is read before that window is closed.
        authors = shownEntries(p->engine().lastWindow(), QStringLiteral("Author"));
        if (ReportWindow *shown = p->engine().lastWindow())
            shown->close();
    });
    QVERIFY2(env.messages.shown.isEmpty(), qPrintable(env.messages.texts().join(QLatin1Char('|'))));
    // QStringList(expected, name) is expected copies of the name: the report holds exactly those
    // entries and nothing else.
    QCOMPARE(authors, QStringList(expected, name));
    // The definition keeps the name as typed.
    QCOMPARE(env.defs.value(env.defs.ids().first(), QStringLiteral("Find01")), name);
}

void TstPrintSupervisor::typedReturnDateIsOverdue()
{
    // A return date typed on the Loan page, in the past: the entry is an
    // overdue loan.
    PrintingEnv env;
    MainWindow &w = env.w();
    // The main window must be active for its keys and the Loan page to work.
    QVERIFY(showActive(&w));
    // Entry number and title of the entry the loan is typed into, so it can be found in the store
    // and in the report.
    const QString id = env.part<QLabel>(QStringLiteral("EntryNumber"))->text();
    const QString title = env.line(QStringLiteral("Document_Title"))->text();
    QVERIFY(w.showLoan());
    QTest::keyClicks(env.line(QStringLiteral("On_Loan_To_Name")), QStringLiteral("Jo Bloggs"));
    QLineEdit *returnDate = env.line(QStringLiteral("On_Loan_To_Return_Date"));
    returnDate->selectAll();
    // Loose input, "3 jan 2020", is stored twice: as "03,Jan,2020" for display and as "2020,01,03"
    // in the underscore column used for comparison.
    QTest::keyClicks(returnDate, QStringLiteral("3 jan 2020"));
    // Moving to the next entry saves the loan.
    w.nextEntry();
    QVERIFY2(env.messages.shown.isEmpty(), qPrintable(env.messages.texts().join(QLatin1Char('|'))));
    QCOMPARE(env.stored(id, QStringLiteral("On_Loan_To_Return_Date")), QStringLiteral("03,Jan,2020"));
    QCOMPARE(env.stored(id, QStringLiteral("On_Loan_To_Return_Date_")), QStringLiteral("2020,01,03"));

    QStringList overdue;
    env.withPrinting([&](PrintSupervisor *p) {
        // Steps forward to the overdue definition; a message stops the loop, so a fault cannot
        // keep it clicking forever.
        while (p->reportField()->text() != QLatin1String("DocumentOverdue.rpt") && env.messages.shown.isEmpty())
            QTest::mouseClick(p->nextArrow(), Qt::LeftButton);
        p->tabs()->setCurrentIndex(1);
        // Screen output gives a report window whose entries can be read.
        QVERIFY(chooseFromList(p->outputList(), QStringLiteral("Screen")));
        QTest::mouseClick(p->printButton(), Qt::LeftButton);
        overdue = shownEntries(p->engine().lastWindow(), QStringLiteral("Document_Title"));
        if (ReportWindow *shown = p->engine().lastWindow())
            shown->close();
    });
    QVERIFY2(env.messages.shown.isEmpty(), qPrintable(env.messages.texts().join(QLatin1Char('|'))));
    // The entry with the past return date is among the overdue titles.
    QVERIFY2(overdue.contains(title), qPrintable(overdue.join(QLatin1Char('|'))));
}

void TstPrintSupervisor::failureSaysWhy_data()
{
    // The layout text written into DocumentOwn.rpt; an empty layout keeps the stock definition.
    QTest::addColumn<QString>("layout");    // written into the data folder; empty: the stock list
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("reason");
    // A layout that names one title column; %1 is the database the layout reads.
    const QString good = QStringLiteral("pellory-layout: 1\n[report]\nsource: %1\n[detail]\nstyle: table\n"
                                        "column: Document_Title | Title | 50%\n");
    // Stock layout sent to a printer chooser that returns no printer.
    QTest::newRow("no printer") << QString() << "Printer"
                                << "No printer is set up on this computer, so the report cannot be printed. "
                                   "Set up a default printer in the system's printer settings, or show the "
                                   "report on the screen.";
    QTest::newRow("column the register lacks")
        << good.arg(QStringLiteral("Document.MDB")) + QStringLiteral("column: Colour | Colour | 20%\n") << "Screen"
        << "Line 7 of the report layout DocumentOwn.rpt: the register has no column \"Colour\"";
    // A source database that does not exist.
    QTest::newRow("database cannot be read") << good.arg(QStringLiteral("Missing.MDB")) << "Screen"
                                             << "The register cannot be read.";
}

void TstPrintSupervisor::failureSaysWhy()
{
    QFETCH(QString, layout);
    QFETCH(QString, output);
    QFETCH(QString, reason);
    PrintingEnv env;
    // The user name appears at the start of the error text.
    env.state.CurrentUser = QStringLiteral("Roro");
    if (!layout.isEmpty()) {
        QFile f(env.fixture.dataFile(QStringLiteral("DocumentOwn.rpt")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(layout.toUtf8());
    }
    env.withPrinting([&](PrintSupervisor *p) {
        if (!layout.isEmpty())
            p->reportField()->setText(QStringLiteral("DocumentOwn.rpt"));
        p->tabs()->setCurrentIndex(1);
        QVERIFY(chooseFromList(p->outputList(), output));
        // An empty pointer stands for no printer at all.
        p->engine().setPrinterChooser([] { return std::unique_ptr<QPrinter>(); });
        QTest::mouseClick(p->printButton(), Qt::LeftButton);
        // After the failure the window stays open and no report window exists.
        QVERIFY(p->isVisible());
        QVERIFY(!p->engine().lastWindow());
    });
    QCOMPARE(env.messages.shown.size(), 1);
    const Messages::Box &box = env.messages.shown.first();
    // A fixed lead with the user's name, then the reason given by the row.
    const QString lead = QStringLiteral(" Roro - Error Printing Report - Please try Again\n\n");
    QVERIFY2(box.text.startsWith(lead + reason), qPrintable(box.text));
    QCOMPARE(box.title, QStringLiteral("Pellory Manager"));
}

void TstPrintSupervisor::noDefinitionsToShow_data()
{
    // How Prt_Head.mdb is damaged or emptied before F11.
    QTest::addColumn<QString>("fault");
    // The answer to the single box the opening shows.
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("opens");
    // All three faults keep the window from opening; only an empty table answered with Ok opens
    // it, on a new definition.
    QTest::newRow("Prt_Head.mdb missing") << "missing" << true << false;
    QTest::newRow("not a database") << "garbage" << true << false;
    QTest::newRow("no table") << "notable" << true << false;
    QTest::newRow("no definitions, cancelled") << "empty" << false << false;
    QTest::newRow("no definitions, one added") << "empty" << true << true;
}

void TstPrintSupervisor::noDefinitionsToShow()
{
    QFETCH(QString, fault);
    QFETCH(bool, answer);
    QFETCH(bool, opens);
    PrintingEnv env;
    if (fault == QLatin1String("missing")) {
        QVERIFY(removeDatabase(env.defs.path));
    } else if (fault == QLatin1String("garbage")) {
        spoilDatabase(env.defs.path);
    } else if (fault == QLatin1String("notable")) {
        env.defs.exec(QStringLiteral("DROP TABLE Report_Selections"));
    } else {
        env.defs.exec(QStringLiteral("DELETE FROM Report_Selections"));
    }
    // One answer for the one box expected.
    env.messages.answers = {answer ? Messages::Answer::Ok : Messages::Answer::Cancel};
    QString number;
    if (opens) {
        // The Ok answer adds a definition and opens the window on it, still unnumbered.
        env.withPrinting([&](PrintSupervisor *p) { number = p->numberBox()->text(); });
        QCOMPARE(number, QStringLiteral("New"));
        QCOMPARE(env.defs.count(), 1);
    } else {
        // Triggered directly, with no handler armed, since no window is expected.
        env.w().action(QStringLiteral("&File"), QStringLiteral("&Print/View Reports"))->trigger();
        // No Print Supervisor may be left visible among the top-level windows.
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<PrintSupervisor *>(w) || !w->isVisible());
    }
    QCOMPARE(env.messages.shown.size(), 1);
    const Messages::Box &box = env.messages.shown.first();
    QCOMPARE(box.title, QStringLiteral("Pellory Manager"));
    if (fault == QLatin1String("empty")) {
        QCOMPARE(box.text, QStringLiteral("  - There are no report definitions in Prt_Head.mdb yet - add a new "
                                          "definition now?"));
        // An empty table asks with Ok and Cancel; the other faults show a stop box.
        QCOMPARE(box.buttons, Messages::Buttons::OkCancel);
    } else {
        QVERIFY2(box.text.startsWith(QLatin1String("  - The report definitions cannot be opened. ")),
                 qPrintable(box.text));
        QCOMPARE(box.icon, Messages::Icon::Stop);
    }
    // The main window goes on as before.
    QVERIFY(env.w().session().source().hasRow());
    // No busy pointer is left behind after the failure.
    QVERIFY(!QGuiApplication::overrideCursor());
}

QTEST_MAIN(TstPrintSupervisor)
#include "tst_printsupervisor.moc"
