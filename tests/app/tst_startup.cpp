// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up: the settings files, the data folder check, the sign-in seam,
// the data path editor and the register opened on its first entry.
#include "gui/frame/splashwindow.h"
#include "data/settings/messages.h"
#include "data/db/paths.h"
#include "data/db/backup.h"
#include "data/db/backuprunner.h"
#include "data/db/datafolder.h"
#include "app/program.h"
#include <QSignalSpy>
#include "data/settings/settingsfile.h"
#include "app/startup.h"
#include "data/users/signinrule.h"
#include "data/db/bounddatasource.h"
#include "fixtures/fixture.h"
#include "fixtures/modaltestsupport.h"
#include "gui/register/mainwindow.h"
#include "gui/setup/datapatheditor.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QScopeGuard>

namespace {

QByteArray fileContent(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes the bytes exactly as given, so a test can hand Startup a settings file quoted and ended
// as it chooses; a failed open fails the calling test.
void writeRaw(const QString &path, const QByteArray &content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// Only the program folder is set, so settings are looked up beside the fixture's program and
// nothing from another test's run carries over.
RunState freshState(const Fixture &fx)
{
    RunState s;
    s.programDir = fx.programDir();
    return s;
}

} // namespace

// Each slot builds its own Fixture, so no test depends on files another test left behind.
class TstStartup : public QObject {
    Q_OBJECT
private slots:
    void userSettings_data();
    void userSettings();
    void dataFolderAndSignIn_data();
    void dataFolderAndSignIn();
    void folderWithoutTrailingSeparatorIsUsable();
    void splashRunsStepOnceWhileShown();
    void pathEditorRealWindowEndsTheProgram();
    void pathEditorSaves_data();
    void pathEditorSaves();
    void pathEditorBrowseAndCancel();
    void registerOpensInTitleOrder();
    void missingPictureAndDamagedRegister();
    void emptyRegisterOpens();
    void exitAndCloseSaveTheEntry();
    void dailyBackupAtStart();
    void readableFilesToldOnce();
};

// Only an exact "No" gives Administrator; "yes", "NO" and "" keep the switch as read but leave the
// level empty. A file with one item, or no file, falls back to "Yes" and shows one message.
void TstStartup::userSettings_data()
{
    QTest::addColumn<QByteArray>("content");      // empty: no file at all
    QTest::addColumn<QString>("usePasswords");
    QTest::addColumn<QString>("level");
    QTest::addColumn<bool>("told");
    QTest::newRow("No") << QByteArray("\"Pellory\",\"No\"\r\n") << "No" << "Administrator" << false;
    QTest::newRow("Yes") << QByteArray("\"Pellory\",\"Yes\"\r\n") << "Yes" << "" << false;
    QTest::newRow("yes in other case") << QByteArray("\"Pellory\",\"yes\"\r\n") << "yes" << "" << false;
    QTest::newRow("NO in other case") << QByteArray("\"Pellory\",\"NO\"\r\n") << "NO" << "" << false;
    QTest::newRow("empty switch") << QByteArray("\"Pellory\",\"\"\r\n") << "" << "" << false;
    QTest::newRow("one item only") << QByteArray("\"Pellory\"\r\n") << "Yes" << "" << true;
    QTest::newRow("missing file") << QByteArray() << "Yes" << "" << true;
}

void TstStartup::userSettings()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, usePasswords);
    QFETCH(QString, level);
    QFETCH(bool, told);
    Fixture fx;
    // An empty row stands for no file at all, so user.dat is deleted rather than written empty.
    if (content.isEmpty())
        QFile::remove(fx.programFile("user.dat"));
    else
        writeRaw(fx.programFile("user.dat"), content);
    RunState s = freshState(fx);
    ScriptedMessages msgs;
    Startup startup(s, msgs);
    // Only user.dat is read here; no data folder check or sign-in takes part.
    startup.readUserSettings();
    QCOMPARE(s.UsePasswords, usePasswords);
    QCOMPARE(s.CurrentLevel, level);
    // In every row CurrentUser stays empty: reading the settings signs no one in.
    QCOMPARE(s.CurrentUser, QString());
    QCOMPARE(msgs.shown.size(), told ? 1 : 0);
    // The message names the file; when nothing is said, the first item is kept as read, "Pellory"
    // in every such row.
    if (told)
        QVERIFY(msgs.lastText().contains("user.dat"));
    else
        QCOMPARE(s.UserDatFirstItem, QString("Pellory"));
}

