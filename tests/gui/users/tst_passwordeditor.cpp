// SPDX-License-Identifier: GPL-3.0-or-later
// The password editor: the grid loaded from the roster, the typing rules by
// row, the entry-1 check and what Update writes (hashes, never the text).
#include "data/settings/messages.h"
#include "data/db/database.h"
#include "fixtures/fixture.h"
#include "fixtures/typing.h"
#include "gui/users/passwordeditor.h"
#include "data/users/passwordhash.h"
#include "data/users/roster.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>

namespace {

// Tests the password editor against the fixture's User.mdb Passwords table. Each test builds a
// Fixture, may alter the table with exec, opens the window through Opened, drives its fields with
// keys, clicks or setters, and then reads the table again with storedRoster. StoredRow gives each
// read a value that can be compared whole, so a test proves that nothing was written by checking a
// snapshot from before the action against one from after it. Messages go to ScriptedMessages, so
// tests read msgs.shown and lastText instead of answering dialogs.
struct StoredRow {
    QVariant id;
    QString name, password, level;
    // Every column takes part, so a changed hash, name, level or ID makes two snapshots unequal.
    bool operator==(const StoredRow &o) const
    {
        return id == o.id && name == o.name && password == o.password && level == o.level;
    }
};

// Opens its own Database on each call, so it sees what the editor committed and not a cached view.
// ORDER BY ID makes list index i the row with the (i+1)-th lowest ID, so rows[1] is entry 2 when
// IDs run 1 to 15. Rows past the fifteenth are included.
QList<StoredRow> storedRoster(const Fixture &fx)
{
    Database db(fx.dataFile("User.mdb"));
    QSqlQuery q = db.exec("SELECT ID, User_Name, User_Password, User_Level FROM Passwords ORDER BY ID");
    QList<StoredRow> rows;
    while (q.next())
        rows << StoredRow{q.value(0), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()};
    return rows;
}

// Changes the table before the editor opens. The connection is closed again on return, so the edit
// is in the file when Opened reads it.
void exec(const Fixture &fx, const QString &sql)
{
    Database db(fx.dataFile("User.mdb"));
    db.exec(sql);
}

// Members are built in declaration order, so state and msgs exist before window takes them in its
// constructor. loaded is set in the body, after its default initializer has run.
struct Opened {
    explicit Opened(const Fixture &fx) : state(fx.state()), window(state, msgs)
    {
        // The level lists are filled and the window shown only when the roster loaded. A failed
        // load leaves the window hidden and loaded false.
        loaded = window.loadRoster();
        if (loaded) {
            window.fillLevelLists();
            window.show();
        }
    }
    RunState state;
    ScriptedMessages msgs;
    PasswordEditor window;
    bool loaded = false;
};

// Matched exactly against the message text, including the leading spaces and the two-digit entry
// number.
const QString nameRequired = QStringLiteral("  - A name is required on entry number 01");

} // namespace

// QTest runs each private slot as a test. A slot ending in _data supplies the rows for the slot of
// the same name.
class TstPasswordEditor : public QObject {
    Q_OBJECT
private slots:
    void gridShowsTheRosterWithoutPasswords();
    void numberPassesFocusToName();
    void passwordFilterByRow_data();
    void passwordFilterByRow();
    void levelLists();
    void entryOneNameRequired();
    void updateWritesAllFifteenAsHashes();
    void tooLongPasswordRefused();
    void clearedNameDropsThePassword();
    void cancelWritesNothing();
    void fewerThanFifteenRows();
    void rowsAfterTheFifteenthUntouched();
    void failedSaveWritesNothing();
    void rosterCannotBeRead();
};

