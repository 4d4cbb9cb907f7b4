// SPDX-License-Identifier: GPL-3.0-or-later
// The report definitions store without its window: opening, moving with
// the save before every move, adding in a transaction, the delete rules,
// going to a number, and what another workstation's changes do.

#include "fixtures/printingtestsupport.h"

#include <QtTest>

// Drives ReportStore through the StoreEnv fixture, which gives it a seeded definitions table, a
// second connection to that table (defs), a message sink that records each box and replays
// scripted answers, and the session state. Because defs reaches the table behind the store's back,
// each test can change or delete rows and then check what the store saved, showed and asked.
// Pending edits go in through env.type, and each move (next, previous, goTo, add, close,
// deleteEntry) is checked for writing them first. Each data-driven body QFETCHes the columns its
// _data method declares, under the same names.
class TstReportStore : public QObject {
    Q_OBJECT
private slots:
    void walksInStoredOrder_data();
    void walksInStoredOrder();
    void saveBeforeEveryMove_data();
    void saveBeforeEveryMove();
    void addCommitsNewDefinition();
    void failedAddLeavesNothing();
    void deleteRules_data();
    void deleteRules();
    void goToNumber();
    void listInTitleOrder();
    void openFailures();
    void changedElsewhere();
};

namespace {
// Name of the title column. It is used both to type into the store and to read the stored row back
// through defs.
const QString kTitle = QStringLiteral("Report_Title");
// Seed titles for StoreEnv. changedElsewhere starts from two definitions, so one next move lands
// on the second row.
const QStringList kTwo = {QStringLiteral("Alpha"), QStringLiteral("Beta")};
const QStringList kOne = {QStringLiteral("Only one")};
} // namespace

// lead is the prefix the store puts before each message text. With passwords off it is two blanks
// and a dash; a signed-in user named U gives " U - ".
void TstReportStore::walksInStoredOrder_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("lead");
    QTest::newRow("passwords off") << "" << "  - ";
    QTest::newRow("signed in") << "Roro" << " Roro - ";
}

void TstReportStore::walksInStoredOrder()
{
    QFETCH(QString, user);
    QFETCH(QString, lead);
    StoreEnv env;
    env.state.CurrentUser = user;
    const QList<qint64> ids = env.defs.ids();
    // The default fixture seeds six definitions, and the store opens on the first id in stored
    // order.
    QCOMPARE(ids.size(), 6);
    QCOMPARE(env.id(), ids.first());
    QCOMPARE(env.title(), QStringLiteral("Register of documents by title"));
    QCOMPARE(env.store->numberText(), QString::number(ids.first()));

    QList<qint64> walked{env.id()};
    // Six nexts from the first of six: five moves reach the last, and the sixth stays put and
    // reports. So the walked list ends with the last id twice, which is ids with ids.last()
    // appended.
    for (int i = 0; i < 6; ++i) {
        env.store->nextDefinition();
        walked << env.id();
    }
    QCOMPARE(walked, QList<qint64>(ids) << ids.last());
    // Exactly one text, so only the sixth move, the one that could not go on, shows a message.
    QCOMPARE(env.messages.texts(), QStringList{lead + "No Further Print Entries"});
    QCOMPARE(env.messages.shown.last().title, QStringLiteral("Pellory Manager"));
    QCOMPARE(env.messages.shown.last().icon, Messages::Icon::Information);
    QCOMPARE(env.title(), QStringLiteral("Changes by date and user"));

    // Cleared so that only the backward walk's message is checked. Five previous moves reach the
    // first and the sixth reports.
    env.messages.clear();
    for (int i = 0; i < 6; ++i)
        env.store->previousDefinition();
    QCOMPARE(env.id(), ids.first());
    QCOMPARE(env.messages.texts(), QStringList{lead + "No Previous Print Entries"});
}

// Each row names a way of leaving the current definition. The body then checks that the edits
// typed before it reached the stored row.
void TstReportStore::saveBeforeEveryMove_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("next") << "next";
    QTest::newRow("next past the last") << "next at end";
    QTest::newRow("previous") << "previous";
    QTest::newRow("go to") << "goto";
    QTest::newRow("add") << "add";
    QTest::newRow("close") << "close";
    QTest::newRow("saved in place, edited again, next") << "save again";
}

