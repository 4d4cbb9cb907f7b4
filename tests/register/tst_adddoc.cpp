// Adding entries through the Add Entry dialog, and deleting them.

#include "register/registertestsupport.h"
#include "register/adddoc.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

// Qt Test runs each private slot below as one test function; a slot ending in _data supplies the
// rows, and the slot of the same name without it runs once per row.
class TstAddDoc : public QObject {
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

// The titles are given out of order: the register opens on Alpha, which sorts first, and Charlie
// is last by title.
static const QStringList kThree = {QStringLiteral("Bravo"), QStringLiteral("Alpha"), QStringLiteral("Charlie")};

// Clears and types all five fields. texts.value(i) yields an empty string past the end of the
// list, so a shorter list leaves the rest empty. keyClicks obeys maxLength, unlike setText.
static void fill(AddDoc &d, const QStringList &texts)
{
    for (int i = 0; i < 5; ++i) {
        d.field(i)->clear();
        QTest::keyClicks(d.field(i), texts.value(i));
    }
}

void TstAddDoc::dialogFrame()
{
    RegisterEnv env(&kThree);
    AddDoc d(env.w());
    QCOMPARE(d.windowTitle(), QStringLiteral("Add Entry"));
    QCOMPARE(d.addButton()->text(), QStringLiteral("&Add"));
    QCOMPARE(d.cancelButton()->text(), QStringLiteral("&Cancel"));
    // The first field, the title, takes 150 characters; the other four take 20.
    const int limits[5] = {150, 20, 20, 20, 20};
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(d.field(i)->maxLength(), limits[i]);
        QVERIFY(d.field(i)->text().isEmpty());
    }
    // A file number longer than 20 cannot be typed here, but fits the main window.
    QTest::keyClicks(d.field(AddDoc::FileNumber), QString(25, QLatin1Char('7')));
    // Of the 25 sevens typed, keyClicks keeps only 20 because of the field's maxLength.
    QCOMPARE(d.field(AddDoc::FileNumber)->text().size(), 20);
    QCOMPARE(env.line(QStringLiteral("Document_File_Number"))->maxLength(), 35);
    d.show();
    // Equal minimum and maximum sizes after show mean the dialog cannot be resized.
    QCOMPARE(d.minimumSize(), d.maximumSize());
}

void TstAddDoc::missingField_data()
{
    // Five rows, each leaving a different field (0 to 4) empty.
    QTest::addColumn<int>("empty");
    for (int i = 0; i < 5; ++i)
        QTest::addRow("field %d empty", i) << i;
}

void TstAddDoc::missingField()
{
    QFETCH(int, empty);
    RegisterEnv env(&kThree);
    // The refusal message carries the current user's name, so it is set to a known one.
    env.state.CurrentUser = QStringLiteral("Mary Jones");
    AddDoc d(env.w());
    d.show();
    QStringList texts = {"Delta", "Manual", "F-1", "R-1", "High"};
    texts[empty].clear();
    fill(d, texts);
    QTest::mouseClick(d.addButton(), Qt::LeftButton);
    // The text starts with a blank before the user's name.
    QCOMPARE(env.messages.texts(), QStringList{QStringLiteral(" Mary Jones - Fill in all fields first")});
    QCOMPARE(env.messages.shown.first().title, QStringLiteral("Pellory Manager"));
    QVERIFY(d.isVisible());
    // Nothing was stored, and the current entry is still the one the register opened on.
    QCOMPARE(env.storedCount(), 3);
    QCOMPARE(env.current(), QStringLiteral("Alpha"));

    // A field of blanks counts as filled.
    d.field(empty)->setText(QStringLiteral(" "));
    // Cleared so that the check below sees only messages from the second click.
    env.messages.clear();
    QTest::mouseClick(d.addButton(), Qt::LeftButton);
    QVERIFY(env.messages.shown.isEmpty());
    QVERIFY(!d.isVisible());
    // The texts are written when the entry is saved, so the count and the stored blank are checked
    // only after this.
    env.w().saveEntry();
    QCOMPARE(env.storedCount(), 4);
    QCOMPARE(env.stored(env.w().entryNumber()->text(), AddDoc::column(empty)), QStringLiteral(" "));
}

