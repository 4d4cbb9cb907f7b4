// SPDX-License-Identifier: GPL-3.0-or-later
// The gate table: every gated command with every level a run can have.
#include "data/settings/messages.h"
#include "data/settings/runstate.h"
#include "data/users/gates.h"

#include <QSet>
#include <QTest>

using Gates::Command;
// Registers the enum with Qt's meta-type system so it can be a data column and be read back with
// QFETCH.
Q_DECLARE_METATYPE(Gates::Command)

class TstGates : public QObject {
    Q_OBJECT
private slots:
    void everyGateWithEveryLevel_data();
    void everyGateWithEveryLevel();
};

// Builds one row for each pair of command and level. The expected refusal is derived from each
// command's admitted list rather than written out by hand.
void TstGates::everyGateWithEveryLevel_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("refusal");   // empty: the command goes ahead

    const QString deletions = " - Your password does not allow deletions";
    const QString loans = " - Your password does not allow access to loans";
    const QString option = " - Your password does not allow you to access this option";
    // Each entry pairs a command with its refusal suffix and the exact level texts that let it
    // through.
    const struct {
        const char *name;
        Command command;
        QString suffix;
        QStringList admitted;
    } gates[] = {
        {"delete entry", Command::DeleteEntry, deletions, {"Administrator", "Edit Delete"}},
        {"loan tab", Command::LoanTab, loans, {"Administrator", "Edit Delete", "Edit Loan"}},
        {"setup", Command::Setup, option, {"Administrator"}},
        {"lookup delete", Command::LookupDelete, deletions, {"Administrator", "Edit Delete"}},
        {"report delete", Command::ReportDelete, deletions, {"Administrator", "Edit Delete"}},
        {"back up now", Command::BackUp, option, {"Administrator", "Edit Delete"}},
        {"new register", Command::NewRegister, option, {"Administrator"}},
        {"import", Command::Import, option, {"Administrator", "Edit Delete"}},
    };
    // Every command of the enumeration is in the table (Import is its last).
    QSet<int> covered;
    for (const auto &g : gates)
        covered.insert(int(g.command));
    // Checks values 0 through Import, so this relies on the enumeration being numbered densely
    // from zero with Import last.
    for (int c = 0; c <= int(Command::Import); ++c)
        QVERIFY2(covered.contains(c), qPrintable(QStringLiteral("command %1 is not in the table").arg(c)));
    // A run without passwords has the top level and no user name; any other
    // switch text leaves the level empty.
    const QStringList levels = {"Administrator", "Edit Delete", "Edit Loan", "Edit", "", "administrator", "Edit "};
    for (const auto &g : gates) {
        for (const QString &level : levels) {
            // An empty level pairs with a null user, so its refusal text is a single blank
            // followed directly by the suffix.
            const QString user = level.isEmpty() ? QString() : QStringLiteral("Roro");
            // A refusal is a blank, the user name and the command's suffix. For example, "Edit
            // Loan" asking to delete an entry gets the deletions suffix.
            const QString refusal = g.admitted.contains(level) ? QString() : " " + user + g.suffix;
            QTest::addRow("%s, '%s'", g.name, qPrintable(level)) << g.command << level << user << refusal;
        }
    }
}

void TstGates::everyGateWithEveryLevel()
{
    QFETCH(Command, command);
    QFETCH(QString, level);
    QFETCH(QString, user);
    QFETCH(QString, refusal);
    // Only level and user are set on a fresh RunState; these are what pass reads here.
    RunState s;
    s.CurrentLevel = level;
    s.CurrentUser = user;
    // ScriptedMessages records each message in shown instead of displaying it, so the message can
    // be inspected.
    ScriptedMessages msgs;
    // pass must return true exactly when the row expects no refusal.
    QCOMPARE(Gates::pass(s, msgs, command), refusal.isEmpty());
    if (refusal.isEmpty()) {
        QVERIFY(msgs.shown.isEmpty());
    } else {
        // A refusal shows exactly one information box, with an OK button and the program's title.
        QCOMPARE(msgs.shown.size(), 1);
        QCOMPARE(msgs.shown[0].text, refusal);
        QCOMPARE(msgs.shown[0].title, QString("Pellory Manager"));
        QCOMPARE(msgs.shown[0].icon, Messages::Icon::Information);
        QCOMPARE(msgs.shown[0].buttons, Messages::Buttons::Ok);
    }
}

// Creates the application object and runs every private slot.
QTEST_MAIN(TstGates)
#include "tst_gates.moc"
