// SPDX-License-Identifier: GPL-3.0-or-later
// Search, goto and entry order: the criteria against a fixture register,
// the search window and F8 / F9, the Goto ID Number and Change Database
// Order windows, and Update Entry Order.

#include "fixtures/registertestsupport.h"
#include "gui/search/changeorderdialog.h"
#include "gui/search/gotodialog.h"
#include "data/search/registersearch.h"
#include "gui/search/searchwindow.h"

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>

using Box = Messages::Box;
using Outcome = RegisterSearch::Outcome;

namespace {

// The fixture register: five entries whose texts exercise quotes, pattern
// characters, letter case and dates (added in this order: IDs 1 to 5).
struct Entry {
    // Each field is stored as given. Dates use the sortable "yyyy,mm,dd" form, and an empty string
    // leaves that field blank for the entry.
    const char *title, *author, *date, *type, *keywords;
};
// The order of this table fixes the IDs, 1 to 5. The expected results, the entry numbers used by
// goTo and id() all depend on it, so reordering or inserting a row changes what every test
// expects.
const Entry kEntries[] = {
    {"O'Brien report", "O'Brien", "1998,03,05", "Manual", "safety valve"},
    {"Brien notes", "obrien", "1998,12,03", "manual", "notes"},
    {"Star card", "A*B", "2003,07,21", "Drawing", "[draft] 50%"},
    {"Pump 7 drawing", "Smith", "1995,03,31", "Drawing", "pump"},
    {"Zeta", "", "", "Policy", ""},
};

// Builds a register of the five titles through RegisterEnv. It then renumbers the entries and
// writes the remaining fields straight into the database file, and finally has the window's
// session read them back.
struct SearchEnv : RegisterEnv {
    // A function-local static, so the list is built once and the pointer stays valid for every
    // SearchEnv. That includes the second environment that reorder() creates while the first still
    // exists.
    static const QStringList *titles()
    {
        static QStringList t;
        // Filled only on the first call. Later calls return the same list unchanged, so the titles
        // are never appended twice.
        if (t.isEmpty())
            for (const Entry &e : kEntries)
                t << QString::fromUtf8(e.title);
        return &t;
    }
    // titles() runs before the base constructor, which needs the list to create the five entries
    // the body then rewrites.
    SearchEnv() : RegisterEnv(titles())
    {
        {
            // The inner block closes this connection before the session's source is refreshed
            // below, so the refresh reads from the file only after this connection is gone.
            Database db(fixture.dataFile(QStringLiteral("Document.MDB")));
            // Entry numbers 1 to 5, in the order added.
            db.exec(QStringLiteral("UPDATE Documents SET ID = ID - (SELECT min(ID) - 1 FROM Documents)"));
            // Rows are matched by title, so the titles in kEntries must be unique for each update
            // to touch exactly one entry.
            for (const Entry &e : kEntries)
                db.exec(QStringLiteral("UPDATE Documents SET Author = ?, Date_Issue_ = ?, Document_Type = ?, "
                                       "KeyWords = ? WHERE Document_Title = ?"),
                        {QString::fromUtf8(e.author), QString::fromUtf8(e.date), QString::fromUtf8(e.type),
                         QString::fromUtf8(e.keywords), QString::fromUtf8(e.title)});
        }
        // Without this re-read, the window would still show the values and IDs it held before the
        // direct updates.
        window->session().source().refresh();
    }
    RegisterSession &session() { return window->session(); }
    // Position in kEntries plus one, which matches the renumbering above. For example, "Star card"
    // is at index 2, giving "3". A title not in the list gives indexOf -1 and so "0", which is no
    // entry.
    QString id(const QString &title) { return QString::number(titles()->indexOf(title) + 1); }
};

// Maps the operator text to Term::Op. Any text other than "Like", "=" or "<" becomes Greater,
// which is how the ">" rows are handled.
SearchConditions::Row row(const QString &field, const QString &op, const QString &value)
{
    const Term::Op o = op == QLatin1String("Like") ? Term::Op::Like
                       : op == QLatin1String("=") ? Term::Op::Equal
                       : op == QLatin1String("<") ? Term::Op::Less
                                                  : Term::Op::Greater;
    return {field, o, value};
}

// Every entry the conditions find, by First and then Next until none is left
// (or one more than the register holds, when Next finds the same again).
QStringList findAll(SearchEnv &env, const SearchConditions &c)
{
    QStringList found;
    // The size limit lets at most six entries be collected, one more than the register holds. If
    // Next keeps reporting the same entry, the list grows to six and the comparison fails instead
    // of looping forever.
    for (Outcome o = RegisterSearch::findFirst(env.session(), c);
         o == Outcome::Found && found.size() <= qsizetype(std::size(kEntries));
         o = RegisterSearch::findNext(env.session(), c))
        found << env.current();
    return found;
}

// The search window is looked up as a child of the main window by its object name "search". The
// result is null if it has not been created yet.
SearchWindow *searchWindowOf(MainWindow &w)
{
    return w.findChild<SearchWindow *>(QStringLiteral("search"));
}

} // namespace

class TstSearch : public QObject {
    Q_OBJECT
private slots:
    void criteria_data();
    void criteria();
    void criteriaText_data();
    void criteriaText();
    void refused_data();
    void refused();
    void refusedWithoutTheWindow();
    void searchWindow();
    void findFirstFromTheWindow();
    void findNextAndPreviousAtBothEnds();
    void f9BeforeTheWindowWasShown();
    void findFollowsTheEntryOrderAndSaves();
    void goTo_data();
    void goTo();
    void reorder();
    void updateOrderPlacesNewEntries();
    void orderFailureKeepsTheRegister();
};

