// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer with the main window's unsaved texts, and the web link: the
// exact program and arguments it starts (a command's own arguments, then the
// site as one argument, with http:// before a bare site), blanks, shell
// characters, refused schemes and local paths, a missing WebB.dat and a
// browser that cannot start.

#include "fixtures/registertestsupport.h"
#include "data/settings/settingsfile.h"
#include "gui/register/docviewer.h"
#include "gui/register/weblink.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

// Title expected on every message box the web link shows, both when the browser cannot start and
// when a site is refused; webLink, schemes and realBrowserProgram all check it.
const QString kWebTitle = QStringLiteral("Pellory Information Manager");

// Builds the expected start-failure text with the command put between the brackets exactly as
// written. An empty command gives "[]" and a blank one "[   ]", and failureText("flatpak run
// org.mozilla.firefox") names the whole command line, not only its program.
QString failureText(const QString &browser)
{
    return QStringLiteral("Unable to start Web Browser at [") + browser
           + QStringLiteral("] Use the Tools then Setup menus to locate the Web Browser.exe file");
}

// One recorded call of the launcher passed to WebLink::open. The program and its arguments are
// kept apart, so a row can check that the site arrives as one separate argument rather than inside
// a joined command line.
struct Started {
    QString program;
    QStringList arguments;
};

} // namespace

class TstViewerWeb : public QObject {
    Q_OBJECT
private slots:
    void viewerShowsUnsavedTexts();
    void webLink_data();
    void webLink();
    void schemes_data();
    void schemes();
    void realBrowserProgram();
};

