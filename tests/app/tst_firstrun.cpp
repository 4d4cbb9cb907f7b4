// SPDX-License-Identifier: GPL-3.0-or-later
// An installed program's start: where the settings lie (beside the program,
// or in each user's folder filled from the share folder's defaults), the
// site's data folder, and a user's first start through the Welcome window
// to a new register, the sample register or an existing data folder.
#include "app/firstrun.h"
#include "app/program.h"
#include "app/settingslocation.h"
#include "app/starterdata.h"
#include "app/startup.h"
#include "data/db/datafolder.h"
#include "data/settings/messages.h"
#include "data/settings/runstate.h"
#include "data/settings/settingsfile.h"
#include "data/users/passwordhash.h"
#include "data/users/roster.h"
#include "data/users/signinrule.h"
#include "fixtures/fixture.h"
#include "fixtures/typing.h"
#include "gui/register/mainwindow.h"
#include "gui/setup/datapatheditor.h"
#include "gui/welcome/newregisterdialog.h"
#include "gui/welcome/welcomewindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <deque>

namespace {

void touch(const QString &path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
}

QStringList items(const QString &path, int count)
{
    return SettingsFile::read(path, count).value_or(QStringList{QStringLiteral("<unreadable>")});
}

// A user's own run: an empty home and settings folder, and the share
// folder of an installed program beside the program's folder.
struct UserRun {
    QTemporaryDir dir;
    QString home = dir.filePath(QStringLiteral("home"));
    QString bin = dir.filePath(QStringLiteral("usr/bin"));
    QString config = dir.filePath(QStringLiteral("home/.config"));
    QString site = dir.filePath(QStringLiteral("etc/pellory"));
    SettingsLocation where;
    RunState state;
    ScriptedMessages messages;