void TstReportStore::saveBeforeEveryMove()
{
    QFETCH(QString, command);
    StoreEnv env;
    const QList<qint64> ids = env.defs.ids();
    // The store first moves one on, so the previous move has a row to go back to.
    if (command == QLatin1String("previous"))
        env.store->nextDefinition();
    // Four moves on before the edit, so the tested next starts from further along the six.
    if (command == QLatin1String("next at end")) {
        for (int i = 0; i < 4; ++i)
            env.store->nextDefinition();
    }
    // The row that must receive the edits, captured before the command moves away from it.
    const qint64 left = env.id();
    // Three different columns are edited, so a save that wrote only some of them would fail one of
    // the checks below.
    env.type(kTitle, QStringLiteral("Edited title"));
    env.type(QStringLiteral("Find01"), QStringLiteral("pump"));
    env.type(QStringLiteral("Output"), QStringLiteral("Fax"));
    QString title = QStringLiteral("Edited title");

    if (command == QLatin1String("save again")) {
        // As Print saves without leaving: the saved values are the stored
        // ones now, so editing the same field again is no change made
        // elsewhere, and nothing is asked.
        env.store->saveDefinition();
        // The row already holds the title while it is still shown, so the second edit is compared
        // against this saved value.
        QCOMPARE(env.defs.value(left, kTitle), title);
        title = QStringLiteral("Edited again");
        env.type(kTitle, title);
        // The move must store "Edited again" without a conflict prompt. QVERIFY2 prints the last
        // message text if one was shown.
        env.store->nextDefinition();
        QVERIFY2(env.messages.shown.isEmpty(), qPrintable(env.messages.lastText()));
    } else if (command.startsWith(QLatin1String("next")))
        env.store->nextDefinition();
    else if (command == QLatin1String("previous"))
        env.store->previousDefinition();
    else if (command == QLatin1String("goto"))
        QVERIFY(env.store->goTo(ids.last()));
    else if (command == QLatin1String("add"))
        env.store->addDefinition();
    else if (command == QLatin1String("close"))
        env.store->close();

    // For every command the left row holds the typed values; in the save-again row this is the
    // second title.
    QCOMPARE(env.defs.value(left, kTitle), title);
    QCOMPARE(env.defs.value(left, QStringLiteral("Find01")), QStringLiteral("pump"));
    QCOMPARE(env.defs.value(left, QStringLiteral("Output")), QStringLiteral("Fax"));
    // Untouched columns keep what they held.
    QCOMPARE(env.defs.value(left, QStringLiteral("Report_Type")).endsWith(QLatin1String(".rpt")), true);
    // Besides saving, close leaves the store not open.
    if (command == QLatin1String("close"))
        QVERIFY(!env.store->isOpen());
}

// addDefinition commits at once. The new row is last in ids and holds newDefinition's column/value
// pairs, both in the table and in the fields shown.
void TstReportStore::addCommitsNewDefinition()
{
    StoreEnv env;
    const int before = env.defs.count();
    env.store->addDefinition();
    // Committed at once: another connection sees the new row with the
    // values of a new definition.
    QCOMPARE(env.defs.count(), before + 1);
    const qint64 added = env.defs.ids().last();
    QCOMPARE(env.id(), added);
    // newDefinition yields column/value pairs. Each pair is checked against the stored row and
    // against the store's own field.
    for (const auto &[column, value] : ReportStore::newDefinition()) {
        QCOMPARE(env.defs.value(added, column), value);
        QCOMPARE(env.field(column), value);
    }
    // The default direction has two blanks after "Ascending", the exact text the sort builder
    // reads as ascending (see sortText).
    QCOMPARE(env.defs.value(added, QStringLiteral("Ass_Des")), QStringLiteral("Ascending  1-9 A-Z"));
    QCOMPARE(env.store->numberText(), QStringLiteral("New"));

    // A report file written into the field reaches the row at the next move.
    env.type(QStringLiteral("Report_Type"), QStringLiteral("DocumentLoans.rpt"));
    // Typing alone writes nothing to the table, so the row still holds an empty value here.
    QCOMPARE(env.defs.value(added, QStringLiteral("Report_Type")), QString());
    env.store->nextDefinition();   // past the end: stays, saved
    QCOMPARE(env.defs.value(added, QStringLiteral("Report_Type")), QStringLiteral("DocumentLoans.rpt"));
    // No user is set, so the prefix is two blanks and a dash.
    QCOMPARE(env.messages.texts(), QStringList{"  - No Further Print Entries"});
    QCOMPARE(env.store->numberText(), QString::number(added));
}

