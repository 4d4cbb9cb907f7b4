// SPDX-License-Identifier: GPL-3.0-or-later
// The main window when the register cannot take a save: one message, the
// typed text kept, a way out; texts stored longer than their fields take;
// backups from the Tools menu.
#include "fixtures/registertestsupport.h"
#include "gui/common/widgetbinding.h"
#include "data/db/backup.h"
#include "data/db/backuprunner.h"
#include "data/db/datafolder.h"
#include "fixtures/faultydisk.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>

static const QStringList kThree = {QStringLiteral("Bravo"), QStringLiteral("Alpha"), QStringLiteral("Charlie")};

class TstSaveFailures : public QObject {
    Q_OBJECT
private slots:
    void failedSaveToldOnce_data();
    void failedSaveToldOnce();
    void exitWithoutSavingAfterAFailure_data();
    void exitWithoutSavingAfterAFailure();
    void longStoredTextKept();
    void backUpNow();
    void backUpNowCancelled();
    void exitDuringABackup();
};

namespace {

// Made before any database opens, so that every one opens through it.
FaultyDisk disk;

// Something stands in the way of every write to the register; undo() lifts it.
struct Obstacle {
    QString kind;
    QString path;
    std::unique_ptr<Database> holder;

    Obstacle(const QString &k, RegisterEnv &env) : kind(k), path(env.fixture.dataFile(QStringLiteral("Document.MDB")))
    {
        if (kind == QLatin1String("held")) {
            // Another program holds the write lock past the busy wait (made
            // short here, so the test does not sit out five seconds).
            setLockWait(*env.w().session().source().database(), 300);
            holder = std::make_unique<Database>(path);
            holder->beginTrans();
            holder->exec(QStringLiteral("UPDATE Documents SET Revision = 'X' WHERE Document_Title = 'Charlie'"));
        } else if (kind == QLatin1String("full") || kind == QLatin1String("broken")) {
            disk.fail(QFileInfo(path).absolutePath(),
                      kind == QLatin1String("full") ? FaultyDisk::Fault::Full : FaultyDisk::Fault::Broken);
        } else {
            QVERIFY(blockWrites(path));
        }
    }
    void undo()
    {
        if (holder) {
            holder->rollback();
            holder.reset();
        } else if (kind == QLatin1String("full") || kind == QLatin1String("broken")) {
            disk.fail({}, FaultyDisk::Fault::None);
        } else {
            allowWrites(path);
        }
    }
    ~Obstacle() { undo(); }
};

} // namespace

void TstSaveFailures::failedSaveToldOnce_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<QString>("says");   // in the user's words, naming the register's folder
    QTest::newRow("file that cannot be written") << "readonly" << "";
    QTest::newRow("lock held by another program") << "held" << "";
    QTest::newRow("full disk") << "full" << "The disk holding %1 is full; nothing was changed.";
    QTest::newRow("failing disk") << "broken" << "The disk holding %1 could not be read or written; nothing was changed.";
}

void TstSaveFailures::failedSaveToldOnce()
{
    QFETCH(QString, obstacle);
    QFETCH(QString, says);
    if (!says.isEmpty() && DataFixture::onServer())
        QSKIP("the disk of a register in files");
    RegisterEnv env(&kThree);
    MainWindow &w = env.w();
    QVERIFY(showActive(&w));
    const QString id = env.current(QStringLiteral("ID"));
    Obstacle block(obstacle, env);
    QTest::keyClicks(env.line(QStringLiteral("Author")), QStringLiteral("Kept on screen"));
    w.nextEntry();
    QCOMPARE(env.messages.shown.size(), 1);
    QVERIFY2(env.messages.lastText().startsWith(QStringLiteral("The register could not be updated.")),
             qPrintable(env.messages.lastText()));
    if (!says.isEmpty()) {
        const QString folder = QDir::toNativeSeparators(QFileInfo(env.fixture.dataFile(QStringLiteral("Document.MDB"))).absolutePath());
        QVERIFY2(env.messages.lastText().contains(says.arg(folder)), qPrintable(env.messages.lastText()));
        QVERIFY(!env.messages.lastText().contains(QStringLiteral("I/O error")));
    }
    // The box took the main window's focus without saving again.
    QCOMPARE(env.line(QStringLiteral("Author"))->text(), QStringLiteral("Kept on screen"));
    QCOMPARE(env.current(QStringLiteral("ID")), id);
    // Another window in front tries the save once more, and says so once.
    QWidget other;
    QVERIFY(showActive(&other));
    QTRY_VERIFY(!w.isActiveWindow());
    QCOMPARE(env.messages.shown.size(), 2);
    // Once the obstacle is gone, moving again saves.
    block.undo();
    QVERIFY(showActive(&w));
    w.nextEntry();
    QCOMPARE(env.messages.shown.size(), 2);
    QCOMPARE(env.stored(id, QStringLiteral("Author")), QStringLiteral("Kept on screen"));
}

