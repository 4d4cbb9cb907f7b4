// SPDX-License-Identifier: GPL-3.0-or-later
// Adding entries through the Add Entry dialog, and deleting them.

#include "fixtures/registertestsupport.h"
#include "gui/register/addentrydialog.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

// Each slot builds its own RegisterEnv, most over the three titles in kThree. It drives the Add
// Entry dialog or the main window's delete as a user would, then checks both the widgets and the
// rows stored in the register.
class TstAddEntry : public QObject {
    Q_OBJECT
private slots:
    void dialogFrame();
    void missingField_data();
    void missingField();
    void addedEntryStandsLast();
    void openedByMenuKeyAndHeaderWord();
    void rememberCancelRecall();
    void recallBeforeRemember();
    void addToEmptyRegister();
    void addFailureKeepsTexts();
    void pickButtons();
    void deleteEntry_data();
    void deleteEntry();
};

// Not in title order: the register shows them as Alpha, Bravo, Charlie, so a fresh window starts
// on Alpha and Charlie is last.
static const QStringList kThree = {QStringLiteral("Bravo"), QStringLiteral("Alpha"), QStringLiteral("Charlie")};

// Types into the five dialog fields in index order. A list shorter than five leaves the remaining
// fields empty, since QStringList::value returns an empty string past the end.
static void fill(AddEntryDialog &d, const QStringList &texts)
{
    for (int i = 0; i < 5; ++i) {
        // Clearing first makes a second fill replace earlier text instead of appending to it;
        // typing, unlike setText, is held to each field's maxLength.
        d.field(i)->clear();
        QTest::keyClicks(d.field(i), texts.value(i));
    }
}

void TstAddEntry::dialogFrame()
{
    RegisterEnv env(&kThree);
    auto dialogPtr = addEntryDialog(env.w());
    AddEntryDialog &d = *dialogPtr;
    QCOMPARE(d.windowTitle(), QStringLiteral("Add Entry"));
    QCOMPARE(d.addButton()->text(), QStringLiteral("&Add"));
    QCOMPARE(d.cancelButton()->text(), QStringLiteral("&Cancel"));
    // The title field takes up to 150 characters, the other four up to 20 each.
    const int limits[5] = {150, 20, 20, 20, 20};
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(d.field(i)->maxLength(), limits[i]);
        QVERIFY(d.field(i)->text().isEmpty());
    }
    // A file number longer than 20 cannot be typed here, but fits the main window.
    QTest::keyClicks(d.field(AddEntryDialog::FileNumber), QString(25, QLatin1Char('7')));
    QCOMPARE(d.field(AddEntryDialog::FileNumber)->text().size(), 20);
    // The same column in the main window allows 35, so the dialog's 20 is the tighter limit.
    QCOMPARE(env.line(QStringLiteral("Document_File_Number"))->maxLength(), 35);
    d.show();
    // Equal minimum and maximum sizes mean the shown dialog cannot be resized.
    QCOMPARE(d.minimumSize(), d.maximumSize());
}

void TstAddEntry::missingField_data()
{
    // One row per field index, 0 to 4; each names the field left empty for that run.
    QTest::addColumn<int>("empty");
    for (int i = 0; i < 5; ++i)
        QTest::addRow("field %d empty", i) << i;
}

void TstAddEntry::missingField()
{
    QFETCH(int, empty);
    RegisterEnv env(&kThree);
    // The refusal text is built from this user name, after a leading space and before the dash.
    env.state.CurrentUser = QStringLiteral("Mary Jones");
    auto dialogPtr = addEntryDialog(env.w());
    AddEntryDialog &d = *dialogPtr;
    d.show();
    QStringList texts = {"Delta", "Manual", "F-1", "R-1", "High"};
    // Only the chosen field is cleared; the other four keep their texts.
    texts[empty].clear();
    fill(d, texts);
    QTest::mouseClick(d.addButton(), Qt::LeftButton);
    QCOMPARE(env.messages.texts(), QStringList{QStringLiteral(" Mary Jones - Fill in all fields first")});
    QCOMPARE(env.messages.shown.first().title, QStringLiteral("Pellory Manager"));
    // A refused add keeps the dialog open, writes no row (the count stays 3) and leaves Alpha
    // current.
    QVERIFY(d.isVisible());
    QCOMPARE(env.storedCount(), 3);
    QCOMPARE(env.current(), QStringLiteral("Alpha"));

    // A field of blanks counts as filled.
    d.field(empty)->setText(QStringLiteral(" "));
    // Cleared so the check below sees only what the second click shows.
    env.messages.clear();
    QTest::mouseClick(d.addButton(), Qt::LeftButton);
    QVERIFY(env.messages.shown.isEmpty());
    QVERIFY(!d.isVisible());
    env.w().saveEntry();
    QCOMPARE(env.storedCount(), 4);
    // The blank field's stored value is found through the new entry's number in the EntryNumber
    // label and the column AddEntryDialog::column gives for that index.
    QCOMPARE(env.stored(env.w().findChild<QLabel *>("EntryNumber")->text(), AddEntryDialog::column(empty)), QStringLiteral(" "));
}