// The table refuses INSERTs, so the add throws DbError. The test checks that no row appears, that
// the edit typed before the add is stored, and that the store comes back on the definition it
// left.
void TstReportStore::failedAddLeavesNothing()
{
    StoreEnv env;
    env.store->nextDefinition();
    const qint64 left = env.id();
    const int before = env.defs.count();
    {
        Database db(env.defs.path);
        refuseChanges(db, QStringLiteral("Report_Selections"), QStringLiteral("INSERT"));
    }
    env.type(kTitle, QStringLiteral("Kept before the add"));
    QVERIFY_THROWS_EXCEPTION(DbError, env.store->addDefinition());
    QCOMPARE(env.defs.count(), before);
    // The definition that was left is saved and shown again.
    QCOMPARE(env.defs.value(left, kTitle), QStringLiteral("Kept before the add"));
    QVERIFY(env.store->hasDefinition());
    QCOMPARE(env.id(), left);
    QCOMPARE(env.title(), QStringLiteral("Kept before the add"));
    QCOMPARE(env.store->numberText(), QString::number(left));
}

// Each row sets the permission level, how many definitions are seeded, the answer to the confirm
// box, whether the first row is deleted elsewhere while the box is up, the expected texts and
// deleteEntry's result.
void TstReportStore::deleteRules_data()
{
    QTest::addColumn<QString>("level");
    QTest::addColumn<int>("definitions");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<bool>("goneElsewhere");   // another workstation deletes the first one while asked
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("deleted");
    const QString refused = QStringLiteral(" Roro - Your password does not allow deletions");
    const QString ask = QStringLiteral(" Roro - Delete Entry");
    const QString last = QStringLiteral(" Roro - Last record cannot be deleted - change details");
    QTest::newRow("Edit") << "Edit" << 5 << true << false << QStringList{refused} << false;
    QTest::newRow("Edit Loan") << "Edit Loan" << 5 << true << false << QStringList{refused} << false;
    // The level is compared with its letter case: "edit delete" is refused, while "Edit Delete"
    // gets the question.
    QTest::newRow("edit delete, other case") << "edit delete" << 5 << true << false << QStringList{refused} << false;
    QTest::newRow("Edit Delete") << "Edit Delete" << 5 << true << false << QStringList{ask} << true;
    QTest::newRow("Administrator") << "Administrator" << 2 << true << false << QStringList{ask} << true;
    QTest::newRow("cancelled") << "Administrator" << 5 << false << false << QStringList{ask} << false;
    QTest::newRow("last one") << "Administrator" << 1 << true << false << QStringList{last} << false;
    // With one definition and an Edit level, the refusal comes first, so the permission check runs
    // before the last-record check.
    QTest::newRow("last one, refused first") << "Edit" << 1 << true << false << QStringList{refused} << false;
    // The question is shown, and meanwhile the only other row goes. The store then finds one row
    // left, reports the last record and deletes nothing, giving two texts.
    QTest::newRow("the other one deleted elsewhere meanwhile")
        << "Administrator" << 2 << true << true << QStringList{ask, last} << false;
}