void TstSaveFailures::exitWithoutSavingAfterAFailure_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::addColumn<bool>("leave");
    QTest::newRow("exit, stay") << false << false;
    QTest::newRow("exit, leave unsaved") << false << true;
    QTest::newRow("close box, stay") << true << false;
    QTest::newRow("close box, leave unsaved") << true << true;
}

void TstSaveFailures::exitWithoutSavingAfterAFailure()
{
    QFETCH(bool, closeBox);
    QFETCH(bool, leave);
    RegisterEnv env(&kThree);
    MainWindow &w = env.w();
    QVERIFY(showActive(&w));
    const QString id = env.current(QStringLiteral("ID"));
    Obstacle block(QStringLiteral("readonly"), env);
    env.line(QStringLiteral("Owner"))->setText(QStringLiteral("Unsaved owner"));
    QSignalSpy ended(&w, &MainWindow::ended);
    env.messages.answers = closeBox ? QList<Messages::Answer>{} : QList<Messages::Answer>{Messages::Answer::Ok};
    env.messages.answers << (leave ? Messages::Answer::Ok : Messages::Answer::Cancel);
    if (closeBox)
        w.close();
    else
        w.exitProgram();
    // One box tells the failure and asks.
    const Messages::Box &box = env.messages.shown.last();
    QCOMPARE(box.buttons, Messages::Buttons::OkCancel);
    QVERIFY2(box.text.contains(QStringLiteral("could not be updated")), qPrintable(box.text));
    QVERIFY(box.text.endsWith(QStringLiteral("Exit Pellory without saving the changes to this entry?")));
    QCOMPARE(env.messages.shown.size(), closeBox ? 1 : 2);
    QCOMPARE(ended.size(), leave ? 1 : 0);
    QCOMPARE(w.isVisible(), !leave);
    if (!leave)
        QCOMPARE(env.line(QStringLiteral("Owner"))->text(), QStringLiteral("Unsaved owner"));
    QCOMPARE(env.stored(id, QStringLiteral("Owner")), QString());
}

void TstSaveFailures::longStoredTextKept()
{
    RegisterEnv env(&kThree);
    MainWindow &w = env.w();
    const QString id = env.current(QStringLiteral("ID"));
    const QString longText = QString(300, QLatin1Char('d')) + QStringLiteral("END");   // the field takes 220
    const QString longTitle = QString(150, QLatin1Char('t')) + QStringLiteral("+more");  // the field takes 150
    {
        // Written by another program that did not hold to the limits.
        Database other(env.fixture.dataFile(QStringLiteral("Document.MDB")));
        execIgnoringLimits(other, QStringLiteral("UPDATE Documents SET Document_Description = ?, Document_Title = ? WHERE ID = ?"),
                           {longText, longTitle, id});
    }
    w.lastEntry();
    w.firstEntry();   // the entry again, as stored now
    QCOMPARE(env.current(QStringLiteral("ID")), id);
    QPlainTextEdit *desc = w.textEdit(QStringLiteral("Document_Description"));
    QLineEdit *title = env.line(QStringLiteral("Document_Title"));
    QCOMPARE(desc->toPlainText(), longText);
    QCOMPARE(title->text(), longTitle);
    QVERIFY(WidgetBinding::isOverLimit(desc));
    QVERIFY(desc->toolTip().contains(QStringLiteral("220")));
    QVERIFY(desc->accessibleDescription().contains(QStringLiteral("303 characters")));
    // Another field's edit is saved; the long texts stay as stored.
    QTest::keyClicks(env.line(QStringLiteral("Author")), QStringLiteral("New author"));
    w.nextEntry();
    QVERIFY(env.messages.shown.isEmpty());
    QCOMPARE(env.stored(id, QStringLiteral("Author")), QStringLiteral("New author"));
    QCOMPARE(env.stored(id, QStringLiteral("Document_Description")), longText);
    QCOMPARE(env.stored(id, QStringLiteral("Document_Title")), longTitle);
    // A field being edited is held to its limit: it cannot grow, and a change
    // that leaves it too long is not saved, with a word.
    w.previousEntry();
    QVERIFY(!WidgetBinding::isOverLimit(env.line(QStringLiteral("Revision"))));
    title->setFocus();
    title->end(false);
    QTest::keyClicks(title, QStringLiteral("xyz"));
    QCOMPARE(title->text(), longTitle);
    QTest::keyClick(title, Qt::Key_Backspace);
    w.nextEntry();
    QCOMPARE(env.messages.shown.size(), 1);
    QVERIFY2(env.messages.lastText().contains(QStringLiteral("Document Title holds 154 characters, more than the 150")),
             qPrintable(env.messages.lastText()));
    QCOMPARE(env.current(QStringLiteral("ID")), id);
    QCOMPARE(env.stored(id, QStringLiteral("Document_Title")), longTitle);
    title->setText(longTitle.left(150));
    w.nextEntry();
    QCOMPARE(env.messages.shown.size(), 1);
    QCOMPARE(env.stored(id, QStringLiteral("Document_Title")), longTitle.left(150));
    // A field of an ordinary length is not marked.
    w.previousEntry();
    QVERIFY(!WidgetBinding::isOverLimit(title));
    QCOMPARE(title->maxLength(), 150);
}

