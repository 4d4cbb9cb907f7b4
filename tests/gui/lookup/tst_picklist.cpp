// SPDX-License-Identifier: GPL-3.0-or-later
// The pick list window: opened by the fourteen pick buttons, narrowed by
// typed text, transferring into the caller's field by its rule.

#include "gui/common/widgetbinding.h"
#include "fixtures/lookuptestsupport.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QWindow>

// Qt Test class whose private slots each run as one test; every slot ending in _data adds rows
// that the same-named test reads back with QFETCH, once per row.
class TstPickList : public QObject {
    Q_OBJECT
private slots:
    void invocationTable_data();
    void invocationTable();
    void appendRule_data();
    void appendRule();
    void sameKeywordTwice();
    void autoDat_data();
    void autoDat();
    void autoSelectOneMatch_data();
    void autoSelectOneMatch();
    void keysAfterAutoSelect_data();
    void keysAfterAutoSelect();
    void navigationKeys_data();
    void navigationKeys();
    void keyboardOnly();
    void limitText_data();
    void limitText();
    void okWithoutSelection();
    void lookupDatabaseFails_data();
    void lookupDatabaseFails();
    void windowParts();
};

namespace {

// Replaces auto.dat in the fixture's program folder with the given bytes. Truncate drops any
// longer earlier content. A failed open is recorded as a test failure, but QVERIFY returns only
// from this helper, not from the calling test.
void writeAutoDat(LookupEnv &env, const QByteArray &content)
{
    QFile f(env.fixture.programFile(QStringLiteral("auto.dat")));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

// A file that cannot be opened yields a marker text instead of an empty array, so comparing it
// with the expected content fails and shows why.
QByteArray readAutoDat(LookupEnv &env)
{
    QFile f(env.fixture.programFile(QStringLiteral("auto.dat")));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

} // namespace

// One row per pick button, fourteen in all: twelve on the main window ("Collect") and two in the
// add-entry dialog ("AddDoc"). Each row gives the heading the list must show, the lookup table it
// loads, the PickMaxLength it must set, whether a pick is appended to the field or replaces it,
// and the register column the target field belongs to.
void TstPickList::invocationTable_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("caller");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<bool>("append");
    QTest::addColumn<QString>("column");
    // The button's object name is also the row name, so a failure is reported by button.
    auto row = [](const char *key, const char *caller, const char *heading, const char *table, int max, bool append,
                  const char *column) {
        QTest::newRow(key) << key << caller << heading << table << max << append << column;
    };
    row("Box_Text16", "Collect", "Type", "Type", 20, false, "Document_Type");
    row("Box_Text7", "Collect", "Author", "Author", 35, false, "Author");
    row("Box_Text17", "Collect", "Criticality", "Criticality", 20, false, "Document_Criticality");
    row("Box_Text15", "Collect", "Location", "Location", 30, false, "Location_Building");
    row("Box_Text18", "Collect", "Office / Department", "Office", 20, false, "Office_Department");
    row("Box_Text6", "Collect", "Work Station / File", "Station", 20, false, "Work_Station_File");
    row("Box_Text19", "Collect", "Owner", "Owner", 35, false, "Owner");
    row("Box_Text9", "Collect", "Job Title", "Title", 30, false, "Job_Title");
    row("Box_Text13", "Collect", "Reviewer", "Reviewer", 35, false, "Reviewer");
    row("Box_Text20", "Collect", "Issuing Authority", "Authority", 40, false, "Issuing_Authority");
    row("Box_Text39", "Collect", "Peoples Names", "People", 35, true, "Distribution");
    row("Box_Text10", "Collect", "Keywords", "Keywords", 18, true, "KeyWords");
    row("Add_Text4", "AddDoc", "Type", "Type", 20, false, "Document_Type");
    row("Add_Text1", "AddDoc", "Criticality", "Criticality", 20, false, "Document_Criticality");
}

// Puts "Old" in the target field, opens the list from the button and reads what the window shows.
// It then clicks the second row and checks how that value reached the field. For main-window rows
// it also checks the value in the saved register.
void TstPickList::invocationTable()
{
    QFETCH(QString, key);
    QFETCH(QString, caller);
    QFETCH(QString, heading);
    QFETCH(QString, table);
    QFETCH(int, maxLength);
    QFETCH(bool, append);
    QFETCH(QString, column);

    LookupEnv env;
    // The list of the last opening must not leak into this one.
    env.state.PickMaxLength = 0;
    // Filled only for AddDoc rows; it also tells the end of the test whether the main window's
    // entry should be saved.
    std::unique_ptr<AddEntryDialog> add;
    QWidget *field = nullptr;
    QToolButton *button = nullptr;
    // AddDoc buttons sit in a separate add-entry dialog, whose fields are found by the column's
    // index in addColumns. Main-window fields are found by column name. Both branches first check
    // that the button's target field is the field of the expected column.
    if (caller == QLatin1String("AddDoc")) {
        add = addEntryDialog(env.w());
        add->show();
        button = add->findChild<QToolButton *>(key);
        field = add->pickTargetField(key);
        QCOMPARE(field, add->field(int(RegisterSession::addColumns().indexOf(column))));
    } else {
        button = env.pickButton(key);
        field = env.w().pickTargetField(key);
        QCOMPARE(field, env.w().field(column));
    }
    QVERIFY(button && field);
    WidgetBinding::setFieldText(field, QStringLiteral("Old"));
    const QStringList values = env.lookupValues(table);
    // At least two values are needed because row 1 is clicked below.
    QVERIFY(values.size() >= 2);

    QString shownHeading, readHeading, title, shownTable;
    QStringList shown;
    // Start values that cannot pass the checks after the click, so a callback that never ran is
    // caught.
    int maxAtOpening = -1;
    bool limitEmpty = false, closed = false;
    // The callback is registered before the click that opens the dialog. It copies everything into
    // locals, which are checked after the click returns.
    whenModal<PickListDialog>([&](PickListDialog *d) {
        title = d->windowTitle();
        shownHeading = d->heading()->text();
        readHeading = d->heading()->accessibleName();
        shownTable = d->pickList().source().table;
        maxAtOpening = env.state.PickMaxLength;
        limitEmpty = d->limitField()->text().isEmpty();
        shown = shownValues(d);
        // A click on a row both transfers its value and closes the window, so visibility is read
        // straight after it.
        clickRow(d, 1);
        closed = !d->isVisible();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(title, QStringLiteral("Data List"));
    QCOMPARE(shownHeading, heading);
    QCOMPARE(readHeading, heading);
    QCOMPARE(shownTable, table);
    // Read inside the window and again after it closed: the value set at opening stays once the
    // list is gone.
    QCOMPARE(maxAtOpening, maxLength);
    QCOMPARE(env.state.PickMaxLength, maxLength);
    QVERIFY(limitEmpty);
    QCOMPARE(shown, values);
    QVERIFY(closed);
    QVERIFY(env.messages.shown.isEmpty());
    // For example, Keywords appends, giving "Old " followed by the second value. Type replaces,
    // leaving the second value alone.
    const QString expected = append ? QStringLiteral("Old ") + values[1] : values[1];
    QCOMPARE(WidgetBinding::fieldText(field), expected);
    if (!add) {
        // The value reaches the register when the entry is saved.
        QVERIFY(env.w().saveEntry());
        QCOMPARE(env.storedByTitle(QStringLiteral("Alpha"), column), expected);
    }
}

// The field holds `before` characters of 'x', and the picked value has ten characters plus one
// joining blank. Keywords may reach 100 characters and Distribution 400. For instance, 89 + 1 + 10
// = 100 is accepted, while 90 + 1 + 10 = 101 is refused with the column's own message. An empty
// field takes the value with no leading blank.
void TstPickList::appendRule_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("before");      // characters in the field before the pick
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("message");
    const QString kw = QStringLiteral(" Roro - 100 Character limit is reached");
    const QString dist = QStringLiteral(" Roro - Character limit is reached");
    QTest::newRow("keywords empty: no leading blank") << "Box_Text10" << "Keywords" << "KeyWords" << 0 << true << "";
    QTest::newRow("keywords 89 + 10 + 1 = 100") << "Box_Text10" << "Keywords" << "KeyWords" << 89 << true << "";
    QTest::newRow("keywords 90 + 10 + 1 = 101") << "Box_Text10" << "Keywords" << "KeyWords" << 90 << false << kw;
    QTest::newRow("distribution 389 + 10 + 1 = 400") << "Box_Text39" << "People" << "Distribution" << 389 << true << "";
    QTest::newRow("distribution 390 + 10 + 1 = 401") << "Box_Text39" << "People" << "Distribution" << 390 << false
                                                     << dist;
    // Text already over the limit, here 450 characters, refuses any further pick and is left as
    // typed.
    QTest::newRow("distribution typed beyond 400") << "Box_Text39" << "People" << "Distribution" << 450 << false
                                                   << dist;
}

void TstPickList::appendRule()
{
    QFETCH(QString, key);
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(int, before);
    QFETCH(bool, accepted);
    QFETCH(QString, message);

    LookupEnv env;
    // The current user's name starts the refusal message, after one leading blank.
    env.state.CurrentUser = QStringLiteral("Roro");
    const QString value = QStringLiteral("abcdefghij");
    // Only one of the two values begins with "abc", so typing it leaves a single row to click.
    env.setTable(table, {value, QStringLiteral("other")});
    QWidget *field = env.w().pickTargetField(key);
    const QString old(before, QLatin1Char('x'));
    WidgetBinding::setFieldText(field, old);
    QCOMPARE(WidgetBinding::fieldText(field), old);
    bool closed = false;
    whenModal<PickListDialog>([&](PickListDialog *d) {
        QTest::keyClicks(d->limitField(), QStringLiteral("abc"));
        QCOMPARE(shownValues(d), QStringList{value});
        clickRow(d, 0);
        closed = !d->isVisible();
    });
    QTest::mouseClick(env.pickButton(key), Qt::LeftButton);
    QVERIFY(closed);   // the window closes in every case
    // Traced: with before = 89 the field becomes 89 'x', a blank and the value, 100 characters.
    // With before = 90 it stays at the 90 'x'.
    const QString expected = accepted ? (old.isEmpty() ? value : old + QLatin1Char(' ') + value) : old;
    QCOMPARE(WidgetBinding::fieldText(field), expected);
    if (accepted) {
        QVERIFY(env.messages.shown.isEmpty());
    } else {
        // A refusal shows exactly one information box carrying the column's message.
        QCOMPARE(env.messages.texts(), QStringList{message});
        QCOMPARE(env.messages.shown.first().title, QStringLiteral("Tessaly"));
        QCOMPARE(env.messages.shown.first().icon, Messages::Icon::Information);
    }
    // Saving stores whatever the field holds, so a refused pick also leaves the register with the
    // old text.
    QVERIFY(env.w().saveEntry());
    QCOMPARE(env.storedByTitle(QStringLiteral("Alpha"), column), expected);
}

// Picking the same keyword twice appends it twice, so no duplicate check applies. The first pick
// meets an empty field and gets no leading blank.
void TstPickList::sameKeywordTwice()
{
    LookupEnv env;
    env.setTable(QStringLiteral("Keywords"), {QStringLiteral("Safety"), QStringLiteral("Valve")});
    for (int i = 0; i < 2; ++i) {
        whenModal<PickListDialog>([&](PickListDialog *d) { clickRow(d, 0); });
        QTest::mouseClick(env.pickButton(QStringLiteral("Box_Text10")), Qt::LeftButton);
    }
    QCOMPARE(env.line(QStringLiteral("KeyWords"))->text(), QStringLiteral("Safety Safety"));
    QVERIFY(env.w().saveEntry());
    QCOMPARE(env.storedByTitle(QStringLiteral("Alpha"), QStringLiteral("KeyWords")), QStringLiteral("Safety Safety"));
}

// How auto.dat sets the Auto Select box at opening. Only "True" in that letter case, with or
// without quotes, counts as checked. Lower case, "False", an empty file, no file and a folder in
// its place all start unchecked.
void TstPickList::autoDat_data()
{
    QTest::addColumn<QString>("kind");        // content, missing or directory
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("checked");
    QTest::newRow("True") << "content" << QByteArray("\"True\"\r\n") << true;
    QTest::newRow("true in lower case") << "content" << QByteArray("\"true\"\r\n") << false;
    QTest::newRow("False") << "content" << QByteArray("\"False\"\r\n") << false;
    QTest::newRow("True without quotes") << "content" << QByteArray("True\r\n") << true;
    QTest::newRow("empty file") << "content" << QByteArray() << false;
    QTest::newRow("missing file") << "missing" << QByteArray() << false;
    QTest::newRow("unreadable (a folder)") << "directory" << QByteArray() << false;
}

void TstPickList::autoDat()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, content);
    QFETCH(bool, checked);