// Sign-in is asked when the switch is exactly "Yes" or when the register or site requires it. With
// the register's switch off, "Yes" still asks and "No" does not. A missing Document.dat or marker
// shows the editor and never asks.
void TstStartup::dataFolderAndSignIn_data()
{
    QTest::addColumn<QString>("usePasswords");
    QTest::addColumn<QString>("breakWhat");     // "", "Document.dat", "marker"
    QTest::addColumn<bool>("signInSucceeds");
    QTest::addColumn<bool>("signInAsked");
    QTest::addColumn<bool>("editorShown");
    QTest::addColumn<bool>("continues");
    // "register" and "register off" both write the register's own switch; only "register" sets it
    // on.
    QTest::addColumn<QString>("requiredBy");    // "", "register", "site", "register off"
    QTest::newRow("No: straight on") << "No" << "" << true << false << false << true << "";
    QTest::newRow("Yes: signed in") << "Yes" << "" << true << true << false << true << "";
    QTest::newRow("Yes: sign-in ends the program") << "Yes" << "" << false << true << false << false << "";
    QTest::newRow("other text: no sign-in") << "yes" << "" << true << false << false << true << "";
    // Without Document.dat or the marker the editor is shown, no sign-in is asked and the run does
    // not continue.
    QTest::newRow("missing Document.dat") << "No" << "Document.dat" << true << false << true << false << "";
    QTest::newRow("folder without marker") << "Yes" << "marker" << true << false << true << false << "";
    // The register's own switch holds on every workstation; the
    // workstation's "No" cannot turn it off.
    QTest::newRow("No, the register requires it") << "No" << "" << true << true << false << true << "register";
    // The register's requirement outweighs the workstation's "No": a refused sign-in ends the
    // program.
    QTest::newRow("No, the register requires it: ends") << "No" << "" << false << true << false << false << "register";
    QTest::newRow("other text, the register requires it") << "yes" << "" << true << true << false << true << "register";
    QTest::newRow("No, the site requires it") << "No" << "" << true << true << false << true << "site";
    QTest::newRow("Yes, the register switched off") << "Yes" << "" << true << true << false << true << "register off";
    QTest::newRow("No, the register switched off") << "No" << "" << true << false << false << true << "register off";
}

void TstStartup::dataFolderAndSignIn()
{
    QFETCH(QString, usePasswords);
    QFETCH(QString, breakWhat);
    QFETCH(bool, signInSucceeds);
    QFETCH(bool, signInAsked);
    QFETCH(bool, editorShown);
    QFETCH(bool, continues);
    QFETCH(QString, requiredBy);
    // The fixture holds the sample register and writes the row's switch into user.dat.
    Fixture fx(StarterData::Content::Sample, usePasswords);
    if (requiredBy.startsWith("register"))
        SignInRule::setRegisterRequires(DataFolder(fx.dataDir()), requiredBy == "register");
    if (breakWhat == "Document.dat")
        QFile::remove(fx.programFile("Document.dat"));
    if (breakWhat == "marker")
        QFile::remove(fx.dataFile("Document.PDP"));
    RunState s = freshState(fx);
    ScriptedMessages msgs;
    Startup startup(s, msgs);
    bool asked = false, shown = false;
    // The stub records the call and returns the row's answer; it never sets CurrentLevel, so an
    // empty level after it comes from Startup itself.
    startup.signIn = [&] { asked = true; return signInSucceeds; };
    // Replaced so no editor window opens; the flag alone records that it would have.
    startup.showPathEditor = [&] { shown = true; };
    startup.showSplash = false;
    // Set directly rather than read from a site's user.dat, which siteRequiresSignIn in
    // tst_firstrun covers.
    startup.siteRequiresSignIn = requiredBy == "site";
    const Startup::Result r = startup.run();
    QCOMPARE(asked, signInAsked);
    // A run that asks for a sign-in has no level before it: a refused or
    // skipped sign-in leaves every gate shut.
    if (signInAsked)
        QCOMPARE(s.CurrentLevel, QString());
    QCOMPARE(shown, editorShown);
    QCOMPARE(r == Startup::Result::Continue, continues);
    // DataPath is read from Document.dat even when the marker is gone; only a missing Document.dat
    // leaves it unchecked.
    if (breakWhat != "Document.dat")
        QCOMPARE(s.DataPath, fx.dataDir());
}