void TstSaveFailures::backUpNow()
{
    RegisterEnv env(&kThree);
    MainWindow &w = env.w();
    QAction *command = w.action(QStringLiteral("&Tools"), QStringLiteral("&Back Up Now"));
    QVERIFY(command);
    const DataFolder folder(env.fixture.dataDir());
    env.state.CurrentLevel = QStringLiteral("Edit Loan");
    env.state.CurrentUser = QStringLiteral("Roro");
    command->trigger();
    QCOMPARE(env.messages.texts(), QStringList{QStringLiteral(" Roro - Your password does not allow you to access this option")});
    QVERIFY(Backup::list(folder).isEmpty());
    env.messages.clear();
    env.state.CurrentLevel = QStringLiteral("Edit Delete");
    env.line(QStringLiteral("Owner"))->setText(QStringLiteral("Saved before the backup"));
    command->trigger();
    QCOMPARE(Backup::list(folder).size(), 1);
    const QString made = QDir(Backup::root(folder)).filePath(Backup::list(folder).first());
    QCOMPARE(env.messages.shown.size(), 1);
    QVERIFY2(env.messages.lastText().contains(QDir::toNativeSeparators(made)), qPrintable(env.messages.lastText()));
    Database copy(QDir(made).filePath(QStringLiteral("Document.MDB")));
    QSqlQuery q = copy.exec(QStringLiteral("SELECT count(*) FROM Documents WHERE Owner = 'Saved before the backup'"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 1);
}

void TstSaveFailures::backUpNowCancelled()
{
    RegisterEnv env(&kThree);
    const DataFolder folder(env.fixture.dataDir());
    // Another workstation's long write holds the backup up at the roster.
    ReadBlock block(folder.path(Catalog::DatabaseId::Users), QStringLiteral("Passwords"));
    bool clicked = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *progress = env.w().findChild<QProgressDialog *>(QStringLiteral("BackupProgress"));
        if (clicked || !progress || !progress->isVisible())
            return;
        clicked = true;
        QTest::mouseClick(progress->findChild<QPushButton *>(), Qt::LeftButton);
    });
    poll.start(300);
    env.w().action(QStringLiteral("&Tools"), QStringLiteral("&Back Up Now"))->trigger();
    poll.stop();
    QVERIFY(clicked);
    QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("The backup was cancelled; nothing of it was kept.")});
    block.release();
    QVERIFY(Backup::list(folder).isEmpty());
    QVERIFY(Backup::unfinished(folder).isEmpty());
}

void TstSaveFailures::exitDuringABackup()
{
    RegisterEnv env(&kThree);
    const DataFolder folder(env.fixture.dataDir());
    ReadBlock block(folder.path(Catalog::DatabaseId::Users), QStringLiteral("Passwords"));
    env.w().setClock([] { return QDateTime(QDate(2026, 6, 1), QTime(12, 0)); });
    env.w().backUpIfDue();
    QVERIFY(env.w().backups().isRunning());
    // The backup is under way: its unfinished copy is being written.
    QTRY_VERIFY(!Backup::unfinished(folder).isEmpty());
    // Exit: the backup is stopped and its thread has ended by the time the
    // window is gone (the block is still held, so it was the stop that
    // ended it): nothing of it counts as a backup, and nothing is left.
    env.messages.answers = {Messages::Answer::Ok};
    env.w().exitProgram();
    env.window.reset();
    QVERIFY(Backup::unfinished(folder).isEmpty());
    QVERIFY(Backup::list(folder).isEmpty());
    block.release();
}

QTEST_MAIN(TstSaveFailures)
#include "tst_savefailures.moc"
