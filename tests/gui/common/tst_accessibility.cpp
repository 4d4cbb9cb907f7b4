// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader meets in each window: every control the keyboard
// reaches is named (by its label, not by the value it shows), with the role
// its kind has; read-only and required fields say so; each window starts on
// a named control.

#include "fixtures/registertestsupport.h"
#include "gui/calendar/calendardialog.h"
#include "gui/import/importwindow.h"
#include "gui/register/addentrydialog.h"
#include "gui/reports/printsupervisor.h"
#include "gui/search/searchwindow.h"

#include <QAccessible>
#include <QCalendarWidget>
#include <QComboBox>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

// For each window named in walk_data, walk builds a RegisterEnv with its main window, opens the
// named window or page, and checks it through Qt's accessibility interfaces. expectAll compares
// the listed controls' names, roles, description fragments and read-only state, then
// everyStopNamed sweeps every Tab-reachable control, and finally the focused control's name is
// checked. pictureButtonsNamed checks icon-only buttons against the keys the window offers, and
// pageTabs turns the main tab bar into text for comparison. Some rows also press controls through
// the accessible press action to check they work the way a screen reader would use them.
class TstAccessibility : public QObject {
    Q_OBJECT
private slots:
    void walk_data();
    void walk();
};

namespace {

// One expected row, looked up by object name; an empty description is not checked, while readOnly
// is always compared.
struct Expect {
    QString object;   // the control's object name
    QString name;     // what the screen reader reads it as
    // Compared exactly against the accessible interface's role.
    QAccessible::Role role;
    QString description = {};   // a part of its description, when it must say something
    // Compared on every row, so a row left at false requires the control not to be read-only.
    bool readOnly = false;
};

using Check = std::function<void(const std::function<void(QWidget *window, const QList<Expect> &)> &)>;

// Shorthand for the widget's accessible interface, used by every helper below.
QAccessibleInterface *face(QWidget *w)
{
    return QAccessible::queryAccessibleInterface(w);
}

// Every control of the window the Tab key reaches has a name.
void everyStopNamed(QWidget *window)
{
    for (QWidget *w : window->findChildren<QWidget *>()) {
        // Widgets with a focus proxy are skipped, because Tab lands on the proxy instead.
        if (!w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy())
            continue;
        QAccessibleInterface *a = face(w);
        QVERIFY(a);
        // Trimmed, so a name made only of spaces counts as missing.
        QVERIFY2(!a->text(QAccessible::Name).trimmed().isEmpty(),
                 qPrintable(QStringLiteral("%1 (%2) in %3 has no name")
                                .arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()),
                                     window->objectName())));
        // A combo box whose name equals its shown text would be announced by its value; empty
        // boxes are skipped because nothing could be compared.
        if (auto *box = qobject_cast<QComboBox *>(w); box && !box->currentText().isEmpty()) {
            QVERIFY2(a->text(QAccessible::Name) != box->currentText(),
                     qPrintable(box->objectName() + QStringLiteral(" is named by its value")));
        }
    }
}

// The page tabs of the main window's tab bar as a screen reader lists them.
QStringList pageTabs(QWidget *window)
{
    QStringList out;
    // With no PageTabs child the bar is null, the loop never runs, and the list comes back empty.
    QAccessibleInterface *bar = face(window->findChild<QWidget *>(QStringLiteral("PageTabs")));
    for (int i = 0; bar && i < bar->childCount(); ++i) {
        QAccessibleInterface *tab = bar->child(i);
        if (tab->role() != QAccessible::PageTab)
            continue;   // the bar's scroll buttons
        // The selected tab gets a suffix, e.g. "Details (selected)".
        out << tab->text(QAccessible::Name) + (tab->state().selected ? QStringLiteral(" (selected)") : QString());
    }
    return out;
}

// Every picture button (an icon, no text) is named; one that the Tab key
// passes by tells its key, in its tool tip or its description, and the
// key is one the window has (a menu command's, or Alt+Down in its field).
void pictureButtonsNamed(QWidget *window)
{
    // Alt+Down, as a field key, and every QAction's shortcut make up the keys the window offers.
    QList<QKeySequence> keys{QKeySequence(Qt::ALT | Qt::Key_Down)};
    for (QAction *a : window->findChildren<QAction *>())
        keys << a->shortcut();
    // Counts the buttons checked, so a window with none fails instead of passing with nothing
    // checked.
    int seen = 0;
    for (QToolButton *b : window->findChildren<QToolButton *>()) {
        // Qt's own (the menu bar's, the tab bar's scroll buttons, the
        // calendar's arrows) are not ours to name here.
        if (b->icon().isNull() || b->objectName().startsWith(QLatin1String("qt_"))
            || b->parentWidget()->inherits("QTabBar") || b->parentWidget()->inherits("QMenuBar"))
            continue;
        ++seen;
        QVERIFY2(!face(b)->text(QAccessible::Name).isEmpty(), qPrintable(b->objectName()));
        // A button the Tab key reaches needs only its name; the key requirement applies to the
        // rest.
        if (b->focusPolicy() & Qt::TabFocus)
            continue;
        // The tool tip and the description are searched together, so the key may be given in
        // either.
        const QString said = b->toolTip() + QLatin1Char(' ') + b->accessibleDescription();
        bool named = false;
        for (const QKeySequence &k : keys)
            named = named || (!k.isEmpty() && said.contains(k.toString(QKeySequence::NativeText)));
        QVERIFY2(named, qPrintable(QStringLiteral("%1 (%2) takes no focus and names no key of its window: %3")
                                       .arg(b->objectName(), b->accessibleName(), said)));
    }
    QVERIFY(seen > 0);
}