void TstAddDoc::addedEntryStandsLast()
{
    RegisterEnv env(&kThree);
    Collect &w = env.w();
    // An unsaved edit of Alpha, the current entry, made before the dialog opens.
    QTest::keyClicks(env.line(QStringLiteral("Author")), QStringLiteral("Edited before adding"));
    const QString alphaId = w.entryNumber()->text();
    AddDoc d(w);
    d.show();
    fill(d, {"Aardvark Notes", "Manual", "F-20", "R-20", "High"});
    QTest::mouseClick(d.addButton(), Qt::LeftButton);
    QVERIFY(!d.isVisible());

    // The edit of the entry left behind was saved on the way.
    QCOMPARE(env.stored(alphaId, QStringLiteral("Author")), QStringLiteral("Edited before adding"));
    // The new entry is current, with its number, the five texts and every other field empty.
    const QString id = w.entryNumber()->text();
    QVERIFY(!id.isEmpty() && id != alphaId);
    QCOMPARE(env.line(QStringLiteral("Document_Title"))->text(), QStringLiteral("Aardvark Notes"));
    QCOMPARE(env.line(QStringLiteral("Document_Criticality"))->text(), QStringLiteral("High"));
    QCOMPARE(env.line(QStringLiteral("Author"))->text(), QString());
    QCOMPARE(w.loanStatus()->text(), QStringLiteral("Off Loan"));
    // The new row exists right after adding, with its Vorne column holding that same word,
    // although the five texts are written only later.
    QCOMPARE(env.stored(id, QStringLiteral("Vorne")), QStringLiteral("Vorne"));
    // The texts reach the database when the entry is left; the new entry
    // stands last although its title sorts first.
    w.nextEntry();
    // The new entry stands last in the present order: Next finds nothing after it and leaves it
    // current.
    QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("No Further Entries")});
    QCOMPARE(w.entryNumber()->text(), id);
    const QStringList expect = {"Aardvark Notes", "Manual", "F-20", "R-20", "High"};
    for (int i = 0; i < 5; ++i)
        QCOMPARE(env.stored(id, AddDoc::column(i)), expect[i]);
    QCOMPARE(env.stored(id, QStringLiteral("On_Loan")), QStringLiteral("Off Loan"));
    // Stepping back from the new entry lands on Charlie, the last of the three by title.
    w.previousEntry();
    QCOMPARE(env.current(), QStringLiteral("Charlie"));
    // Read again, the register sorts it in by title.
    w.dataSource()->refresh();
    // After a fresh read, Aardvark Notes sorts before Alpha and is the first entry.
    w.dataSource()->moveFirst();
    QCOMPARE(env.current(), QStringLiteral("Aardvark Notes"));
}

void TstAddDoc::openedByMenuKeyAndHeaderWord()
{
    RegisterEnv env(&kThree);
    Collect &w = env.w();
    // The window must be shown and active for the key press to reach the Owner field.
    QVERIFY(showActive(&w));
    QString id = w.entryNumber()->text();
    QTest::keyClicks(env.line(QStringLiteral("Owner")), QStringLiteral("Pat"));
    // Ctrl+A from within a field: the dialog, not select-all; the main
    // window steps back, which saves the edit.
    bool opened = false;
    QString ownerWhileOpen;
    // Set up before the key press that opens the dialog. The checks and the Add click inside run
    // while the dialog is open.
    whenModal<AddDoc>([&](AddDoc *d) {
        opened = d->field(0)->text().isEmpty();
        // Read from the database while the dialog is open, to show the Owner edit was saved before
        // the dialog appeared.
        ownerWhileOpen = env.stored(id, QStringLiteral("Owner"));
        fill(*d, {"Zulu", "Plan", "1", "2", "Low"});
        QTest::mouseClick(d->addButton(), Qt::LeftButton);
    });
    QTest::keyClick(env.line(QStringLiteral("Owner")), Qt::Key_A, Qt::ControlModifier);
    QVERIFY(opened);
    QCOMPARE(ownerWhileOpen, QStringLiteral("Pat"));
    QCOMPARE(env.line(QStringLiteral("Document_Title"))->text(), QStringLiteral("Zulu"));

    opened = false;
    // The second opening is only closed, so the current entry must stay Zulu.
    whenModal<AddDoc>([&](AddDoc *d) { opened = true; d->close(); });
    // The add label in the window's header opens the same dialog.
    QTest::mouseClick(w.addLabel(), Qt::LeftButton);
    QVERIFY(opened);
    QCOMPARE(env.line(QStringLiteral("Document_Title"))->text(), QStringLiteral("Zulu"));
    w.saveEntry();
    // Only Zulu was added; the dialog closed without Add stored nothing.
    QCOMPARE(env.storedCount(), 4);
}