// The viewer must show what is in the main window's fields, not the stored row. The title is
// edited but not saved, the description is typed across a Return, and the summary is long enough
// to overflow its box.
void TstViewerWeb::viewerShowsUnsavedTexts()
{
    const QStringList titles = {QStringLiteral("Saved title")};
    RegisterEnv env(&titles);
    MainWindow &w = env.w();
    QVERIFY(showActive(&w));
    QLineEdit *title = env.line(QStringLiteral("Document_Title"));
    title->selectAll();
    QTest::keyClicks(title, QStringLiteral("Edited, not saved"));
    QPlainTextEdit *description = w.textEdit(QStringLiteral("Document_Description"));
    QTest::keyClicks(description, QStringLiteral("Line one"));
    QTest::keyClick(description, Qt::Key_Return);
    QTest::keyClicks(description, QStringLiteral("Line two"));
    // Forty lines ending in newlines, so the summary box has to scroll; the dialog checks this
    // later with the scroll bar's maximum.
    const QString summary = QStringLiteral("A long summary line.\n").repeated(40);
    w.textEdit(QStringLiteral("Document_Contents_Summary"))->setPlainText(summary);
    // The database still holds the old title when the viewer opens, so the edited title the viewer
    // shows can only come from the field.
    QCOMPARE(env.stored(w.findChild<QLabel *>("EntryNumber")->text(), QStringLiteral("Document_Title")), QStringLiteral("Saved title"));

    // Set only inside the dialog callback and tested after the click returns, so it proves that
    // the callback ran and that Ok hid the dialog.
    bool checked = false;
    whenModal<DocViewer>([&](DocViewer *v) {
        QCOMPARE(v->objectName(), QStringLiteral("DocViewer"));
        QCOMPARE(v->windowTitle(), QStringLiteral("Viewer"));
        // Equal minimum and maximum sizes mean the dialog cannot be resized.
        QCOMPARE(v->minimumSize(), v->maximumSize());
        QCOMPARE(v->titleBox()->toPlainText(), QStringLiteral("Edited, not saved"));
        QCOMPARE(v->descriptionBox()->toPlainText(), QStringLiteral("Line one\nLine two"));
        QCOMPARE(v->summaryBox()->toPlainText(), summary);
        QCOMPARE(v->summaryBox()->accessibleName(), QStringLiteral("Document Contents Summary"));
        // Each of the three boxes is read-only and always shows its scroll bar. Typing and Delete
        // must change nothing, and mouse focus must pass straight on to Ok.
        for (QPlainTextEdit *box : {v->titleBox(), v->descriptionBox(), v->summaryBox()}) {
            QVERIFY(box->isReadOnly());
            QCOMPARE(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
            // Keys are discarded, and the focus goes straight on to Ok.
            QTest::keyClicks(box, QStringLiteral("typed"));
            QTest::keyClick(box, Qt::Key_Delete);
            box->setFocus(Qt::MouseFocusReason);
            QCOMPARE(QApplication::focusWidget(), v->okButton());
        }
        // The title box still holds its text after the typing above, which shows that the keys
        // were discarded.
        QCOMPARE(v->titleBox()->toPlainText(), QStringLiteral("Edited, not saved"));
        // The summary is longer than its box: it scrolls.
        QVERIFY(v->summaryBox()->verticalScrollBar()->maximum() > 0);
        QCOMPARE(v->okButton()->text(), QStringLiteral("&Ok"));
        QTest::mouseClick(v->okButton(), Qt::LeftButton);
        checked = !v->isVisible();
    });
    QTest::mouseClick(w.findChild<QToolButton *>("ViewerButton"), Qt::LeftButton);
    QVERIFY(checked);
    // Opening and closing the viewer shows no message box.
    QVERIFY(env.messages.shown.isEmpty());
    // The edit itself stays in the main window's field.
    QCOMPARE(title->text(), QStringLiteral("Edited, not saved"));
}

// Each row gives the raw site and the content of WebB.dat, where "<missing>" means no file is
// written. It also gives whether the launcher reports success, the expected program followed by
// its arguments, and the expected message.
void TstViewerWeb::webLink_data()
{
    QTest::addColumn<QString>("site");
    QTest::addColumn<QString>("webb");      // the line of WebB.dat; "<missing>": no file
    QTest::addColumn<bool>("startWorks");
    QTest::addColumn<QStringList>("started");   // program, then its arguments; empty: nothing started
    QTest::addColumn<QString>("message");

    const QString browser = QStringLiteral("/usr/bin/firefox");
    // The command is in double quotes and ends in CRLF; the rows expect /usr/bin/firefox alone, so
    // the quotes and the line end are removed.
    const QString line = QStringLiteral("\"/usr/bin/firefox\"\r\n");
    // An empty site starts nothing and shows nothing.
    QTest::newRow("empty site: nothing") << "" << line << true << QStringList() << "";
    QTest::newRow("bare site gets http://") << "www.example.org/docs/1000" << line << true
                                            << QStringList{browser, "http://www.example.org/docs/1000"} << "";
    QTest::newRow("blanks around a site") << "  example.org  " << line << true
                                          << QStringList{browser, "http://example.org"} << "";
    QTest::newRow("blanks only are a site") << "   " << line << true << QStringList{browser, "   "} << "";
    // Only the characters that URL encoding requires change: a blank becomes %20, | becomes %7C, `
    // becomes %60 and " becomes %22. The characters ; $ ( ) & ' ~ stay as they are, and the whole
    // address is still one argument.
    QTest::newRow("shell characters stay one argument")
        << "example.org/a;rm -rf ~ $(x) | y `z` & \"q\" 'r'" << line << true
        << QStringList{browser, "http://example.org/a;rm%20-rf%20~%20$(x)%20%7C%20y%20%60z%60%20&%20%22q%22%20'r'"}
        << "";
    QTest::newRow("blank in a site is encoded") << "example.org/my docs" << line << true
                                                << QStringList{browser, "http://example.org/my%20docs"} << "";
    QTest::newRow("host with a port") << "www.example.org:8080/x" << line << true
                                      << QStringList{browser, "http://www.example.org:8080/x"} << "";
    QTest::newRow("https kept") << "https://example.org/?a=1&b=2" << line << true
                                << QStringList{browser, "https://example.org/?a=1&b=2"} << "";
    // The scheme is matched regardless of case and handed on in lower case.
    QTest::newRow("HTTP in capitals") << "HTTP://example.org" << line << true
                                      << QStringList{browser, "http://example.org"} << "";
    // The WebB.dat command is split on blanks into a program and its own arguments, and the site
    // is appended last.
    QTest::newRow("command with arguments") << "example.org" << "\"flatpak run org.mozilla.firefox\"" << true
        << QStringList{"flatpak", "run", "org.mozilla.firefox", "http://example.org"} << "";
    QTest::newRow("program and option") << "example.org" << "\"/usr/bin/firefox --new-window\"" << true
        << QStringList{browser, "--new-window", "http://example.org"} << "";
    // The split follows blanks only, with no shell rules, so "firefox;" keeps its semicolon and
    // "$(y)" stays a plain word.
    QTest::newRow("shell characters in the command are words")
        << "example.org" << "\"firefox; touch x $(y)\"" << true
        << QStringList{"firefox;", "touch", "x", "$(y)", "http://example.org"} << "";
    // A missing, empty or blank-only command starts nothing and shows the failure text. The blank
    // command is named in that text exactly as written.
    QTest::newRow("WebB.dat missing") << "example.org" << "<missing>" << true << QStringList() << failureText(QString());
    QTest::newRow("WebB.dat empty") << "example.org" << "" << true << QStringList() << failureText(QString());
    QTest::newRow("command of blanks") << "example.org" << "\"   \"" << true << QStringList() << failureText("   ");
    // When the launcher returns false, the call is still recorded, and the failure text names the
    // full command from WebB.dat.
    QTest::newRow("browser cannot start") << "example.org" << line << false
                                          << QStringList{browser, "http://example.org"} << failureText(browser);
    QTest::newRow("command with arguments cannot start")
        << "example.org" << "\"flatpak run org.mozilla.firefox\"" << false
        << QStringList{"flatpak", "run", "org.mozilla.firefox", "http://example.org"}
        << failureText("flatpak run org.mozilla.firefox");
}

void TstViewerWeb::webLink()
{
    QFETCH(QString, site);
    QFETCH(QString, webb);
    QFETCH(bool, startWorks);
    QFETCH(QStringList, started);
    QFETCH(QString, message);
    // The web link reads only WebB.dat of the program folder.
    QTemporaryDir programDir;
    RunState state;
    state.programDir = programDir.path();
    const QString path = programDir.filePath(QStringLiteral("WebB.dat"));
    if (webb != QLatin1String("<missing>")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // No line end is added, so the "WebB.dat empty" row leaves a zero-length file rather than
        // no file.
        f.write(webb.toLocal8Bit());
    }
    ScriptedMessages messages;
    QList<Started> calls;
    // The launcher lambda stands in for starting a process: it records the call and returns the
    // row's startWorks.
    WebLink::open(state, messages, nullptr, site, [&](const QString &program, const QStringList &arguments) {
        calls << Started{program, arguments};
        return startWorks;
    });
    // There is at most one start per open: exactly one when the row expects a program, otherwise
    // none.
    QCOMPARE(calls.size(), started.isEmpty() ? 0 : 1);
    if (!started.isEmpty()) {
        QCOMPARE(calls.first().program, started.first());
        QCOMPARE(calls.first().arguments, started.mid(1));
    }
    if (message.isEmpty()) {
        QVERIFY(messages.shown.isEmpty());
    } else {
        QCOMPARE(messages.texts(), QStringList{message});
        QCOMPARE(messages.shown.first().title, kWebTitle);
        QCOMPARE(messages.shown.first().icon, Messages::Icon::Information);
    }
    // Every path, including the failing ones, must leave no override cursor set.
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TstViewerWeb::schemes_data()
{
    QTest::addColumn<QString>("site");
    QTest::addColumn<bool>("refused");
    // Refused sites: schemes other than http and https, a tab inside a scheme, words starting with
    // - that a browser could read as options, a name followed by a colon, local, home, UNC and
    // drive paths, and addresses starting with //.
    for (const char *s : {"file:///etc/passwd", "javascript:alert(1)", "JavaScript:1/alert(1)", "ftp://example.org",
                          "data:text/html,x", "mailto:someone@example.org", "smb://server/share", "about:config",
                          "  file:///etc", "\tfile:///etc", "jav\tascript:alert(1)", "view-source:http://x",
                          "user:secret@example.org", "-new-window", "--gpu-launcher=xterm", "  --flag",
                          "/etc/passwd", "../x", "./x", "..", "~/x", "~", " /etc/passwd", "\\\\server\\share",
                          "C:\\Windows", "//example.org/x"})
        QTest::newRow(s) << QString::fromLatin1(s) << true;
    // Accepted sites include a host with a port, a colon later in the path, dot segments after a
    // host, a leading dot and a site of only blanks (which webLink shows is passed on unchanged).
    for (const char *s : {"www.example.org", "example.org", "www.example.org:8080/x", "localhost:8080",
                          "http://example.org", "HTTPS://example.org", "192.168.0.1:8080/a", "example.org/a:b",
                          "example.org/page?x=file:y", "   ", "example.org/../x", "x.org/~user", ".example.org"})
        QTest::newRow(s) << QString::fromLatin1(s) << false;
}

void TstViewerWeb::schemes()
{
    QFETCH(QString, site);
    QFETCH(bool, refused);
    QTemporaryDir programDir;
    RunState state;
    state.programDir = programDir.path();
    // SettingsFile::write is used here instead of raw bytes, so these rows only vary the site.
    QVERIFY(SettingsFile::write(programDir.filePath(QStringLiteral("WebB.dat")), {QStringLiteral("/usr/bin/firefox")}));
    ScriptedMessages messages;
    int calls = 0;
    // ++calls > 0 is always true, so the launcher always reports success and only a refusal can
    // prevent the start.
    WebLink::open(state, messages, nullptr, site, [&](const QString &, const QStringList &) { return ++calls > 0; });
    QCOMPARE(calls, refused ? 0 : 1);
    QCOMPARE(messages.shown.size(), refused ? 1 : 0);
    if (refused) {
        // A refusal names the site and is a different message from the start failure.
        QVERIFY(messages.lastText().contains(site));
        QVERIFY(!messages.lastText().startsWith(QLatin1String("Unable to start")));
        QCOMPARE(messages.shown.first().title, kWebTitle);
    }
}

void TstViewerWeb::realBrowserProgram()
{
    // A stand-in browser that writes down what it was given, once in a
    // folder whose path has a blank in it.
    QTemporaryDir dir;
    // The second copy of the script lives in a folder whose name has a blank, to check that the
    // program path reaches the process as one path.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("My Browser")));
    const QString record = dir.filePath(QStringLiteral("arguments.txt"));
    const QString browser = dir.filePath(QStringLiteral("browser"));
    const QString spaced = dir.filePath(QStringLiteral("My Browser/browser"));
    for (const QString &path : {browser, spaced}) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The script writes $# and then each argument, one per line, to a .tmp file and renames
        // it. The record therefore appears only when it is complete, and waiting for it to exist
        // never reads half a file.
        f.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '%1.tmp' && mv '%1.tmp' '%1'\n")
                    .arg(record).toUtf8());
        // Owner execute permission lets the script start directly through its #!/bin/sh line.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    const QStringList titles = {QStringLiteral("Entry")};
    RegisterEnv env(&titles);
    MainWindow &w = env.w();
    // Each click clears the old messages and the old record, so every check sees only the result
    // of this click. It then rewrites WebB.dat in the fixture's program folder and sets the
    // WebSite field.
    auto click = [&](const QString &webb, const QString &site) {
        env.messages.clear();
        QFile::remove(record);
        QVERIFY(SettingsFile::write(env.fixture.programFile(QStringLiteral("WebB.dat")), {webb}));
        env.line(QStringLiteral("WebSite"))->setText(site);
        QTest::mouseClick(w.findChild<QToolButton *>("WebButton"), Qt::LeftButton);
    };
    auto recorded = [&]() -> QStringList {
        // The wait lasts up to 10 s. Placeholders are returned instead of failing here, so the
        // QCOMPARE that follows shows what went wrong.
        if (!QTest::qWaitFor([&] { return QFile::exists(record); }, 10000))
            return {QStringLiteral("<nothing recorded>")};
        QFile f(record);
        if (!f.open(QIODevice::ReadOnly))
            return {QStringLiteral("<unreadable>")};
        QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        lines.removeLast();
        return lines;
    };

    // A bare site, as every sample site is, reaches the browser as a web address.
    click(browser, QStringLiteral("www.example.org/docs/1000"));
    QVERIFY(env.messages.shown.isEmpty());
    // "1" is $#, so the site arrived as exactly one argument.
    QCOMPARE(recorded(), (QStringList{"1", "http://www.example.org/docs/1000"}));

    // A program whose path has blanks in it.
    click(spaced, QStringLiteral("www.example.org/docs/1000"));
    QVERIFY(env.messages.shown.isEmpty());
    QCOMPARE(recorded(), (QStringList{"1", "http://www.example.org/docs/1000"}));

    // A command with arguments of its own: the site comes last, one
    // argument, whatever characters it holds; no shell reads it.
    const QString site = QStringLiteral("example.org/a;rm -rf ~ $(touch %1/pwned) | y").arg(dir.path());
    // The doubled blank between the options must not produce an empty argument, so the count is 3.
    click(browser + QStringLiteral(" --new-window  --private-window"), site);
    QVERIFY(env.messages.shown.isEmpty());
    QCOMPARE(recorded(), (QStringList{"3", "--new-window", "--private-window",
                                      QStringLiteral("http://example.org/a;rm%20-rf%20~%20$(touch%20%1/pwned)%20%7C%20y")
                                          .arg(dir.path())}));
    // The file would exist only if some shell had run the $(touch …) inside the site.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("pwned"))));

    // /bin/true starts and exits at once, so no message is expected.
    click(QStringLiteral("/bin/true"), QStringLiteral("example.org"));
    QVERIFY(env.messages.shown.isEmpty());

    // A command that cannot start is named as written.
    for (const QString &missing : {dir.filePath(QStringLiteral("no-such-browser")),
                                   dir.filePath(QStringLiteral("no-such-browser")) + QStringLiteral(" --new-window")}) {
        click(missing, QStringLiteral("example.org"));
        QCOMPARE(env.messages.texts(), QStringList{failureText(missing)});
        QCOMPARE(env.messages.shown.first().title, kWebTitle);
    }
    // A local file is refused before any browser starts.
    click(browser, QStringLiteral("/etc/passwd"));
    QCOMPARE(env.messages.shown.size(), 1);
    QVERIFY(env.messages.lastText().contains(QLatin1String("names a file or folder on this computer")));
    // Refused before the browser is started at all (schemes() counts the
    // starts): nothing was recorded.
    QVERIFY(!QFile::exists(record));
}

QTEST_MAIN(TstViewerWeb)
#include "tst_viewerweb.moc"
