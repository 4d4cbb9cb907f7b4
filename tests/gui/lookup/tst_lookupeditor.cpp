// SPDX-License-Identifier: GPL-3.0-or-later
// The lookup table editor, opened from the pick list's Edit List on the
// rows the pick list has loaded; what it stores and what the pick list
// offers afterwards.

#include "fixtures/lookuptestsupport.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>

class TstLookupEditor : public QObject {
    Q_OBJECT
private slots:
    void opensOnLoadedRows();
    void limitLabel_data();
    void limitLabel();
    void menusAndToolBar();
    void addRule_data();
    void addRule();
    void addedValueOffered();
    void emptyEntry();
    void deleteEntry_data();
    void deleteEntry();
    void lastEntryCannotBeDeleted();
    void closingSaves_data();
    void closingSaves();
    void changedElsewhere_data();
    void changedElsewhere();
    void rowsKeepWhoTheyAre_data();
    void rowsKeepWhoTheyAre();
    void editorCannotOpen();
};

namespace {

// Opens the pick list for key, types limit, opens the editor with Edit List
// and runs action on it (an editor the action leaves open is then closed
// without saving). Then after runs on the pick list, reloaded, and the
// pick list is closed unless after closed it.
template <typename F, typename G>
void withEditor(LookupEnv &env, const QString &key, const QString &limit, F action, G after)
{
    // Both handlers are registered before their clicks: clicking the pick button runs the pick
    // list modally, and clicking Edit List runs the editor modally, so neither click returns until
    // its window closes. The after step therefore runs once the editor has closed and the pick
    // list has reloaded.
    whenModal<PickListDialog>([&](PickListDialog *d) {
        QTest::keyClicks(d->limitField(), limit);
        whenModal<LookupEditor>([&](LookupEditor *e) { action(e); });
        QTest::mouseClick(d->editButton(), Qt::LeftButton);
        after(d);
    });
    QTest::mouseClick(env.pickButton(key), Qt::LeftButton);
}

// Same, with nothing to do on the pick list afterwards.
template <typename F>
void withEditor(LookupEnv &env, const QString &key, const QString &limit, F action)
{
    withEditor(env, key, limit, action, [](PickListDialog *) {});
}

// Stored out of order; the editor and the pick list show them sorted as Adams, Baker, Clark, so
// the first Next from the start lands on Baker.
const QStringList kOwners = {QStringLiteral("Clark"), QStringLiteral("Adams"), QStringLiteral("Baker")};

} // namespace

void TstLookupEditor::opensOnLoadedRows()
{
    LookupEnv env;
    // The limit "Sm" keeps three of the five authors, and its matching ignores case: Small, smith
    // and Smythe, in that order, which is sorted without regard to case.
    env.setTable(QStringLiteral("Author"), {QStringLiteral("Smythe"), QStringLiteral("Jones"), QStringLiteral("smith"),
                                            QStringLiteral("Adams"), QStringLiteral("Small")});
    QString title;
    QStringList walked;
    int count = -1, maxLength = -1;
    QStringList messages;
    withEditor(env, QStringLiteral("Box_Text7"), QStringLiteral("Sm"), [&](LookupEditor *e) {
        title = e->windowTitle();
        count = e->session().count();
        maxLength = e->dataField()->maxLength();
        walked << editorValue(e);
        // From Small, three Ctrl+N presses reach smith, then Smythe, and the third goes past the
        // last entry: a "No Further Entries" message, and the editor stays on Smythe.
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(e->dataField(), Qt::Key_N, Qt::ControlModifier);
            walked << editorValue(e);
        }
        // Past the last: told, and still on the last.
        QTest::keyClick(e->dataField(), Qt::Key_F, Qt::ControlModifier);
        walked << editorValue(e);
        // Ctrl+F has already gone to Small, so Ctrl+P finds nothing before it and gives "No
        // Previous Entries".
        QTest::keyClick(e->dataField(), Qt::Key_P, Qt::ControlModifier);
        walked << editorValue(e);
        QTest::keyClick(e->dataField(), Qt::Key_L, Qt::ControlModifier);
        walked << editorValue(e);
        messages = env.messages.texts();
        QCOMPARE(env.messages.shown.first().title, QStringLiteral("Information"));
        QCOMPARE(env.messages.shown.first().icon, Messages::Icon::Information);
        // An edit reaches the table as soon as the editor leaves the entry.
        e->dataField()->selectAll();
        QTest::keyClicks(e->dataField(), QStringLiteral("Smythe-Jones"));
        // Tool button 2 is First. Leaving the edited entry writes it at once, and an edited
        // entry's Vorne column stays empty, while added entries get "Add".
        QTest::mouseClick(e->toolButtons().at(2), Qt::LeftButton);   // First
        QCOMPARE(env.lookupColumn(QStringLiteral("Author"), QStringLiteral("Smythe-Jones"), QStringLiteral("Vorne")),
                 QString());
    });
    QCOMPARE(title, QStringLiteral("Data List Editor"));
    QCOMPARE(count, 3);
    // The authors' list, Box_Text7, allows 35 characters.
    QCOMPARE(maxLength, 35);
    QCOMPARE(walked, (QStringList{"Small", "smith", "Smythe", "Smythe", "Small", "Small", "Smythe"}));
    QCOMPARE(messages, (QStringList{"No Further Entries", "No Previous Entries"}));
    // Only Smythe changed; the limit never hid the other rows, which stay in the table.
    QCOMPARE(env.lookupValues(QStringLiteral("Author")),
             (QStringList{"Adams", "Jones", "Small", "smith", "Smythe-Jones"}));
}