    LookupEnv env;
    const QString path = env.fixture.programFile(QStringLiteral("auto.dat"));
    // Cleared first so a file left by the fixture cannot turn the "missing" row into a content
    // row.
    QFile::remove(path);
    if (kind == QLatin1String("content"))
        writeAutoDat(env, content);
    else if (kind == QLatin1String("directory"))
        QVERIFY(QDir().mkpath(path));

    // Both start opposite to what is expected, so the checks fail if the callback never ran.
    bool atOpening = !checked;
    bool afterClick = checked;
    whenModal<PickListDialog>([&](PickListDialog *d) {
        atOpening = d->autoSelectBox()->isChecked();
        // A click on the box toggles it and leaves the window open; the new state is written to
        // auto.dat straight away.
        QTest::mouseClick(d->autoSelectBox(), Qt::LeftButton);
        afterClick = d->autoSelectBox()->isChecked();
        QVERIFY(d->isVisible());
    });
    QTest::mouseClick(env.pickButton(QStringLiteral("Box_Text7")), Qt::LeftButton);
    QCOMPARE(atOpening, checked);
    QCOMPARE(afterClick, !checked);
    if (kind == QLatin1String("directory")) {
        // It cannot be written either: the user is told, the window went on.
        QCOMPARE(env.messages.shown.size(), 1);
        QVERIFY(env.messages.lastText().contains(QLatin1String("Auto Select setting cannot be kept")));
        return;
    }
    QVERIFY(env.messages.shown.isEmpty());
    // The file is written in one form whatever it was read from: quoted, with CRLF. For example,
    // unquoted True reads as checked, and after the click the file holds "False" with quotes.
    QCOMPARE(readAutoDat(env), checked ? QByteArray("\"False\"\r\n") : QByteArray("\"True\"\r\n"));
    // The next opening starts as the click left it.
    whenModal<PickListDialog>([&](PickListDialog *d) { atOpening = d->autoSelectBox()->isChecked(); });
    QTest::mouseClick(env.pickButton(QStringLiteral("Box_Text7")), Qt::LeftButton);
    QCOMPARE(atOpening, !checked);
}