void TstPasswordEditor::gridShowsTheRosterWithoutPasswords()
{
    Fixture fx;
    Opened o(fx);
    QVERIFY(o.loaded);
    PasswordEditor &w = o.window;
    QCOMPARE(w.windowTitle(), QString("Edit Passwords"));
    QVERIFY(o.msgs.shown.isEmpty());
    for (int n = 1; n <= 15; ++n) {
        QCOMPARE(w.numberField(n)->text(), QString::number(n));
        // Stored passwords are never loaded into the fields. The placeholder shows whether a hash
        // is kept (entry 2) or the entry has no password (entry 7).
        QCOMPARE(w.passwordField(n)->text(), QString());
        QCOMPARE(w.passwordField(n)->echoMode(), QLineEdit::Password);
        // Never cut while typing: a password too long is refused on Update.
        QVERIFY(w.passwordField(n)->maxLength() > Roster::passwordLimit());
        QCOMPARE(w.nameField(n)->maxLength(), 35);
    }
    QCOMPARE(w.nameField(4)->text(), QString("Tom O'Brien"));
    QCOMPARE(w.passwordField(2)->placeholderText(), PasswordEditor::keptHint());
    QCOMPARE(w.passwordField(7)->placeholderText(), PasswordEditor::noPasswordHint());
    QCOMPARE(w.levelOf(3), QString("Edit Delete"));
    QCOMPARE(w.levelOf(9), QString());
    // The grey explanation lines, in order.
    QStringList lines;
    // Only the explanation labels contain ":-", so other labels in the window are skipped.
    for (QLabel *l : w.findChildren<QLabel *>()) {
        if (l->text().contains(":-"))
            lines << l->text();
    }
    QCOMPARE(lines.size(), 4);
    QVERIFY(lines[0].startsWith("Administrator :- Allows full access to The system"));
    QVERIFY(lines[3].startsWith("Edit              :- "));
    // Focus on entry 1's name; the window near the top-left corner.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(QApplication::focusWidget(), w.nameField(1));
    QVERIFY(w.pos().x() < 40 && w.pos().y() < 40);
}

void TstPasswordEditor::numberPassesFocusToName()
{
    Fixture fx;
    Opened o(fx);
    QVERIFY(QTest::qWaitForWindowActive(&o.window));
    // Clicking the read-only number field moves focus to the same row's name field.
    QTest::mouseClick(o.window.numberField(6), Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), o.window.nameField(6));
    // Tab goes from a row's level to the next row's name.
    o.window.levelList(2)->setFocus();
    QTest::keyClick(o.window.levelList(2), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), o.window.nameField(3));
}

void TstPasswordEditor::passwordFilterByRow_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("backspace");
    QTest::addColumn<QString>("expected");
    // Every row takes every printable character; rows 1 to 10 clear the
    // whole field on Backspace.
    QTest::newRow("row 1 keeps letters, digits, space") << 1 << "Ab 9" << false << "Ab 9";
    QTest::newRow("row 2 keeps a hyphen") << 2 << "a-b" << false << "a-b";
    QTest::newRow("row 10 keeps punctuation and accents") << 10 << "x.y!z'\u00E9#" << false << "x.y!z'\u00E9#";
    QTest::newRow("row 3 Backspace clears all") << 3 << "abc" << true << "";
    QTest::newRow("row 11 takes any character") << 11 << "a-b" << false << "a-b";
    QTest::newRow("row 13 Backspace removes one") << 13 << "abc" << true << "ab";
    // Seventy characters stay in full. A length check is made only by Update, in
    // tooLongPasswordRefused.
    QTest::newRow("past twenty, nothing cut") << 5 << QString(70, 'k') << false << QString(70, 'k');
}

void TstPasswordEditor::passwordFilterByRow()
{
    QFETCH(int, row);
    QFETCH(QString, typed);
    QFETCH(bool, backspace);
    QFETCH(QString, expected);
    Fixture fx;
    Opened o(fx);
    QLineEdit *f = o.window.passwordField(row);
    f->setFocus();
    // typeText is the fixture helper that types characters a plain keyClicks may not produce, such
    // as the accented letter in row 10.
    typeText(f, typed);
    if (backspace)
        QTest::keyClick(f, Qt::Key_Backspace);
    QCOMPARE(f->text(), expected);
    // Pasted text obeys the same rule: a control character, which no one
    // could type at sign-in, is refused.
    f->clear();
    // Paste goes through the same filter as typing. A hyphen passes, but the tab in "p\tq" rejects
    // the whole paste and leaves the field empty.
    QApplication::clipboard()->setText("p-q");
    f->paste();
    QCOMPARE(f->text(), QString("p-q"));
    f->clear();
    QApplication::clipboard()->setText("p\tq");
    f->paste();
    QCOMPARE(f->text(), QString());
}