// Each pick-list key has its own limit on an entry's length.
void TstLookupEditor::limitLabel_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("maxLength");
    QTest::newRow("keywords") << "Box_Text10" << 18;
    QTest::newRow("issuing authorities") << "Box_Text20" << 40;
    QTest::newRow("authors") << "Box_Text7" << 35;
}

void TstLookupEditor::limitLabel()
{
    QFETCH(QString, key);
    QFETCH(int, maxLength);
    LookupEnv env;
    QString label, readLabel;
    int fieldLimit = -1;
    QString typed;
    withEditor(env, key, QString(), [&](LookupEditor *e) {
        label = e->limitLabel()->text();
        readLabel = e->limitLabel()->accessibleName();
        fieldLimit = e->dataField()->maxLength();
        e->dataField()->clear();
        // Typing 50 characters stops at the limit, so the typed text is exactly maxLength long.
        QTest::keyClicks(e->dataField(), QString(50, QLatin1Char('w')));
        typed = e->dataField()->text();
    });
    // The label shows the limit, and its accessible name reads the same text.
    const QString expected = QStringLiteral("%1 (Maximum Characters Allowed)").arg(maxLength);
    QCOMPARE(label, expected);
    QCOMPARE(readLabel, expected);
    QCOMPARE(fieldLimit, maxLength);
    QCOMPARE(typed.size(), maxLength);
}

void TstLookupEditor::menusAndToolBar()
{
    LookupEnv env;
    env.setTable(QStringLiteral("Owner"), kOwners);
    QList<QStringList> menus;
    QStringList tools;
    QStringList toolKeys;
    QString afterNextTool;
    withEditor(env, QStringLiteral("Box_Text19"), QString(), [&](LookupEditor *e) {
        for (QAction *m : e->menuBar()->actions()) {
            // Each menu becomes its title followed by its commands as "text<Tab>shortcut";
            // separators are written as "-".
            QStringList got{m->text()};
            for (QAction *a : m->menu()->actions())
                got << (a->isSeparator() ? QStringLiteral("-")
                                         : a->text() + QLatin1Char('\t')
                                               + a->shortcut().toString(QKeySequence::PortableText));
            menus << got;
        }
        // The buttons run in a fixed order: 0 Close, 1 Add, 2 First, 3 Previous, 4 Next, 5 Last, 6
        // Delete. The other tests click them by these indexes.
        for (QToolButton *b : e->toolButtons()) {
            QVERIFY(!b->icon().isNull());
            QCOMPARE(b->accessibleName(), b->toolTip());
            tools << b->toolTip();
            // Its menu command's key, told to the screen reader, since the
            // button takes no focus.
            QCOMPARE(b->focusPolicy(), Qt::NoFocus);
            toolKeys << b->accessibleDescription();
        }
        // Close stands alone at the left.
        QVERIFY(e->toolButtons().at(1)->x() - e->toolButtons().at(0)->geometry().right()
                > e->toolButtons().at(2)->x() - e->toolButtons().at(1)->geometry().right());
        // Next from the first entry, Adams, goes to Baker.
        QTest::mouseClick(e->toolButtons().at(4), Qt::LeftButton);
        afterNextTool = editorValue(e);
        QTest::mouseClick(e->toolButtons().at(0), Qt::LeftButton);
        QVERIFY(!e->isVisible());
    });
    QCOMPARE(menus, (QList<QStringList>{
                        {"&File", "&Close\tCtrl+E"},
                        {"&Controls", "&Add a Entry\tCtrl+A", "-", "&First Entry\tCtrl+F", "&Previous Entry\tCtrl+P",
                         "&Next Entry\tCtrl+N", "&Last Entry\tCtrl+L", "-", "&Delete Entry\tCtrl+D"},
                    }));
    QCOMPARE(tools, (QStringList{"Close", "Add a Entry", "First Entry", "Previous Entry", "Next Entry", "Last Entry",
                                 "Delete Entry"}));
    QCOMPARE(toolKeys, (QStringList{"Ctrl+E", "Ctrl+A", "Ctrl+F", "Ctrl+P", "Ctrl+N", "Ctrl+L", "Ctrl+D"}));
    QCOMPARE(afterNextTool, QStringLiteral("Baker"));
}