// Checks the listed controls first, then sweeps all Tab stops, then the control the window starts
// on.
void expectAll(QWidget *window, const QList<Expect> &expected)
{
    for (const Expect &e : expected) {
        auto *w = window->findChild<QWidget *>(e.object);
        QVERIFY2(w, qPrintable(e.object));
        QAccessibleInterface *a = face(w);
        QVERIFY(a);
        QCOMPARE(a->text(QAccessible::Name), e.name);
        QVERIFY2(a->role() == e.role, qPrintable(QStringLiteral("%1: role %2").arg(e.object).arg(int(a->role()))));
        if (!e.description.isEmpty())
            QVERIFY2(a->text(QAccessible::Description).contains(e.description),
                     qPrintable(e.object + QStringLiteral(": ") + a->text(QAccessible::Description)));
        QCOMPARE(a->state().readOnly, e.readOnly);
    }
    everyStopNamed(window);
    // The window starts on a named control.
    QWidget *start = window->focusWidget();
    QVERIFY2(start, qPrintable(window->objectName()));
    QVERIFY2(!face(start)->text(QAccessible::Name).isEmpty(), qPrintable(start->objectName()));
}

} // namespace

// Each row's value is the key walk branches on.
void TstAccessibility::walk_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("main window, Details") << "details";
    QTest::newRow("main window, Loan") << "loan";
    QTest::newRow("Print Supervisor, General") << "general";
    QTest::newRow("Print Supervisor, Search/Order") << "searchorder";
    QTest::newRow("Search Options") << "search";
    QTest::newRow("Calendar") << "calendar";
    QTest::newRow("Add Entry") << "add";
    QTest::newRow("Import") << "import";
}

