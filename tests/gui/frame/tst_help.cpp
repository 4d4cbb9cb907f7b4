// SPDX-License-Identifier: GPL-3.0-or-later
// The help window and the AboutWindow window.

#include "gui/frame/aboutwindow.h"
#include "gui/frame/help.h"
#include "data/settings/messages.h"
#include "data/db/resources.h"
#include "fixtures/fixture.h"
#include "gui/register/mainwindow.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

// Each slot that reads or edits the program folder builds its own Fixture rather than sharing one.
// The edits that readsProgramFolderFirst and fallsBackToBuiltInCopy make to the help files
// therefore stay inside that slot.
class TstHelp : public QObject {
    Q_OBJECT
private slots:
    void helpLiesInProgramFolder();
    void everyLinkAndPictureResolves();
    void everyWindowHasAPage();
    void readsProgramFolderFirst();
    void fallsBackToBuiltInCopy();
    void menuCommandsOpenHelp();
    void aboutWindow();
};

// Gives an empty string when the file cannot be opened. A missing page then fails the caller's
// contains() check instead of stopping the test here. The bytes are read as UTF-8.
static QString read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void TstHelp::helpLiesInProgramFolder()
{
    Fixture fx;
    QVERIFY(QFile::exists(fx.programFile(QStringLiteral("Document.html"))));
    // The built-in resources are registered before the ":/help" tree is walked, because that tree
    // is the list the program folder is checked against.
    initPelloryResources();
    QDirIterator it(QStringLiteral(":/help"), QDir::Files, QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        const QString src = it.next();
        // Drops the ":/help/" prefix, which is 7 characters. For example,
        // ":/help/DocumentHelp/main.html" is looked for as programFile("DocumentHelp/main.html").
        const QString copy = fx.programFile(src.mid(QStringLiteral(":/help/").size()));
        QVERIFY2(QFile::exists(copy), qPrintable(copy));
        ++files;
    }
    // Keeps an empty walk from passing: with no resources the loop never runs and no QVERIFY2
    // inside it fires.
    QVERIFY(files > 20);
}

void TstHelp::everyLinkAndPictureResolves()
{
    initPelloryResources();
    // Captures the target of each href or src up to any fragment. For example,
    // href="DocumentHelp/main.html#top" yields DocumentHelp/main.html. A bare href="#top" does not
    // match, since the capture needs at least one character that is not '#'.
    const QRegularExpression ref(QStringLiteral("(?:href|src)=\"([^\"#]+)(?:#[^\"]*)?\""));
    QDirIterator it(QStringLiteral(":/help"), {QStringLiteral("*.html")}, QDir::Files, QDirIterator::Subdirectories);
    int pages = 0;
    while (it.hasNext()) {
        const QString page = it.next();
        const QString text = read(page);
        QVERIFY2(text.contains(QLatin1String("<title>")), qPrintable(page));
        auto m = ref.globalMatch(text);
        while (m.hasNext()) {
            const QString target = m.next().captured(1);
            // Links with a scheme and mailto links are skipped, since only files within the help
            // tree can be checked for existence.
            if (target.contains(QLatin1String("://")) || target.startsWith(QLatin1String("mailto:")))
                continue;
            // Targets resolve against the linking page's own folder and are then cleaned. For
            // example, "../Document.html" from ":/help/DocumentHelp/search.html" becomes
            // ":/help/Document.html".
            const QString path = QDir::cleanPath(QFileInfo(page).path() + QLatin1Char('/') + target);
            QVERIFY2(QFile::exists(path), qPrintable(page + QStringLiteral(" -> ") + target));
        }
        ++pages;
    }
    QVERIFY(pages >= 18);
}

void TstHelp::everyWindowHasAPage()
{
    initPelloryResources();
    const QString contents = read(QStringLiteral(":/help/Document.html"));
    // Only checks that the contents page mentions each "DocumentHelp/<name>.html" path. Whether
    // the file exists is left to everyWindowHasAPage's neighbour, everyLinkAndPictureResolves.
    for (const char *page : {"main", "adddoc", "calendar", "picklist", "lookupeditor", "search", "goto",
                             "entryorder", "copypaste", "objects", "viewer", "reports", "reportpickers",
                             "signin", "passwords", "setup", "datapath", "usinghelp"})
        QVERIFY2(contents.contains(QStringLiteral("DocumentHelp/%1.html").arg(QLatin1String(page))), page);
}