void TstLookupEditor::addRule_data()
{
    // The limit is 600 entries in the limited list: with 600 an add makes 601 and is allowed,
    // while with 601 it is refused.
    QTest::addColumn<int>("entries");   // in the limited list
    QTest::addColumn<bool>("added");
    QTest::newRow("600 entries: added") << 600 << true;
    QTest::newRow("601 entries: refused") << 601 << false;
}

void TstLookupEditor::addRule()
{
    QFETCH(int, entries);
    QFETCH(bool, added);
    LookupEnv env;
    QStringList values;
    for (int i = 0; i < entries; ++i)
        values << QStringLiteral("Sm%1").arg(i, 4, 10, QLatin1Char('0'));
    for (int i = 0; i < 50; ++i)
        values << QStringLiteral("Zz%1").arg(i);   // outside the limit: not counted
    // The 50 "Zz" rows fall outside the limit "sm" and are not counted, but they stay in the
    // table: the stored counts are entries + 50, plus one when the add succeeds.
    env.setTable(QStringLiteral("Keywords"), values);
    int countAfter = -1;
    QString current;
    bool focusInData = false;
    QStringList offered;
    withEditor(
        env, QStringLiteral("Box_Text10"), QStringLiteral("sm"),
        [&](LookupEditor *e) {
            QCOMPARE(e->session().count(), entries);
            // When allowed, Ctrl+A starts an empty entry with the focus in its data field; when
            // refused, it shows a message and moves to the last entry.
            QTest::keyClick(e->dataField(), Qt::Key_A, Qt::ControlModifier);
            countAfter = e->session().count();
            current = editorValue(e);
            focusInData = QApplication::focusWidget() == e->dataField();
            if (added) {
                QTest::keyClicks(e->dataField(), QStringLiteral("Sm new"));
                e->action(QStringLiteral("&File"), QStringLiteral("&Close"))->trigger();
            }
        },
        [&](PickListDialog *d) { offered = shownValues(d); });
    if (added) {
        QVERIFY(env.messages.shown.isEmpty());
        QCOMPARE(countAfter, entries + 1);
        QCOMPARE(current, QString());
        QVERIFY(focusInData);
        QCOMPARE(env.lookupCount(QStringLiteral("Keywords")), entries + 51);
        QCOMPARE(env.lookupColumn(QStringLiteral("Keywords"), QStringLiteral("Sm new"), QStringLiteral("Vorne")),
                 QStringLiteral("Add"));
        QVERIFY(offered.contains(QStringLiteral("Sm new")));
    } else {
        QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("Maximum Number of Entries of 600 Exceeded")});
        QCOMPARE(env.messages.shown.first().title, QStringLiteral("Pellory Manager"));
        QCOMPARE(countAfter, entries);
        QCOMPARE(current, values.at(entries - 1));   // moved to the last entry
        QCOMPARE(env.lookupCount(QStringLiteral("Keywords")), entries + 50);
    }
}