// Each condition row is packed as "field|op|value" and split in criteria(). An empty bottom means
// only the top row is used. The expected entries are listed in title order, which is the order
// findAll walks them.
void TstSearch::criteria_data()
{
    QTest::addColumn<QString>("top");        // "field op value"
    QTest::addColumn<QString>("join");
    QTest::addColumn<QString>("bottom");
    QTest::addColumn<QStringList>("found");  // in title order

    auto add = [](const char *name, const char *top, const char *join, const char *bottom, QStringList found) {
        QTest::newRow(name) << QString::fromUtf8(top) << QString::fromUtf8(join) << QString::fromUtf8(bottom) << found;
    };
    add("quote, =", "Author|=|O'Brien", "and", "", {"O'Brien report"});
    add("quote, Like", "Author|Like|o'b", "and", "", {"O'Brien report"});
    // The = comparison ignores case, so OBRIEN matches "obrien". It does not match "O'Brien",
    // because the apostrophe is part of the text.
    add("= ignores case", "Author|=|OBRIEN", "and", "", {"Brien notes"});
    add("= needs the whole text", "Author|=|Brien", "and", "", {});
    add("Like finds anywhere", "Author|Like|BRIEN", "and", "", {"Brien notes", "O'Brien report"});
    // The value is compared as plain text, so the quotes and "or" inside it match no author.
    add("quoted text stays text", "Author|=|x' or '1'='1", "and", "", {});
    // A lone star also matches Zeta, whose author is empty, so it matches runs of any length
    // including none.
    add("star matches every run", "Author|Like|*", "and", "", {"Brien notes", "O'Brien report", "Pump 7 drawing", "Star card", "Zeta"});
    add("bracketed star is a star", "Author|Like|[*]", "and", "", {"Star card"});
    add("question mark is one character", "Document_Title|Like|pump ? d", "and", "", {"Pump 7 drawing"});
    add("hash is one digit", "Document_Title|Like|p # d", "and", "", {"Pump 7 drawing"});
    add("hash refuses a letter", "Document_Title|Like|#ump", "and", "", {});
    add("class", "KeyWords|Like|[[]draft]", "and", "", {"Star card"});
    // The brackets are not a pattern with =, so the literal text "[a-m]anual" matches no type.
    add("class range", "Document_Type|=|[a-m]anual", "and", "", {});
    add("negated class", "Document_Title|Like|[!o]brien", "and", "", {"O'Brien report"});
    add("percent is no pattern", "KeyWords|Like|50%", "and", "", {"Star card"});
    // "03" occurs somewhere in each of the four dates. Zeta's blank date holds nothing and is left
    // out.
    add("date Like 03: anywhere in the date", "Date_Issue_|Like|03", "and", "",
        {"Brien notes", "O'Brien report", "Pump 7 drawing", "Star card"});
    add("date = the whole sortable text", "Date_Issue_|=|1998,03,05", "and", "", {"O'Brien report"});
    add("date = part of it", "Date_Issue_|=|1998,03", "and", "", {});
    // The dates are compared as text. "1998,12,03" and "2003,07,21" sort after "1998,06,01", and
    // the other dates do not.
    add("date >", "Date_Issue_|>|1998,06,01", "and", "", {"Brien notes", "Star card"});
    // "1995,03,31" and Zeta's blank date both sort before "1998,01,01", so the blank date counts
    // as the smallest.
    add("date <: an erased date first", "Date_Issue_|<|1998,01,01", "and", "", {"Pump 7 drawing", "Zeta"});
    add("or", "Document_Type|=|Manual", "or", "KeyWords|Like|safety", {"Brien notes", "O'Brien report"});
    // Zeta matches only through its Policy type, and Pump 7 drawing only through its author Smith.
    add("or, second term only", "Document_Type|=|Policy", "or", "Author|Like|smith", {"Pump 7 drawing", "Zeta"});
    add("and", "Author|Like|brien", "and", "Date_Issue_|Like|1998,12", {"Brien notes"});
    add("and, no entry meets both", "Author|Like|brien", "and", "Document_Type|=|Drawing", {});
    // A value of 30 characters, the most the box takes, is searched for.
    add("thirty characters", "Document_Title|Like|****************o'brien report", "and", "", {"O'Brien report"});
    // With an empty bottom value the "or" has no second term, so only Smith's entry is found.
    add("empty bottom ignores or", "Author|Like|smith", "or", "Document_Title|=|", {"Pump 7 drawing"});
}

void TstSearch::criteria()
{
    QFETCH(QString, top);
    QFETCH(QString, join);
    QFETCH(QString, bottom);
    QFETCH(QStringList, found);
    SearchEnv env;
    SearchConditions c;
    // The three parts are field, operator and value, in that order. The row texts above always
    // hold all three.
    const QStringList t = top.split(QLatin1Char('|'));
    c.top = row(t[0], t[1], t[2]);
    // Any join text other than "or" means And.
    c.join = join == QLatin1String("or") ? Criteria::Join::Or : Criteria::Join::And;
    // Without a bottom value, c.bottom keeps its default and the search uses only the top row.
    if (!bottom.isEmpty()) {
        const QStringList b = bottom.split(QLatin1Char('|'));
        c.bottom = row(b[0], b[1], b[2]);
    }
    QCOMPARE(findAll(env, c), found);
    // The walk ends with its message, on the last entry found (or where it
    // started, the first entry, when none was).
    QCOMPARE(env.messages.lastText(), found.isEmpty() ? QStringLiteral("Entry not found reselect query")
                                                      : QStringLiteral("Further entries not found - reselect query"));
    // When nothing is found, the current entry stays on "Brien notes", the first entry in title
    // order.
    QCOMPARE(env.current(), found.isEmpty() ? QStringLiteral("Brien notes") : found.last());
    // Finding changes nothing stored.
    QCOMPARE(env.stored(env.id(QStringLiteral("O'Brien report")), QStringLiteral("Author")), QStringLiteral("O'Brien"));
    QCOMPARE(env.storedCount(), 5);
}