void TstStartup::folderWithoutTrailingSeparatorIsUsable()
{
    Fixture fx;
    QString folder = fx.dataDir();
    // dataDir ends with a separator; chopping it writes, for example, "/tmp/x/data" where the
    // fixture would write "/tmp/x/data/".
    folder.chop(1);
    SettingsFile::write(fx.programFile("Document.dat"), {folder});
    RunState s = freshState(fx);
    ScriptedMessages msgs;
    Startup startup(s, msgs);
    startup.showSplash = false;
    QCOMPARE(startup.run(), Startup::Result::Continue);
    // Startup puts the separator back, so file names can be joined to the path directly.
    QCOMPARE(s.DataPath, folder + "/");
    MainWindow w(s, msgs);
    // A register that opens with a current record shows the restored path reaches the database
    // files.
    QVERIFY(w.openRegister());
    QVERIFY(!w.session().source().eof());
}

void TstStartup::splashRunsStepOnceWhileShown()
{
    Fixture fx(StarterData::Content::Sample, "Yes");
    RunState s = freshState(fx);
    ScriptedMessages msgs;
    Startup startup(s, msgs);
    // A short splash delay keeps the test quick while the splash is still shown when sign-in runs.
    startup.splashDelay = 20;
    int calls = 0;
    QString modalAtSignIn;
    startup.signIn = [&] {
        ++calls;
        // The active modal widget at sign-in is the splash, whose object name is "intro".
        if (QWidget *w = QApplication::activeModalWidget())
            modalAtSignIn = w->objectName();
        // The stub sets a user and level as a real sign-in would; the run must keep them.
        s.CurrentUser = "Roro";
        s.CurrentLevel = "Edit Loan";
        return true;
    };
    QCOMPARE(startup.run(), Startup::Result::Continue);
    // The sign-in step runs exactly once however long the splash stays up.
    QCOMPARE(calls, 1);
    QCOMPARE(modalAtSignIn, QString("intro"));      // the sign-in comes over the splash
    QCOMPARE(s.CurrentLevel, QString("Edit Loan"));
    // No modal window is left open once the run returns.
    QVERIFY(!QApplication::activeModalWidget());
}

void TstStartup::pathEditorRealWindowEndsTheProgram()
{
    Fixture fx;
    // Without the marker, startProgram warns about the network path and then opens the real
    // DataPathEditor.
    QFile::remove(fx.dataFile("Document.PDP"));
    const QByteArray before = fileContent(fx.programFile("Document.dat"));
    RunState s = freshState(fx);
    ScriptedMessages msgs;
    bool editorSeen = false;
    // The hook fires as each message is shown; on the warning, whenModal waits for the editor to
    // become modal and presses its Cancel button from inside.
    msgs.onShow = [&](const Messages::Box &box) {
        if (box.text.startsWith("Warning - Network Path"))
            whenModal<DataPathEditor>([&](DataPathEditor *form) {
                editorSeen = true;
                QCOMPARE(form->windowTitle(), QString("Document Data Path Editor"));
                QCOMPARE(form->pathField()->text(), fx.dataDir());
                for (auto *b : form->findChildren<QPushButton *>())
                    if (b->text() == "&Cancel")
                        b->click();
            });
    };
    MainWindow w(s, msgs);
    // Cancelling the editor makes startProgram return false, so the program ends.
    QVERIFY(!startProgram(w, 20));
    QVERIFY(editorSeen);
    // The first message is the network path warning, shown under the title "Orbenn".
    QCOMPARE(msgs.shown.first().title, QString("Orbenn"));
    // Compared byte for byte: Cancel leaves Document.dat untouched.
    QCOMPARE(fileContent(fx.programFile("Document.dat")), before);   // Cancel writes nothing
}

// The Ok button and the menu action show different restart texts after a changed path; an
// unchanged path adds no message after the warning.
void TstStartup::pathEditorSaves_data()
{
    QTest::addColumn<bool>("viaMenu");
    QTest::addColumn<bool>("changePath");
    QTest::addColumn<QString>("message");     // empty: no message after the warning
    QTest::newRow("Ok unchanged") << false << false << "";
    QTest::newRow("Ok changed") << false << true << "  - You must restart after changing Network options";
    QTest::newRow("menu unchanged") << true << false << "";
    QTest::newRow("menu changed") << true << true << "  - You must restarted Pellory after changing Network options";
}