void TstLookupEditor::addedValueOffered()
{
    LookupEnv env;
    env.setTable(QStringLiteral("Author"), {QStringLiteral("Adams"), QStringLiteral("Young")});
    // An apostrophe and a percent sign, which must be stored and offered exactly as typed.
    const QString value = QStringLiteral("O'Neil 100%");
    QStringList offered;
    withEditor(
        env, QStringLiteral("Box_Text7"), QString(),
        [&](LookupEditor *e) {
            QTest::mouseClick(e->toolButtons().at(1), Qt::LeftButton);   // Add
            QTest::keyClicks(e->dataField(), value);
            QTest::keyClicks(e->notesField(), QStringLiteral("Joined in May"));
            // Ctrl+E from the notes field closes the editor and saves both the value and its note.
            QTest::keyClick(e->notesField(), Qt::Key_E, Qt::ControlModifier);   // Close
            QVERIFY(!e->isVisible());
        },
        [&](PickListDialog *d) {
            offered = shownValues(d);
            // Row 1 of the reloaded list is the new value, sorted between Adams and Young;
            // clicking it puts the value into the Author line.
            clickRow(d, 1);
        });
    QCOMPARE(offered, (QStringList{"Adams", value, "Young"}));
    QCOMPARE(env.line(QStringLiteral("Author"))->text(), value);
    QCOMPARE(env.lookupColumn(QStringLiteral("Author"), value, QStringLiteral("Description")),
             QStringLiteral("Joined in May"));
    QCOMPARE(env.lookupColumn(QStringLiteral("Author"), value, QStringLiteral("Vorne")), QStringLiteral("Add"));
    QVERIFY(env.messages.shown.isEmpty());
}