void TstReportStore::deleteRules()
{
    QFETCH(QString, level);
    QFETCH(int, definitions);
    QFETCH(bool, confirm);
    QFETCH(bool, goneElsewhere);
    QFETCH(QStringList, messages);
    QFETCH(bool, deleted);
    // mid(0, n) keeps the first n of the five titles; for example, 2 gives A and B.
    const QStringList titles = QStringList{"A", "B", "C", "D", "E"}.mid(0, definitions);
    StoreEnv env(&titles);
    env.state.CurrentLevel = level;
    env.state.CurrentUser = QStringLiteral("Roro");
    const QList<qint64> ids = env.defs.ids();
    // From the last definition, with an unsaved edit.
    for (int i = 1; i < definitions; ++i)
        env.store->nextDefinition();
    const qint64 shown = env.id();
    env.type(kTitle, QStringLiteral("typed, not saved"));
    // One queued answer, consumed by the Delete Entry box.
    env.messages.answers = {confirm ? Messages::Answer::Ok : Messages::Answer::Cancel};
    if (goneElsewhere) {
        // onShow runs while the box is up. It deletes the first row through the other connection,
        // so the row vanishes between asking and acting.
        env.messages.onShow = [&](const Messages::Box &box) {
            if (box.text.endsWith(QLatin1String("Delete Entry")))
                env.defs.exec(QStringLiteral("DELETE FROM Report_Selections WHERE ID = ?"), {ids.first()});
        };
    }

    QCOMPARE(env.store->deleteEntry(), deleted);
    QCOMPARE(env.messages.texts(), messages);
    const Messages::Box &box = env.messages.shown.last();
    QCOMPARE(box.title, QStringLiteral("Pellory Manager"));
    // The last box decides the style: a question has Query with Ok and Cancel, last record has
    // Stop with Ok, and a refusal has Information.
    if (messages.last().endsWith(QLatin1String("Delete Entry"))) {
        QCOMPARE(box.icon, Messages::Icon::Query);
        QCOMPARE(box.buttons, Messages::Buttons::OkCancel);
    } else if (messages.last().contains(QLatin1String("Last record"))) {
        QCOMPARE(box.icon, Messages::Icon::Stop);
        QCOMPARE(box.buttons, Messages::Buttons::Ok);
    } else {
        QCOMPARE(box.icon, Messages::Icon::Information);
    }
    // Rows left after the call. For example, the elsewhere row gives 2 - 0 - 1 = 1.
    const int left = definitions - int(deleted) - int(goneElsewhere);
    QCOMPARE(env.defs.count(), left);
    if (deleted) {
        // defs.value gives "<no row>" for an id that no longer exists.
        QCOMPARE(env.defs.value(shown, kTitle), QStringLiteral("<no row>"));
        // On to the first definition, not a neighbour.
        QCOMPARE(env.id(), ids.first());
        QCOMPARE(env.title(), QStringLiteral("A"));
    } else {
        // Nothing saved, nothing changed here.
        QCOMPARE(env.defs.value(shown, kTitle), titles.last());
        QCOMPARE(env.id(), shown);
        QCOMPARE(env.title(), QStringLiteral("typed, not saved"));
    }
}

void TstReportStore::goToNumber()
{
    StoreEnv env;
    env.state.CurrentUser = QStringLiteral("Roro");
    const QList<qint64> ids = env.defs.ids();
    QVERIFY(env.store->goTo(ids[3]));
    QCOMPARE(env.id(), ids[3]);
    // Zero matches nothing. goTo returns false, shows nothing and keeps the current definition.
    QVERIFY(!env.store->goTo(0));
    QCOMPARE(env.id(), ids[3]);
    QVERIFY(env.messages.shown.isEmpty());

    // Added at another workstation after the store opened, with a number
    // far beyond 16 bits.
    env.defs.insert(QStringLiteral("Far away"), QStringLiteral("DocumentCards.rpt"), 5000000000LL);
    env.type(kTitle, QStringLiteral("Saved on the way"));
    QVERIFY(env.store->goTo(5000000000LL));
    QCOMPARE(env.title(), QStringLiteral("Far away"));
    QCOMPARE(env.store->numberText(), QStringLiteral("5000000000"));
    // The title typed on ids[3] was saved as goTo left that row.
    QCOMPARE(env.defs.value(ids[3], kTitle), QStringLiteral("Saved on the way"));

    // Deleted at another workstation meanwhile: told, and the store stays.
    env.defs.exec(QStringLiteral("DELETE FROM Report_Selections WHERE ID = ?"), {ids[1]});
    // A number that was valid at open but has since been deleted returns false, and the message
    // names that number.
    QVERIFY(!env.store->goTo(ids[1]));
    QCOMPARE(env.messages.texts(),
             QStringList{QStringLiteral(" Roro - Report %1 no longer exists - it may have been deleted at another "
                                        "workstation")
                             .arg(ids[1])});
    QVERIFY(env.store->hasDefinition());
    QCOMPARE(env.title(), QStringLiteral("Far away"));
    // Walking still works, past the row that went.
    env.store->previousDefinition();
    QVERIFY(env.store->hasDefinition());
}