void TstAddEntry::addedEntryStandsLast()
{
    RegisterEnv env(&kThree);
    MainWindow &w = env.w();
    // An unsaved edit of Alpha, the current entry, made before the dialog opens.
    QTest::keyClicks(env.line(QStringLiteral("Author")), QStringLiteral("Edited before adding"));
    // Alpha's number, read now, before the add changes the label.
    const QString alphaId = w.findChild<QLabel *>("EntryNumber")->text();
    auto dialogPtr = addEntryDialog(w);
    AddEntryDialog &d = *dialogPtr;
    d.show();
    fill(d, {"Aardvark Notes", "Manual", "F-20", "R-20", "High"});
    QTest::mouseClick(d.addButton(), Qt::LeftButton);
    QVERIFY(!d.isVisible());

    // The edit of the entry left behind was saved on the way.
    QCOMPARE(env.stored(alphaId, QStringLiteral("Author")), QStringLiteral("Edited before adding"));
    // The new entry is current, with its number, the five texts and every other field empty.
    const QString id = w.findChild<QLabel *>("EntryNumber")->text();
    // The label now shows a different, non-empty number: the new row's.
    QVERIFY(!id.isEmpty() && id != alphaId);
    QCOMPARE(env.line(QStringLiteral("Document_Title"))->text(), QStringLiteral("Aardvark Notes"));
    QCOMPARE(env.line(QStringLiteral("Document_Criticality"))->text(), QStringLiteral("High"));
    QCOMPARE(env.line(QStringLiteral("Author"))->text(), QString());
    // A new entry shows Off Loan.
    QCOMPARE(w.findChild<QLabel *>("LoanStatus")->text(), QStringLiteral("Off Loan"));
    // The row went in whole, the five texts with it, before anything else
    // saves: a program stopped now leaves the complete entry.
    QCOMPARE(env.stored(id, QStringLiteral("Vorne")), QStringLiteral("Vorne"));
    const QStringList expect = {"Aardvark Notes", "Manual", "F-20", "R-20", "High"};
    for (int i = 0; i < 5; ++i)
        QCOMPARE(env.stored(id, AddEntryDialog::column(i)), expect[i]);
    // Nothing is left pending in the source after the add.
    QVERIFY(!w.session().source().isDirty());
    // The new entry stands last although its title sorts first.
    w.nextEntry();
    QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("No Further Entries")});
    QCOMPARE(w.findChild<QLabel *>("EntryNumber")->text(), id);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(env.stored(id, AddEntryDialog::column(i)), expect[i]);
    // The loan status was stored as well, as Off Loan.
    QCOMPARE(env.stored(id, QStringLiteral("On_Loan")), QStringLiteral("Off Loan"));
    // Stepping back lands on Charlie, the last of the three older entries.
    w.previousEntry();
    QCOMPARE(env.current(), QStringLiteral("Charlie"));
    // Read again, the register sorts it in by title.
    w.session().source().refresh();
    w.session().source().moveFirst();
    QCOMPARE(env.current(), QStringLiteral("Aardvark Notes"));
}