void TstLookupEditor::emptyEntry()
{
    // A new entry left empty is kept as an empty value: the table stays
    // whole, the pick list shows an empty row and will not transfer it.
    LookupEnv env;
    env.state.CurrentUser = QStringLiteral("Roro");
    env.setTable(QStringLiteral("Owner"), kOwners);
    QLineEdit *owner = env.line(QStringLiteral("Owner"));
    owner->setText(QStringLiteral("Kept"));
    QStringList offered;
    bool stillOpen = false;
    withEditor(
        env, QStringLiteral("Box_Text19"), QString(),
        [&](LookupEditor *e) {
            // Ctrl+A then Ctrl+E closes at once, so the new entry is saved with an empty value and
            // an Add mark.
            QTest::keyClick(e->dataField(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(e->dataField(), Qt::Key_E, Qt::ControlModifier);
        },
        [&](PickListDialog *d) {
            offered = shownValues(d);
            // Row 0 is the empty value, which sorts first; clicking it is refused with a message,
            // the pick list stays open, and the Owner line keeps "Kept".
            clickRow(d, 0);
            stillOpen = d->isVisible();
        });
    QCOMPARE(offered, (QStringList{"", "Adams", "Baker", "Clark"}));
    QCOMPARE(env.lookupCount(QStringLiteral("Owner")), 4);
    QCOMPARE(env.lookupColumn(QStringLiteral("Owner"), QStringLiteral(""), QStringLiteral("Vorne")), QStringLiteral("Add"));
    QVERIFY(stillOpen);
    QCOMPARE(env.messages.texts(), QStringList{QStringLiteral(" Roro - Select item from the List first")});
    QCOMPARE(owner->text(), QStringLiteral("Kept"));
}

void TstLookupEditor::deleteEntry_data()
{
    QTest::addColumn<QString>("level");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<bool>("deleted");
    // Only the exact levels "Administrator" and "Edit Delete" may delete, and case counts:
    // "administrator" is refused. Even a permitted delete is dropped when its confirmation is
    // cancelled.
    QTest::newRow("Administrator") << "Administrator" << true << true;
    QTest::newRow("Edit Delete") << "Edit Delete" << true << true;
    QTest::newRow("Administrator, cancelled") << "Administrator" << false << false;
    QTest::newRow("Edit Loan") << "Edit Loan" << true << false;
    QTest::newRow("Edit") << "Edit" << true << false;
    QTest::newRow("no level") << "" << true << false;
    QTest::newRow("administrator in lower case") << "administrator" << true << false;
}

void TstLookupEditor::deleteEntry()
{
    QFETCH(QString, level);
    QFETCH(bool, confirm);
    QFETCH(bool, deleted);
    LookupEnv env;
    env.state.CurrentLevel = level;
    env.state.CurrentUser = QStringLiteral("Roro");
    env.setTable(QStringLiteral("Owner"), kOwners);
    // The one scripted answer serves the delete confirmation: Ok deletes and Cancel keeps the
    // entry.
    env.messages.answers = {confirm ? Messages::Answer::Ok : Messages::Answer::Cancel};
    QString after;
    QStringList offered;
    withEditor(
        env, QStringLiteral("Box_Text19"), QString(),
        [&](LookupEditor *e) {
            // On the last entry, with an edit pending.
            QTest::keyClick(e->dataField(), Qt::Key_L, Qt::ControlModifier);
            QTest::keyClicks(e->notesField(), QStringLiteral("noted"));
            QTest::keyClick(e->dataField(), Qt::Key_D, Qt::ControlModifier);
            after = editorValue(e);
            e->closeEditor();
        },
        [&](PickListDialog *d) { offered = shownValues(d); });
    // Permitted levels get the warning with Ok and Cancel, whatever the answer; the others get the
    // password message and no confirmation.
    const bool passed = level == QLatin1String("Administrator") || level == QLatin1String("Edit Delete");
    if (passed) {
        QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("Delete Current Record")});
        QCOMPARE(env.messages.shown.first().title, QStringLiteral("Warning"));
        QCOMPARE(env.messages.shown.first().icon, Messages::Icon::Stop);
        QCOMPARE(env.messages.shown.first().buttons, Messages::Buttons::OkCancel);
    } else {
        QCOMPARE(env.messages.texts(), QStringList{QStringLiteral(" Roro - Your password does not allow deletions")});
        QCOMPARE(env.messages.shown.first().title, QStringLiteral("Pellory Manager"));
    }
    // Deleted only when the level is permitted and the answer is Ok.
    if (deleted) {
        // The first entry, not the neighbour of the deleted one.
        QCOMPARE(after, QStringLiteral("Adams"));
        QCOMPARE(env.lookupValues(QStringLiteral("Owner")), (QStringList{"Adams", "Baker"}));
        QCOMPARE(offered, (QStringList{"Adams", "Baker"}));
    } else {
        // In each case where the entry is kept, the editor stays on Clark and the pending note is
        // saved when the editor closes.
        QCOMPARE(after, QStringLiteral("Clark"));
        QCOMPARE(env.lookupValues(QStringLiteral("Owner")), (QStringList{"Adams", "Baker", "Clark"}));
        QCOMPARE(env.lookupColumn(QStringLiteral("Owner"), QStringLiteral("Clark"), QStringLiteral("Description")),
                 QStringLiteral("noted"));
    }
}

void TstLookupEditor::lastEntryCannotBeDeleted()
{
    // The list limited to one entry: that one is the last, although the
    // table holds more.
    LookupEnv env;
    env.setTable(QStringLiteral("Owner"), kOwners);
    // The limit "b" leaves Baker alone in the list, so the delete is refused even though the table
    // holds three rows.
    withEditor(env, QStringLiteral("Box_Text19"), QStringLiteral("b"), [&](LookupEditor *e) {
        QCOMPARE(e->session().count(), 1);
        // Tool button 6 is Delete.
        QTest::mouseClick(e->toolButtons().at(6), Qt::LeftButton);   // Delete
        QCOMPARE(editorValue(e), QStringLiteral("Baker"));
    });
    QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("LAST RECORD CAN NOT BE DELETED")});
    QCOMPARE(env.messages.shown.first().title, QStringLiteral("Information"));
    QCOMPARE(env.messages.shown.first().icon, Messages::Icon::Query);
    QCOMPARE(env.messages.shown.first().buttons, Messages::Buttons::Ok);
    QCOMPARE(env.lookupCount(QStringLiteral("Owner")), 3);
}

void TstLookupEditor::closingSaves_data()
{
    QTest::addColumn<QString>("how");
    // Each way of closing must save the pending edit and show no message.
    QTest::newRow("tool bar") << "tool";
    QTest::newRow("File menu") << "menu";
    QTest::newRow("Ctrl+E") << "key";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("close box") << "box";
}