// Runs the same narrowing with Auto Select on and off, set through auto.dat.
void TstPickList::autoSelectOneMatch_data()
{
    QTest::addColumn<bool>("autoSelect");
    QTest::newRow("checked") << true;
    QTest::newRow("unchecked") << false;
}

// Three of the four Author values begin with "Sm", and one of those continues with "i". Typing
// "Sm" must leave three rows and keep the window open. Typing "SmI" leaves one row: Auto Select
// takes it on its own, while without Auto Select the row waits to be clicked.
void TstPickList::autoSelectOneMatch()
{
    QFETCH(bool, autoSelect);
    LookupEnv env;
    env.state.CurrentUser = QStringLiteral("Roro");
    writeAutoDat(env, autoSelect ? "\"True\"\r\n" : "\"False\"\r\n");
    env.setTable(QStringLiteral("Author"), {QStringLiteral("Smart"), QStringLiteral("Smith"), QStringLiteral("Smythe"),
                                            QStringLiteral("Jones")});
    QLineEdit *author = env.line(QStringLiteral("Author"));
    bool openAfterTwo = false, openAfterThree = true;
    QStringList left;
    QString selected = QStringLiteral("<not read>");
    bool waitedForTyping = false;
    whenModal<PickListDialog>([&](PickListDialog *d) {
        QTest::keyClicks(d->limitField(), QStringLiteral("Sm"));
        openAfterTwo = d->isVisible() && shownValues(d).size() == 3;
        QTest::keyClick(d->limitField(), Qt::Key_I, Qt::ShiftModifier);   // "SmI": letter case is ignored
        if (autoSelect) {
            // Picked at once; written and closed once typing has paused.
            waitedForTyping = d->isVisible() && d->isSettling() && d->selectedValue() == QLatin1String("Smith")
                              && author->text().isEmpty();
            // Waits up to five settle periods for the window to close by itself. openAfterThree
            // stays true only if it never did.
            openAfterThree = !QTest::qWaitFor([d] { return !d->isVisible(); }, PickListDialog::SettleMs * 5);
            return;
        }
        // Without Auto Select a single remaining row changes nothing: the window stays open and no
        // row is selected.
        openAfterThree = d->isVisible();
        if (!openAfterThree)
            return;
        left = shownValues(d);
        selected = d->selectedValue();
        // Nothing has reached the field before the row is clicked.
        QCOMPARE(author->text(), QString());
        // The single row waits: Ok asks for a choice, a click on it transfers.
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
        QCOMPARE(env.messages.texts(), QStringList{QStringLiteral(" Roro - Select item from the List first")});
        QVERIFY(d->isVisible());
        clickRow(d, 0);
    });
    QTest::mouseClick(env.pickButton(QStringLiteral("Box_Text7")), Qt::LeftButton);
    QVERIFY(openAfterTwo);
    QCOMPARE(openAfterThree, !autoSelect);
    if (!autoSelect) {
        QCOMPARE(left, QStringList{QStringLiteral("Smith")});
        QCOMPARE(selected, QString());
    } else {
        QVERIFY(waitedForTyping);
        QVERIFY(env.messages.shown.isEmpty());
    }
    // Either way the field ends with the one value left by "SmI".
    QCOMPARE(author->text(), QStringLiteral("Smith"));
}

