// SPDX-License-Identifier: GPL-3.0-or-later
// The guard around each command: whatever the command throws (the data
// layer's errors, any other exception, something that is no exception
// class at all) is told in one message after the guard's lead text, the
// window's recovery runs, and the program goes on to the next command.

#include "data/db/dberror.h"
#include "data/settings/messages.h"
#include "gui/common/commandguard.h"

#include <QTest>
#include <QWidget>
#include <new>
#include <stdexcept>

using Thrower = std::function<void()>;
// Registering Thrower as a metatype lets the data table carry the throwing callables that QFETCH
// reads back. Each test builds a CommandGuard over ScriptedMessages, which records every box shown
// and answers with queued replies. run executes a callable and returns false when it threw, after
// showing one box of the guard's lead text plus the error's text and calling the recover hook. An
// unreachable server instead gets a box with a choice, and the callable is tried again while the
// answer is Ok. runOrAsk adds a question to the failure message and returns the answer, returning
// true without asking when nothing is thrown.
Q_DECLARE_METATYPE(Thrower)

class TstCommandGuard : public QObject {
    Q_OBJECT
private slots:
    void anyFailureToldOnce_data();
    void anyFailureToldOnce();
    void unreachableServerOffersTryAgain();
    void runOrAskTellsAndAsks();
};

// The lead ends with a space and joins the error text directly; the bad_alloc text comes from
// what() because it varies by library, and a thrown int gets a fixed sentence.
void TstCommandGuard::anyFailureToldOnce_data()
{
    QTest::addColumn<Thrower>("fail");
    QTest::addColumn<QString>("told");
    const QString lead = QStringLiteral("The register could not be updated. ");
    QTest::newRow("data layer") << Thrower([] { throw DbError(QStringLiteral("The file is locked.")); })
                                << lead + QStringLiteral("The file is locked.");
    QTest::newRow("stopped") << Thrower([] { throw DbStopped(QStringLiteral("The copy was stopped.")); })
                             << lead + QStringLiteral("The copy was stopped.");
    QTest::newRow("standard") << Thrower([] { throw std::runtime_error("bad value"); })
                              << lead + QStringLiteral("bad value");
    QTest::newRow("out of memory") << Thrower([] { throw std::bad_alloc(); })
                                   << lead + QString::fromUtf8(std::bad_alloc().what());
    QTest::newRow("no exception class") << Thrower([] { throw 42; })
                                        << lead + QStringLiteral("The command stopped for a reason the program "
                                                                 "cannot name.");
}

void TstCommandGuard::anyFailureToldOnce()
{
    QFETCH(Thrower, fail);
    QFETCH(QString, told);
    ScriptedMessages messages;
    QWidget window;
    CommandGuard guard(messages, &window, Title::manager());
    int recovered = 0;
    // The recovery throws too, yet only one box is expected, so a failing recovery is not told
    // again.
    guard.recover = [&] {
        ++recovered;
        throw std::logic_error("the recovery fails too");   // silent: already told
    };
    bool reportingWhileTold = false;
    // Records isReporting while the box is up, to show the guard reports itself busy only during
    // the message.
    messages.onShow = [&](const Messages::Box &) { reportingWhileTold = guard.isReporting(); };

    QVERIFY(!guard.run(fail));
    QCOMPARE(messages.texts(), QStringList{told});
    QCOMPARE(messages.shown.first().title, Title::manager());
    QCOMPARE(messages.shown.first().buttons, Messages::Buttons::Ok);
    QVERIFY(reportingWhileTold);
    QVERIFY(!guard.isReporting());
    QCOMPARE(recovered, 1);

    // The program goes on: the next command runs as usual.
    bool ran = false;
    // A later command that succeeds returns true, shows no box, and runs no recovery.
    QVERIFY(guard.run([&] { ran = true; }));
    QVERIFY(ran);
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(recovered, 1);
}

void TstCommandGuard::unreachableServerOffersTryAgain()
{
    ScriptedMessages messages;
    CommandGuard guard(messages, nullptr, Title::manager());
    // With no lead text the message starts with the error's own text.
    guard.leadText.clear();
    // Ok on the first box retries, the second failure asks again, and Cancel gives up: two tries,
    // two boxes.
    messages.answers = {Messages::Answer::Ok, Messages::Answer::Cancel};
    int tries = 0;
    QVERIFY(!guard.run([&] {
        ++tries;
        throw DbUnreachable(QStringLiteral("The server is away."));
    }));
    // Tried again once on "Try Again", given up on "Not Now".
    QCOMPARE(tries, 2);
    QCOMPARE(messages.shown.size(), 2);
    QCOMPARE(messages.shown.first().buttons, Messages::Buttons::Choice);
    QVERIFY(messages.lastText().startsWith(QStringLiteral("The server is away.\n\nWhat you typed stays on screen")));
}

void TstCommandGuard::runOrAskTellsAndAsks()
{
    ScriptedMessages messages;
    CommandGuard guard(messages, nullptr, Title::manager());
    guard.leadText = QStringLiteral("The list could not be read.");
    // Cancel after a failure makes runOrAsk return false.
    messages.answers = {Messages::Answer::Cancel};
    QVERIFY(!guard.runOrAsk([] { throw std::runtime_error("the file went away"); },
                            QStringLiteral("Close the window anyway?")));
    QCOMPARE(messages.texts(),
             QStringList{QStringLiteral("The list could not be read. the file went away\n\nClose the window anyway?")});
    messages.answers = {Messages::Answer::Ok};
    // Ok returns true even though the callable threw, here a non-class value; the callable that
    // succeeds returns true without asking, so the count stays at two.
    QVERIFY(guard.runOrAsk([] { throw 1; }, QStringLiteral("Close the window anyway?")));
    QVERIFY(guard.runOrAsk([] {}, QStringLiteral("never asked")));
    QCOMPARE(messages.shown.size(), 2);
}

QTEST_MAIN(TstCommandGuard)
#include "tst_commandguard.moc"