void TstLookupEditor::closingSaves()
{
    QFETCH(QString, how);
    LookupEnv env;
    env.setTable(QStringLiteral("Owner"), kOwners);
    QStringList offered;
    bool closed = false;
    withEditor(
        env, QStringLiteral("Box_Text19"), QString(),
        [&](LookupEditor *e) {
            // Baker is renamed Brown and given a note; after the close the reloaded pick list
            // shows Brown between Adams and Clark.
            QTest::keyClick(e->dataField(), Qt::Key_N, Qt::ControlModifier);   // Baker
            e->dataField()->selectAll();
            QTest::keyClicks(e->dataField(), QStringLiteral("Brown"));
            QTest::keyClicks(e->notesField(), QStringLiteral("Site office"));
            if (how == QLatin1String("tool"))
                QTest::mouseClick(e->toolButtons().at(0), Qt::LeftButton);
            else if (how == QLatin1String("menu"))
                e->action(QStringLiteral("&File"), QStringLiteral("&Close"))->trigger();
            else if (how == QLatin1String("key"))
                QTest::keyClick(e->notesField(), Qt::Key_E, Qt::ControlModifier);
            else if (how == QLatin1String("escape"))
                QTest::keyClick(e->dataField(), Qt::Key_Escape);
            else
                e->close();
            closed = !e->isVisible();
        },
        [&](PickListDialog *d) { offered = shownValues(d); });
    QVERIFY(closed);
    QCOMPARE(offered, (QStringList{"Adams", "Brown", "Clark"}));
    QCOMPARE(env.lookupColumn(QStringLiteral("Owner"), QStringLiteral("Brown"), QStringLiteral("Description")),
             QStringLiteral("Site office"));
    QVERIFY(env.messages.shown.isEmpty());
}

void TstLookupEditor::changedElsewhere_data()
{
    // The first choice is answered with Ok. After a change elsewhere, Ok keeps the other
    // workstation's value and Cancel writes the editor's; after a delete elsewhere, Ok stores the
    // edit as a new entry and Cancel drops it.
    QTest::addColumn<bool>("deletedThere");
    QTest::addColumn<bool>("firstChoice");   // keep theirs, or keep as new
    QTest::addColumn<QStringList>("stored");
    QTest::newRow("changed there, keep theirs") << false << true << QStringList{"Adams", "Baxter", "Clark"};
    QTest::newRow("changed there, write mine") << false << false << QStringList{"Adams", "Brown", "Clark"};
    QTest::newRow("deleted there, keep as new") << true << true << QStringList{"Adams", "Brown", "Clark"};
    QTest::newRow("deleted there, drop it") << true << false << QStringList{"Adams", "Clark"};
}

void TstLookupEditor::changedElsewhere()
{
    QFETCH(bool, deletedThere);
    QFETCH(bool, firstChoice);
    QFETCH(QStringList, stored);
    LookupEnv env;
    env.setTable(QStringLiteral("Owner"), kOwners);
    env.messages.answers = {firstChoice ? Messages::Answer::Ok : Messages::Answer::Cancel};
    bool closed = false;
    withEditor(env, QStringLiteral("Box_Text19"), QString(), [&](LookupEditor *e) {
        QTest::keyClick(e->dataField(), Qt::Key_N, Qt::ControlModifier);   // Baker
        e->dataField()->selectAll();
        QTest::keyClicks(e->dataField(), QStringLiteral("Brown"));
        {
            // Another workstation, meanwhile.
            Database other(env.dataMdb());
            if (deletedThere)
                other.exec(QStringLiteral("DELETE FROM Owner WHERE Data = 'Baker'"));
            else
                other.exec(QStringLiteral("UPDATE Owner SET Data = 'Baxter' WHERE Data = 'Baker'"));
        }
        QTest::mouseClick(e->toolButtons().at(0), Qt::LeftButton);   // Close
        closed = !e->isVisible();
    });
    QVERIFY(closed);
    QCOMPARE(env.messages.shown.size(), 1);
    // Exactly one message, a choice, appears when closing meets the change.
    QCOMPARE(env.messages.shown.first().buttons, Messages::Buttons::Choice);
    QVERIFY(env.messages.lastText().startsWith(deletedThere ? QLatin1String("Another workstation has deleted")
                                                            : QLatin1String("Another workstation has changed")));
    QCOMPARE(env.lookupValues(QStringLiteral("Owner")), stored);
}