void TstPasswordEditor::levelLists()
{
    Fixture fx;
    // Entries 6 and 7 get levels that the lists for entries 2 to 15 do not offer, to show such
    // levels are kept.
    exec(fx, "UPDATE Passwords SET User_Level = 'Supervisor' WHERE ID = 6");
    exec(fx, "UPDATE Passwords SET User_Level = 'Administrator', User_Name = 'Deputy' WHERE ID = 7");
    Opened o(fx);
    PasswordEditor &w = o.window;
    // Entry 1: its stored level, not changeable.
    QVERIFY(!w.levelList(1)->isEnabled());
    QCOMPARE(w.levelList(1)->count(), 0);
    QCOMPARE(w.levelOf(1), QString("Administrator"));
    for (int n = 2; n <= 15; ++n) {
        QComboBox *l = w.levelList(n);
        QCOMPARE(l->count(), 3);
        QCOMPARE(l->itemText(0), QString("Edit Delete"));
        QCOMPARE(l->itemText(1), QString("Edit Loan"));
        QCOMPARE(l->itemText(2), QString("Edit"));
    }
    // Stored levels that are not offered are shown and kept.
    QCOMPARE(w.levelList(6)->placeholderText(), QString("Supervisor"));
    QCOMPARE(w.levelOf(6), QString("Supervisor"));
    QCOMPARE(w.levelOf(7), QString("Administrator"));
    // Keys do not change a level.
    QComboBox *roro = w.levelList(2);
    roro->setFocus();
    // Down and typed text leave entry 2 at its stored "Edit Loan". Only setCurrentIndex, standing
    // in for a popup pick, changes a level.
    QTest::keyClick(roro, Qt::Key_Down);
    QTest::keyClicks(roro, "Edit");
    QCOMPARE(w.levelOf(2), QString("Edit Loan"));
    // A level picked with the mouse (the popup's choice) is saved.
    roro->setCurrentIndex(2);
    w.levelList(6)->setCurrentIndex(0);
    w.updatePasswords();
    QVERIFY(!w.isVisible());
    const auto rows = storedRoster(fx);
    // rows[i] is entry i+1, because the table is read in ID order.
    QCOMPARE(rows[0].level, QString("Administrator"));
    QCOMPARE(rows[1].level, QString("Edit"));
    QCOMPARE(rows[5].level, QString("Edit Delete"));
    QCOMPARE(rows[6].level, QString("Administrator"));
}

void TstPasswordEditor::entryOneNameRequired()
{
    Fixture fx;
    const auto before = storedRoster(fx);
    Opened o(fx);
    PasswordEditor &w = o.window;
    w.nameField(1)->clear();
    w.nameField(2)->setText("Changed");
    w.passwordField(3)->setText("newone");
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // Ctrl+E fires the menu's Update action, so the check runs through the shortcut and not a
    // direct call.
    QTest::keyClick(&w, Qt::Key_E, Qt::ControlModifier);   // the menu's Update
    QCOMPARE(o.msgs.texts(), QStringList({nameRequired}));
    QCOMPARE(o.msgs.shown[0].title, QString("Dovrel"));
    QCOMPARE(o.msgs.shown[0].icon, Messages::Icon::Information);
    QVERIFY(w.isVisible());
    // A refused Update writes none of the other edits (entries 2 and 3) and leaves the window open
    // for correction.
    QVERIFY(storedRoster(fx) == before);
    // Cancel then discards every change.
    w.cancel();
    QVERIFY(!w.isVisible());
    QVERIFY(storedRoster(fx) == before);
}