void TstAddDoc::rememberCancelRecall()
{
    RegisterEnv env(&kThree);
    const QStringList texts = {"Echo", "Report", "F-5", "R-5", "Medium"};
    {
        AddDoc d(env.w());
        d.show();
        fill(d, texts);
        // Remember keeps the dialog open, and the texts outlive this dialog object, since the
        // dialog created below recalls them.
        QTest::mouseClick(d.rememberButton(), Qt::LeftButton);
        QVERIFY(d.isVisible());
        QTest::mouseClick(d.cancelButton(), Qt::LeftButton);
        QVERIFY(!d.isVisible());
    }
    // Cancel stored nothing.
    QCOMPARE(env.storedCount(), 3);
    AddDoc again(env.w());
    again.show();
    for (int i = 0; i < 5; ++i)
        QVERIFY(again.field(i)->text().isEmpty());
    // Recall must replace text already typed, not only fill empty fields.
    again.field(0)->setText(QStringLiteral("typed over"));
    QTest::mouseClick(again.recallButton(), Qt::LeftButton);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(again.field(i)->text(), texts[i]);
    QVERIFY(again.isVisible());
    QVERIFY(env.messages.shown.isEmpty());
}

// Nothing was remembered in this fresh environment, so Recall empties all five fields instead of
// keeping what was typed.
void TstAddDoc::recallBeforeRemember()
{
    RegisterEnv env(&kThree);
    AddDoc d(env.w());
    fill(d, {"a", "b", "c", "d", "e"});
    QTest::mouseClick(d.recallButton(), Qt::LeftButton);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(d.field(i)->text(), QString());
}

void TstAddDoc::addToEmptyRegister()
{
    // An empty list of titles gives a register with no entries.
    const QStringList none;
    RegisterEnv env(&none);
    AddDoc d(env.w());
    d.show();
    fill(d, {"First ever", "Manual", "F-1", "R-1", "High"});
    QTest::mouseClick(d.addButton(), Qt::LeftButton);
    QVERIFY(!d.isVisible());
    // Once an entry exists the window's fields are editable, and the Author typed next belongs to
    // the new entry.
    QVERIFY(!env.line(QStringLiteral("Document_Title"))->isReadOnly());
    QTest::keyClicks(env.line(QStringLiteral("Author")), QStringLiteral("Ann"));
    // Leaving the entry writes it and the Author edit, so the count is 1.
    env.w().nextEntry();
    QCOMPARE(env.storedCount(), 1);
    QCOMPARE(env.storedByTitle(QStringLiteral("First ever"), QStringLiteral("Author")), QStringLiteral("Ann"));
    QCOMPARE(env.storedByTitle(QStringLiteral("First ever"), QStringLiteral("Vorne")), QStringLiteral("Vorne"));
}

void TstAddDoc::addFailureKeepsTexts()
{
    RegisterEnv env(&kThree);
    Collect &w = env.w();
    w.saveEntry();   // nothing left to save, so the add itself meets the lock
    // Another program holds the register locked for writing.
    Database other(env.fixture.dataFile(QStringLiteral("Document.MDB")));
    // The other connection must not wait, and BEGIN IMMEDIATE makes it take the write lock at
    // once.
    other.exec(QStringLiteral("PRAGMA busy_timeout = 0"));
    other.exec(QStringLiteral("BEGIN IMMEDIATE"));
    // The window's connection waits only 50 ms for the lock, so the add fails quickly.
    w.dataSource()->database()->exec(QStringLiteral("PRAGMA busy_timeout = 50"));
    AddDoc d(w);
    d.show();
    fill(d, {"Locked out", "Manual", "F-1", "R-1", "High"});
    QTest::mouseClick(d.addButton(), Qt::LeftButton);
    // A single message tells of the failure. The dialog stays open with its texts, no add is left
    // pending and the window still shows an entry.
    QCOMPARE(env.messages.shown.size(), 1);
    QVERIFY(env.messages.lastText().startsWith(QLatin1String("The register could not be updated.")));
    QVERIFY(d.isVisible());
    QCOMPARE(d.field(0)->text(), QStringLiteral("Locked out"));
    QVERIFY(!w.dataSource()->isAdding());
    QVERIFY(!w.entryNumber()->text().isEmpty());
    // Releases the lock so that the same dialog can add the entry.
    other.exec(QStringLiteral("ROLLBACK"));
    // Once the lock is gone the same dialog adds the entry.
    env.messages.clear();
    QTest::mouseClick(d.addButton(), Qt::LeftButton);
    QVERIFY(env.messages.shown.isEmpty());
    w.saveEntry();
    QCOMPARE(env.storedCount(), 4);
    QCOMPARE(env.storedByTitle(QStringLiteral("Locked out"), QStringLiteral("Document_Type")), QStringLiteral("Manual"));
}