void TstAddEntry::openedByMenuKeyAndHeaderWord()
{
    RegisterEnv env(&kThree);
    MainWindow &w = env.w();
    // The Ctrl+A below is a shortcut, and Qt delivers shortcuts only to an active window.
    QVERIFY(showActive(&w));
    QString id = w.findChild<QLabel *>("EntryNumber")->text();
    // Typed but not saved, on the first entry.
    QTest::keyClicks(env.line(QStringLiteral("Owner")), QStringLiteral("Pat"));
    // Ctrl+A from within a field: the dialog, not select-all; the main
    // window steps back, which saves the edit.
    bool opened = false;
    QString ownerWhileOpen;
    // Set up before the key press: the dialog is modal, so the press returns only after this
    // handler has run and the dialog has closed.
    whenModal<AddEntryDialog>([&](AddEntryDialog *d) {
        // True only when the dialog opened with an empty title field.
        opened = d->field(0)->text().isEmpty();
        // Reading the register while the dialog is open shows whether the Owner edit was saved
        // before it opened.
        ownerWhileOpen = env.stored(id, QStringLiteral("Owner"));
        fill(*d, {"Zulu", "Plan", "1", "2", "Low"});
        QTest::mouseClick(d->addButton(), Qt::LeftButton);
    });
    QTest::keyClick(env.line(QStringLiteral("Owner")), Qt::Key_A, Qt::ControlModifier);
    QVERIFY(opened);
    QCOMPARE(ownerWhileOpen, QStringLiteral("Pat"));
    QCOMPARE(env.line(QStringLiteral("Document_Title"))->text(), QStringLiteral("Zulu"));

    opened = false;
    // The toolbar's AddButton opens the same dialog; closing it adds nothing, so Zulu stays
    // current.
    whenModal<AddEntryDialog>([&](AddEntryDialog *d) { opened = true; d->close(); });
    QTest::mouseClick(w.findChild<QToolButton *>("AddButton"), Qt::LeftButton);
    QVERIFY(opened);
    QCOMPARE(env.line(QStringLiteral("Document_Title"))->text(), QStringLiteral("Zulu"));
    w.saveEntry();
    // Three rows plus Zulu: the dialog that was only closed wrote no row.
    QCOMPARE(env.storedCount(), 4);
}

void TstAddEntry::rememberCancelRecall()
{
    RegisterEnv env(&kThree);
    const QStringList texts = {"Echo", "Report", "F-5", "R-5", "Medium"};
    {
        auto dialogPtr = addEntryDialog(env.w());
        AddEntryDialog &d = *dialogPtr;
        d.show();
        fill(d, texts);
        // Remember keeps the dialog open and adds nothing.
        QTest::mouseClick(d.rememberButton(), Qt::LeftButton);
        QVERIFY(d.isVisible());
        QTest::mouseClick(d.cancelButton(), Qt::LeftButton);
        QVERIFY(!d.isVisible());
    }
    // Cancel wrote no row.
    QCOMPARE(env.storedCount(), 3);
    // A new dialog starts empty; remembered texts come back only through Recall.
    auto againPtr = addEntryDialog(env.w());
    AddEntryDialog &again = *againPtr;
    again.show();
    for (int i = 0; i < 5; ++i)
        QVERIFY(again.field(i)->text().isEmpty());
    // Recall overwrites what was typed in a field.
    again.field(0)->setText(QStringLiteral("typed over"));
    QTest::mouseClick(again.recallButton(), Qt::LeftButton);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(again.field(i)->text(), texts[i]);
    QVERIFY(again.isVisible());
    // Neither Remember nor Recall shows a message.
    QVERIFY(env.messages.shown.isEmpty());
}

void TstAddEntry::recallBeforeRemember()
{
    RegisterEnv env(&kThree);
    auto dialogPtr = addEntryDialog(env.w());
    AddEntryDialog &d = *dialogPtr;
    // The dialog is never shown here; the fields are filled directly.
    fill(d, {"a", "b", "c", "d", "e"});
    // With nothing remembered in this environment, Recall empties every field, the typed 'a' to
    // 'e' included.
    QTest::mouseClick(d.recallButton(), Qt::LeftButton);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(d.field(i)->text(), QString());
}