void TstLookupEditor::rowsKeepWhoTheyAre_data()
{
    QTest::addColumn<bool>("deleting");
    QTest::addColumn<QStringList>("stored");
    QTest::newRow("delete") << true << QStringList{"Adams", "Baker", "Dunn"};
    QTest::newRow("edit") << false << QStringList{"Adams", "Baker", "Carter", "Dunn"};
}

void TstLookupEditor::rowsKeepWhoTheyAre()
{
    // Another program compacts the lookup database (VACUUM) after a value
    // before the one shown was deleted: the delete or the edit still goes
    // to the value on screen.
    QFETCH(bool, deleting);
    QFETCH(QStringList, stored);
    LookupEnv env;
    // Sorted, the list reads Adams, Baker, Clark, Dunn, Zeta, so two Next presses from Adams reach
    // Clark. Zeta is stored first, before all the others.
    env.setTable(QStringLiteral("Owner"), {QStringLiteral("Zeta"), QStringLiteral("Adams"), QStringLiteral("Baker"),
                                           QStringLiteral("Clark"), QStringLiteral("Dunn")});
    env.messages.answers = {Messages::Answer::Ok};
    QString shown;
    withEditor(env, QStringLiteral("Box_Text19"), QString(), [&](LookupEditor *e) {
        QTest::keyClick(e->dataField(), Qt::Key_N, Qt::ControlModifier);
        QTest::keyClick(e->dataField(), Qt::Key_N, Qt::ControlModifier);
        shown = editorValue(e);
        {
            Database other(env.dataMdb());
            other.exec(QStringLiteral("DELETE FROM Owner WHERE Data = 'Zeta'"));
            other.exec(QStringLiteral("VACUUM"));
        }
        // The delete is confirmed by the scripted Ok; the edit writes Carter over Clark on close.
        if (deleting) {
            QTest::keyClick(e->dataField(), Qt::Key_D, Qt::ControlModifier);
        } else {
            e->dataField()->selectAll();
            QTest::keyClicks(e->dataField(), QStringLiteral("Carter"));
        }
        QTest::mouseClick(e->toolButtons().at(0), Qt::LeftButton);   // Close
    });
    QCOMPARE(shown, QStringLiteral("Clark"));
    // Only Clark is deleted or renamed; Adams, Baker and Dunn are untouched.
    QCOMPARE(env.lookupValues(QStringLiteral("Owner")), stored);
    QCOMPARE(env.messages.texts(), deleting ? QStringList{QStringLiteral("Delete Current Record")} : QStringList{});
}

void TstLookupEditor::editorCannotOpen()
{
    LookupEnv env;
    env.setTable(QStringLiteral("Owner"), kOwners);
    bool pickListOpen = false;
    QStringList stillShown;
    whenModal<PickListDialog>([&](PickListDialog *d) {
        // Removing the lookup database while the pick list is open makes Edit List fail.
        QVERIFY(removeDatabase(env.dataMdb()));
        // Shows one message starting "The list cannot be edited." and leaves the pick list open on
        // the rows it had loaded.
        QTest::mouseClick(d->editButton(), Qt::LeftButton);
        pickListOpen = d->isVisible();
        stillShown = shownValues(d);
        // The list loaded before still serves.
        clickRow(d, 1);
    });
    // Clicking row 1, Baker, still transfers it into the Owner line.
    QTest::mouseClick(env.pickButton(QStringLiteral("Box_Text19")), Qt::LeftButton);
    QVERIFY(pickListOpen);
    QCOMPARE(env.messages.shown.size(), 1);
    QVERIFY2(env.messages.lastText().startsWith(QLatin1String("The list cannot be edited.")),
             qPrintable(env.messages.lastText()));
    QCOMPARE(stillShown, (QStringList{"Adams", "Baker", "Clark"}));
    QCOMPARE(env.line(QStringLiteral("Owner"))->text(), QStringLiteral("Baker"));
}

QTEST_MAIN(TstLookupEditor)
#include "tst_lookupeditor.moc"