void TstHelp::readsProgramFolderFirst()
{
    Fixture fx;
    RunState state = fx.state();
    // A page edited in the program folder is the one shown.
    QFile f(fx.programFile(QStringLiteral("Document.html")));
    // Truncate keeps the old, longer contents from trailing after the short page written here.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("<html><head><title>Local help</title></head><body>Our own contents</body></html>");
    f.close();
    // While the page exists in the program folder, pageUrl gives it as a local file URL ahead of
    // the built-in copy.
    QCOMPARE(Help::pageUrl(state, Help::contentsPage()),
             QUrl::fromLocalFile(fx.programFile(QStringLiteral("Document.html"))));
    HelpWindow w(state);
    w.showPage(Help::contentsPage());
    QVERIFY(w.browser()->toPlainText().contains(QLatin1String("Our own contents")));
    // The window title follows the shown page's <title>.
    QCOMPARE(w.windowTitle(), QStringLiteral("Local help"));
}

void TstHelp::fallsBackToBuiltInCopy()
{
    Fixture fx;
    RunState state = fx.state();
    // Both the sub-page folder and the contents page are removed, so no copy on disk is left to
    // prefer.
    QDir(fx.programFile(QStringLiteral("DocumentHelp"))).removeRecursively();
    QFile::remove(fx.programFile(QStringLiteral("Document.html")));
    // With no file on disk, the URL switches to the qrc copy.
    QCOMPARE(Help::pageUrl(state, Help::contentsPage()), QUrl(QStringLiteral("qrc:/help/Document.html")));
    HelpWindow w(state);
    w.showPage(Help::contentsPage());
    QVERIFY(w.browser()->toPlainText().contains(QLatin1String("Adding and deleting entries")));
    // Links lead on within the built-in copy.
    w.browser()->setSource(QUrl(QStringLiteral("DocumentHelp/adddoc.html")));
    QVERIFY(w.browser()->toPlainText().contains(QLatin1String("Remember and recall")));
}

void TstHelp::menuCommandsOpenHelp()
{
    Fixture fx;
    RunState state = fx.state();
    // Collects any message box the window would show; the last check requires that none was shown.
    ScriptedMessages messages;
    MainWindow c(state, messages);
    QVERIFY(c.openRegister());
    c.show();
    QVERIFY(QTest::qWaitForWindowActive(&c));
    QTest::keyClick(&c, Qt::Key_F1);
    HelpWindow *h = c.findChild<HelpWindow *>();
    QVERIFY(h);
    QVERIFY(h->isVisible());
    QCOMPARE(h->browser()->source(), QUrl::fromLocalFile(fx.programFile(QStringLiteral("Document.html"))));
    QVERIFY(h->browser()->toPlainText().contains(QLatin1String("Working with the register")));
    c.action(QStringLiteral("&Help"), QStringLiteral("&How to Use Help"))->trigger();
    // findChild returns the first match, so comparing it with h proves the second command reused
    // the window and did not make another.
    QCOMPARE(c.findChild<HelpWindow *>(), h);   // one help window, reused
    QVERIFY(h->browser()->source().toString().endsWith(QLatin1String("DocumentHelp/usinghelp.html")));
    QVERIFY(h->browser()->toPlainText().contains(QLatin1String("Back")));
    // Escape closes it, as its Close button does.
    h->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(h));
    QTest::keyClick(h->browser(), Qt::Key_Escape);
    QVERIFY(!h->isVisible());
    QVERIFY(messages.shown.isEmpty());
}

void TstHelp::aboutWindow()
{
    AboutWindow about;
    QCOMPARE(about.windowTitle(), QStringLiteral("About"));
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    QCOMPARE(about.minimumSize(), about.maximumSize());
    QCOMPARE(about.timer()->interval(), 150);
    QVERIFY(about.timer()->isActive());
    const QImage first = about.animation()->pixmap().toImage();
    const int frame = about.frame();
    QSignalSpy ticks(about.timer(), &QTimer::timeout);
    QVERIFY(ticks.wait(1000));
    // The frame alternates between 0 and 1 on each tick. Starting at 0 it goes 0, 1, 0, so two
    // ticks bring it back to where it began.
    QCOMPARE(about.frame(), 1 - frame);
    QVERIFY(about.animation()->pixmap().toImage() != first);
    QVERIFY(ticks.wait(1000));
    QCOMPARE(about.frame(), frame);
    QCOMPARE(about.closeButton()->text(), QStringLiteral("&Close"));
    bool publisherShown = false;
    for (QLabel *l : about.findChildren<QLabel *>())
        publisherShown |= l->text() == AboutWindow::publisher();
    QVERIFY(publisherShown);
    QTest::mouseClick(about.closeButton(), Qt::LeftButton);
    QVERIFY(!about.isVisible());
}

QTEST_MAIN(TstHelp)
#include "tst_help.moc"