void TstStartup::pathEditorSaves()
{
    QFETCH(bool, viaMenu);
    QFETCH(bool, changePath);
    QFETCH(QString, message);
    Fixture fx;
    RunState s = freshState(fx);
    // A folder that does not exist, so the editor warns as it opens.
    s.DataPath = "/old/place/";
    ScriptedMessages msgs;
    DataPathEditor form(s, msgs);
    form.show();
    // QTRY_COMPARE lets the event loop run until the warning, shown after the window opens, has
    // appeared.
    QTRY_COMPARE(msgs.texts(), QStringList{"Warning - Network Path is Not Available - Check Network and Path"});
    QCOMPARE(form.pathField()->text(), QString("/old/place/"));
    if (changePath) {
        form.pathField()->clear();
        // Typed without a trailing separator; the saved path keeps it that way.
        QTest::keyClicks(form.pathField(), "/new/place");   // written as typed
    }
    if (viaMenu) {
        QAction *save = nullptr;
        // Searches the menubar's first menu for the save action by its caption.
        for (QAction *a : form.findChild<QMenuBar *>()->actions().first()->menu()->actions())
            if (a->text() == "Save and &Close Network Path Screen")
                save = a;
        QVERIFY(save);
        save->trigger();
    } else {
        form.ok();
    }
    const QString expectedPath = changePath ? "/new/place" : "/old/place/";
    QCOMPARE(s.DataPath, expectedPath);
    // Document.dat holds the path quoted and ended with CR LF: "/new/place" is saved as
    // "\"/new/place\"\r\n".
    QCOMPARE(fileContent(fx.programFile("Document.dat")), ("\"" + expectedPath + "\"\r\n").toUtf8());
    // One message is the opening warning; a changed path adds the restart message as a second.
    QCOMPARE(msgs.shown.size(), message.isEmpty() ? 1 : 2);
    if (!message.isEmpty()) {
        QCOMPARE(msgs.lastText(), message);
        QCOMPARE(msgs.shown.last().title, QString("Orbenn"));
        QCOMPARE(msgs.shown.last().icon, Messages::Icon::Stop);
    }
    // Either way of saving accepts the dialog and hides it.
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QVERIFY(!form.isVisible());
}

void TstStartup::pathEditorBrowseAndCancel()
{
    Fixture fx;
    RunState s = freshState(fx);
    ScriptedMessages msgs;
    DataPathEditor form(s, msgs);
    // A cancelled folder dialog leaves the field as it was, empty because DataPath is empty.
    form.pickFolder = [] { return QString(); };       // cancelled dialog
    form.browse();
    QCOMPARE(form.pathField()->text(), QString());
    // Given the marker file's path, folderOfMarker yields its folder with a trailing separator,
    // matching dataDir().
    form.pickFolder = [&] { return Paths::folderOfMarker(fx.dataDir() + "Document.PDP"); };
    form.browse();
    QCOMPARE(form.pathField()->text(), fx.dataDir());
    const QByteArray before = fileContent(fx.programFile("Document.dat"));
    // Cancel rejects, writes nothing and leaves DataPath empty even though the field shows a
    // folder.
    form.cancel();
    QCOMPARE(form.result(), int(QDialog::Rejected));
    QCOMPARE(fileContent(fx.programFile("Document.dat")), before);
    QCOMPARE(s.DataPath, QString());
}

void TstStartup::registerOpensInTitleOrder()
{
    Fixture fx;
    RunState s = fx.state();
    // With no sort field set, opening the register falls back to Document_Title.
    s.OrderField.clear();
    ScriptedMessages msgs;
    MainWindow w(s, msgs);
    QVERIFY(w.openRegister());
    QCOMPARE(s.OrderField, QString("Document_Title"));
    // The header picture comes from Binder32.bmp beside the program, which the fixture provides.
    QVERIFY(w.findChild<QWidget *>("HeaderBand")->property("hasPicture").toBool());
    Database db(fx.dataFile("Document.MDB"));
    // The first record is checked against the database read directly under the same ALPHABETICAL
    // collation.
    QSqlQuery q = db.exec("SELECT Document_Title FROM Documents ORDER BY Document_Title COLLATE ALPHABETICAL LIMIT 1");
    QVERIFY(q.next());
    QCOMPARE(w.session().source().recordset()->text("Document_Title"), q.value(0).toString());
    QVERIFY(msgs.shown.isEmpty());
}

