// SPDX-License-Identifier: GPL-3.0-or-later
// A register on a database server that stops and starts again under an open
// main window: while it is away a save is refused with one message that says
// so, that what was typed stays on screen, and offers to try again; once it
// is back the next command (or the try again) goes on, the typed text is
// saved, and moves, adding, the other databases of the folder and a backup
// all work again, without a new start. A server that restarted while the
// window sat idle is not even noticed; one that takes the connection but
// never answers is given up within a bound.
//
// The test stops the suite's private server itself, so it runs alone.
#include "fixtures/registertestsupport.h"
#include "data/db/backup.h"
#include "data/db/datafolder.h"
#include "data/users/roster.h"

#include <QProcess>
#include <QTcpServer>

namespace {

const QStringList kThree = {QStringLiteral("Alpha"), QStringLiteral("Bravo"), QStringLiteral("Charlie")};

// Stops or starts the private test server.
void server(const char *command)
{
    QProcess p;
    p.start(qEnvironmentVariable("PELLORY_PG_SCRIPT"), {QString::fromLatin1(command), qEnvironmentVariable("PELLORY_PG_STATE")});
    QVERIFY(p.waitForFinished(120000));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
}

} // namespace

class TstServerReturn : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void serverRestartsUnderTheRegister();
    void restartWhileIdleGoesUnnoticed();
    void tryAgainOnceTheServerIsBack();
    void serverThatNeverAnswers();
    void cleanup();
};

void TstServerReturn::initTestCase()
{
    if (!DataFixture::onServer())
        QSKIP("a register on files has no server to lose");
}

void TstServerReturn::cleanup()
{
    // Whatever happened, the server runs again for the tests after this one.
    QProcess p;
    p.start(qEnvironmentVariable("PELLORY_PG_SCRIPT"), {QStringLiteral("resume"), qEnvironmentVariable("PELLORY_PG_STATE")});
    p.waitForFinished(120000);
}

void TstServerReturn::serverRestartsUnderTheRegister()
{
    RegisterEnv env(&kThree);
    MainWindow &w = env.w();
    QVERIFY(showActive(&w));
    const QString alpha = env.current(QStringLiteral("ID"));
    const DataFolder folder(env.fixture.dataDir());
    QVERIFY(!Roster::accounts(folder).isEmpty());
    QTest::keyClicks(env.line(QStringLiteral("Author")), QStringLiteral("Typed while away"));

    server("halt");
    env.messages.answers = {Messages::Answer::Cancel, Messages::Answer::Cancel};   // not now
    w.nextEntry();
    QCOMPARE(env.messages.shown.size(), 1);
    QCOMPARE(env.messages.shown.first().choices,
             (QStringList{QStringLiteral("&Try Again"), QStringLiteral("&Not Now")}));
    QVERIFY2(env.messages.lastText().contains(QStringLiteral("cannot be reached")), qPrintable(env.messages.lastText()));
    QVERIFY2(env.messages.lastText().contains(QStringLiteral("stays on screen")), qPrintable(env.messages.lastText()));
    QCOMPARE(env.current(QStringLiteral("ID")), alpha);
    QCOMPARE(env.line(QStringLiteral("Author"))->text(), QStringLiteral("Typed while away"));
    // An entry added meanwhile is refused the same way, and takes nothing with it.
    QVERIFY(!w.guarded([&] { w.session().addEntry({QStringLiteral("Added while away")}); }));
    QCOMPARE(env.messages.shown.size(), 2);
    QVERIFY(env.messages.lastText().contains(QStringLiteral("cannot be reached")));
    QCOMPARE(env.line(QStringLiteral("Author"))->text(), QStringLiteral("Typed while away"));

    server("resume");
    env.messages.clear();
    // The next command reconnects and goes on: the typed text is saved.
    w.nextEntry();
    QCOMPARE(env.messages.texts(), QStringList());
    QCOMPARE(env.current(), QStringLiteral("Bravo"));
    QCOMPARE(env.stored(alpha, QStringLiteral("Author")), QStringLiteral("Typed while away"));
    w.nextEntry();
    QCOMPARE(env.current(), QStringLiteral("Charlie"));
    w.firstEntry();
    QCOMPARE(env.line(QStringLiteral("Author"))->text(), QStringLiteral("Typed while away"));
    QVERIFY(w.guarded([&] { w.session().addEntry({QStringLiteral("Added after")}); }));
    w.firstEntry();
    QCOMPARE(env.messages.texts(), QStringList());
    QCOMPARE(env.storedCount(), 4);
    QCOMPARE(env.storedByTitle(QStringLiteral("Added after"), QStringLiteral("Document_Title")), QStringLiteral("Added after"));

    // The folder's other databases, on connections kept from before the
    // restart, and a backup of the whole register.
    QVERIFY(!Roster::accounts(folder).isEmpty());
    const Backup::Result backup = Backup::run(folder, QDateTime::currentDateTime());
    QVERIFY2(backup.ok(), qPrintable(backup.problems.join('\n')));
}