// The top row is always Author with the value smith. A bottom row with an empty value drops out of
// the text whatever its operator. Like wraps its value in stars, and = quotes the value as it
// stands.
void TstSearch::criteriaText_data()
{
    QTest::addColumn<QString>("topOp");
    QTest::addColumn<QString>("bottomValue");
    QTest::addColumn<QString>("bottomOp");
    QTest::addColumn<QString>("text");
    QTest::newRow("Like") << "Like" << "" << "Like" << "Author Like '*smith*'";
    QTest::newRow("=") << "=" << "" << "Like" << "Author = 'smith'";
    QTest::newRow("Like, Like") << "Like" << "safety" << "Like" << "Author Like '*smith*' or KeyWords Like '*safety*'";
    QTest::newRow("Like, =") << "Like" << "safety" << "=" << "Author Like '*smith*' or KeyWords = 'safety'";
    QTest::newRow("=, Like") << "=" << "safety" << "Like" << "Author = 'smith' or KeyWords Like '*safety*'";
    QTest::newRow("=, =") << "=" << "safety" << "=" << "Author = 'smith' or KeyWords = 'safety'";
}

void TstSearch::criteriaText()
{
    QFETCH(QString, topOp);
    QFETCH(QString, bottomValue);
    QFETCH(QString, bottomOp);
    QFETCH(QString, text);
    SearchConditions c;
    c.top = row(QStringLiteral("Author"), topOp, QStringLiteral("smith"));
    c.join = Criteria::Join::Or;
    // The bottom row is set even when its value is empty, so text() itself must leave it out.
    c.bottom = row(QStringLiteral("KeyWords"), bottomOp, bottomValue);
    QCOMPARE(c.text(), text);
    // A quote is part of the value, never of the query.
    c.top.value = QStringLiteral("O'Brien");
    QCOMPARE(c.criteria().terms.first().value.toString(),
             topOp == QLatin1String("Like") ? QStringLiteral("*O'Brien*") : QStringLiteral("O'Brien"));
}

void TstSearch::refused_data()
{
    QTest::addColumn<QString>("top");
    QTest::addColumn<QString>("bottom");
    QTest::addColumn<QString>("message");
    QTest::newRow("both empty") << "" << "" << "Enter Search String First";
    // A value in the bottom box alone is refused, because the top row must hold the search string.
    QTest::newRow("bottom only") << "" << "smith" << "Enter Search String in Top Box First";
    // An unclosed "[" is refused in either box. The message shows how to type a literal bracket,
    // "[[]".
    QTest::newRow("unclosed class, top")
        << "[ab" << "" << "The search string [ab cannot be used: every [ must be closed by a ].\n\nTo find the character [ itself, type [[].";
    QTest::newRow("unclosed class, bottom")
        << "smith" << "x[" << "The search string x[ cannot be used: every [ must be closed by a ].\n\nTo find the character [ itself, type [[].";
}

void TstSearch::refused()
{
    QFETCH(QString, top);
    QFETCH(QString, bottom);
    QFETCH(QString, message);
    SearchEnv env;
    MainWindow &w = env.w();
    QVERIFY(showActive(&w));
    // This moves off the first entry, so a search that wrongly moved to the first entry would be
    // caught by comparing with before.
    w.nextEntry();
    const QString before = env.current();
    bool stillOpen = false;
    QString topAfter, bottomAfter;
    // The handler is registered before the window opens, because the window runs modally and
    // blocks the trigger call until it closes.
    whenModal<SearchWindow>([&](SearchWindow *s) {
        QTest::keyClicks(s->valueField(SearchWindow::Top), top);
        QTest::keyClicks(s->valueField(SearchWindow::Bottom), bottom);
        QTest::mouseClick(s->findButton(), Qt::LeftButton);
        stillOpen = s->isVisible();
        topAfter = s->valueField(SearchWindow::Top)->text();
        bottomAfter = s->valueField(SearchWindow::Bottom)->text();
    });
    // Opening the window from the Search menu runs the handler above. The refused Find leaves the
    // window open, so nothing closes it inside the handler.
    w.action(QStringLiteral("&Search"), QStringLiteral("&Options"))->trigger();
    QVERIFY(stillOpen);
    QCOMPARE(env.messages.texts(), QStringList{message});
    QCOMPARE(env.messages.shown.first().title, QStringLiteral("Pellory Manager"));
    QCOMPARE(env.messages.shown.first().icon, Messages::Icon::Information);
    QCOMPARE(topAfter, top);
    QCOMPARE(bottomAfter, bottom);
    QCOMPARE(env.current(), before);

    // F9 with the same conditions: the same message, then the window.
    QVERIFY(showActive(&w));
    env.messages.clear();
    bool opened = false;
    whenModal<SearchWindow>([&](SearchWindow *) { opened = true; });
    // F9 finds again with the conditions already in the window. Here it shows the same refusal and
    // then opens the window to correct them.
    QTest::keyClick(&w, Qt::Key_F9);
    QVERIFY(opened);
    QCOMPARE(env.messages.texts(), QStringList{message});
    QCOMPARE(env.current(), before);
}