// Each row gives the pauses before the second, third and fourth key, and whether the list is
// opened by button or by Alt+Down.
void TstPickList::keysAfterAutoSelect_data()
{
    QTest::addColumn<QList<int>>("gaps");   // before each key after the first, in milliseconds; empty: all at once
    // Opened by the button (the focus in another field), or by Alt+Down in
    // the field the list fills, which gets the focus back when it closes.
    QTest::addColumn<bool>("altDown");
    QTest::newRow("typing, 100 ms apart") << QList<int>{100, 100, 100} << false;
    QTest::newRow("typing, 180 ms apart") << QList<int>{180, 180, 180} << false;
    QTest::newRow("typing, uneven") << QList<int>{120, 180, 100} << false;
    QTest::newRow("queued at once") << QList<int>() << false;
    QTest::newRow("Alt+Down, typing 100 ms apart") << QList<int>{100, 100, 100} << true;
    QTest::newRow("Alt+Down, typing 180 ms apart") << QList<int>{180, 180, 180} << true;
    QTest::newRow("Alt+Down, queued at once") << QList<int>() << true;
}

void TstPickList::keysAfterAutoSelect()
{
    // "PSru" typed into the limit field: "P" leaves one value, which Auto
    // Select picks; the keys after it must not reach the main window's field
    // that had the focus before the list opened.
    QFETCH(QList<int>, gaps);
    QFETCH(bool, altDown);
    LookupEnv env;
    // Auto Select is on, and only one of the three Author values begins with "P". The first key
    // therefore ends the list, and "Sru" arrives after it.
    writeAutoDat(env, "\"True\"\r\n");
    env.setTable(QStringLiteral("Author"), {QStringLiteral("Patel"), QStringLiteral("Jones"), QStringLiteral("Quinn")});
    MainWindow &w = env.w();
    QVERIFY(showActive(&w));
    QLineEdit *fileNumber = env.line(QStringLiteral("Document_File_Number"));
    fileNumber->setText(QStringLiteral("PS4/COM/001"));
    // Saves an entry whose file number already holds text, so keys that leaked into that field
    // would show as a changed value.
    QVERIFY(w.saveEntry());
    w.showDetails();
    QCOMPARE(QApplication::focusWidget(), fileNumber);
    // The entry number is kept to read the stored values after moving away from this entry.
    const QString id = env.part<QLabel>(QStringLiteral("EntryNumber"))->text();

    // Each key goes to the window that has the focus when it arrives, as the
    // windowing system sends it; while no window has it (the list has just
    // gone), to the main window, which is about to have it again.
    const QString keys = QStringLiteral("PSru");
    int pressed = 0;
    // The target window is chosen when each key is delivered, not when it is scheduled. Keys that
    // arrive after the list has gone therefore fall on the main window's focused field, as real
    // typing would.
    auto press = [&w, &pressed](QChar c) {
        QWindow *focused = QGuiApplication::focusWindow();
        QTest::keyClick(focused ? focused : w.windowHandle(), c.toLatin1());
        ++pressed;
    };
    bool closed = false;
    whenModal<PickListDialog>([&](PickListDialog *d) {
        // The desktop gives the main window the focus back as soon as the
        // list has gone.
        QObject::connect(d, &QDialog::finished, &w, [&w] { w.activateWindow(); });
        if (gaps.isEmpty()) {
            for (QChar c : keys)
                QMetaObject::invokeMethod(qApp, [press, c] { press(c); }, Qt::QueuedConnection);
        } else {
            int at = 0;
            for (int i = 0; i < keys.size(); ++i) {
                // The start times add up: gaps 120, 180 and 100 send the keys at 0, 120, 300 and
                // 400 ms.
                at += i > 0 ? gaps[i - 1] : 0;
                QTimer::singleShot(at, qApp, [press, c = keys[i]] { press(c); });
            }
        }
        // The whole key sequence and the automatic close happen within this wait, which is capped
        // at five seconds.
        closed = QTest::qWaitFor([d] { return !d->isVisible(); }, 5000);
    });
    if (altDown) {
        // From the keyboard alone: the list opened from the Author field.
        QLineEdit *author = env.line(QStringLiteral("Author"));
        author->setFocus();
        QCOMPARE(QApplication::focusWidget(), author);
        // Alt+Down in the Author field opens the same list as the Author button.
        QTest::keyClick(author, Qt::Key_Down, Qt::AltModifier);
    } else {
        QTest::mouseClick(env.pickButton(QStringLiteral("Box_Text7")), Qt::LeftButton);
    }
    QVERIFY(closed);
    // Every key that was still on its way has arrived, and the main window
    // has the focus again.
    QTRY_COMPARE(pressed, int(keys.size()));
    QTRY_COMPARE(QGuiApplication::focusWindow(), w.windowHandle());
    // Author holds the one value beginning with "P", and the file number is unchanged.
    QCOMPARE(env.line(QStringLiteral("Author"))->text(), QStringLiteral("Patel"));
    QCOMPARE(fileNumber->text(), QStringLiteral("PS4/COM/001"));
    // No line edit of the main window holds the later keys "ru".
    for (QLineEdit *e : w.findChildren<QLineEdit *>())
        QVERIFY2(!e->text().contains(QLatin1String("ru")), qPrintable(e->objectName()));
    w.nextEntry();
    // Both values must be in the register after moving on: the list changed Author, and nothing
    // else changed in the record.
    QCOMPARE(env.stored(id, QStringLiteral("Document_File_Number")), QStringLiteral("PS4/COM/001"));
    QCOMPARE(env.stored(id, QStringLiteral("Author")), QStringLiteral("Patel"));
    // Typing goes on as usual once the list has closed.
    w.previousEntry();
    w.showDetails();
    if (QWindow *focused = QGuiApplication::focusWindow())
        QTest::keyClick(focused, 'X');
    QCOMPARE(fileNumber->text(), QStringLiteral("PS4/COM/001X"));
}