void TstAddEntry::addToEmptyRegister()
{
    // No titles: the register starts with no rows.
    const QStringList none;
    RegisterEnv env(&none);
    auto dialogPtr = addEntryDialog(env.w());
    AddEntryDialog &d = *dialogPtr;
    d.show();
    fill(d, {"First ever", "Manual", "F-1", "R-1", "High"});
    QTest::mouseClick(d.addButton(), Qt::LeftButton);
    QVERIFY(!d.isVisible());
    // After the add the title field is editable, so edits of the first ever entry are taken.
    QVERIFY(!env.line(QStringLiteral("Document_Title"))->isReadOnly());
    QTest::keyClicks(env.line(QStringLiteral("Author")), QStringLiteral("Ann"));
    // Moving on saves the Author edit, though there is no further entry to move to.
    env.w().nextEntry();
    QCOMPARE(env.storedCount(), 1);
    QCOMPARE(env.storedByTitle(QStringLiteral("First ever"), QStringLiteral("Author")), QStringLiteral("Ann"));
    // The new row carries the Vorne marker.
    QCOMPARE(env.storedByTitle(QStringLiteral("First ever"), QStringLiteral("Vorne")), QStringLiteral("Vorne"));
}

void TstAddEntry::addFailureKeepsTexts()
{
    RegisterEnv env(&kThree);
    MainWindow &w = env.w();
    w.saveEntry();   // nothing left to save, so the add itself meets the lock
    // Another program holds the register locked for writing.
    Database other(env.fixture.dataFile(QStringLiteral("Document.MDB")));
    setLockWait(other, 0);
    other.beginTrans();
    // A short lock wait for the window's own connection, so the add gives up with a message
    // instead of waiting on the other connection's open transaction.
    setLockWait(*w.session().source().database(), 50);
    auto dialogPtr = addEntryDialog(w);
    AddEntryDialog &d = *dialogPtr;
    d.show();
    fill(d, {"Locked out", "Manual", "F-1", "R-1", "High"});
    QTest::mouseClick(d.addButton(), Qt::LeftButton);
    // Exactly one message, and it begins with the update failure text.
    QCOMPARE(env.messages.shown.size(), 1);
    QVERIFY(env.messages.lastText().startsWith(QLatin1String("The register could not be updated.")));
    // The failed add leaves the dialog open with its texts, the source out of adding mode and the
    // window on an existing entry.
    QVERIFY(d.isVisible());
    QCOMPARE(d.field(0)->text(), QStringLiteral("Locked out"));
    QVERIFY(!w.session().source().isAdding());
    QVERIFY(!w.findChild<QLabel *>("EntryNumber")->text().isEmpty());
    // Rolling back ends the other connection's transaction and with it the lock.
    other.rollback();
    // Once the lock is gone the same dialog adds the entry.
    env.messages.clear();
    QTest::mouseClick(d.addButton(), Qt::LeftButton);
    QVERIFY(env.messages.shown.isEmpty());
    w.saveEntry();
    // The retry added one row, using the texts the dialog kept.
    QCOMPARE(env.storedCount(), 4);
    QCOMPARE(env.storedByTitle(QStringLiteral("Locked out"), QStringLiteral("Document_Type")), QStringLiteral("Manual"));
}