void TstSearch::refusedWithoutTheWindow()
{
    // What the window's own limits keep out is refused by the search too.
    SearchEnv env;
    env.w().nextEntry();
    SearchConditions c;
    // 31 characters is one more than the value box allows. The search refuses it on its own, with
    // no window involved.
    c.top = row(QStringLiteral("Author"), QStringLiteral("Like"), QString(31, QLatin1Char('x')));
    QCOMPARE(RegisterSearch::findFirst(env.session(), c), Outcome::Refused);
    // A field name is accepted only from the searchable list. Text that is not exactly a column
    // name is refused, even through findNext.
    c.top = row(QStringLiteral("Author; DROP TABLE Documents"), QStringLiteral("="), QStringLiteral("x"));
    QCOMPARE(RegisterSearch::findNext(env.session(), c), Outcome::Refused);
    // WebSite is a real column but is kept off the searchable list, as searchWindow also shows.
    c.top = row(QStringLiteral("WebSite"), QStringLiteral("="), QStringLiteral("x"));
    QCOMPARE(RegisterSearch::findPrevious(env.session(), c), Outcome::Refused);
    QCOMPARE(env.messages.texts(),
             (QStringList{QStringLiteral("A search string may hold at most 30 characters - shorten it"),
                          QStringLiteral("The field Author; DROP TABLE Documents cannot be searched - choose a field from the list"),
                          QStringLiteral("The field WebSite cannot be searched - choose a field from the list")}));
    // nextEntry moved from "Brien notes" to "O'Brien report", and none of the three refusals moved
    // it further.
    QCOMPARE(env.current(), QStringLiteral("O'Brien report"));
    QCOMPARE(env.storedCount(), 5);
}

void TstSearch::searchWindow()
{
    SearchEnv env;
    MainWindow &w = env.w();
    QVERIFY(showActive(&w));
    SearchWindow *first = nullptr;
    whenModal<SearchWindow>([&](SearchWindow *s) {
        first = s;
        QCOMPARE(s->objectName(), QStringLiteral("search"));
        QCOMPARE(s->windowTitle(), QStringLiteral("Search Options"));
        // The window has no close button, and equal minimum and maximum sizes fix its size.
        QVERIFY(!(s->windowFlags() & Qt::WindowCloseButtonHint));
        QCOMPARE(s->minimumSize(), s->maximumSize());
        // The column list, alphabetical, the same for both rows.
        QStringList columns;
        for (int i = 0; i < s->fieldBox(SearchWindow::Top)->count(); ++i)
            columns << s->fieldBox(SearchWindow::Top)->itemText(i);
        QCOMPARE(columns.size(), 33);
        QCOMPARE(columns.first(), QStringLiteral("Author"));
        QCOMPARE(columns.last(), QStringLiteral("Work_Station_File"));
        QStringList sorted = columns;
        // The field list must already be in case-insensitive alphabetical order, so sorting a copy
        // must leave it unchanged.
        std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        });
        QCOMPARE(columns, sorted);
        QVERIFY(columns.contains(QStringLiteral("Date_Issue_")));
        QVERIFY(!columns.contains(QStringLiteral("Date_Issue")));
        QVERIFY(!columns.contains(QStringLiteral("WebSite")));
        QCOMPARE(s->fieldBox(SearchWindow::Bottom)->count(), 33);
        for (auto r : {SearchWindow::Top, SearchWindow::Bottom}) {
            QCOMPARE(s->fieldBox(r)->currentText(), QStringLiteral("Document_Code_ISBN"));
            QCOMPARE(s->operatorBox(r)->currentText(), QStringLiteral("Like"));
            QCOMPARE(s->operatorBox(r)->count(), 2);
            QCOMPARE(s->valueField(r)->text(), QString());
            QCOMPARE(s->valueField(r)->maxLength(), 30);
        }
        QCOMPARE(s->joinBox()->currentText(), QStringLiteral("and"));
        // The joining word is drawn in red.
        QCOMPARE(s->joinBox()->palette().color(QPalette::ButtonText), QColor(Qt::red));
        QCOMPARE(s->dateHint()->text(), QStringLiteral("Note:- Enter Dates yyyy,mm,dd"));
        QVERIFY(s->dateHint()->isVisible());
        QVERIFY(s->dateHint()->geometry().top() > s->valueField(SearchWindow::Bottom)->geometry().bottom());
        // Lists are read by their names, with the item shown as the value.
        QCOMPARE(s->joinBox()->accessibleName(), QStringLiteral("Joining word"));
        QCOMPARE(QAccessible::queryAccessibleInterface(s->joinBox())->text(QAccessible::Value), QStringLiteral("and"));
        QCOMPARE(s->dateHint()->accessibleName(), QStringLiteral("Note:- Enter Dates yyyy,mm,dd"));

        // Nothing can be typed into a list: letters find an item, the
        // arrows, Home and End step through the choices.
        QComboBox *field = s->fieldBox(SearchWindow::Top);
        field->setFocus();
        // Typed letters select the matching item instead of entering text, so "Owner" picks that
        // column.
        QTest::keyClicks(field, QStringLiteral("Owner"));
        QCOMPARE(field->currentText(), QStringLiteral("Owner"));
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClick(field, Qt::Key_Backspace);
        QCOMPARE(field->currentText(), QStringLiteral("Owner"));
        QTest::keyClick(field, Qt::Key_Home);
        QCOMPARE(field->currentText(), field->itemText(0));
        QTest::keyClick(field, Qt::Key_Down);
        QCOMPARE(field->currentText(), field->itemText(1));
        // Down moves the join from "and" to "or". On the bottom operator, Down moves from "Like"
        // to "=", the only other choice.
        QTest::keyClick(s->joinBox(), Qt::Key_Down);
        QTest::keyClick(s->operatorBox(SearchWindow::Bottom), Qt::Key_Down);
        QTest::keyClicks(s->valueField(SearchWindow::Top), QStringLiteral("kept"));
        QCOMPARE(s->joinBox()->accessibleName(), QStringLiteral("Joining word"));
        QCOMPARE(s->joinBox()->currentText(), QStringLiteral("or"));
        QTest::mouseClick(s->cancelButton(), Qt::LeftButton);
        QVERIFY(!s->isVisible());
    });
    // Ctrl+O in the main window opens the search window, and the handler above runs while it is
    // shown.
    QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
    QVERIFY(first);
    const QString changedField = first->fieldBox(SearchWindow::Top)->currentText();
    // After Home and Down, the top field is the list's second item, which differs from the
    // default.
    QVERIFY(changedField != QStringLiteral("Document_Code_ISBN"));

    // Reopened: the same window, the conditions as they were left.
    whenModal<SearchWindow>([&](SearchWindow *s) {
        QCOMPARE(s, first);
        QCOMPARE(s->fieldBox(SearchWindow::Top)->currentText(), changedField);
        QCOMPARE(s->joinBox()->currentText(), QStringLiteral("or"));
        QCOMPARE(s->operatorBox(SearchWindow::Bottom)->currentText(), QStringLiteral("="));
        QCOMPARE(s->valueField(SearchWindow::Top)->text(), QStringLiteral("kept"));
        // The File menu's Cancel hides it too.
        for (QAction *a : s->findChildren<QAction *>())
            if (a->text() == QLatin1String("&Cancel"))
                a->trigger();
        QVERIFY(!s->isVisible());
    });
    // A hidden window is reused rather than rebuilt, so the pointer matches and the window has
    // been opened only once.
    w.showSearch();
    QCOMPARE(searchWindowOf(w), first);
    QCOMPARE(env.windows->opened.count(WindowKind::SearchOptions), 1);
    QVERIFY(env.messages.shown.isEmpty());
}