// Each row names the key pressed after the selection is cleared, followed by Down and then Up, and
// the value that Return then transfers. End followed by Down then Up ends one row above the last.
void TstPickList::navigationKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("Down") << int(Qt::Key_Down) << "Adams";
    QTest::newRow("Page Down") << int(Qt::Key_PageDown) << "Adams";
    QTest::newRow("Home") << int(Qt::Key_Home) << "Adams";
    QTest::newRow("End") << int(Qt::Key_End) << "Baker";
}

void TstPickList::navigationKeys()
{
    // The navigation keys move the selection and transfer nothing, so the
    // list can be read through; Return takes the row selected.
    QFETCH(int, key);
    QFETCH(QString, value);
    LookupEnv env;
    env.setTable(QStringLiteral("Owner"), {QStringLiteral("Clark"), QStringLiteral("Adams"), QStringLiteral("Baker")});
    bool openAfterKeys = false, closed = false;
    whenModal<PickListDialog>([&](PickListDialog *d) {
        d->list()->setFocus();
        // A letter only looks for a row; it transfers nothing.
        QTest::keyClick(d->list(), Qt::Key_B);
        QVERIFY(d->isVisible());
        // Cleared so the row's key starts from no selection rather than from the row the letter
        // found.
        d->list()->selectionModel()->clear();
        QTest::keyClick(d->list(), Qt::Key(key));
        QTest::keyClick(d->list(), Qt::Key_Down);
        QTest::keyClick(d->list(), Qt::Key_Up);
        // None of the navigation keys closed the window; only Return does.
        openAfterKeys = d->isVisible();
        QTest::keyClick(d->list(), Qt::Key_Return);
        closed = !d->isVisible();
    });
    QTest::mouseClick(env.pickButton(QStringLiteral("Box_Text19")), Qt::LeftButton);
    QVERIFY(openAfterKeys);
    QVERIFY(closed);
    QCOMPARE(env.line(QStringLiteral("Owner"))->text(), value);
    QVERIFY(env.messages.shown.isEmpty());
}

