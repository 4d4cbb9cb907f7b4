// SPDX-License-Identifier: GPL-3.0-or-later
// Sign-in: the start-up table, the name list, the per-key password handling
// against stored hashes, and the roster that cannot be opened.
#include "data/settings/messages.h"
#include "app/startup.h"
#include "data/db/database.h"
#include "fixtures/fixture.h"
#include "fixtures/modaltestsupport.h"
#include "gui/users/signindialog.h"
#include "data/users/passwordhash.h"
#include "data/users/roster.h"

#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <sodium.h>

namespace {

// One roster entry as a test writes it. setRoster stores the name and level exactly as given,
// empty ones included. listOffersAccountsInOrder and rosterCannotBeOpened rely on this to check
// entries with an empty name or an empty level.
struct Account {
    QString name;
    QString password;   // typed form; stored as a hash (empty stays empty)
    QString level;
};

// A stored hash of the program's own form (Argon2id), made at the least cost
// the library allows: the window checks the typed text against the stored
// hash after every key, with the cost the stored text names, and these tests
// type a great deal.
QString quickHash(const QString &password)
{
    // libsodium takes bytes, so the hash covers the UTF-8 form of the text. The 40-character
    // password of signsInWithWhatWasTyped is therefore hashed as more than 40 bytes.
    const QByteArray bytes = password.toUtf8();
    // crypto_pwhash_STRBYTES is the size of the buffer libsodium needs for the NUL-terminated
    // encoded string.
    char out[crypto_pwhash_STRBYTES];
    // sodium_init may be called again after it has succeeded. Any failure gives an empty QString.
    // For a non-empty password, setRoster's QVERIFY then refuses that result instead of storing
    // the empty text that stands for no password.
    if (sodium_init() < 0
        || crypto_pwhash_str_alg(out, bytes.constData(), static_cast<unsigned long long>(bytes.size()),
                                 crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN,
                                 crypto_pwhash_ALG_ARGON2ID13) != 0)
        return {};
    // The encoded string holds the algorithm, cost, salt and hash together in ASCII, so Latin-1
    // reads it exactly. nothingLogsThePassword looks for the "argon2" marker it starts with.
    return QString::fromLatin1(out);
}

// Replaces the roster with the given entries, IDs 1, 2, ...
void setRoster(const Fixture &fx, const QList<Account> &accounts)
{
    // DELETE empties Passwords, the fixture's sample accounts included, so only the given accounts
    // exist afterwards.
    Database db(fx.dataFile("User.mdb"));
    db.exec("DELETE FROM Passwords");
    // The ID is pre-incremented, so three accounts get IDs 1, 2 and 3 in list order.
    // duplicateNames relies on the first "Sam" getting the lower ID.
    int id = 0;
    for (const Account &a : accounts) {
        // Hashing is skipped for an empty password, which is stored as an empty, non-null string.
        const QString stored = a.password.isEmpty() ? QString("") : quickHash(a.password);
        // On failure QVERIFY records it and returns from setRoster, so the roster is left partly
        // filled and the test is marked failed.
        QVERIFY(a.password.isEmpty() || PasswordHash::isHash(stored));
        db.exec("INSERT INTO Passwords (ID, User_Name, User_Password, User_Level) VALUES (?,?,?,?)",
                {++id, a.name, stored, a.level});
    }
}

// Passwords are turned on and CurrentLevel is cleared. A test can then tell from CurrentLevel
// whether the sign-in set a level.
RunState signInState(const Fixture &fx)
{
    RunState s = fx.state();
    s.UsePasswords = "Yes";
    s.CurrentLevel.clear();
    return s;
}

// Picks the occurrence-th line (counting from 0) whose text equals name exactly, so "sam" and
// "Sam" stay distinct. Because of the && short-circuit, seen counts only matching lines. For
// example, with Admin, Sam, Sam and occurrence 1: at i=1, 0==1 is false and seen becomes 1; at
// i=2, 1==1 is true, so index is 2.
void pick(SignInDialog &w, const QString &name, int occurrence = 0)
{
    int index = -1;
    for (int i = 0, seen = 0; i < w.nameList()->count(); ++i) {
        if (w.nameList()->itemText(i) == name && seen++ == occurrence) {
            index = i;
            break;
        }
    }
    // A missing name fails the test with that name as the message; QVERIFY2 returns from pick
    // only.
    QVERIFY2(index >= 0, qPrintable(name));
    // The name is chosen in code, not by a key or a click.
    w.nameList()->setCurrentIndex(index);
}

// The expected message texts are compared whole, two leading spaces included.
const QString unableText = QStringLiteral("  - Unable to Open Database - Contact System Administrator");
const QString incorrectText = QStringLiteral("  - Incorrect Password Try Again");

} // namespace