// listDefinitions is static and reads the data folder without an open store. The order ignores
// letter case, puts the empty title first and keeps stored order for equal titles, so "Boilers"
// comes before "boilers" and "pumps" before "Pumps".
void TstReportStore::listInTitleOrder()
{
    const QStringList titles = {"pumps", "Boilers", "", "Valves", "boilers", "Pumps"};
    StoreEnv env(&titles);
    env.defs.insert(QStringLiteral("Archive"), QStringLiteral("DocumentList.rpt"), 40000);
    // The seeded empty title becomes NULL, so the list must read a null title as an empty one and
    // still sort it first.
    env.defs.exec(QStringLiteral("UPDATE Report_Selections SET Report_Title = NULL WHERE Report_Title = ''"));
    const QList<ReportStore::Listed> listed = ReportStore::listDefinitions(env.state.dataFolder());
    QStringList shown;
    for (const auto &d : listed)
        shown << d.title;
    // Letter case ignored, empty first, ties in stored order.
    QCOMPARE(shown, (QStringList{"", "Archive", "Boilers", "boilers", "pumps", "Pumps", "Valves"}));
    // "Archive" sorts second, and its id 40000 is beyond signed 16-bit range.
    QCOMPARE(listed[1].id, 40000);
}

void TstReportStore::openFailures()
{
    {
        // The test itself calls open() on this store below, after the database file is gone.
        StoreEnv env(nullptr, false);
        QVERIFY(removeDatabase(env.defs.path));
        // A missing file makes both open and the static listing throw DbError.
        QVERIFY_THROWS_EXCEPTION(DbError, env.store->open());
        QVERIFY_THROWS_EXCEPTION(DbError, ReportStore::listDefinitions(env.state.dataFolder()));
    }
    {
        StoreEnv env(nullptr, false);
        env.defs.exec(QStringLiteral("DROP TABLE Report_Selections"));
        // With the table dropped, open fails with DbError as well.
        QVERIFY_THROWS_EXCEPTION(DbError, env.store->open());
    }
    {
        // No definitions: the store opens without one, and an add makes one.
        const QStringList none;
        StoreEnv env(&none);
        QVERIFY(env.store->isOpen());
        QVERIFY(!env.store->hasDefinition());
        env.store->addDefinition();
        QVERIFY(env.store->hasDefinition());
        QCOMPARE(env.defs.count(), 1);
        // The added definition takes the new-definition defaults, ISBN code as the first field
        // included.
        QCOMPARE(env.field(QStringLiteral("Field01")), QStringLiteral("Document_Code_ISBN"));
    }
}

void TstReportStore::changedElsewhere()
{
    // Another workstation changes the title while it is edited here; the
    // user is asked, and a field changed only there keeps its value.
    StoreEnv env(&kTwo);
    const qint64 first = env.id();
    // The update goes through the other connection before the typing, so the values the store read
    // at open are now stale.
    env.defs.exec(QStringLiteral("UPDATE Report_Selections SET Report_Title = 'Theirs', Find02 = 'x' WHERE ID = ?"),
                  {first});
    env.type(kTitle, QStringLiteral("Mine"));
    env.messages.answers = {Messages::Answer::Cancel};   // Write Mine
    env.store->nextDefinition();
    QCOMPARE(env.messages.shown.size(), 1);
    // The prompt names the column by label and raw name and quotes both values.
    QVERIFY(env.messages.lastText().contains(QLatin1String("Report Title (Report_Title): theirs \"Theirs\", yours \"Mine\"")));
    // Mine was written, but Find02 keeps the other workstation's 'x', so the save did not
    // overwrite that field with the stale value it had read.
    QCOMPARE(env.defs.value(first, kTitle), QStringLiteral("Mine"));
    QCOMPARE(env.defs.value(first, QStringLiteral("Find02")), QStringLiteral("x"));

    // Deleted there while shown here: kept as a new definition when asked.
    const qint64 second = env.id();
    // The row currently shown is removed elsewhere before the edit and the move.
    env.defs.exec(QStringLiteral("DELETE FROM Report_Selections WHERE ID = ?"), {second});
    env.type(kTitle, QStringLiteral("Keep me"));
    env.messages.clear();
    // Ok answers the "deleted" prompt by keeping the edits.
    env.messages.answers = {Messages::Answer::Ok};
    env.store->previousDefinition();
    QVERIFY(env.messages.lastText().contains(QLatin1String("deleted this report definition")));
    // Two rows: the first one plus the kept definition, which is inserted as a new row and so is
    // last in ids.
    QCOMPARE(env.defs.count(), 2);
    QCOMPARE(env.defs.value(env.defs.ids().last(), kTitle), QStringLiteral("Keep me"));
}

QTEST_MAIN(TstReportStore)
#include "tst_reportstore.moc"