void TstSearch::findFirstFromTheWindow()
{
    SearchEnv env;
    MainWindow &w = env.w();
    QVERIFY(showActive(&w));
    // The search starts from Zeta, the last entry in title order.
    w.lastEntry();
    // No match: the query message, the window stays, the entry stays.
    bool stayed = false;
    whenModal<SearchWindow>([&](SearchWindow *s) {
        s->fieldBox(SearchWindow::Top)->setCurrentText(QStringLiteral("Author"));
        QTest::keyClicks(s->valueField(SearchWindow::Top), QStringLiteral("nobody"));
        // Return in the value box starts Find First. With no match, the window stays open for the
        // query to be changed.
        QTest::keyClick(s->valueField(SearchWindow::Top), Qt::Key_Return);
        stayed = s->isVisible();
    });
    w.showSearch();
    QVERIFY(stayed);
    QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("Entry not found reselect query")});
    QCOMPARE(env.messages.shown.first().icon, Messages::Icon::Query);
    QCOMPARE(env.messages.shown.first().buttons, Messages::Buttons::Ok);
    QCOMPARE(env.current(), QStringLiteral("Zeta"));

    // A match: the window hides and the main window shows the entry, the
    // first one in the order, whatever entry was shown before.
    env.messages.clear();
    bool hidden = false;
    whenModal<SearchWindow>([&](SearchWindow *s) {
        // setText replaces "nobody" rather than adding to it, as keyClicks would.
        s->valueField(SearchWindow::Top)->setText(QStringLiteral("brien"));
        // The File menu's Find First Entry (Ctrl+O in the window).
        QTest::keyClick(s, Qt::Key_O, Qt::ControlModifier);
        hidden = !s->isVisible();
    });
    w.showSearch();
    QVERIFY(hidden);
    QVERIFY(env.messages.shown.isEmpty());
    // Find First goes to the first match in the entry order, "Brien notes", not to the match
    // nearest to Zeta.
    QCOMPARE(env.current(), QStringLiteral("Brien notes"));
    QCOMPARE(env.line(QStringLiteral("Document_Title"))->text(), QStringLiteral("Brien notes"));
}

void TstSearch::findNextAndPreviousAtBothEnds()
{
    SearchEnv env;
    MainWindow &w = env.w();
    QVERIFY(showActive(&w));
    whenModal<SearchWindow>([&](SearchWindow *s) {
        s->fieldBox(SearchWindow::Top)->setCurrentText(QStringLiteral("Date_Issue_"));
        // "1998" matches only "Brien notes" (1998,12,03) and "O'Brien report" (1998,03,05), the
        // first and second entries in title order.
        QTest::keyClicks(s->valueField(SearchWindow::Top), QStringLiteral("1998"));
        QTest::mouseClick(s->findButton(), Qt::LeftButton);
    });
    w.showSearch();
    QVERIFY(showActive(&w));
    QCOMPARE(env.current(), QStringLiteral("Brien notes"));
    // F8 on the first match.
    QTest::keyClick(&w, Qt::Key_F8);
    QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("Previous entries not found - reselect query")});
    QCOMPARE(env.messages.shown.last().icon, Messages::Icon::Information);
    QCOMPARE(env.messages.shown.last().title, QStringLiteral("Pellory Manager"));
    QCOMPARE(env.current(), QStringLiteral("Brien notes"));
    env.messages.clear();
    QTest::keyClick(&w, Qt::Key_F9);
    QCOMPARE(env.current(), QStringLiteral("O'Brien report"));
    QVERIFY(env.messages.shown.isEmpty());
    // F9 on the last match.
    QTest::keyClick(&w, Qt::Key_F9);
    QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("Further entries not found - reselect query")});
    QCOMPARE(env.messages.shown.last().icon, Messages::Icon::Information);
    QCOMPARE(env.current(), QStringLiteral("O'Brien report"));
    QTest::keyClick(&w, Qt::Key_F8);
    QCOMPARE(env.current(), QStringLiteral("Brien notes"));
    // From an entry that does not match, the walk goes on from it.
    w.lastEntry();
    QTest::keyClick(&w, Qt::Key_F8);
    QCOMPARE(env.current(), QStringLiteral("O'Brien report"));
}