void TstPickList::keyboardOnly()
{
    // Tab into the list picks nothing; Return in the limit field takes the
    // first value of the narrowed list.
    LookupEnv env;
    env.setTable(QStringLiteral("Owner"), {QStringLiteral("Clark"), QStringLiteral("Adams"), QStringLiteral("Baker"),
                                           QStringLiteral("Bell")});
    bool openAfterTab = false, closedByReturn = false;
    whenModal<PickListDialog>([&](PickListDialog *d) {
        // The limit field has the focus as soon as the window opens.
        QVERIFY(d->limitField()->hasFocus());
        QTest::keyClick(d->limitField(), Qt::Key_Tab);   // Auto Select
        // The second Tab leaves the Auto Select box and lands on the list.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), d->list());
        openAfterTab = d->isVisible();
        // Reaching the list by Tab transfers nothing into the field.
        QCOMPARE(env.line(QStringLiteral("Owner"))->text(), QString());
        d->limitField()->setFocus();
        // Two values begin with "B". Return in the limit field takes the one listed first, which
        // this table order makes the expected value.
        QTest::keyClicks(d->limitField(), QStringLiteral("B"));
        QTest::keyClick(d->limitField(), Qt::Key_Return);
        closedByReturn = !d->isVisible();
    });
    QTest::mouseClick(env.pickButton(QStringLiteral("Box_Text19")), Qt::LeftButton);
    QVERIFY(openAfterTab);
    QVERIFY(closedByReturn);
    QCOMPARE(env.line(QStringLiteral("Owner"))->text(), QStringLiteral("Baker"));
    QVERIFY(env.messages.shown.isEmpty());
}