void TstStartup::missingPictureAndDamagedRegister()
{
    Fixture fx;
    // Without the picture the register still opens; only the header band stays plain.
    QFile::remove(fx.programFile("Binder32.bmp"));
    RunState s = fx.state();
    ScriptedMessages msgs;
    {
        MainWindow w(s, msgs);
        QVERIFY(w.openRegister());        // the band stays plain, nothing is said
        QVERIFY(!w.findChild<QWidget *>("HeaderBand")->property("hasPicture").toBool());
        QVERIFY(msgs.shown.isEmpty());
    }
    // Fills the register file with bytes that are no database at all.
    writeRaw(fx.dataFile("Document.MDB"), QByteArray(8192, '\x7f'));
    MainWindow w(s, msgs);
    QVERIFY(!w.openRegister());
    // Exactly one message, naming the register as damaged, and openRegister fails.
    QCOMPARE(msgs.shown.size(), 1);
    QVERIFY2(msgs.lastText().contains("damaged"), qPrintable(msgs.lastText()));
}

void TstStartup::emptyRegisterOpens()
{
    // SchemaOnly gives the tables without records; an empty register opens with no message.
    Fixture fx(StarterData::Content::SchemaOnly);
    RunState s = fx.state();
    ScriptedMessages msgs;
    MainWindow w(s, msgs);
    QVERIFY(w.openRegister());
    QCOMPARE(w.session().source().recordCount(), 0);
    QVERIFY(msgs.shown.isEmpty());
}

void TstStartup::exitAndCloseSaveTheEntry()
{
    Fixture fx;
    RunState s = fx.state();
    ScriptedMessages msgs;
    MainWindow w(s, msgs);
    QVERIFY(w.openRegister());
    // The record's ID is taken after moving, so the saved edit can be found in the database
    // afterwards.
    w.nextEntry();
    QLineEdit *author = w.lineEdit("Author");
    QVERIFY(author);
    const QString id = w.session().source().recordset()->text("ID");
    author->setText("Edited Before Exit");

    // Answers are consumed in order; the Exit confirmation gets Cancel.
    msgs.answers = {Messages::Answer::Cancel};
    QSignalSpy ended(&w, &MainWindow::ended);
    w.exitProgram();
    QCOMPARE(msgs.lastText(), QString("Exit Pellory"));
    QCOMPARE(msgs.shown.last().icon, Messages::Icon::Query);
    // Cancel neither ends the window nor saves, and the typed text stays in the field.
    QVERIFY(ended.isEmpty());
    QCOMPARE(author->text(), QString("Edited Before Exit"));   // Cancel leaves all as it was

    // With Ok, ended is emitted once and the edit is found in the database.
    msgs.answers = {Messages::Answer::Ok};
    w.exitProgram();
    QCOMPARE(ended.size(), 1);
    Database db(fx.dataFile("Document.MDB"));
    QSqlQuery q = db.exec("SELECT Author FROM Documents WHERE ID = ?", {id});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QString("Edited Before Exit"));
    // Also releases the query so the next window can write to the register.
    q.finish();     // an open read would hold the file against the next write

    // The close box saves without asking.
    MainWindow w2(s, msgs);
    QVERIFY(w2.openRegister());
    w2.show();
    w2.lastEntry();
    const QString id2 = w2.session().source().recordset()->text("ID");
    w2.lineEdit("Author")->setText("Closed With The Box");
    // Counting the messages first lets the check cover only what closing shows; an empty join
    // means the close box asked nothing.
    const int boxes = msgs.shown.size();
    w2.close();
    QCOMPARE(msgs.texts().mid(boxes).join("|"), QString());
    q = db.exec("SELECT Author FROM Documents WHERE ID = ?", {id2});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QString("Closed With The Box"));
}

// Backups are named by start time as "yyyy-MM-dd hh.mm.ss" and listed newest name first.
void TstStartup::dailyBackupAtStart()
{
    Fixture fx;
    const DataFolder folder(fx.dataDir());
    const QDateTime day(QDate(2026, 5, 4), QTime(8, 30));
    // A start of the program on a day and at an hour of the test's choosing.
    auto startAt = [&](const QDateTime &at) {
        RunState s = freshState(fx);
        ScriptedMessages msgs;
        MainWindow w(s, msgs);
        // The injected clock fixes the time the window believes the program started.
        w.setClock([at] { return at; });
        QVERIFY(startProgram(w));
        // The backup runs in the background; waiting ensures it finished before the folder is
        // listed.
        w.backups().wait();
        QCOMPARE(msgs.texts(), QStringList());
    };
    startAt(day);
    QCOMPARE(Backup::list(folder), QStringList{QStringLiteral("2026-05-04 08.30.00")});
    // Later the same day: the morning's backup will do.
    startAt(day.addSecs(6 * 3600));
    QCOMPARE(Backup::list(folder).size(), 1);
    // A backup dated years ahead (a workstation whose clock is wrong) does
    // not stop the next day's.
    QVERIFY(QDir(Backup::root(folder)).mkpath(QStringLiteral("2031-01-01 00.00.00")));
    // Twenty-five hours on is 09:30 the next day; the future folder does not hold that day's
    // backup back.
    startAt(day.addSecs(25 * 3600));
    QCOMPARE(Backup::list(folder), (QStringList{QStringLiteral("2031-01-01 00.00.00"), QStringLiteral("2026-05-05 09.30.00"),
                                                QStringLiteral("2026-05-04 08.30.00")}));
}