void TstSearch::f9BeforeTheWindowWasShown()
{
    SearchEnv env;
    MainWindow &w = env.w();
    QVERIFY(showActive(&w));
    w.nextEntry();
    SearchWindow *opened = nullptr;
    whenModal<SearchWindow>([&](SearchWindow *s) { opened = s; });
    // Before any conditions exist, F9 reports the missing search string and then opens the window
    // with an empty top value.
    QTest::keyClick(&w, Qt::Key_F9);
    QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("Enter Search String First")});
    QVERIFY(opened);
    QCOMPARE(opened->valueField(SearchWindow::Top)->text(), QString());
    QCOMPARE(env.current(), QStringLiteral("O'Brien report"));
    // The window made then is the one kept.
    QVERIFY(showActive(&w));
    env.messages.clear();
    whenModal<SearchWindow>([&](SearchWindow *s) { QCOMPARE(s, opened); });
    // F8 behaves the same way, and it reuses the window F9 created rather than creating a second
    // one.
    QTest::keyClick(&w, Qt::Key_F8);
    QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("Enter Search String First")});
    QCOMPARE(env.windows->opened.count(WindowKind::SearchOptions), 1);
}

void TstSearch::findFollowsTheEntryOrderAndSaves()
{
    SearchEnv env;
    MainWindow &w = env.w();
    QVERIFY(showActive(&w));
    // Reordering by Author moves to the first entry in that order. An empty author sorts first,
    // and the apostrophe in O'Brien sorts before the "b" of obrien.
    env.session().reorder(QStringLiteral("Author"));
    // Author order: "", A*B, O'Brien, obrien, Smith.
    QCOMPARE(env.current(), QStringLiteral("Zeta"));
    SearchConditions c;
    // "a" occurs in Manual, manual and Drawing but not in Policy, so Zeta is skipped. The matches
    // follow the Author order: Star card, O'Brien report, Brien notes, Pump 7 drawing.
    c.top = row(QStringLiteral("Document_Type"), QStringLiteral("Like"), QStringLiteral("a"));
    QCOMPARE(RegisterSearch::findFirst(env.session(), c), Outcome::Found);
    QCOMPARE(env.current(), QStringLiteral("Star card"));
    // What was typed is saved when a find leaves the entry.
    QTest::keyClicks(env.line(QStringLiteral("Revision")), QStringLiteral("B"));
    QCOMPARE(RegisterSearch::findNext(env.session(), c), Outcome::Found);
    QCOMPARE(env.current(), QStringLiteral("O'Brien report"));
    QCOMPARE(env.stored(env.id(QStringLiteral("Star card")), QStringLiteral("Revision")), QStringLiteral("B"));
    QCOMPARE(RegisterSearch::findNext(env.session(), c), Outcome::Found);
    QCOMPARE(env.current(), QStringLiteral("Brien notes"));
    QCOMPARE(RegisterSearch::findPrevious(env.session(), c), Outcome::Found);
    QCOMPARE(env.current(), QStringLiteral("O'Brien report"));
}

void TstSearch::goTo_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("found");     // empty: stays
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("query");        // the message's icon
    // The entry number is the ID. Entry 4 is "Pump 7 drawing", and blanks around the digits are
    // ignored.
    QTest::newRow("number") << "4" << "Pump 7 drawing" << "" << false;
    QTest::newRow("blanks around it") << "  3 " << "Star card" << "" << false;
    QTest::newRow("empty") << "" << "" << "Enter an Entry Number First" << false;
    QTest::newRow("blanks only") << "   " << "" << "Enter an Entry Number First" << false;
    QTest::newRow("text") << "abc" << "" << "Entry Number abc is not a number - type the digits of the entry number only" << false;
    QTest::newRow("number and more") << "3 or 1=1" << "" << "Entry Number 3 or 1=1 is not a number - type the digits of the entry number only" << false;
    QTest::newRow("quote") << "3'" << "" << "Entry Number 3' is not a number - type the digits of the entry number only" << false;
    // The message quotes the number exactly as typed, blanks included. A number with no entry gets
    // a Query icon, while input that is not a number gets Information.
    QTest::newRow("no such number, blanks quoted") << " 99 " << "" << "Entry Number  99  not found" << true;
    QTest::newRow("deleted number") << "2" << "" << "Entry Number 2 not found" << true;
    // Twenty digits are still treated as a number and reported as not found, not as invalid input.
    QTest::newRow("too large for any entry") << "99999999999999999999" << "" << "Entry Number 99999999999999999999 not found" << true;
}