    explicit UserRun(bool withShare = true)
    {
        QDir().mkpath(home);
        QDir().mkpath(bin);
        qputenv("HOME", QFile::encodeName(home));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
        qputenv("PELLORY_SITE_CONFIG", QFile::encodeName(site));
        if (withShare)
            StarterData::writeShareFolder(dir.filePath(QStringLiteral("usr/share/pellory")));
        where = SettingsLocation::find(bin);
        state.programDir = bin;
    }
    // The settings folder made, the run pointed at it, user.dat read.
    void prepare()
    {
        QString why;
        QVERIFY2(where.prepare(&why), qPrintable(why));
        where.apply(state);
        Startup(state, messages).readUserSettings();
    }
    QString settings(const QString &name) const { return where.settingsDir() + QLatin1Char('/') + name; }
};

// Works each window of a first start as a user would, in the order given:
// each step gets the window that opens and must close it.
struct Script {
    std::deque<std::function<void(QDialog &)>> steps;
    QStringList windows;
    void attach(FirstRun &run)
    {
        run.exec = [this](QDialog &d) {
            windows << d.objectName();
            d.show();
            if (steps.empty()) {
                d.reject();
            } else {
                const auto step = steps.front();
                steps.pop_front();
                step(d);
            }
            d.hide();
            return d.result();
        };
    }
};

void click(QDialog &d, const QString &caption)
{
    for (QPushButton *b : d.findChildren<QPushButton *>()) {
        if (b->text() == caption) {
            QTest::mouseClick(b, Qt::LeftButton);
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no button %1 in %2").arg(caption, d.objectName())));
}

QLineEdit *fieldNamed(QDialog &d, const QString &accessibleName)
{
    for (QLineEdit *e : d.findChildren<QLineEdit *>()) {
        if (e->accessibleName() == accessibleName)
            return e;
    }
    return nullptr;
}

void type(QDialog &d, const QString &accessibleName, const QString &text)
{
    QLineEdit *e = fieldNamed(d, accessibleName);
    QVERIFY2(e, qPrintable(accessibleName));
    e->clear();
    typeText(e, text);
}

} // namespace

class TstFirstRun : public QObject {
    Q_OBJECT
private slots:
    void whereSettingsLie_data();
    void whereSettingsLie();
    void defaultsWrittenOnce();
    void unwritableSettingsFolder();
    void dataFolderNamed_data();
    void dataFolderNamed();
    void welcomeClosedEndsTheRun();
    void sampleRegister();
    void newRegister();
    void siteRequiresSignIn_data();
    void siteRequiresSignIn();
    void existingFolder();
};

void TstFirstRun::whereSettingsLie_data()
{
    QTest::addColumn<QString>("besideProgram");   // a settings file beside the program
    QTest::addColumn<bool>("beside");
    QTest::newRow("Document.dat beside") << "Document.dat" << true;
    QTest::newRow("User.dat beside, other case") << "User.dat" << true;
    QTest::newRow("WebB.dat alone is not") << "WebB.dat" << false;
    QTest::newRow("nothing beside: installed") << "" << false;
}

void TstFirstRun::whereSettingsLie()
{
    QFETCH(QString, besideProgram);
    QFETCH(bool, beside);
    UserRun run(false);
    if (!besideProgram.isEmpty())
        touch(run.bin + QLatin1Char('/') + besideProgram);
    const SettingsLocation where = SettingsLocation::find(run.bin);
    QCOMPARE(where.besideProgram(), beside);
    RunState s;
    where.apply(s);
    QCOMPARE(QFileInfo(s.settingsFile(QStringLiteral("user.dat"))).absolutePath(),
             beside ? run.bin : run.config + QStringLiteral("/Pellory"));
    QCOMPARE(QFileInfo(s.programFile(QStringLiteral("Binder32.bmp"))).absolutePath(),
             beside ? run.bin : run.dir.filePath(QStringLiteral("usr/share/pellory")));
}

void TstFirstRun::defaultsWrittenOnce()
{
    UserRun run;
    // The share folder's defaults are what a user starts with.
    SettingsFile::write(run.dir.filePath(QStringLiteral("usr/share/pellory/WebB.dat")), {QStringLiteral("/opt/web")});
    QFile::remove(run.dir.filePath(QStringLiteral("usr/share/pellory/auto.dat")));
    run.prepare();
    QCOMPARE(items(run.settings(QStringLiteral("WebB.dat")), 1), QStringList{QStringLiteral("/opt/web")});
    // A new user signs in wherever the register has an account: no default
    // makes anyone Administrator.
    QCOMPARE(items(run.settings(QStringLiteral("user.dat")), 2),
             (QStringList{QStringLiteral("Pellory"), QStringLiteral("Yes")}));
    // The settings folder is the user's alone.
    QCOMPARE(QFile::permissions(run.where.settingsDir()) & 0x0077, QFileDevice::Permissions());
    // One the share folder lacks comes from the program's own defaults.
    QCOMPARE(items(run.settings(QStringLiteral("auto.dat")), 1), QStringList{QStringLiteral("False")});
    QVERIFY(!QFile::exists(run.settings(QStringLiteral("Document.dat"))));
    QVERIFY(QFile::permissions(run.settings(QStringLiteral("WebB.dat"))) & QFile::WriteOwner);
    QCOMPARE(run.state.UsePasswords, QStringLiteral("Yes"));
    QCOMPARE(run.state.CurrentLevel, QString());
    QVERIFY(run.messages.shown.isEmpty());

    // A user's own settings are never written over.
    SettingsFile::write(run.settings(QStringLiteral("WebB.dat")), {QStringLiteral("/usr/bin/firefox")});
    run.prepare();
    QCOMPARE(items(run.settings(QStringLiteral("WebB.dat")), 1), QStringList{QStringLiteral("/usr/bin/firefox")});
}

void TstFirstRun::unwritableSettingsFolder()
{
    UserRun run;
    // A settings folder that cannot be made (for anyone: a file is in the way).
    touch(run.config);
    const SettingsLocation where = SettingsLocation::find(run.bin);
    QString why;
    QVERIFY(!where.prepare(&why));
    QVERIFY2(why.contains(run.config + QStringLiteral("/Pellory")), qPrintable(why));

    // The program says so and ends.
    ScriptedMessages msgs;
    RunState s;
    s.programDir = run.bin;
    MainWindow w(s, msgs);
    QVERIFY(!startProgram(w));
    QCOMPARE(msgs.shown.size(), 1);
    QCOMPARE(msgs.lastText(), why);
    QCOMPARE(msgs.shown.first().icon, Messages::Icon::Stop);
}

void TstFirstRun::dataFolderNamed_data()
{
    QTest::addColumn<QString>("user");    // the user's Document.dat: "" none, "good", "bad", "broken"
    QTest::addColumn<QString>("site");    // the site's Document.dat: "" none, "good", "bad"
    QTest::addColumn<QString>("outcome"); // "user", "site", "welcome", "editor"
    QTest::newRow("the user's own") << "good" << "" << "user";
    QTest::newRow("the site's") << "" << "good" << "site";
    QTest::newRow("the user's before the site's") << "good" << "bad" << "user";
    QTest::newRow("none anywhere: welcome") << "" << "" << "welcome";
    QTest::newRow("the user's, without a register") << "bad" << "good" << "editor";
    QTest::newRow("the user's, unreadable") << "broken" << "good" << "editor";
    QTest::newRow("the site's, without a register") << "" << "bad" << "editor";
}

void TstFirstRun::dataFolderNamed()
{
    QFETCH(QString, user);
    QFETCH(QString, site);
    QFETCH(QString, outcome);
    Fixture userRegister, siteRegister;
    UserRun run(false);
    auto folder = [](const QString &which, const Fixture &fx) {
        return which == QLatin1String("good") ? fx.dataDir() : fx.root() + QStringLiteral("/NoRegister/");
    };
    QDir().mkpath(run.site);
    if (!site.isEmpty())
        SettingsFile::write(run.site + QStringLiteral("/Document.dat"), {folder(site, siteRegister)});
    run.prepare();
    if (user == QLatin1String("broken"))
        touch(run.settings(QStringLiteral("Document.dat")));
    else if (!user.isEmpty())
        SettingsFile::write(run.settings(QStringLiteral("Document.dat")), {folder(user, userRegister)});

    Startup startup(run.state, run.messages);
    startup.showSplash = false;
    startup.siteDataFolder = run.where.siteDataFolder();
    bool welcomed = false, edited = false;
    startup.firstStart = [&] {
        welcomed = true;
        run.state.DataPath = userRegister.dataDir();
        return true;
    };
    startup.showPathEditor = [&] { edited = true; };
    startup.signIn = [] { return true; };   // a new user signs in (see newRegister)
    const Startup::Result r = startup.run();
    QCOMPARE(welcomed, outcome == QLatin1String("welcome"));
    QCOMPARE(edited, outcome == QLatin1String("editor"));
    QCOMPARE(r == Startup::Result::Continue, outcome != QLatin1String("editor"));
    if (outcome == QLatin1String("site"))
        QCOMPARE(run.state.DataPath, siteRegister.dataDir());
    else if (outcome != QLatin1String("editor"))
        QCOMPARE(run.state.DataPath, userRegister.dataDir());
    else if (user.isEmpty())
        QCOMPARE(run.state.DataPath, folder(site, siteRegister));   // the editor starts on the site's folder
}

void TstFirstRun::welcomeClosedEndsTheRun()
{
    UserRun run;
    run.prepare();
    FirstRun first(run.state, run.messages, run.where.sampleDir());
    Script script;
    script.steps.push_back([](QDialog &d) {
        QCOMPARE(d.windowTitle(), QStringLiteral("Welcome to Pellory"));
        QStringList captions;
        for (QPushButton *b : d.findChildren<QPushButton *>())
            captions << b->text();
        QCOMPARE(captions, (QStringList{QStringLiteral("Start a New Register"), QStringLiteral("Open the Sample Register"),
                                        QStringLiteral("Open an Existing Data Folder")}));
        // Escape closes it, as any dialog.
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    script.attach(first);
    QVERIFY(!first.run());
    QCOMPARE(script.windows, QStringList{QStringLiteral("Welcome")});
    QVERIFY(!QFile::exists(run.settings(QStringLiteral("Document.dat"))));
}

void TstFirstRun::sampleRegister()
{
    UserRun run;
    run.prepare();
    const QString copy = run.home + QStringLiteral("/Pellory/Sample/");
    for (int pass = 0; pass < 2; ++pass) {
        FirstRun first(run.state, run.messages, run.where.sampleDir());
        Script script;
        script.steps.push_back([](QDialog &d) { click(d, QStringLiteral("Open the Sample Register")); });
        script.attach(first);
        QVERIFY(first.run());
        QCOMPARE(run.state.DataPath, copy);
        QCOMPARE(items(run.settings(QStringLiteral("Document.dat")), 1), QStringList{copy});
        // The sample, chosen by the user, opens without a sign-in as before.
        QCOMPARE(items(run.settings(QStringLiteral("user.dat")), 2),
                 (QStringList{QStringLiteral("Pellory"), QStringLiteral("No")}));
        QCOMPARE(run.state.CurrentLevel, QStringLiteral("Administrator"));
        QVERIFY(!SignInRule::registerRequires(DataFolder(copy)));
        const auto db = DataFolder(copy).open(Catalog::DatabaseId::Register);
        if (pass == 0) {
            // Worked in; the next choice of the sample opens it as it was left.
            db->exec(QStringLiteral("UPDATE Documents SET Author = 'Worked In'"));
        } else {
            QSqlQuery q = db->exec(QStringLiteral("SELECT count(*) FROM Documents WHERE Author <> 'Worked In'"));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 0);
        }
    }
    QVERIFY(run.messages.shown.isEmpty());
}

void TstFirstRun::newRegister()
{
    UserRun run;
    run.prepare();
    QCOMPARE(run.state.CurrentLevel, QString());   // passwords on by default
    // Punctuation, a letter of another script and a length past the old
    // twenty: the password is what was typed.
    const QString password = QStringLiteral("Tide!Pass#9-long-password-xyz \u00C5\u00E9\u20AC(12345)");
    QCOMPARE(password.size(), 40);
    FirstRun first(run.state, run.messages, run.where.sampleDir());
    Script script;
    script.steps.push_back([](QDialog &d) { click(d, QStringLiteral("Start a New Register")); });
    // Cancel goes back to the Welcome window.
    script.steps.push_back([](QDialog &d) { click(d, QStringLiteral("Cancel")); });
    script.steps.push_back([](QDialog &d) { click(d, QStringLiteral("Start a New Register")); });
    script.steps.push_back([&](QDialog &d) {
        QCOMPARE(d.windowTitle(), QStringLiteral("New Register"));
        QLineEdit *folder = fieldNamed(d, QStringLiteral("Data folder"));
        QVERIFY(folder);
        QCOMPARE(folder->text(), run.home + QStringLiteral("/Pellory/Data"));   // offered
        type(d, QStringLiteral("Organisation"), QStringLiteral("Northgate Works"));
        type(d, QStringLiteral("Administrator password"), password);
        type(d, QStringLiteral("Repeat password"), password);
        QTest::keyClick(fieldNamed(d, QStringLiteral("Repeat password")), Qt::Key_Return);   // Create is the default
    });
    script.attach(first);
    QVERIFY(first.run());
    QCOMPARE(script.windows, (QStringList{QStringLiteral("Welcome"), QStringLiteral("NewRegister"),
                                          QStringLiteral("Welcome"), QStringLiteral("NewRegister")}));
    QVERIFY2(run.messages.shown.isEmpty(), qPrintable(run.messages.texts().join('|')));

    const QString folder = run.home + QStringLiteral("/Pellory/Data/");
    QVERIFY(DataFolder(folder).hasMarker());
    QCOMPARE(Roster::accounts(DataFolder(folder)).size(), 1);
    // The settings name it, with passwords in use; the run signs in next.
    QCOMPARE(items(run.settings(QStringLiteral("Document.dat")), 1), QStringList{folder});
    QCOMPARE(items(run.settings(QStringLiteral("user.dat")), 2),
             (QStringList{QStringLiteral("Pellory"), QStringLiteral("Yes")}));
    QCOMPARE(run.state.DataPath, folder);
    QCOMPARE(run.state.UsePasswords, QStringLiteral("Yes"));
    QCOMPARE(run.state.CurrentLevel, QString());
    const QList<Roster::Account> accounts = Roster::accounts(DataFolder(folder));
    QVERIFY(PasswordHash::verify(accounts.first().passwordHash, password));
    QVERIFY(!PasswordHash::verify(accounts.first().passwordHash, password.left(20)));

    // Another user of the register whose own settings say "No" (copied
    // before the register was made, or written by hand) still signs in.
    SettingsFile::write(run.settings(QStringLiteral("user.dat")), {QStringLiteral("Pellory"), QStringLiteral("No")});
    RunState other;
    run.where.apply(other);
    Startup startup(other, run.messages);
    bool asked = false;
    startup.signIn = [&] { asked = true; return false; };
    startup.showSplash = false;
    QCOMPARE(startup.run(), Startup::Result::EndProgram);
    QVERIFY(asked);
    QCOMPARE(other.CurrentLevel, QString());
}

void TstFirstRun::siteRequiresSignIn_data()
{
    QTest::addColumn<QByteArray>("site");   // the site's user.dat; empty: none
    QTest::addColumn<bool>("required");
    QTest::newRow("none") << QByteArray() << false;
    QTest::newRow("Yes") << QByteArray("\"Pellory\",\"Yes\"\r\n") << true;
    QTest::newRow("No") << QByteArray("\"Pellory\",\"No\"\r\n") << false;
    QTest::newRow("one item") << QByteArray("\"Yes\"\r\n") << false;
}

void TstFirstRun::siteRequiresSignIn()
{
    QFETCH(QByteArray, site);
    QFETCH(bool, required);
    Fixture office;   // an older register: it does not require a sign-in itself
    UserRun run;
    run.prepare();
    SettingsFile::write(run.settings(QStringLiteral("user.dat")), {QStringLiteral("Pellory"), QStringLiteral("No")});
    SettingsFile::write(run.settings(QStringLiteral("Document.dat")), {office.dataDir()});
    QDir().mkpath(run.site);
    if (!site.isEmpty()) {
        QFile f(run.site + QStringLiteral("/user.dat"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(site);
    }
    QCOMPARE(SignInRule::siteRequires(run.where.siteDir()), required);
    RunState state;
    run.where.apply(state);
    Startup startup(state, run.messages);
    startup.siteRequiresSignIn = SignInRule::siteRequires(run.where.siteDir());
    bool asked = false;
    startup.signIn = [&] { asked = true; return true; };
    startup.showSplash = false;
    QCOMPARE(startup.run(), Startup::Result::Continue);
    QCOMPARE(asked, required);
    QCOMPARE(state.CurrentLevel, required ? QString() : QStringLiteral("Administrator"));
}

void TstFirstRun::existingFolder()
{
    Fixture office;
    UserRun run;
    run.prepare();
    FirstRun first(run.state, run.messages, run.where.sampleDir());
    Script script;
    script.steps.push_back([](QDialog &d) { click(d, QStringLiteral("Open an Existing Data Folder")); });
    script.steps.push_back([&](QDialog &d) {
        QCOMPARE(d.objectName(), QStringLiteral("PathForm"));
        auto *path = qobject_cast<DataPathEditor *>(&d)->pathField();
        // A folder without a register is not taken; the window stays.
        QTest::keyClicks(path, run.home);
        click(d, QStringLiteral("&Ok"));
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QVERIFY(d.isVisible());
        QVERIFY2(run.messages.lastText().contains(QStringLiteral("holds no register")),
                 qPrintable(run.messages.lastText()));
        path->clear();
        QTest::keyClicks(path, office.dataDir());
        click(d, QStringLiteral("&Ok"));
    });
    script.attach(first);
    QVERIFY(first.run());
    QCOMPARE(run.state.DataPath, office.dataDir());
    QCOMPARE(items(run.settings(QStringLiteral("Document.dat")), 1), QStringList{office.dataDir()});
    // No warning about a network path and no call to restart: the start goes on.
    QCOMPARE(run.messages.shown.size(), 1);
}

QTEST_MAIN(TstFirstRun)
#include "tst_firstrun.moc"