void TstStartup::readableFilesToldOnce()
{
    Fixture fx;
    // Only a register kept as files in the folder can have readable files to report.
    if (DataFixture::onServer())
        QSKIP("a register on a server has no files to read");
    // A folder every user may reach, with files every user may read.
    const QString dir = QDir::cleanPath(fx.dataDir());
    // Each folder whose permissions are widened is recorded with its old ones; the scope guard
    // puts them back even when a QVERIFY returns early.
    QList<QPair<QString, QFile::Permissions>> opened;   // put back at the end
    auto restore = qScopeGuard([&] {
        for (const auto &[folder, before] : opened)
            QFile::setPermissions(folder, before);
    });
    const QString temp = QDir::cleanPath(QDir::tempPath());
    // Walks from the data folder up through its parents, staying inside the temp folder, opening
    // each one others cannot enter so the files become reachable; the walk stops at the temp
    // folder itself.
    for (QString d = dir; d.startsWith(temp) && d.size() >= temp.size(); d = QFileInfo(d).absolutePath()) {
        if (!(QFile::permissions(d) & QFile::ExeOther)) {
            opened.append({d, QFile::permissions(d)});
            QVERIFY(QFile::setPermissions(d, QFile::permissions(d) | QFile::ExeOther | QFile::ReadOther));
        }
        if (d == temp)
            break;
    }
    // Owner read-write, group and others read only.
    const QFile::Permissions readable = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    // User.mdb and Data.MDB become readable by others; Document.MDB and Prt_Head.mdb stay the
    // owner's alone.
    QVERIFY(QFile::setPermissions(fx.dataFile("User.mdb"), readable));
    QVERIFY(QFile::setPermissions(fx.dataFile("Data.MDB"), readable));
    QVERIFY(QFile::setPermissions(fx.dataFile("Document.MDB"), QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(QFile::setPermissions(fx.dataFile("Prt_Head.mdb"), QFile::ReadOwner | QFile::WriteOwner));
    RunState s = fx.state();
    ScriptedMessages msgs;
    // Not to a user who cannot mend it.
    s.CurrentLevel = "Edit Delete";
    warnReadableRegisterFiles(s, msgs, nullptr);
    QVERIFY(msgs.shown.isEmpty());
    // An Administrator is told, with the files and the command.
    s.CurrentLevel = "Administrator";
    warnReadableRegisterFiles(s, msgs, nullptr);
    QCOMPARE(msgs.shown.size(), 1);
    const QString text = msgs.lastText();
    // Only the files others can read are listed, so Document.MDB must be absent.
    QVERIFY2(text.contains(fx.dataFile("User.mdb")) && text.contains(fx.dataFile("Data.MDB"))
                 && !text.contains(fx.dataFile("Document.MDB")),
             qPrintable(text));
    // The command names the folder, without trailing separator after cleanPath, then Data.MDB,
    // each quoted.
    QVERIFY2(text.contains(QStringLiteral("chmod o-rwx '%1' '%2'").arg(dir, fx.dataFile("Data.MDB"))), qPrintable(text));
    // Once: the register remembers it was said.
    warnReadableRegisterFiles(s, msgs, nullptr);
    QCOMPARE(msgs.shown.size(), 1);
    // A folder others cannot enter keeps the files out of their reach.
    Fixture closed;
    QVERIFY(QFile::setPermissions(QDir::cleanPath(closed.dataDir()),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(QFile::setPermissions(closed.dataFile("User.mdb"), readable));
    RunState c = closed.state();
    c.CurrentLevel = "Administrator";
    // Cleared so the empty check covers only the closed folder's call.
    msgs.clear();
    warnReadableRegisterFiles(c, msgs, nullptr);
    QVERIFY(msgs.shown.isEmpty());
}

// QTEST_MAIN builds a main that creates the application object the windows need and runs each
// private slot.
QTEST_MAIN(TstStartup)
#include "tst_startup.moc"