// QtTest runs these slots one after another. Each slot builds its own Fixture, so no slot sees the
// roster of another.
class TstSignIn : public QObject {
    Q_OBJECT
private slots:
    void startUpTable_data();
    void startUpTable();
    void listOffersAccountsInOrder();
    void nameListKeys();
    void signsInAtTheMatchingKey();
    void signsInWithWhatWasTyped();
    void wrongPassword_data();
    void wrongPassword();
    void backspaceAndDeleteClearAll();
    void nameFirst();
    void nameChangedAfterTyping();
    void duplicateNames();
    void namesDifferingInCase();
    void emptyPassword();
    void apostropheName();
    void plainTextStoredPasswordNeverMatches();
    void rosterCannotBeOpened_data();
    void rosterCannotBeOpened();
    void exitEndsTheProgram();
    void nothingLogsThePassword();
};

// Only the exact "Yes" opens the window. "No" continues as Administrator with no user name. Other
// letter case and empty continue with no level at all. The action column is "exit" to press Exit,
// or else the password typed for Roro.
void TstSignIn::startUpTable_data()
{
    QTest::addColumn<QString>("usePasswords");
    QTest::addColumn<QString>("action");     // what the user does in the sign-in window
    QTest::addColumn<bool>("windowShown");
    QTest::addColumn<bool>("continues");
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("user");
    // Roro's sample password is "roro". Typing it signs in without Return, at level "Edit Loan".
    QTest::newRow("Yes, signs in") << "Yes" << "roro" << true << true << "Edit Loan" << "Roro";
    QTest::newRow("Yes, exits") << "Yes" << "exit" << true << false << "" << "";
    QTest::newRow("No") << "No" << "" << false << true << "Administrator" << "";
    // The setting is compared with letter case, so "yes" neither turns passwords on nor gives
    // Administrator.
    QTest::newRow("yes in other case") << "yes" << "" << false << true << "" << "";
    QTest::newRow("NO in other case") << "NO" << "" << false << true << "" << "";
    QTest::newRow("empty") << "" << "" << false << true << "" << "";
}

void TstSignIn::startUpTable()
{
    QFETCH(QString, usePasswords);
    QFETCH(QString, action);
    QFETCH(bool, windowShown);
    QFETCH(bool, continues);
    QFETCH(QString, level);
    QFETCH(QString, user);
    // The setting goes into the fixture's settings, so Startup must read it rather than find it in
    // RunState.
    Fixture fx(StarterData::Content::Sample, usePasswords);
    // Only programDir is set; everything else comes from what readUserSettings reads.
    RunState s;
    s.programDir = fx.programDir();
    ScriptedMessages msgs;
    Startup startup(s, msgs);
    bool shown = false;
    // The lambda runs only if a SignInDialog opens; shown records that it did, so rows that expect
    // no window can check it.
    WhenModal driver(std::function<void(SignInDialog *)>([&](SignInDialog *w) {
        shown = true;
        QCOMPARE(w->windowTitle(), QString("Pellory User Password"));
        if (action == "exit") {
            QTest::mouseClick(w->exitButton(), Qt::LeftButton);
        } else {
            pick(*w, "Roro");
            // The dialog accepts at the key that completes the password, so no Return follows.
            QTest::keyClicks(w->passwordField(), action);
        }
    }));
    // splashStep decides from the settings read here, so this call must come first.
    startup.readUserSettings();
    const Startup::Result r = startup.splashStep();
    // Lets pending events run so the checks see the state after the window's own events.
    QApplication::processEvents();
    QCOMPARE(shown, windowShown);
    QCOMPARE(r == Startup::Result::Continue, continues);
    QCOMPARE(s.CurrentLevel, level);
    QCOMPARE(s.CurrentUser, user);
    QVERIFY(msgs.shown.isEmpty());
    // No modal window is left open, so a window that was shown also closed itself.
    QVERIFY(!QApplication::activeModalWidget());
}

