// SPDX-License-Identifier: GPL-3.0-or-later
// The setup window: organisation details, the settings files written on
// every close, the data folder warning and browse, and the restart message.
#include "data/users/signinrule.h"
#include "data/db/datafolder.h"
#include "data/settings/messages.h"
#include "data/db/paths.h"
#include "data/settings/settingsfile.h"
#include "data/db/database.h"
#include "fixtures/fixture.h"
#include "fixtures/modaltestsupport.h"
#include "gui/setup/setupwindow.h"
#include "gui/users/passwordeditor.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// Reads the whole file. A file that cannot be opened yields the literal "<missing>" instead of
// empty bytes, so a comparison against expected content fails visibly rather than matching an
// empty file.
QByteArray content(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Truncate discards any earlier content, so the file holds exactly these bytes. A failed QVERIFY
// here returns only from this helper, but QTest still records the failure for the calling test.
void writeRaw(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Returns the first User row by rowid as five strings in a fixed order: 0 name, 1 address, 2
// telephone, 3 fax, 4 type of business. When there is no row the list is empty, which the "empty"
// damage case relies on.
QStringList organisation(const Fixture &fx)
{
    Database db(fx.dataFile("User.mdb"));
    QSqlQuery q = db.exec("SELECT User_Name, User_Address, User_Telephone, User_Fax, Type_of_Business "
                          "FROM User ORDER BY rowid LIMIT 1");
    QStringList out;
    if (q.next()) {
        for (int i = 0; i < 5; ++i)
            out << q.value(i).toString();
    }
    return out;
}

// Every test starts from the fixture's state with the first user.dat item fixed to "Pellory".
// Expected user.dat contents such as {"Pellory", "No"} depend on this.
RunState setupState(const Fixture &fx)
{
    RunState s = fx.state();
    s.UserDatFirstItem = "Pellory";
    return s;
}

// Compared for exact equality with the shown message text, so any change to the window's wording
// must be made here too.
const QString warningText =
    QStringLiteral("Warning - Changing Network options can effect the running of the application");
const QString restartText = QStringLiteral("  - You must restart after changing Network options");

} // namespace

// Each private slot runs as one test. A slot ending in _data supplies the rows that the slot of
// the same name runs once each.
class TstSetupWindow : public QObject {
    Q_OBJECT
private slots:
    void opensWithTheCurrentSettings();
    void closeWithoutChangesRewritesAllThree();
    void savesWhatWasChanged();
    void changedFolderAsksForRestart_data();
    void changedFolderAsksForRestart();
    void folderWarningOnFocusAndBrowse();
    void browseForBrowser();
    void usePasswordsKeptWithTheRegister();
    void usePasswordsByMouseOnly();
    void missingBrowserSetting();
    void organisationCannotBeRead_data();
    void organisationCannotBeRead();
    void settingsFileCannotBeWritten();
    void editPasswordsOpensTheEditor();
    void onlyCloseUserOptionsCloses();
};

// WebB.dat is written before the window is built because load() reads it. A normal load must show
// no message. The window has no close-button hint, so the title bar offers no way out.
void TstSetupWindow::opensWithTheCurrentSettings()
{
    Fixture fx;
    RunState s = setupState(fx);
    SettingsFile::write(fx.programFile("WebB.dat"), {"/usr/bin/firefox"});
    ScriptedMessages msgs;
    SetupWindow w(s, msgs);
    w.load();
    QCOMPARE(w.windowTitle(), QString("User Information"));
    QCOMPARE(w.tabs()->count(), 2);
    QCOMPARE(w.tabs()->tabText(0), QString("Organisation / Project Name"));
    QCOMPARE(w.tabs()->tabText(1), QString("Set Up"));
    QCOMPARE(w.tabs()->currentIndex(), 0);
    // These expected values come from the fixture's User.mdb. The address's three lines arrive
    // joined by newlines in the plain-text field.
    QCOMPARE(w.detailField("User_Name")->text(), QString("Northgate Process Engineering"));
    QCOMPARE(w.addressField()->toPlainText(), QString("1 Riverside Park\nNorthgate\nNG4 7PE"));
    QCOMPARE(w.detailField("Type_of_Business")->maxLength(), 40);
    QCOMPARE(w.dataFolderField()->text(), fx.dataDir());
    QCOMPARE(w.browserField()->text(), QString("/usr/bin/firefox"));
    QCOMPARE(w.usePasswordsList()->currentText(), QString("No"));
    QCOMPARE(w.usePasswordsList()->count(), 2);
    QVERIFY(msgs.shown.isEmpty());
    QVERIFY(!w.windowFlags().testFlag(Qt::WindowCloseButtonHint));
}

// Proves that closing writes all three settings files even when nothing was edited. Each file
// starts in a form the program never writes, so only a rewrite can produce the quoted,
// CRLF-terminated form checked below.
void TstSetupWindow::closeWithoutChangesRewritesAllThree()
{
    Fixture fx;
    RunState s = setupState(fx);
    // Files in a looser form than the program writes: a rewrite shows.
    writeRaw(fx.programFile("user.dat"), "Pellory, No\n");
    writeRaw(fx.programFile("WebB.dat"), "firefox\n");
    writeRaw(fx.programFile("Document.dat"), QString("%1\n").arg(fx.dataDir()).toUtf8());
    const QStringList before = organisation(fx);
    ScriptedMessages msgs;
    SetupWindow w(s, msgs);
    w.load();
    w.show();
    // The key click below goes to the active window, so the test waits until the window really is
    // active.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // Ctrl+E closes the window. The checks below show it also rewrites the files, e.g. "Pellory,
    // No\n" becomes "\"Pellory\",\"No\"\r\n" and "firefox\n" becomes "\"firefox\"\r\n".
    QTest::keyClick(&w, Qt::Key_E, Qt::ControlModifier);
    QVERIFY(!w.isVisible());
    QVERIFY(msgs.shown.isEmpty());
    QCOMPARE(content(fx.programFile("user.dat")), QByteArray("\"Pellory\",\"No\"\r\n"));
    QCOMPARE(content(fx.programFile("WebB.dat")), QByteArray("\"firefox\"\r\n"));
    QCOMPARE(content(fx.programFile("Document.dat")), QString("\"%1\"\r\n").arg(fx.dataDir()).toUtf8());
    // Closing without edits must leave the User row's five values unchanged.
    QCOMPARE(organisation(fx), before);
    QCOMPARE(s.DataPath, fx.dataDir());
}

void TstSetupWindow::savesWhatWasChanged()
{
    Fixture fx;
    RunState s = setupState(fx);
    // The first user.dat item comes from RunState, not from any field, so the save must write
    // "kept item" back unchanged.
    s.UserDatFirstItem = "kept item";
    ScriptedMessages msgs;
    SetupWindow w(s, msgs);
    w.load();
    w.show();
    w.detailField("User_Name")->setText("Southgate O'Neill Ltd");
    w.addressField()->setPlainText(QString(300, 'a'));   // held to 250
    w.detailField("User_Fax")->setText("01632 000");
    w.usePasswordsList()->setCurrentIndex(0);            // "Yes", as a mouse pick
    w.browserField()->setText("/opt/browser/run");
    // Called directly rather than through the shortcut; it must both save and hide the window.
    w.saveUserUpdates();
    QVERIFY(!w.isVisible());
    QVERIFY(msgs.shown.isEmpty());   // the folder is unchanged: no restart message
    const QStringList org = organisation(fx);
    QCOMPARE(org[0], QString("Southgate O'Neill Ltd"));
    // The 300-character address comes back as exactly 250 characters.
    QCOMPARE(org[1], QString(250, 'a'));
    QCOMPARE(org[3], QString("01632 000"));
    // Type_of_Business was not touched, so the fixture's value must survive the save.
    QCOMPARE(org[4], QString("Process plant engineering"));
    QCOMPARE(s.UsePasswords, QString("Yes"));
    // Switching Use Passwords on changes UsePasswords in RunState but not the current level.
    QCOMPARE(s.CurrentLevel, QString("Administrator"));   // the level holds for the run
    QCOMPARE(*SettingsFile::read(fx.programFile("user.dat"), 2), QStringList({"kept item", "Yes"}));
    QCOMPARE(*SettingsFile::read(fx.programFile("WebB.dat"), 1), QStringList({"/opt/browser/run"}));
    // The switch is kept with the register too: every workstation signs in.
    QVERIFY(SignInRule::registerRequires(DataFolder(fx.dataDir())));
}

// Three windows share one RunState and one data folder in sequence. Each block depends on the
// register state the previous one left, so the blocks cannot be reordered.
void TstSetupWindow::usePasswordsKeptWithTheRegister()
{
    Fixture fx;   // its user.dat says "No"
    const DataFolder folder(fx.dataDir());
    // The register's requirement is set before any window loads, because load() reads it to choose
    // what the list shows.
    SignInRule::setRegisterRequires(folder, true);
    RunState s = setupState(fx);
    ScriptedMessages msgs;
    {
        // The register's "Yes" shows whatever this workstation says, and a
        // close without a change leaves it as it is.
        SetupWindow w(s, msgs);
        w.load();
        QCOMPARE(w.usePasswordsList()->currentText(), QString("Yes"));
        // The note is found by object name, so renaming the label's object breaks this lookup.
        auto *note = w.findChild<QLabel *>("usePasswordsNote");
        QVERIFY(note);
        QVERIFY(note->text().contains("kept with the register"));
        w.saveUserUpdates();
        QVERIFY(SignInRule::registerRequires(folder));
        QCOMPARE(*SettingsFile::read(fx.programFile("user.dat"), 2), QStringList({"Pellory", "No"}));
    }
    {
        // Picking "No" switches the register's requirement off.
        SetupWindow w(s, msgs);
        w.load();
        // Index 1 is "No"; index 0 is "Yes", as the other tests pick it.
        w.usePasswordsList()->setCurrentIndex(1);
        w.saveUserUpdates();
        QVERIFY(!w.isVisible());
        QVERIFY(!SignInRule::registerRequires(folder));
        // Even after the register is switched off, this workstation's user.dat keeps its own "No"
        // unchanged.
        QCOMPARE(*SettingsFile::read(fx.programFile("user.dat"), 2), QStringList({"Pellory", "No"}));
    }
    {
        // A workstation's own "Yes" shows, but does not become the
        // register's unless the Administrator picks it.
        s.UsePasswords = "Yes";
        SetupWindow w(s, msgs);
        w.load();
        QCOMPARE(w.usePasswordsList()->currentText(), QString("Yes"));
        w.saveUserUpdates();
        QVERIFY(!SignInRule::registerRequires(folder));
    }
    // None of the three saves may show a message, since the data folder never changed.
    QVERIFY(msgs.shown.isEmpty());
}

// The same restart check runs once with the folder typed into the field and once with it chosen
// through browse.
void TstSetupWindow::changedFolderAsksForRestart_data()
{
    QTest::addColumn<bool>("byBrowse");
    QTest::newRow("typed") << false;
    QTest::newRow("browsed") << true;
}

void TstSetupWindow::changedFolderAsksForRestart()
{
    QFETCH(bool, byBrowse);
    Fixture fx;
    RunState s = setupState(fx);
    // The restart message begins with the current user's name, so the expected text depends on
    // this value.
    s.CurrentUser = "Administrator";
    // The new folder sits under the program folder and keeps a trailing slash. mkpath creates it
    // so that browsing can resolve a marker file inside it.
    const QString other = QDir(fx.programDir()).filePath("Other") + "/";
    QDir().mkpath(other);
    ScriptedMessages msgs;
    SetupWindow w(s, msgs);
    w.load();
    if (byBrowse) {
        w.pickFolder = [&] { return Paths::folderOfMarker(other + "Document.PDP"); };
        QTest::mouseClick(w.folderBrowseButton(), Qt::LeftButton);
        // Browsing always warns first. The warning is cleared so that only the restart message is
        // counted afterwards.
        QCOMPARE(msgs.texts(), QStringList({warningText}));
        msgs.clear();
    } else {
        w.dataFolderField()->setText(other);
    }
    QCOMPARE(w.dataFolderField()->text(), other);
    w.saveUserUpdates();
    // Only a changed folder produces this message, sent with the Stop icon under the "Tessaly"
    // title, as the next two checks show.
    QCOMPARE(msgs.texts(), QStringList({" Administrator - You must restart after changing Network options"}));
    QCOMPARE(msgs.shown[0].title, QString("Tessaly"));
    QCOMPARE(msgs.shown[0].icon, Messages::Icon::Stop);
    // After the save, RunState and Document.dat both hold the new folder.
    QCOMPARE(s.DataPath, other);
    QCOMPARE(*SettingsFile::read(fx.programFile("Document.dat"), 1), QStringList({other}));
}

// The warning must come whenever the user enters the data folder field or presses browse, but not
// when focus returns to the window.
void TstSetupWindow::folderWarningOnFocusAndBrowse()
{
    Fixture fx;
    RunState s = setupState(fx);
    ScriptedMessages msgs;
    SetupWindow w(s, msgs);
    w.load();
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // Switches to the Set Up tab so the field is visible and can take the mouse click.
    w.tabs()->setCurrentIndex(1);
    // Entering the field by mouse and by Tab warns each time.
    QTest::mouseClick(w.dataFolderField(), Qt::LeftButton);
    QCOMPARE(msgs.shown.size(), 1);
    QCOMPARE(msgs.shown[0].text, warningText);
    QCOMPARE(msgs.shown[0].title, QString("Tessaly"));
    QCOMPARE(msgs.shown[0].icon, Messages::Icon::Stop);
    // Focus is put on the browser field, not the folder field, so no warning is added here.
    w.browserField()->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(w.browserField(), Qt::Key_Backtab);
    // Two back-tabs starting at the browser field must land on the folder field. That second entry
    // raises the count to 2.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), w.dataFolderField());
    QCOMPARE(msgs.shown.size(), 2);
    // Focus coming back to the window is not the user entering the field.
    QFocusEvent back(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(w.dataFolderField(), &back);
    QCOMPARE(msgs.shown.size(), 2);
    // Each press of browse warns before the dialog; a cancelled dialog
    // changes nothing.
    int dialogs = 0;
    QList<int> boxesBeforeDialog;
    // Records how many messages exist at the moment the dialog would open, then returns an empty
    // string to act as a cancelled dialog.
    w.pickFolder = [&] {
        boxesBeforeDialog << int(msgs.shown.size());
        ++dialogs;
        return QString();
    };
    QTest::mouseClick(w.folderBrowseButton(), Qt::LeftButton);
    QTest::mouseClick(w.folderBrowseButton(), Qt::LeftButton);
    QCOMPARE(dialogs, 2);
    // The counts 3 and 4 show that each press's warning was already shown before pickFolder ran.
    QCOMPARE(boxesBeforeDialog, QList<int>({3, 4}));
    QCOMPARE(msgs.shown.size(), 4);
    // Both cancelled dialogs left the field at its loaded value.
    QCOMPARE(w.dataFolderField()->text(), fx.dataDir());
}

void TstSetupWindow::browseForBrowser()
{
    Fixture fx;
    RunState s = setupState(fx);
    ScriptedMessages msgs;
    SetupWindow w(s, msgs);
    w.load();
    const QString before = w.browserField()->text();
    // An empty result means the browser dialog was cancelled, so the field must keep its earlier
    // text.
    w.pickBrowser = [] { return QString(); };
    QTest::mouseClick(w.browserBrowseButton(), Qt::LeftButton);
    QCOMPARE(w.browserField()->text(), before);
    w.pickBrowser = [] { return QStringLiteral("/usr/lib/browser/browse"); };
    QTest::mouseClick(w.browserBrowseButton(), Qt::LeftButton);
    // A picked path is shown with the platform's native separators, and that same form is what the
    // save writes to WebB.dat.
    QCOMPARE(w.browserField()->text(), QDir::toNativeSeparators("/usr/lib/browser/browse"));
    QVERIFY(msgs.shown.isEmpty());
    w.saveUserUpdates();
    QCOMPARE(*SettingsFile::read(fx.programFile("WebB.dat"), 1),
             QStringList({QDir::toNativeSeparators("/usr/lib/browser/browse")}));
}

// The Use Passwords list must ignore keyboard input: the Up arrow and typing "Yes" both leave "No"
// selected, and user.dat stays {"Pellory", "No"}.
void TstSetupWindow::usePasswordsByMouseOnly()
{
    Fixture fx;
    RunState s = setupState(fx);
    ScriptedMessages msgs;
    SetupWindow w(s, msgs);
    w.load();
    w.show();
    w.tabs()->setCurrentIndex(1);
    QComboBox *list = w.usePasswordsList();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClicks(list, "Yes");
    QCOMPARE(list->currentText(), QString("No"));
    w.saveUserUpdates();
    QCOMPARE(*SettingsFile::read(fx.programFile("user.dat"), 2), QStringList({"Pellory", "No"}));
}

// A missing WebB.dat produces one message naming the file and an empty field. Loading must not
// create the file; only the later save does.
void TstSetupWindow::missingBrowserSetting()
{
    Fixture fx;
    QFile::remove(fx.programFile("WebB.dat"));
    RunState s = setupState(fx);
    ScriptedMessages msgs;
    SetupWindow w(s, msgs);
    w.load();
    QCOMPARE(msgs.shown.size(), 1);
    QVERIFY(msgs.lastText().contains("WebB.dat"));
    QCOMPARE(w.browserField()->text(), QString());
    QVERIFY(!QFile::exists(fx.programFile("WebB.dat")));
    w.browserField()->setText("/usr/bin/browser");
    w.saveUserUpdates();
    QVERIFY(!w.isVisible());
    QCOMPARE(*SettingsFile::read(fx.programFile("WebB.dat"), 1), QStringList({"/usr/bin/browser"}));
}

// Three kinds of damage to the user database, each of which must stop the organisation details
// from loading.
void TstSetupWindow::organisationCannotBeRead_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("missing User.mdb") << "missing";
    QTest::newRow("no row in User") << "empty";
    QTest::newRow("no User table") << "no table";
}

// Whatever the damage, load shows one "Tessaly" message and disables the detail fields, while the
// network options stay usable and are saved.
void TstSetupWindow::organisationCannotBeRead()
{
    QFETCH(QString, damage);
    Fixture fx;
    if (damage == "missing") {
        QVERIFY(QFile::remove(fx.dataFile("User.mdb")));
    } else {
        Database db(fx.dataFile("User.mdb"));
        // "empty" removes every row from User; any other value drops the table.
        db.exec(damage == "empty" ? "DELETE FROM User" : "DROP TABLE User");
    }
    RunState s = setupState(fx);
    ScriptedMessages msgs;
    SetupWindow w(s, msgs);
    w.load();
    QCOMPARE(msgs.shown.size(), 1);
    QCOMPARE(msgs.shown[0].title, QString("Tessaly"));
    QVERIFY(msgs.lastText().contains("organisation details cannot be shown"));
    QVERIFY(!w.detailField("User_Name")->isEnabled());
    // The network options still work and are saved. Without a user
    // database the register cannot keep the switch: said, and the user
    // goes on.
    w.usePasswordsList()->setCurrentIndex(0);
    msgs.clear();
    // Cancel is scripted as the reply to a message, should one appear during the save.
    msgs.answers = {Messages::Answer::Cancel};
    w.saveUserUpdates();
    QVERIFY(!w.isVisible());
    // Only the missing-file case reports that the register could not keep Use Passwords. The empty
    // and dropped-table cases save silently.
    QCOMPARE(msgs.shown.size(), damage == "missing" ? 1 : 0);
    if (damage == "missing")
        QVERIFY2(msgs.lastText().contains("Use Passwords could not be saved with the register"),
                 qPrintable(msgs.lastText()));
    // user.dat still receives "Yes" even though the register could not keep it.
    QCOMPARE(*SettingsFile::read(fx.programFile("user.dat"), 2), QStringList({"Pellory", "Yes"}));
    if (damage == "missing")
        QVERIFY(!QFile::exists(fx.dataFile("User.mdb")));
    else if (damage == "empty")
        QVERIFY(organisation(fx).isEmpty());
}

// Document.dat, the last of the three files, becomes a directory, so writing it fails. Neither
// earlier file may change, and RunState keeps its old values.
void TstSetupWindow::settingsFileCannotBeWritten()
{
    Fixture fx;
    RunState s = setupState(fx);
    const QByteArray userBefore = content(fx.programFile("user.dat"));
    const QByteArray webBefore = content(fx.programFile("WebB.dat"));
    // Document.dat, the last of the three, cannot be replaced.
    QVERIFY(QFile::remove(fx.programFile("Document.dat")));
    // A directory under the file's name cannot be opened for writing, so the write attempt fails.
    QVERIFY(QDir().mkdir(fx.programFile("Document.dat")));
    ScriptedMessages msgs;
    SetupWindow w(s, msgs);
    w.load();
    w.show();
    w.usePasswordsList()->setCurrentIndex(0);
    w.browserField()->setText("/new/browser");
    w.dataFolderField()->setText("/elsewhere/");
    msgs.answers = {Messages::Answer::Ok};   // try again: the window stays
    w.saveUserUpdates();
    QCOMPARE(msgs.shown.size(), 1);
    // The failure is asked with the Query icon and names Document.dat. Ok retries and keeps the
    // window open.
    QCOMPARE(msgs.shown[0].icon, Messages::Icon::Query);
    QVERIFY(msgs.lastText().contains("Document.dat"));
    QVERIFY(w.isVisible());
    QCOMPARE(content(fx.programFile("user.dat")), userBefore);
    QCOMPARE(content(fx.programFile("WebB.dat")), webBefore);
    // After the failure, RunState still holds the old Use Passwords value and data folder.
    QCOMPARE(s.UsePasswords, QString("No"));
    QCOMPARE(s.DataPath, fx.dataDir());
    msgs.clear();
    msgs.answers = {Messages::Answer::Cancel};   // close without saving them
    w.saveUserUpdates();
    QVERIFY(!w.isVisible());
    // The only message is the failure query. No restart message appears even though the folder
    // field was changed.
    QCOMPARE(msgs.shown.size(), 1);   // and no restart message
    QCOMPARE(content(fx.programFile("user.dat")), userBefore);
    QCOMPARE(content(fx.programFile("WebB.dat")), webBefore);
    QCOMPARE(s.DataPath, fx.dataDir());
}

void TstSetupWindow::editPasswordsOpensTheEditor()
{
    Fixture fx;
    RunState s = setupState(fx);
    ScriptedMessages msgs;
    SetupWindow w(s, msgs);
    w.load();
    w.show();
    QString seen;
    // whenModal runs this handler once a PasswordEditor opens modally. It reads the name in row 1,
    // then cancels so the editor closes and the click below returns.
    whenModal<PasswordEditor>([&](PasswordEditor *editor) {
        seen = editor->nameField(1)->text();
        editor->cancel();
    });
    QTest::mouseClick(w.editPasswordsButton(), Qt::LeftButton);
    // Row 1 of the editor shows "Administrator", and the setup window stays open behind the
    // cancelled editor.
    QCOMPARE(seen, QString("Administrator"));
    QVERIFY(w.isVisible());
}

// Neither Escape nor close() hides the window. Only saveUserUpdates closes it, with the dialog
// result Accepted.
void TstSetupWindow::onlyCloseUserOptionsCloses()
{
    Fixture fx;
    RunState s = setupState(fx);
    const QByteArray userBefore = content(fx.programFile("user.dat"));
    ScriptedMessages msgs;
    SetupWindow w(s, msgs);
    w.load();
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_Escape);
    w.close();
    QVERIFY(w.isVisible());
    w.saveUserUpdates();
    QVERIFY(!w.isVisible());
    QCOMPARE(w.result(), int(QDialog::Accepted));
    // The save leaves user.dat's bytes exactly as they were before the window opened.
    QCOMPARE(content(fx.programFile("user.dat")), userBefore);
}

// QTEST_MAIN builds a QApplication, which the widgets, focus handling and simulated input need.
QTEST_MAIN(TstSetupWindow)
#include "tst_setupwindow.moc"