// The typed text is matched from the start of each value. ? stands for one character, # for one
// digit, * for any run of characters, and [..] for a class of characters, while an unclosed [
// matches nothing. A quote, % and _ count as themselves, and letter case is ignored. For example,
// "[as]" keeps the four values beginning with a or s in either case. Text shaped like a query
// condition is matched only as typed characters.
void TstPickList::limitText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("a quote is an ordinary character") << "o'" << QStringList{"O'Brien", "o'hara"};
    QTest::newRow("% is an ordinary character") << "100%" << QStringList{"100% Cotton"};
    QTest::newRow("_ is an ordinary character") << "a_" << QStringList{"a_b"};
    QTest::newRow("letter case ignored") << "sm" << QStringList{"SMALL", "Smith"};
    QTest::newRow("? one character") << "S?i" << QStringList{"Smith"};
    QTest::newRow("# one digit") << "#" << QStringList{"100 Percent", "100% Cotton"};
    QTest::newRow("* any run") << "*on" << QStringList{"100% Cotton"};
    QTest::newRow("class") << "[as]" << QStringList{"a_b", "axb", "SMALL", "Smith"};
    QTest::newRow("class holding [") << "[[]" << QStringList{"[bracket"};
    QTest::newRow("unclosed [ gives an empty list") << "[" << QStringList{};
    QTest::newRow("accents fold") << "ÆR" << QStringList{"ærlig", "Ærø"};
    QTest::newRow("query text stays text") << "x' or '1'='1" << QStringList{};
    QTest::newRow("nothing matches") << "zzz" << QStringList{};
}

void TstPickList::limitText()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    LookupEnv env;
    // Twelve values; the checks below compare the restored list and the table against this count.
    const QStringList all = {"O'Brien", "o'hara", "100% Cotton", "100 Percent", "a_b", "axb", "Smith", "SMALL",
                             "[bracket", "Ærø", "ærlig", "Zed"};
    env.setTable(QStringLiteral("Author"), all);
    QStringList narrowed, full;
    QList<int> maxLengths;
    whenModal<PickListDialog>([&](PickListDialog *d) {
        for (const QChar c : typed) {
            // Reset before each key, so each of the recorded values shows that reloading the list
            // set the Author maximum of 35 again.
            env.state.PickMaxLength = 0;
            QTest::keyClicks(d->limitField(), QString(c));
            maxLengths << env.state.PickMaxLength;   // set again on every load
        }
        narrowed = shownValues(d);
        // Deleting the text back to empty shows the whole table again.
        for (int i = 0; i < typed.size(); ++i)
            QTest::keyClick(d->limitField(), Qt::Key_Backspace);
        full = shownValues(d);
    });
    QTest::mouseClick(env.pickButton(QStringLiteral("Box_Text7")), Qt::LeftButton);
    QCOMPARE(narrowed, shown);
    QCOMPARE(full.size(), all.size());
    // One entry per typed character, each 35.
    QCOMPARE(maxLengths, QList<int>(typed.size(), 35));
    // A message here would mean a pattern raised an error instead of just matching nothing.
    QVERIFY2(env.messages.shown.isEmpty(), qPrintable(env.messages.lastText()));
    // Narrowing and widening again left the table itself with all twelve values.
    QCOMPARE(env.lookupCount(QStringLiteral("Author")), all.size());
    // Typing in the limit field transfers nothing.
    QCOMPARE(env.line(QStringLiteral("Author"))->text(), QString());
}

// Ok is pressed twice: once while the list has rows but none is selected, and once after "zzz"
// leaves no rows at all. Each press shows the same prompt and keeps the window open. Close then
// leaves the field as it was.
void TstPickList::okWithoutSelection()
{
    LookupEnv env;
    env.state.CurrentUser = QStringLiteral("Roro");
    QLineEdit *type = env.line(QStringLiteral("Document_Type"));
    type->setText(QStringLiteral("Kept"));
    bool openAfterOk = false, closedByClose = false;
    whenModal<PickListDialog>([&](PickListDialog *d) {
        // Rows, none selected.
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
        // No rows at all.
        QTest::keyClicks(d->limitField(), QStringLiteral("zzz"));
        // "zzz" begins no value in the Type table, so the list is empty.
        QCOMPARE(d->list()->model()->rowCount(), 0);
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
        openAfterOk = d->isVisible();
        QTest::mouseClick(d->closeButton(), Qt::LeftButton);
        closedByClose = !d->isVisible();
    });
    QTest::mouseClick(env.pickButton(QStringLiteral("Box_Text16")), Qt::LeftButton);
    QVERIFY(openAfterOk);
    QVERIFY(closedByClose);
    const QString ask = QStringLiteral(" Roro - Select item from the List first");
    // One prompt per Ok press, both with the user-name prefix.
    QCOMPARE(env.messages.texts(), (QStringList{ask, ask}));
    QCOMPARE(env.messages.shown.first().title, QStringLiteral("Tessaly"));
    QCOMPARE(type->text(), QStringLiteral("Kept"));
}

// Three ways the lookup database can fail: the file removed, the Author table dropped, or the file
// spoiled.
void TstPickList::lookupDatabaseFails_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("Data.MDB missing") << "missing";
    QTest::newRow("table missing") << "table";
    QTest::newRow("not a database") << "garbage";
}