void TstSignIn::listOffersAccountsInOrder()
{
    Fixture fx;
    // The roster in ID order is Zoe, an empty name, "No Level", adam, Bea, ben. The expected list
    // sorts without letter case (adam, Bea, ben, Zoe) and leaves out the empty name and the entry
    // with no level.
    setRoster(fx, {{"Zoe", "z", "Edit"}, {"", "x", "Edit"}, {"No Level", "x", ""}, {"adam", "a", "Edit Loan"},
                   {"Bea", "b", "Administrator"}, {"ben", "b", "Edit"}});
    RunState s = signInState(fx);
    ScriptedMessages msgs;
    SignInDialog w(s, msgs);
    QVERIFY(w.openRoster());
    QStringList names;
    for (int i = 0; i < w.nameList()->count(); ++i)
        names << w.nameList()->itemText(i);
    QCOMPARE(names, QStringList({"adam", "Bea", "ben", "Zoe"}));
    // No name is chosen at first.
    QCOMPARE(w.nameList()->currentText(), QString());
    QCOMPARE(w.passwordField()->text(), QString());
    // The window has no close button, so it is left only by signing in or by Exit.
    QVERIFY(!w.windowFlags().testFlag(Qt::WindowCloseButtonHint));
}

void TstSignIn::nameListKeys()
{
    Fixture fx;
    RunState s = signInState(fx);
    ScriptedMessages msgs;
    SignInDialog w(s, msgs);
    QVERIFY(w.openRoster());
    w.show();
    // The focus checks below mean something only once the window is active.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(QApplication::focusWidget(), w.nameList());
    // Typed characters do not search the list.
    QTest::keyClicks(w.nameList(), "Tom");
    // Index -1 means no name is chosen.
    QCOMPARE(w.nameList()->currentIndex(), -1);
    // Delete sends the focus on to the password field.
    QTest::keyClick(w.nameList(), Qt::Key_Delete);
    QCOMPARE(QApplication::focusWidget(), w.passwordField());
    // The arrow keys pick a name and stay in the list, so that the names
    // can be read through; Return, or Tab, moves on to the password.
    w.nameList()->setFocus();
    // Down from no choice picks the first name, "Administrator" in the sample roster.
    QTest::keyClick(w.nameList(), Qt::Key_Down);
    QCOMPARE(w.nameList()->currentText(), QString("Administrator"));
    QCOMPARE(QApplication::focusWidget(), w.nameList());
    QTest::keyClick(w.nameList(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w.passwordField());
    // The Tab order runs in a cycle: password, Exit, name list, password.
    QTest::keyClick(w.passwordField(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w.exitButton());
    QTest::keyClick(w.exitButton(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w.nameList());
    QTest::keyClick(w.nameList(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w.passwordField());
    // Administrator's sample password; the dialog accepts at the last key.
    QTest::keyClicks(w.passwordField(), "pellory");
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QCOMPARE(s.CurrentLevel, QString("Administrator"));
}

void TstSignIn::signsInAtTheMatchingKey()
{
    Fixture fx;
    setRoster(fx, {{"Admin", "boss", "Administrator"}, {"Ann", "abc", "Edit Delete"}});
    RunState s = signInState(fx);
    ScriptedMessages msgs;
    SignInDialog w(s, msgs);
    QVERIFY(w.openRoster());
    w.show();
    pick(w, "Ann");
    QTest::keyClicks(w.passwordField(), "ab");
    // Each typed character shows as one X, while the typed text is kept apart from the field.
    QCOMPARE(w.passwordField()->text(), QString("XX"));
    QVERIFY(w.isVisible());
    QCOMPARE(s.CurrentUser, QString());
    QTest::keyClick(w.passwordField(), 'c');
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QVERIFY(!w.isVisible());
    QCOMPARE(s.CurrentUser, QString("Ann"));
    QCOMPARE(s.CurrentLevel, QString("Edit Delete"));
    // After a sign-in, the field's X's give way to a loading text.
    QCOMPARE(w.passwordField()->text(), QString("Loading .."));
    QVERIFY(msgs.shown.isEmpty());
}

void TstSignIn::signsInWithWhatWasTyped()
{
    // Punctuation, letters of other scripts and forty characters: the
    // password is what was typed, by keys or through an input method.
    const QString password = QStringLiteral("Tide!Pass#9-long-password-xyz \u0416\u00E9\u20AC(12345)");
    // Every character here is a single QChar: 30 typed by QTest, then Ж, é and €, then 7 more.
    QCOMPARE(password.size(), 40);
    Fixture fx;
    setRoster(fx, {{"Admin", password, "Administrator"}, {"Ann", "abc", "Edit Delete"}});
    RunState s = signInState(fx);
    ScriptedMessages msgs;
    SignInDialog w(s, msgs);
    QVERIFY(w.openRoster());
    w.show();
    pick(w, "Admin");
    // Sends one KeyPress with no key code and just the text, as a keyboard for another script
    // would.
    auto key = [&](const QString &text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        QApplication::sendEvent(w.passwordField(), &press);
    };
    QTest::keyClicks(w.passwordField(), "Tide!Pass#9-long-password-xyz ");
    key(QStringLiteral("\u0416"));
    // An accent typed after its letter, as some keyboards send it.
    key(QStringLiteral("e"));
    key(QStringLiteral("\u0301"));
    // Text committed by an input method arrives with no key press and counts as one character.
    QInputMethodEvent composed;
    composed.setCommitString(QStringLiteral("\u20AC"));
    QApplication::sendEvent(w.passwordField(), &composed);
    // 30 QTest characters + Ж + e + the accent + € = 34 X's.
    QCOMPARE(w.passwordField()->text(), QString(34, 'X'));   // the accent typed as a key of its own
    QVERIFY(w.isVisible());
    QTest::keyClicks(w.passwordField(), "(12345)");
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QCOMPARE(s.CurrentLevel, QString("Administrator"));
    QVERIFY(msgs.shown.isEmpty());
}

void TstSignIn::wrongPassword_data()
{
    // typed is the text keyed for Ann (password "abc").
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("finalKey");      // 0: none
    QTest::addColumn<bool>("told");
    QTest::addColumn<int>("xs");            // X shown afterwards
    // Roster::passwordLimit() + 2 characters of 'q', the longest text the field still takes
    // without a message.
    const QString longest = QString(Roster::passwordLimit() + 2, 'q');
    // The match uses letter case. With no Enter, nothing is said and the three X's stay.
    QTest::newRow("other letter case") << "ABC" << 0 << false << 3;
    // Enter on a wrong password brings the message and empties the field.
    QTest::newRow("other letter case, Enter") << "ABC" << int(Qt::Key_Return) << true << 0;
    // The window gives no sign where the typing went wrong, even after a right start: all five X's
    // stay.
    QTest::newRow("two right, three wrong") << "abxyz" << 0 << false << 5;
    // Up to two characters past the longest password are still typed.
    QTest::newRow("the longest typed") << longest << 0 << false << int(longest.size());
    // One character past the longest is refused at once, without Enter, and the field is emptied.
    QTest::newRow("one more character") << longest + "q" << 0 << true << 0;
    // For Ann, whose password is not empty, Enter with nothing typed is a wrong password.
    QTest::newRow("Enter on nothing typed") << "" << int(Qt::Key_Enter) << true << 0;
    QTest::newRow("punctuation is typed") << "a-b." << 0 << false << 4;
}

void TstSignIn::wrongPassword()
{
    QFETCH(QString, typed);
    QFETCH(int, finalKey);
    QFETCH(bool, told);
    QFETCH(int, xs);
    Fixture fx;
    setRoster(fx, {{"Admin", "boss", "Administrator"}, {"Ann", "abc", "Edit Delete"}});
    RunState s = signInState(fx);
    ScriptedMessages msgs;
    SignInDialog w(s, msgs);
    QVERIFY(w.openRoster());
    w.show();
    pick(w, "Ann");
    QTest::keyClicks(w.passwordField(), typed);
    // finalKey 0 means no key is sent.
    if (finalKey)
        QTest::keyClick(w.passwordField(), Qt::Key(finalKey));
    // xs of 0 means an emptied field.
    QCOMPARE(w.passwordField()->text(), QString(xs, 'X'));
    QVERIFY(w.isVisible());
    QCOMPARE(s.CurrentLevel, QString());
    QCOMPARE(msgs.shown.size(), told ? 1 : 0);
    if (told) {
        QCOMPARE(msgs.shown[0].text, incorrectText);
        QCOMPARE(msgs.shown[0].title, QString("Orbenn"));
        QCOMPARE(msgs.shown[0].icon, Messages::Icon::Information);
    }
    // The user may try again at once.
    QTest::keyClick(w.passwordField(), Qt::Key_Backspace);
    QTest::keyClicks(w.passwordField(), "abc");
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QCOMPARE(s.CurrentLevel, QString("Edit Delete"));
}

void TstSignIn::backspaceAndDeleteClearAll()
{
    Fixture fx;
    setRoster(fx, {{"Ann", "abc", "Edit"}});
    RunState s = signInState(fx);
    ScriptedMessages msgs;
    SignInDialog w(s, msgs);
    QVERIFY(w.openRoster());
    w.show();
    pick(w, "Ann");
    // "abx" is wrong at its last key. Backspace then clears everything, not just the x.
    QTest::keyClicks(w.passwordField(), "abx");
    QTest::keyClick(w.passwordField(), Qt::Key_Backspace);
    QCOMPARE(w.passwordField()->text(), QString());
    // Were only the last character gone, "c" would now complete "abc".
    QTest::keyClick(w.passwordField(), 'c');
    QVERIFY(w.isVisible());
    // Delete likewise empties the lone "c".
    QTest::keyClick(w.passwordField(), Qt::Key_Delete);
    QCOMPARE(w.passwordField()->text(), QString());
    QTest::keyClicks(w.passwordField(), "abc");
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QVERIFY(msgs.shown.isEmpty());
}

void TstSignIn::nameFirst()
{
    Fixture fx;
    RunState s = signInState(fx);
    ScriptedMessages msgs;
    SignInDialog w(s, msgs);
    QVERIFY(w.openRoster());
    w.show();
    // Focus checks need the window active.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.passwordField()->setFocus();
    // A key in the password field with no name chosen brings a message and sends the focus back to
    // the name list.
    QTest::keyClick(w.passwordField(), 'p');
    QCOMPARE(msgs.texts(), QStringList({"Select a Users Name First"}));
    QCOMPARE(msgs.shown[0].title, QString("Orbenn"));
    QCOMPARE(w.passwordField()->text(), QString());
    QCOMPARE(QApplication::focusWidget(), w.nameList());
    // Nothing was kept of the refused key.
    pick(w, "Administrator");
    QTest::keyClicks(w.passwordField(), "pellory");
    QCOMPARE(w.result(), int(QDialog::Accepted));
}

void TstSignIn::nameChangedAfterTyping()
{
    Fixture fx;
    RunState s = signInState(fx);
    ScriptedMessages msgs;
    SignInDialog w(s, msgs);
    QVERIFY(w.openRoster());
    w.show();
    pick(w, "Administrator");
    // The text typed under one name is kept when the name changes, so "ro" + "ro" completes Roro's
    // "roro".
    QTest::keyClicks(w.passwordField(), "ro");
    pick(w, "Roro");
    QCOMPARE(w.passwordField()->text(), QString("XX"));
    QTest::keyClicks(w.passwordField(), "ro");
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QCOMPARE(s.CurrentUser, QString("Roro"));
    QCOMPARE(s.CurrentLevel, QString("Edit Loan"));
}

void TstSignIn::duplicateNames()
{
    Fixture fx;
    setRoster(fx, {{"Admin", "boss", "Administrator"}, {"Sam", "first", "Edit"}, {"Sam", "second", "Edit Delete"}});
    RunState s = signInState(fx);
    ScriptedMessages msgs;
    SignInDialog w(s, msgs);
    QVERIFY(w.openRoster());
    w.show();
    // Both "Sam" lines are listed.
    QCOMPARE(w.nameList()->count(), 3);
    // Either line selects the first entry of that name.
    pick(w, "Sam", 1);
    QTest::keyClicks(w.passwordField(), "second");
    // "second" belongs to the later Sam entry, which can never be chosen, so Return refuses it.
    QTest::keyClick(w.passwordField(), Qt::Key_Return);
    QCOMPARE(msgs.texts(), QStringList({incorrectText}));
    // The refusal emptied the field, so "first" is not added to "second".
    QTest::keyClicks(w.passwordField(), "first");
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QCOMPARE(s.CurrentLevel, QString("Edit"));
}

void TstSignIn::namesDifferingInCase()
{
    Fixture fx;
    setRoster(fx, {{"sam", "lower", "Edit"}, {"Sam", "upper", "Administrator"}});
    // A new RunState and dialog for each name, on the same roster.
    for (const QString &name : {QString("Sam"), QString("sam")}) {
        RunState s = signInState(fx);
        ScriptedMessages msgs;
        SignInDialog w(s, msgs);
        QVERIFY(w.openRoster());
        w.show();
        pick(w, name);
        QTest::keyClicks(w.passwordField(), name == "Sam" ? "upper" : "lower");
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(s.CurrentUser, name);
        QCOMPARE(s.CurrentLevel, QString(name == "Sam" ? "Administrator" : "Edit"));
    }
}

void TstSignIn::emptyPassword()
{
    Fixture fx;
    setRoster(fx, {{"Admin", "boss", "Administrator"}, {"Guest", "", "Edit"}});
    RunState s = signInState(fx);
    ScriptedMessages msgs;
    SignInDialog w(s, msgs);
    QVERIFY(w.openRoster());
    w.show();
    pick(w, "Guest");
    // A typed character is not the empty password.
    QTest::keyClick(w.passwordField(), 'a');
    QVERIFY(w.isVisible());
    QTest::keyClick(w.passwordField(), Qt::Key_Backspace);
    // Return with nothing typed signs Guest in with no message, unlike Ann, who has a password
    // (see wrongPassword).
    QTest::keyClick(w.passwordField(), Qt::Key_Return);
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QCOMPARE(s.CurrentUser, QString("Guest"));
    QVERIFY(msgs.shown.isEmpty());
}

void TstSignIn::apostropheName()
{
    Fixture fx;
    RunState s = signInState(fx);
    ScriptedMessages msgs;
    SignInDialog w(s, msgs);
    QVERIFY(w.openRoster());
    w.show();
    // A sample name holding a single quote, the SQL string delimiter, must be found and signed in
    // like any other.
    pick(w, "Tom O'Brien");
    QTest::keyClicks(w.passwordField(), "tom");
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QCOMPARE(s.CurrentUser, QString("Tom O'Brien"));
    QCOMPARE(s.CurrentLevel, QString("Edit"));
    QVERIFY(msgs.shown.isEmpty());
}

void TstSignIn::plainTextStoredPasswordNeverMatches()
{
    Fixture fx;
    {
        Database db(fx.dataFile("User.mdb"));
        // Roro's stored password becomes plain text, not a hash.
        db.exec("UPDATE Passwords SET User_Password = 'roro' WHERE User_Name = 'Roro'");
    }
    RunState s = signInState(fx);
    ScriptedMessages msgs;
    SignInDialog w(s, msgs);
    QVERIFY(w.openRoster());
    w.show();
    pick(w, "Roro");
    QTest::keyClicks(w.passwordField(), "roro");
    // The right plain text with Return is still refused, because the stored text is only ever
    // checked as a hash.
    QTest::keyClick(w.passwordField(), Qt::Key_Return);
    QVERIFY(w.isVisible());
    QCOMPARE(s.CurrentLevel, QString());
    QCOMPARE(msgs.texts(), QStringList({incorrectText}));
}

void TstSignIn::rosterCannotBeOpened_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("missing file") << "missing";
    QTest::newRow("not a database") << "garbage";
    QTest::newRow("no Passwords table") << "no table";
    QTest::newRow("no account") << "no account";
}

void TstSignIn::rosterCannotBeOpened()
{
    QFETCH(QString, damage);
    // "Yes" sends Startup down the sign-in path, where the roster is opened.
    Fixture fx(StarterData::Content::Sample, "Yes");
    const QString path = fx.dataFile("User.mdb");
    if (damage == "missing") {
        QVERIFY(removeDatabase(path));
    } else if (damage == "garbage") {
        spoilDatabase(path);
    } else if (damage == "no table") {
        Database db(path);
        db.exec("DROP TABLE Passwords");
    } else {
        // "no account": the only entries have an empty level or an empty name, which the list
        // leaves out, so no one can sign in. Startup treats this like a roster that cannot be
        // opened.
        setRoster(fx, {{"Nameless level", "x", ""}, {"", "x", "Administrator"}});
    }
    RunState s;
    s.programDir = fx.programDir();
    ScriptedMessages msgs;
    Startup startup(s, msgs);
    startup.readUserSettings();
    // The program ends with one message and no sign-in window.
    QCOMPARE(startup.splashStep(), Startup::Result::EndProgram);
    QCOMPARE(msgs.texts(), QStringList({unableText}));
    QCOMPARE(msgs.shown[0].title, QString("Orbenn"));
    QCOMPARE(msgs.shown[0].icon, Messages::Icon::Information);
    QCOMPARE(s.CurrentLevel, QString());
    QVERIFY(!QApplication::activeModalWidget());
}

void TstSignIn::exitEndsTheProgram()
{
    Fixture fx;
    RunState s = signInState(fx);
    ScriptedMessages msgs;
    bool escapeKeptOpen = false;
    WhenModal driver(std::function<void(SignInDialog *)>([&](SignInDialog *w) {
        // Escape must not close the window; its visibility is recorded straight after.
        QTest::keyClick(w, Qt::Key_Escape);
        escapeKeptOpen = w->isVisible();
        // Alt+E is the key the test expects to work Exit.
        QTest::keyClick(w, 'e', Qt::AltModifier);
    }));
    // signIn runs the window and returns false when Exit ends it.
    QVERIFY(!SignInDialog::signIn(s, msgs));
    QVERIFY(escapeKeptOpen);
    QCOMPARE(s.CurrentUser, QString());
    QCOMPARE(s.CurrentLevel, QString());
}

namespace {
// The handler is a plain function pointer with no context, so it collects lines into this global.
QStringList logged;
void keepLog(QtMsgType, const QMessageLogContext &, const QString &text)
{
    logged << text;
}
} // namespace

void TstSignIn::nothingLogsThePassword()
{
    Fixture fx;
    RunState s = signInState(fx);
    ScriptedMessages msgs;
    logged.clear();
    // The previous handler is kept and put back once the dialog is gone.
    const QtMessageHandler previous = qInstallMessageHandler(keepLog);
    {
        SignInDialog w(s, msgs);
        QVERIFY(w.openRoster());
        w.show();
        pick(w, "Mary Jones");
        // "marx" with Return is refused; "mary" then signs in.
        QTest::keyClicks(w.passwordField(), "marx");
        QTest::keyClick(w.passwordField(), Qt::Key_Return);
        QTest::keyClicks(w.passwordField(), "mary");
        QCOMPARE(w.result(), int(QDialog::Accepted));
    }
    qInstallMessageHandler(previous);
    for (const QString &line : logged) {
        // contains() uses letter case, so "Mary Jones" in a log line does not trip the check,
        // while the typed passwords would. "argon2" catches the stored hash.
        QVERIFY2(!line.contains("mar") && !line.contains("argon2"), qPrintable(line));
    }
    for (const auto &box : msgs.shown)
        QVERIFY(!box.text.contains("mar"));
}

// QTEST_MAIN creates the QApplication the widgets need.
QTEST_MAIN(TstSignIn)
#include "tst_signin.moc"