void TstSearch::goTo()
{
    QFETCH(QString, typed);
    QFETCH(QString, found);
    QFETCH(QString, message);
    QFETCH(bool, query);
    SearchEnv env;
    MainWindow &w = env.w();
    QVERIFY(showActive(&w));
    {
        // Entry 2 is deleted by another workstation after the register was read.
        Database other(env.fixture.dataFile(QStringLiteral("Document.MDB")));
        // A second connection deletes "Brien notes" after the window has read the register. Go to
        // entry 2 must then look in the file rather than in what the window holds.
        other.exec(QStringLiteral("DELETE FROM Documents WHERE ID = 2"));
    }
    // Zeta is the starting entry, and every refused input must leave it shown.
    w.lastEntry();
    bool open = false;
    QString left;
    whenModal<GotoDialog>([&](GotoDialog *g) {
        QCOMPARE(g->objectName(), QStringLiteral("gotorec"));
        QCOMPARE(g->windowTitle(), QStringLiteral("Goto ID Number"));
        QVERIFY(!(g->windowFlags() & Qt::WindowCloseButtonHint));
        QTest::keyClicks(g->numberField(), typed);
        QTest::mouseClick(g->gotoButton(), Qt::LeftButton);
        open = g->isVisible();
        left = g->numberField()->text();
    });
    // Ctrl+G opens the Goto window, which the handler above fills in and submits.
    QTest::keyClick(&w, Qt::Key_G, Qt::ControlModifier);
    if (found.isEmpty()) {
        QVERIFY(open);
        QCOMPARE(left, typed);
        QCOMPARE(env.messages.texts(), QStringList{message});
        QCOMPARE(env.messages.shown.first().title, QStringLiteral("Pellory Manager"));
        QCOMPARE(env.messages.shown.first().icon, query ? Messages::Icon::Query : Messages::Icon::Information);
        QCOMPARE(env.messages.shown.first().buttons, Messages::Buttons::Ok);
        QCOMPARE(env.current(), QStringLiteral("Zeta"));
    } else {
        QVERIFY(!open);
        QVERIFY(env.messages.shown.isEmpty());
        QCOMPARE(env.current(), found);
        // The entry-number label shows the digits without the typed blanks.
        QCOMPARE(w.findChild<QLabel *>("EntryNumber")->text(), typed.trimmed());
    }
    // Four entries remain after the deletion, and the Goto attempts stored nothing.
    QCOMPARE(env.storedCount(), 4);
}

void TstSearch::reorder()
{
    SearchEnv env;
    MainWindow &w = env.w();
    QVERIFY(showActive(&w));
    w.lastEntry();
    // The owner is typed on Zeta without saving. Reordering must store it, as the later check by
    // Zeta's ID shows.
    QTest::keyClicks(env.line(QStringLiteral("Owner")), QStringLiteral("Kim"));
    ChangeOrderDialog *dialog = nullptr;
    whenModal<ChangeOrderDialog>([&](ChangeOrderDialog *d) {
        dialog = d;
        QCOMPARE(d->objectName(), QStringLiteral("changeor"));
        QCOMPARE(d->windowTitle(), QStringLiteral("Change Database Order"));
        QVERIFY(d->windowFlags() & Qt::WindowCloseButtonHint);
        QStringList columns;
        for (int i = 0; i < d->columnBox()->count(); ++i)
            columns << d->columnBox()->itemText(i);
        // The ten columns offered for ordering, which is the same set orderFailureKeepsTheRegister
        // refers to as the ten.
        QCOMPARE(columns, (QStringList{"Author", "Document_Code_ISBN", "Document_Title", "Document_Type",
                                       "Issuing_Authority", "Location_Building", "Office_Department", "On_Loan",
                                       "On_Loan_To_Company", "On_Loan_To_Name"}));
        QCOMPARE(d->columnBox()->currentText(), QStringLiteral("Document_Title"));
        QCOMPARE(d->columnBox()->accessibleName(), QStringLiteral("Order Database Using Field"));
        d->columnBox()->setFocus();
        QTest::keyClicks(d->columnBox(), QStringLiteral("On"));
        QCOMPARE(d->columnBox()->currentText(), QStringLiteral("On_Loan"));
        QTest::keyClick(d->columnBox(), Qt::Key_Home);
        // Home selects Author, Down moves to the next item and Up returns, leaving Author chosen
        // for the reorder.
        QTest::keyClick(d->columnBox(), Qt::Key_Down);
        QTest::keyClick(d->columnBox(), Qt::Key_Up);
        QCOMPARE(d->columnBox()->currentText(), QStringLiteral("Author"));
        QTest::mouseClick(d->reorderButton(), Qt::LeftButton);
        QVERIFY(!d->isVisible());
    });
    w.action(QStringLiteral("&Tools"), QStringLiteral("&Change Entry Order"))->trigger();
    QVERIFY(dialog);
    // Unlike the search window, this dialog is not kept. It no longer exists as a child after it
    // closes.
    QVERIFY(!w.findChild<ChangeOrderDialog *>());   // destroyed when it closed
    QCOMPARE(env.state.OrderField, QStringLiteral("Author"));
    QCOMPARE(env.current(), QStringLiteral("Zeta"));           // empty author first
    QCOMPARE(env.stored(env.id(QStringLiteral("Zeta")), QStringLiteral("Owner")), QStringLiteral("Kim"));
    w.nextEntry();
    // In Author order, Zeta (empty author) is followed by Star card (A*B).
    QCOMPARE(env.current(), QStringLiteral("Star card"));
    QVERIFY(env.messages.shown.isEmpty());

    // Again by the same column, with Return while the list has the focus:
    // back on the first entry.
    w.lastEntry();
    whenModal<ChangeOrderDialog>([&](ChangeOrderDialog *d) {
        QCOMPARE(d->columnBox()->currentText(), QStringLiteral("Author"));
        d->columnBox()->setFocus();
        QTest::keyClick(d->columnBox(), Qt::Key_Return);
        QVERIFY(!d->isVisible());
    });
    w.changeOrder();
    QCOMPARE(env.current(), QStringLiteral("Zeta"));

    // Cancel, Escape in the list (or the close box) change nothing.
    for (const bool escape : {false, true}) {
        // This starts on Star card, the second entry in Author order. Cancel and Escape must leave
        // both the column and the entry as they were.
        w.firstEntry();
        w.nextEntry();
        whenModal<ChangeOrderDialog>([&](ChangeOrderDialog *d) {
            d->columnBox()->setFocus();
            QTest::keyClick(d->columnBox(), Qt::Key_Down);
            if (escape)
                QTest::keyClick(d->columnBox(), Qt::Key_Escape);
            else
                QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
            QVERIFY(!d->isVisible());
        });
        w.changeOrder();
        QCOMPARE(env.state.OrderField, QStringLiteral("Author"));
        QCOMPARE(env.current(), QStringLiteral("Star card"));
    }

    // Every order column lands on its first entry.
    for (const QString &column : RegisterSession::orderColumns()) {
        env.session().reorder(column);
        QCOMPARE(env.session().source().recordset()->position(), 0);
        QCOMPARE(env.session().source().recordSource().orderBy, column);
    }
    // A new run starts in title order whatever was chosen.
    SearchEnv again;
    QCOMPARE(again.state.OrderField, QStringLiteral("Document_Title"));
    QCOMPARE(again.current(), QStringLiteral("Brien notes"));
}