void TstServerReturn::restartWhileIdleGoesUnnoticed()
{
    RegisterEnv env(&kThree);
    MainWindow &w = env.w();
    QVERIFY(showActive(&w));
    const QString alpha = env.current(QStringLiteral("ID"));
    // Nothing typed: the first command after the restart is a read.
    server("halt");
    server("resume");
    w.nextEntry();
    QCOMPARE(env.messages.texts(), QStringList());
    QCOMPARE(env.current(), QStringLiteral("Bravo"));
    // Typed before the restart: the save that meets the broken connection
    // begins its transaction again on the new one.
    QTest::keyClicks(env.line(QStringLiteral("Author")), QStringLiteral("Typed before the restart"));
    const QString bravo = env.current(QStringLiteral("ID"));
    server("halt");
    server("resume");
    w.nextEntry();
    QCOMPARE(env.messages.texts(), QStringList());
    QCOMPARE(env.current(), QStringLiteral("Charlie"));
    QCOMPARE(env.stored(bravo, QStringLiteral("Author")), QStringLiteral("Typed before the restart"));
    w.firstEntry();
    QCOMPARE(env.current(QStringLiteral("ID")), alpha);
    QCOMPARE(env.messages.texts(), QStringList());
}

void TstServerReturn::tryAgainOnceTheServerIsBack()
{
    RegisterEnv env(&kThree);
    MainWindow &w = env.w();
    QVERIFY(showActive(&w));
    const QString alpha = env.current(QStringLiteral("ID"));
    QTest::keyClicks(env.line(QStringLiteral("Author")), QStringLiteral("Saved on the second try"));
    server("halt");
    // While the message is up, the server comes back; the user tries again.
    env.messages.onShow = [](const Messages::Box &) { server("resume"); };
    env.messages.answers = {Messages::Answer::Ok};
    w.nextEntry();
    env.messages.onShow = {};
    QCOMPARE(env.messages.shown.size(), 1);
    QVERIFY(env.messages.lastText().contains(QStringLiteral("cannot be reached")));
    QCOMPARE(env.current(), QStringLiteral("Bravo"));
    QCOMPARE(env.stored(alpha, QStringLiteral("Author")), QStringLiteral("Saved on the second try"));
}

void TstServerReturn::serverThatNeverAnswers()
{
    RegisterEnv env(&kThree);
    MainWindow &w = env.w();
    QVERIFY(showActive(&w));
    QTest::keyClicks(env.line(QStringLiteral("Author")), QStringLiteral("Typed while it hangs"));
    // Something takes the server's port and accepts connections, but never
    // says a word: the attempt to reconnect gives up (the system completes
    // the connection; nothing here reads from it).
    const ServerAddress a = DataFixture::testServer();
    server("halt");
    QTcpServer silent;
    QVERIFY2(silent.listen(QHostAddress(a.host), quint16(a.port)), qPrintable(silent.errorString()));
    silent.pauseAccepting();
    env.messages.answers = {Messages::Answer::Cancel};
    w.nextEntry();
    QCOMPARE(env.messages.shown.size(), 1);
    QVERIFY2(env.messages.lastText().contains(QStringLiteral("cannot be reached")), qPrintable(env.messages.lastText()));
    QCOMPARE(env.line(QStringLiteral("Author"))->text(), QStringLiteral("Typed while it hangs"));
    silent.close();
    server("resume");
    env.messages.clear();
    w.nextEntry();
    QCOMPARE(env.messages.texts(), QStringList());
    QCOMPARE(env.current(), QStringLiteral("Bravo"));
}

QTEST_MAIN(TstServerReturn)
#include "tst_serverreturn.moc"