void TstAccessibility::walk()
{
    QFETCH(QString, window);
    using R = QAccessible::Role;
    // The environment provides the main window and the state, messages and window hooks used
    // below.
    RegisterEnv env;
    MainWindow &w = env.w();
    QVERIFY(showActive(&w));
    if (window == QLatin1String("details")) {
        // Required fields say "Required" in their description; date fields carry an example date
        // in theirs.
        expectAll(&w, {
            {"Document_Title", "Document Title", R::EditableText, "Required"},
            {"Document_Criticality", "Doc.  Criticality", R::EditableText, "Required"},
            {"Author", "Author", R::EditableText},
            {"Date_Issue", "Issued", R::EditableText, "05/03/1998"},
            {"Document_Description", "Document Description", R::EditableText},
            {"Document_Contents_Summary", "Document  Content Summary", R::EditableText},
            {"Reviewer_Comments", "Reviewers Comments", R::EditableText},
            {"Distribution", "Distribution", R::EditableText},
            {"Project_Applicability", "Project Applicability", R::EditableText},
            {"ViewerButton", "View Document Information", R::Button},
            {"WebButton", "Go To Web Site", R::Button},
            {"PageTabs", "Pages", R::PageTabList},
            {"AddButton", "Add", R::Button},
        });
        QCOMPARE(pageTabs(&w), (QStringList{"Details (selected)", "Loan"}));
        pictureButtonsNamed(&w);
        // The Add band is pressed as a button is.
        env.windows->hooks[WindowKind::AddEntry] = [](MainWindow &, QWidget *, const QString &) {
            return std::unique_ptr<QDialog>();
        };
        // Pressed through the accessible press action, not by a mouse click.
        face(w.findChild<QWidget *>("AddButton"))->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(env.windows->opened, QList<WindowKind>{WindowKind::AddEntry});
    } else if (window == QLatin1String("loan")) {
        // Switching to the Loan page first, so its fields are visible to the sweep.
        QVERIFY(w.showLoan());
        expectAll(&w, {
            {"On_Loan_To_Name", "Loaned to Name", R::EditableText},
            {"On_Loan_To_Date", "Loaned Date", R::EditableText, "05/03/1998"},
            {"On_Loan_To_Return_Date", "Return Date", R::EditableText, "05/03/1998"},
            {"On_Loan_To_Company", "Loaned to Company Address", R::EditableText},
        });
        QCOMPARE(pageTabs(&w), (QStringList{"Details", "Loan (selected)"}));
        // The screen reader's press on a tab shows its page.
        QAccessibleInterface *details = face(w.findChild<QWidget *>("PageTabs"))->child(0);
        QVERIFY(details && details->actionInterface());
        details->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(!w.findChild<QWidget *>("LoanPage")->isVisible());
        QCOMPARE(pageTabs(&w), (QStringList{"Details (selected)", "Loan"}));
    } else if (window == QLatin1String("general") || window == QLatin1String("searchorder")) {
        // The store must open before the window is shown and checked.
        PrintSupervisor p(env.state, env.messages, &w);
        QVERIFY(p.openStore());
        QVERIFY(showActive(&p));
        if (window == QLatin1String("general")) {
            // The report type is the one field here expected to be read-only.
            expectAll(&p, {
                {"Report_Type", "Report", R::EditableText, {}, true},
                {"Report_Title", "Report Title", R::EditableText},
                {"Print", "Print", R::Button},
                {"Tabs", "Report definition pages", R::Client},
            });
        } else {
            // Index 1 is the Search/Order page.
            p.tabs()->setCurrentIndex(1);
            expectAll(&p, {
                {"Field01", "Field, row 1", R::ComboBox},
                {"Option01", "Operator, row 1", R::ComboBox},
                {"Find01", "Search value, row 1", R::EditableText},
                {"FieldOrder", "Order By Field", R::ComboBox},
                {"Ass_Des", "Order Direction", R::ComboBox},
                {"Output", "Output To", R::ComboBox},
            });
        }
        // The window is closed through its own method before it goes out of scope.
        p.closeWindow();
    } else if (window == QLatin1String("search")) {
        SearchWindow s(w.session(), &w);
        QVERIFY(showActive(&s));
        expectAll(&s, {
            {"TopField", "Top field", R::ComboBox},
            {"TopOperator", "Top operator", R::ComboBox},
            {"TopValue", "Top search string", R::EditableText},
            {"JoinWord", "Joining word", R::ComboBox},
            {"BottomField", "Bottom field", R::ComboBox},
        });
        // The search window starts on the top search string, not on the first combo box.
        QCOMPARE(s.focusWidget(), s.findChild<QWidget *>("TopValue"));
    } else if (window == QLatin1String("calendar")) {
        CalendarDialog d(&w);
        d.startOn(QStringLiteral("03,Apr,2019"));
        QVERIFY(showActive(&d));
        // The grid and the previous-month arrow are found by Qt's own object names, since they
        // belong to QCalendarWidget.
        auto *grid = d.calendar()->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
        QVERIFY(grid);
        QCOMPARE(face(grid)->text(QAccessible::Name), QStringLiteral("Wednesday 3 April 2019"));
        QCOMPARE(face(d.calendar()->findChild<QWidget *>(QStringLiteral("qt_calendar_prevmonth")))->text(QAccessible::Name),
                 QStringLiteral("Previous month"));
        // Month letters are read as full month names, and the year labels by what they do, not by
        // their shown text.
        expectAll(&d, {
            {"Month1", "January", R::Button},
            {"Month4", "April", R::Button},
            {"YearDown", "One year back", R::Button},
            {"YearUp", "One year on", R::Button},
        });
    } else if (window == QLatin1String("add")) {
        // pictureButtonsNamed runs on the dialog, whose own buttons and actions are the only ones
        // searched.
        std::unique_ptr<AddEntryDialog> d = addEntryDialog(w);
        QVERIFY(showActive(d.get()));
        pictureButtonsNamed(d.get());
        expectAll(d.get(), {
            {"Add_Document_Title", "Document Title", R::EditableText},
        });
    } else if (window == QLatin1String("import")) {
        // The column pickers are named by the field they fill, not by the
        // column of the file they show.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("entries.csv"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // A header row naming two fields and one data row, with CRLF line ends.
            f.write("Document_Title,Document_Type\r\nPump manual,Manual\r\n");
        }
        ImportWindow iw(env.state, env.messages, &w);
        QVERIFY(showActive(&iw));
        QVERIFY(iw.openFile(path));
        // The file is read in the background; this waits up to 20 seconds for the window to
        // finish.
        QTRY_VERIFY_WITH_TIMEOUT(!iw.isWorking(), 20000);
        auto *title = iw.findChild<QComboBox *>(QStringLiteral("Document_Title"));
        QVERIFY(title);
        // The picker shows the file's column name while its accessible name comes from the field
        // it fills, so the two differ as everyStopNamed demands.
        QCOMPARE(title->currentText(), QStringLiteral("Document_Title"));
        expectAll(&iw, {
            {"Document_Title", "Document Title (needed)", R::ComboBox},
            {"Document_Type", "Document Type", R::ComboBox},
        });
    }
}

QTEST_MAIN(TstAccessibility)
#include "tst_accessibility.moc"