void TstAddEntry::pickButtons()
{
    RegisterEnv env(&kThree);
    auto dialogPtr = addEntryDialog(env.w());
    AddEntryDialog &d = *dialogPtr;
    // Records PickList requests, their key and calling window, so the test can check them.
    WindowRequests requests(*env.windows, WindowKind::PickList);
    // Add_Text4 belongs to the Document Type field and Add_Text1 to Criticality, as the checks
    // below show.
    for (const QString &key : {QStringLiteral("Add_Text4"), QStringLiteral("Add_Text1")}) {
        env.messages.clear();
        requests.clear();
        QTest::mouseClick(d.findChild<QToolButton *>(key), Qt::LeftButton);
        QCOMPARE(requests.key, key);
        QCOMPARE(requests.caller, &d);
        // A pick button shows no message.
        QVERIFY(env.messages.shown.isEmpty());
    }
    // Alt+Down in the field opens its list too.
    for (const auto &[key, which] : {std::pair{QStringLiteral("Add_Text4"), AddEntryDialog::Type},
                                     std::pair{QStringLiteral("Add_Text1"), AddEntryDialog::Criticality}}) {
        requests.clear();
        // Alt+Down in a field asks for that field's list, with the same key as its button.
        QTest::keyClick(d.field(which), Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(requests.key, key);
        QCOMPARE(requests.caller, &d);
    }
    // pickTargetField maps a key back to the field a picked value goes into.
    QCOMPARE(d.pickTargetField(QStringLiteral("Add_Text4")), d.field(AddEntryDialog::Type));
    QCOMPARE(d.pickTargetField(QStringLiteral("Add_Text1")), d.field(AddEntryDialog::Criticality));
    QCOMPARE(d.findChild<QToolButton *>(QStringLiteral("Add_Text4"))->accessibleName(),
             QStringLiteral("Pick Document Type from the list"));
    QCOMPARE(d.findChild<QToolButton *>(QStringLiteral("Add_Text1"))->accessibleName(),
             QStringLiteral("Pick Criticality from the list"));
}

void TstAddEntry::deleteEntry_data()
{
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<int>("moves");          // Next presses before deleting
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("countAfter");
    // currentAfter is also the title the main window shows after the delete.
    QTest::addColumn<QString>("currentAfter");
    const QStringList one = {QStringLiteral("Only")};
    const QStringList two = {QStringLiteral("Beta"), QStringLiteral("Alpha")};
    // The refusal shown when only one entry remains.
    const QString last = QStringLiteral("Last record cannot be deleted - change details");
    const QString ask = QStringLiteral("ask");   // the question, naming the entry
    // The only entry is refused: no question is asked and the one row is kept.
    QTest::newRow("one entry") << one << 0 << true << QStringList{last} << 1 << "Only";
    // The two rows sort as Alpha, Beta; with no moves Alpha is deleted and Beta is left.
    QTest::newRow("two, delete first") << two << 0 << true << QStringList{ask} << 1 << "Beta";
    QTest::newRow("two, delete second") << two << 1 << true << QStringList{ask} << 1 << "Alpha";
    QTest::newRow("two, cancelled") << two << 1 << false << QStringList{ask} << 2 << "Beta";
    // After a delete the first entry by title is current: deleting Charlie, the third, leaves
    // Alpha rather than Bravo.
    QTest::newRow("three, delete last") << kThree << 2 << true << QStringList{ask} << 2 << "Alpha";
}

void TstAddEntry::deleteEntry()
{
    QFETCH(QStringList, titles);
    QFETCH(int, moves);
    QFETCH(bool, confirm);
    QFETCH(QStringList, messages);
    QFETCH(int, countAfter);
    QFETCH(QString, currentAfter);
    // RegisterEnv takes the titles by pointer; the fetched list lives until the slot ends.
    RegisterEnv env(&titles);
    MainWindow &w = env.w();
    for (int i = 0; i < moves; ++i)
        w.nextEntry();
    // Title of the entry about to be deleted, found after the moves.
    const QString deleted = env.current();
    // The placeholder becomes the real question, naming the entry by its ID and title, as in
    // "Entry <ID>: Beta".
    messages.replaceInStrings(QStringLiteral("ask"),
                              QStringLiteral("Delete current entry\n\nEntry %1: %2").arg(env.current(QStringLiteral("ID")), deleted));
    // The queued answer goes to the question; Cancel keeps both rows.
    env.messages.answers = {confirm ? Messages::Answer::Ok : Messages::Answer::Cancel};
    w.deleteEntry();
    QCOMPARE(env.messages.texts(), messages);
    // Only the question offers Ok and Cancel.
    if (messages.first().startsWith(QLatin1String("Delete")))
        QCOMPARE(env.messages.shown.first().buttons, Messages::Buttons::OkCancel);
    QCOMPARE(env.storedCount(), countAfter);
    QCOMPARE(env.current(), currentAfter);
    QCOMPARE(env.line(QStringLiteral("Document_Title"))->text(), currentAfter);
    // When a row was removed, a lookup by the deleted title finds no row.
    if (countAfter < titles.size())
        QCOMPARE(env.storedByTitle(deleted, QStringLiteral("ID")), QStringLiteral("<no row>"));
    // The entry shown is a real one: an edit of it is kept.
    QTest::keyClicks(env.line(QStringLiteral("Owner")), QStringLiteral("Lee"));
    // The entry left current is a real row, so its Owner edit saves to it.
    w.saveEntry();
    QCOMPARE(env.storedByTitle(currentAfter, QStringLiteral("Owner")), QStringLiteral("Lee"));
}

QTEST_MAIN(TstAddEntry)
#include "tst_addentry.moc"