void TstSearch::updateOrderPlacesNewEntries()
{
    SearchEnv env;
    MainWindow &w = env.w();
    env.session().reorder(QStringLiteral("Author"));
    // An entry added now stands last until the register is read again.
    env.session().addEntry({QStringLiteral("New one"), QStringLiteral("T"), QStringLiteral("F"),
                            QStringLiteral("R"), QStringLiteral("C")});
    // The leading blanks are stored with the author. They place the entry after Zeta's empty
    // author and before "A*B" once the register is re-read.
    env.line(QStringLiteral("Author"))->setText(QStringLiteral("  aardvark"));
    w.firstEntry();
    QCOMPARE(env.current(), QStringLiteral("Zeta"));
    w.lastEntry();
    QCOMPARE(env.current(), QStringLiteral("New one"));
    // An edit typed just before is kept too.
    QTest::keyClicks(env.line(QStringLiteral("Revision")), QStringLiteral("2"));
    // Update Entry Order saves the Revision typed on the new entry and re-reads the register in
    // the current column. It shows the first entry afterwards.
    w.action(QStringLiteral("&Tools"), QStringLiteral("&Update Entry Order"))->trigger();
    QCOMPARE(env.current(), QStringLiteral("Zeta"));
    w.nextEntry();
    QCOMPARE(env.current(), QStringLiteral("New one"));
    QCOMPARE(env.storedByTitle(QStringLiteral("New one"), QStringLiteral("Revision")), QStringLiteral("2"));
    QCOMPARE(env.state.OrderField, QStringLiteral("Author"));
    QVERIFY(env.messages.shown.isEmpty());
}

void TstSearch::orderFailureKeepsTheRegister()
{
    SearchEnv env;
    MainWindow &w = env.w();
    QVERIFY(showActive(&w));
    w.nextEntry();
    // A column outside the ten is refused; nothing moves.
    QVERIFY(!w.guarded([&] { env.session().reorder(QStringLiteral("Order_Number")); }));
    QCOMPARE(env.state.OrderField, QStringLiteral("Document_Title"));
    QCOMPARE(env.current(), QStringLiteral("O'Brien report"));
    // A save that fails (the register is locked by another program) stops
    // the reorder before anything is read again: the order, the entry and
    // what was typed all stay.
    QTest::keyClicks(env.line(QStringLiteral("Owner")), QStringLiteral("Kim"));
    {
        Database other(env.fixture.dataFile(QStringLiteral("Document.MDB")));
        // A zero lock wait for this connection, then an uncommitted update to entry 5, leaves rows
        // locked while the transaction stays open.
        setLockWait(other, 0);
        other.beginTrans();
        other.exec(QStringLiteral("UPDATE Documents SET Revision = 'x' WHERE ID = 5"));
        // The session's own connection gets a lock wait of 100. Its save before the reorder fails,
        // and that failure shows exactly one message.
        setLockWait(*env.session().source().database(), 100);
        env.messages.clear();
        QVERIFY(!w.guarded([&] { env.session().reorder(QStringLiteral("Author")); }));
        QCOMPARE(env.messages.shown.size(), 1);
        // Rolling back releases the lock and discards the competing update to entry 5.
        other.rollback();
    }
    QCOMPARE(env.state.OrderField, QStringLiteral("Document_Title"));
    QCOMPARE(env.current(), QStringLiteral("O'Brien report"));
    QCOMPARE(env.line(QStringLiteral("Owner"))->text(), QStringLiteral("Kim"));
    // Once the lock is gone, leaving the entry saves "Kim", which was kept in the field after the
    // failed reorder.
    w.nextEntry();
    QCOMPARE(env.stored(env.id(QStringLiteral("O'Brien report")), QStringLiteral("Owner")), QStringLiteral("Kim"));
}

// Creates the application and runs every test slot in TstSearch.
QTEST_MAIN(TstSearch)
#include "tst_search.moc"