void TstPickList::lookupDatabaseFails()
{
    QFETCH(QString, fault);
    LookupEnv env;
    if (fault == QLatin1String("missing")) {
        QVERIFY(removeDatabase(env.dataMdb()));
    } else if (fault == QLatin1String("table")) {
        Database db(env.dataMdb());
        db.exec(QStringLiteral("DROP TABLE Author"));
    } else {
        spoilDatabase(env.dataMdb());
    }
    QLineEdit *author = env.line(QStringLiteral("Author"));
    author->setText(QStringLiteral("Kept"));
    bool windowShown = false;
    // Runs as each message is shown and records whether a visible pick list window exists at that
    // moment. This shows the error comes instead of the window, not after it.
    env.messages.onShow = [&](const Messages::Box &) {
        for (QWidget *w : QApplication::topLevelWidgets())
            windowShown |= qobject_cast<PickListDialog *>(w) && w->isVisible();
    };
    QTest::mouseClick(env.pickButton(QStringLiteral("Box_Text7")), Qt::LeftButton);
    // Exactly one stop box is shown, and its text begins with the fixed first sentence.
    QCOMPARE(env.messages.shown.size(), 1);
    QCOMPARE(env.messages.shown.first().title, QStringLiteral("Tessaly"));
    QCOMPARE(env.messages.shown.first().icon, Messages::Icon::Stop);
    QVERIFY2(env.messages.lastText().startsWith(QLatin1String("The list of values cannot be shown.")),
             qPrintable(env.messages.lastText()));
    QVERIFY(!windowShown);
    QCOMPARE(author->text(), QStringLiteral("Kept"));
    // The main window goes on as before.
    env.messages.clear();
    env.w().nextEntry();
    // After the failure, moving on reaches the next entry, and the previous entry's Author is
    // stored unchanged as "Kept".
    QCOMPARE(env.current(), QStringLiteral("Bravo"));
    QCOMPARE(env.storedByTitle(QStringLiteral("Alpha"), QStringLiteral("Author")), QStringLiteral("Kept"));
}

// Builds the dialog directly, without a button, to check its fixed parts. It then checks what
// openList changes, the window's size once shown, and Escape.
void TstPickList::windowParts()
{
    LookupEnv env;
    const QString key = QStringLiteral("Box_Text7");
    PickListDialog d(env.state, env.messages, key, env.w().pickTargetField(key), &env.w());
    QCOMPARE(d.objectName(), QStringLiteral("ListD"));
    QCOMPARE(d.heading()->text(), QStringLiteral("Select required item from the List"));
    // The limit field accepts at most 20 characters.
    QCOMPARE(d.limitField()->maxLength(), 20);
    QCOMPARE(d.autoSelectBox()->text(), QStringLiteral("Auto Select"));
    bool limitLabel = false;
    for (QLabel *l : d.findChildren<QLabel *>())
        limitLabel |= l->text() == QLatin1String("or Limit List to Items beginning With  :-") && l->buddy() == d.limitField();
    QVERIFY(limitLabel);
    const QList<std::tuple<QPushButton *, QString, QString>> buttons = {
        {d.okButton(), "&Ok", "Transfer the selected item"},
        {d.editButton(), "&Edit List", "Edit current list"},
        {d.closeButton(), "&Close", "Close the data list window"},
    };
    for (const auto &[b, text, tip] : buttons) {
        QCOMPARE(b->text(), text);
        QCOMPARE(b->toolTip(), tip);
        // Each button also carries an icon.
        QVERIFY(!b->icon().isNull());
    }
    // Before openList the heading is the fixed instruction; loading the Author list replaces it
    // with the table's heading.
    QVERIFY(d.openList());
    QCOMPARE(d.heading()->text(), QStringLiteral("Author"));
    QCOMPARE(d.list()->accessibleName(), QStringLiteral("List of Author"));
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // Every value fits the list, and the window keeps its size.
    QCOMPARE(d.minimumSize(), d.maximumSize());
    const QFontMetrics fm(d.list()->font());
    // The list's visible width holds at least 40 'n' characters in the list's own font.
    QVERIFY(d.list()->viewport()->width() >= fm.horizontalAdvance(QString(40, QLatin1Char('n'))));
    // The whole frame fits a 1280 by 1024 screen.
    QVERIFY(d.frameGeometry().width() <= 1280 && d.frameGeometry().height() <= 1024);
    // Escape closes without a change.
    QTest::keyClick(&d, Qt::Key_Escape);
    QVERIFY(!d.isVisible());
    // Escape transfers nothing into the Author field.
    QCOMPARE(env.line(QStringLiteral("Author"))->text(), QString());
}

// Creates the application and runs every private slot of TstPickList, data rows included.
QTEST_MAIN(TstPickList)
#include "tst_picklist.moc"