void TstPasswordEditor::updateWritesAllFifteenAsHashes()
{
    Fixture fx;
    const auto before = storedRoster(fx);
    Opened o(fx);
    PasswordEditor &w = o.window;
    QTest::keyClicks(w.nameField(6), "New Person");
    QTest::keyClicks(w.passwordField(6), "Open Sesame 1");
    w.levelList(6)->setCurrentIndex(1);
    // A new password for Roro, punctuated and forty characters long.
    const QString roro = QStringLiteral("Tide!Pass#9-long-password-xyz \u00C5\u00E9(123456)");
    QCOMPARE(roro.size(), 40);
    typeText(w.passwordField(2), roro);
    QTest::keyClicks(w.passwordField(12), "any-thing!");    // rows 11-15 take anything
    w.updatePasswords();
    QVERIFY(!w.isVisible());
    QVERIFY(o.msgs.shown.isEmpty());

    const auto rows = storedRoster(fx);
    QCOMPARE(rows.size(), 15);
    for (int i = 0; i < 15; ++i)
        QCOMPARE(rows[i].id.toInt(), i + 1);
    // Untouched passwords keep their stored hashes exactly.
    QCOMPARE(rows[0].password, before[0].password);
    QCOMPARE(rows[2].password, before[2].password);
    QCOMPARE(rows[3].password, before[3].password);
    // Typed ones are stored as hashes, never as the text.
    QCOMPARE(rows[5].name, QString("New Person"));
    QCOMPARE(rows[5].level, QString("Edit Loan"));
    // Indices 1, 5 and 11 are entries 2, 6 and 12, the three that got a new password.
    for (int i : {1, 5, 11}) {
        QVERIFY(PasswordHash::isHash(rows[i].password));
        QVERIFY(rows[i].password.startsWith("$argon2id$v=19$m=19456,t=2,p=1$"));
    }
    QVERIFY(PasswordHash::verify(rows[5].password, "Open Sesame 1"));
    QVERIFY(PasswordHash::verify(rows[1].password, roro));
    QVERIFY(!PasswordHash::verify(rows[1].password, roro.left(20)));
    QVERIFY(PasswordHash::verify(rows[11].password, "any-thing!"));
    // Free entries stay free.
    QCOMPARE(rows[8].name, QString());
    QCOMPARE(rows[8].password, QString());
    QCOMPARE(rows[8].level, QString());
    // No password text anywhere in the file (on a server, in the table).
    QByteArray bytes;
    // On a server, the rows are cast to text and searched. Requiring "argon2id" in that text
    // proves the query returned the hashes, so an empty result cannot pass the two checks below.
    // Elsewhere the raw file bytes are searched.
    if (DataFixture::onServer()) {
        Database db(fx.dataFile("User.mdb"));
        QSqlQuery q = db.exec("SELECT string_agg(p::text, ' ') FROM Passwords p");
        QVERIFY(q.next());
        bytes = q.value(0).toString().toUtf8();
        QVERIFY(bytes.contains("argon2id"));
    } else {
        QFile file(fx.dataFile("User.mdb"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        bytes = file.readAll();
    }
    QVERIFY(!bytes.contains("Open Sesame 1"));
    QVERIFY(!bytes.contains("Tide!Pass"));
}

void TstPasswordEditor::tooLongPasswordRefused()
{
    Fixture fx;
    const auto before = storedRoster(fx);
    Opened o(fx);
    PasswordEditor &w = o.window;
    // One character over Roster::passwordLimit(), the smallest length that must be refused.
    const QString typed(Roster::passwordLimit() + 1, QLatin1Char('k'));
    QTest::keyClicks(w.passwordField(3), typed);
    QCOMPARE(w.passwordField(3)->text(), typed);   // nothing cut in silence
    w.updatePasswords();
    QVERIFY(w.isVisible());
    QCOMPARE(o.msgs.shown.size(), 1);
    // The message names the entry with two digits ("03") and states the limit. The full text is
    // printed if the check fails.
    QVERIFY2(o.msgs.lastText().contains("entry number 03")
                 && o.msgs.lastText().contains(QString::number(Roster::passwordLimit())),
             qPrintable(o.msgs.lastText()));
    QVERIFY(storedRoster(fx) == before);
}

void TstPasswordEditor::clearedNameDropsThePassword()
{
    Fixture fx;
    const auto before = storedRoster(fx);
    Opened o(fx);
    PasswordEditor &w = o.window;
    // Clearing a name clears that entry's password on Update but keeps its level ("Edit Delete").
    // Only renaming, as for entry 4, keeps the stored hash.
    w.nameField(3)->clear();                 // Mary Jones leaves
    w.nameField(4)->setText("Tom Brien");   // a renamed entry keeps its password
    w.updatePasswords();
    const auto rows = storedRoster(fx);
    QCOMPARE(rows[2].name, QString());
    QCOMPARE(rows[2].password, QString());
    QCOMPARE(rows[2].level, QString("Edit Delete"));
    QCOMPARE(rows[3].name, QString("Tom Brien"));
    QCOMPARE(rows[3].password, before[3].password);
}

void TstPasswordEditor::cancelWritesNothing()
{
    Fixture fx;
    const auto before = storedRoster(fx);
    Opened o(fx);
    o.window.nameField(2)->setText("Someone");
    QTest::keyClicks(o.window.passwordField(2), "abc");
    // Escape acts like Cancel: the window closes and the snapshot is unchanged.
    QTest::keyClick(&o.window, Qt::Key_Escape);
    QVERIFY(!o.window.isVisible());
    QVERIFY(storedRoster(fx) == before);
}

void TstPasswordEditor::fewerThanFifteenRows()
{
    Fixture fx;
    // Leaves IDs 1 to 10 and then 20, so there are 11 rows. The editor fills entries 12 to 15 with
    // the IDs following the last one: 21, 22, 23 and 24.
    exec(fx, "DELETE FROM Passwords WHERE ID >= 12");
    exec(fx, "UPDATE Passwords SET ID = 20 WHERE ID = 11");
    Opened o(fx);
    QVERIFY(o.loaded);
    QCOMPARE(o.msgs.shown.size(), 1);
    QVERIFY(o.msgs.lastText().contains("11 of its 15"));
    QCOMPARE(o.msgs.shown[0].title, QString("Dovrel"));
    PasswordEditor &w = o.window;
    QCOMPARE(w.numberField(11)->text(), QString("20"));
    QCOMPARE(w.numberField(12)->text(), QString("21"));
    QCOMPARE(w.numberField(15)->text(), QString("24"));
    QCOMPARE(w.nameField(12)->text(), QString());
    // Nothing is written by opening.
    QCOMPARE(storedRoster(fx).size(), 11);
    w.nameField(13)->setText("Late Comer");
    QTest::keyClicks(w.passwordField(13), "late");
    w.levelList(13)->setCurrentIndex(2);
    w.updatePasswords();
    const auto rows = storedRoster(fx);
    QCOMPARE(rows.size(), 15);
    // Sorted IDs run 1 to 10, then 20, 21, 22, so rows[12] is ID 22, which is entry 13.
    QCOMPARE(rows[12].id.toInt(), 22);
    QCOMPARE(rows[12].name, QString("Late Comer"));
    QCOMPARE(rows[12].level, QString("Edit"));
    QVERIFY(PasswordHash::verify(rows[12].password, "late"));
    QCOMPARE(rows[14].id.toInt(), 24);
}

void TstPasswordEditor::rowsAfterTheFifteenthUntouched()
{
    Fixture fx;
    // ID 16 lies past the grid's fifteen entries. Its password "h" is not a hash.
    exec(fx, "INSERT INTO Passwords (ID, User_Name, User_Password, User_Level) VALUES (16, 'Extra', 'h', 'Edit')");
    Opened o(fx);
    for (int n = 1; n <= 15; ++n)
        QVERIFY(o.window.nameField(n)->text() != "Extra");
    o.window.updatePasswords();
    const auto rows = storedRoster(fx);
    QCOMPARE(rows.size(), 16);
    QCOMPARE(rows[15].name, QString("Extra"));
    // The sixteenth row is neither shown nor rewritten by Update.
    QCOMPARE(rows[15].password, QString("h"));
}

void TstPasswordEditor::failedSaveWritesNothing()
{
    Fixture fx;
    // The ninth row refuses to be written, after eight have been.
    {
        Database db(fx.dataFile("User.mdb"));
        // The refusal is installed before the snapshot, so the later comparison shows that the
        // eight earlier writes were undone as well.
        refuseChanges(db, "Passwords", "UPDATE", "NEW.\"ID\" = 9");
    }
    const auto before = storedRoster(fx);
    Opened o(fx);
    PasswordEditor &w = o.window;
    w.nameField(2)->setText("Renamed");
    QTest::keyClicks(w.passwordField(2), "fresh");
    w.updatePasswords();
    QCOMPARE(o.msgs.shown.size(), 1);
    QVERIFY(o.msgs.lastText().contains("nothing has been changed"));
    QVERIFY(w.isVisible());
    QVERIFY(storedRoster(fx) == before);
    // The typed edits stay in the window after the failure, so Update can be tried again.
    QCOMPARE(w.nameField(2)->text(), QString("Renamed"));
}

void TstPasswordEditor::rosterCannotBeRead()
{
    Fixture fx;
    QVERIFY(removeDatabase(fx.dataFile("User.mdb")));
    RunState s = fx.state();
    ScriptedMessages msgs;
    // Load fails before any window is shown, so the static edit reports the error and returns.
    PasswordEditor::edit(s, msgs);   // returns at once: nothing to edit
    QCOMPARE(msgs.shown.size(), 1);
    QCOMPARE(msgs.shown[0].title, QString("Dovrel"));
    QVERIFY(msgs.lastText().contains("cannot be read"));
    // A failed read does not create a new database file.
    QVERIFY(!QFile::exists(fx.dataFile("User.mdb")));
}

// QTEST_MAIN creates the QApplication that the widgets, focus checks and clipboard need.
QTEST_MAIN(TstPasswordEditor)
#include "tst_passwordeditor.moc"