void TstAddDoc::pickButtons()
{
    RegisterEnv env(&kThree);
    AddDoc d(env.w());
    // Without openPickList set, each pick button records its key as PickTarget and shows a "not
    // available yet" message.
    for (const QString key : {QStringLiteral("Add_Text4"), QStringLiteral("Add_Text1")}) {
        env.messages.clear();
        QTest::mouseClick(d.pickButton(key), Qt::LeftButton);
        QCOMPARE(env.state.PickTarget, key);
        QVERIFY(env.messages.lastText().contains(QLatin1String("not available yet")));
    }
    // Add_Text4 fills the Type field and Add_Text1 the Criticality field.
    QCOMPARE(d.pickTargetField(QStringLiteral("Add_Text4")), d.field(AddDoc::Type));
    QCOMPARE(d.pickTargetField(QStringLiteral("Add_Text1")), d.field(AddDoc::Criticality));
    QWidget *caller = nullptr;
    // With openPickList set, the click passes the dialog itself as the calling widget.
    env.w().openPickList = [&](QWidget *c) { caller = c; };
    QTest::mouseClick(d.pickButton(QStringLiteral("Add_Text1")), Qt::LeftButton);
    QCOMPARE(caller, &d);
}

void TstAddDoc::deleteEntry_data()
{
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<int>("moves");          // Next presses before deleting
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("countAfter");
    QTest::addColumn<QString>("currentAfter");
    // Two entries, given unsorted, show Alpha first and Beta second.
    const QStringList one = {QStringLiteral("Only")};
    const QStringList two = {QStringLiteral("Beta"), QStringLiteral("Alpha")};
    const QString last = QStringLiteral("Last record cannot be deleted - change details");
    const QString ask = QStringLiteral("Delete current entry");
    // A lone entry cannot be deleted, and no confirmation is asked.
    QTest::newRow("one entry") << one << 0 << true << QStringList{last} << 1 << "Only";
    QTest::newRow("two, delete first") << two << 0 << true << QStringList{ask} << 1 << "Beta";
    // After one Next the current entry is Beta; deleting it leaves Alpha.
    QTest::newRow("two, delete second") << two << 1 << true << QStringList{ask} << 1 << "Alpha";
    // A cancelled confirmation keeps both entries and stays on Beta.
    QTest::newRow("two, cancelled") << two << 1 << false << QStringList{ask} << 2 << "Beta";
    // After two Next presses Charlie is deleted, and the window then shows Alpha rather than
    // Bravo.
    QTest::newRow("three, delete last") << kThree << 2 << true << QStringList{ask} << 2 << "Alpha";
}

void TstAddDoc::deleteEntry()
{
    QFETCH(QStringList, titles);
    QFETCH(int, moves);
    QFETCH(bool, confirm);
    QFETCH(QStringList, messages);
    QFETCH(int, countAfter);
    QFETCH(QString, currentAfter);
    RegisterEnv env(&titles);
    Collect &w = env.w();
    for (int i = 0; i < moves; ++i)
        w.nextEntry();
    const QString deleted = env.current();
    // The scripted answer to the confirmation box, if one is shown.
    env.messages.answers = {confirm ? Messages::Answer::Ok : Messages::Answer::Cancel};
    w.deleteEntry();
    QCOMPARE(env.messages.texts(), messages);
    // Only the confirmation, not the last-record notice, must offer OK and Cancel.
    if (messages.first().startsWith(QLatin1String("Delete")))
        QCOMPARE(env.messages.shown.first().buttons, Messages::Buttons::OkCancel);
    QCOMPARE(env.storedCount(), countAfter);
    QCOMPARE(env.current(), currentAfter);
    QCOMPARE(env.line(QStringLiteral("Document_Title"))->text(), currentAfter);
    // When a deletion happened, no row with the deleted title is left.
    if (countAfter < titles.size())
        QCOMPARE(env.storedByTitle(deleted, QStringLiteral("ID")), QStringLiteral("<no row>"));
    // The entry shown is a real one: an edit of it is kept.
    QTest::keyClicks(env.line(QStringLiteral("Owner")), QStringLiteral("Lee"));
    // Saving must reach the shown entry's row, so that row has to exist.
    w.saveEntry();
    QCOMPARE(env.storedByTitle(currentAfter, QStringLiteral("Owner")), QStringLiteral("Lee"));
}

// Creates the application object and runs every test slot of TstAddDoc.
QTEST_MAIN(TstAddDoc)
#include "tst_adddoc.moc"
