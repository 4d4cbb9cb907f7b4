// SPDX-License-Identifier: GPL-3.0-or-later
// The history where a user works: an edit saved in the main window shows in
// the Entry History (Tools menu and Ctrl+H) under the signed-in user, with
// its filters; the Changes view lists the register's changes by user; the
// Administrator brings a deleted entry back with every field; the menu's
// history commands are refused below Administrator.

#include "data/db/database.h"
#include "data/history/history.h"
#include "data/register/storedobject.h"
#include "fixtures/registertestsupport.h"
#include "gui/history/historywindows.h"

#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

class TstHistoryWindows : public QObject {
    Q_OBJECT
private slots:
    void entryHistoryShowsSavedEdits();
    void changesByUser();
    void restoreDeletedEntry();
    void administratorOnly();
};

namespace {

// Returns the text of column c for each top-level row in display order, so comparing the lists
// also checks their order.
QStringList column(QTreeWidget *list, int c)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(c);
    return out;
}

} // namespace

void TstHistoryWindows::entryHistoryShowsSavedEdits()
{
    RegisterEnv env;
    // The user is set before any save, so every history row records this name.
    env.state.CurrentUser = QStringLiteral("Mary Jones");
    MainWindow &w = env.w();
    QVERIFY(showActive(&w));
    QLineEdit *author = env.line(QStringLiteral("Author"));
    const QString before = author->text();
    author->selectAll();
    QTest::keyClicks(author, QStringLiteral("Ann Author"));
    QVERIFY(w.saveEntry());
    QLineEdit *owner = env.line(QStringLiteral("Owner"));
    owner->selectAll();
    // The Owner edit is typed but not saved; the Ctrl+H path is expected to save it before the
    // history opens.
    QTest::keyClicks(owner, QStringLiteral("Quality Office"));

    // Opened by its key: the unsaved edit is saved first, and shows too.
    QStringList fields, users, vias, olds;
    int filtered = -1;
    // A zero-delay timer runs once the event loop turns, which happens inside the modal dialog
    // that Ctrl+H opens. The lambda reads the dialog and rejects it, which lets keyClick return.
    // If no modal dialog is found, the lists stay empty and the comparisons below fail.
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<EntryHistoryDialog *>(QApplication::activeModalWidget());
        if (!d)
            return;
        fields = column(d->list(), 4);
        users = column(d->list(), 1);
        vias = column(d->list(), 2);
        olds = column(d->list(), 5);
        // Filtering on Author leaves only the saved Author edit, so the count read afterwards is
        // expected to be 1.
        d->fieldFilter()->setCurrentIndex(d->fieldFilter()->findText(QStringLiteral("Author")));
        filtered = d->list()->topLevelItemCount();
        d->reject();
    });
    QTest::keyClick(owner, Qt::Key_H, Qt::ControlModifier);
    QCOMPARE(fields, (QStringList{QStringLiteral("Owner"), QStringLiteral("Author")}));   // newest first
    QCOMPARE(users, (QStringList{QStringLiteral("Mary Jones"), QStringLiteral("Mary Jones")}));
    QCOMPARE(vias, (QStringList{QStringLiteral("main window"), QStringLiteral("main window")}));
    // Rows run newest first, so the last row is the Author edit, and its old value is the text the
    // field held before.
    QCOMPARE(olds.last(), before);
    QCOMPARE(filtered, 1);
}

void TstHistoryWindows::changesByUser()
{
    RegisterEnv env;
    MainWindow &w = env.w();
    // The user changes between the two saves, so each change is recorded under a different name.
    env.state.CurrentUser = QStringLiteral("Ann");
    env.line(QStringLiteral("Revision"))->setText(QStringLiteral("A"));
    QVERIFY(w.saveEntry());
    env.state.CurrentUser = QStringLiteral("Bob");
    env.line(QStringLiteral("Revision"))->setText(QStringLiteral("B"));
    QVERIFY(w.saveEntry());

    // The dialog is built after both saves, and its list already holds them before any refresh.
    ChangesDialog d(env.state.dataFolder(), env.messages, &w);
    QCOMPARE(d.list()->topLevelItemCount(), 2);
    d.userFilter()->setCurrentIndex(d.userFilter()->findText(QStringLiteral("Ann")));
    d.refresh();
    QCOMPARE(column(d.list(), 1), QStringList{QStringLiteral("Ann")});
    // Column 10 shows the value Ann saved, "A".
    QCOMPARE(column(d.list(), 10), QStringList{QStringLiteral("A")});
    // A range that ends before today holds none of them.
    d.toDate()->setDate(QDate::currentDate().addDays(-1));
    d.userFilter()->setCurrentIndex(0);
    d.refresh();
    QCOMPARE(d.list()->topLevelItemCount(), 0);
}

void TstHistoryWindows::restoreDeletedEntry()
{
    RegisterEnv env;
    MainWindow &w = env.w();
    const QString id = env.w().session().entryNumber();
    const QString title = env.current();
    const QString author = env.current(QStringLiteral("Author"));
    // The entry carries a picture, which the history names but never kept.
    {
        // The picture is written directly into the stored row, outside the window. Its content is
        // 4 bytes, the size the restore messages later report.
        StoredObjects::StoredObject picture;
        picture.fileName = QStringLiteral("plan.png");
        picture.mediaType = QStringLiteral("image/png");
        picture.content = QByteArray("\x89PNG");
        Database db(env.state.dataFolder().path(Catalog::DatabaseId::Register));
        db.exec(QStringLiteral("UPDATE Documents SET OLE_Picture = ? WHERE ID = ?"),
                {StoredObjects::encode(picture), id.toLongLong()});
    }
    // Moving to the last entry and back to the first makes the window load the entry again after
    // the direct update. The next line confirms it is on the same entry.
    w.lastEntry();
    w.firstEntry();
    QCOMPARE(w.session().entryNumber(), id);
    // One Ok answers the delete confirmation.
    env.messages.answers = {Messages::Answer::Ok};
    w.action(QStringLiteral("&Controls"), QStringLiteral("&Delete entry"))->trigger();
    QCOMPARE(env.stored(id, QStringLiteral("Document_Title")), QStringLiteral("<no row>"));

    // Clearing the messages here means the count of 2 below covers only the restore.
    env.messages.clear();
    RestoreEntryDialog d(env.state.dataFolder(), env.messages, &w);
    QCOMPARE(d.list()->topLevelItemCount(), 1);
    QCOMPARE(d.list()->topLevelItem(0)->text(0), id);
    QCOMPARE(d.list()->topLevelItem(0)->text(1), title);
    // Two Ok answers, one for each restore message checked further down.
    env.messages.answers = {Messages::Answer::Ok, Messages::Answer::Ok};
    QTest::mouseClick(d.restoreButton(), Qt::LeftButton);
    QCOMPARE(d.restored(), id.toLongLong());
    QCOMPARE(env.stored(id, QStringLiteral("Document_Title")), title);
    QCOMPARE(env.stored(id, QStringLiteral("Author")), author);
    QCOMPARE(d.list()->topLevelItemCount(), 0);
    // The user is told, before and after, that the picture does not come back.
    const QString picture = QStringLiteral("plan.png (embedded image/png, 4 bytes)");
    QCOMPARE(env.messages.shown.size(), 2);
    QVERIFY2(env.messages.shown[0].text.contains(QStringLiteral("Its object is not brought back")) &&
                 env.messages.shown[0].text.contains(picture),
             qPrintable(env.messages.shown[0].text));
    QVERIFY2(env.messages.shown[1].text.endsWith(QStringLiteral("Its object was not restored: %1.").arg(picture)),
             qPrintable(env.messages.shown[1].text));
    // The restore brings every field back except the picture, which comes back empty.
    QCOMPARE(env.stored(id, QStringLiteral("OLE_Picture")), QString());
    Database db(env.state.dataFolder().path(Catalog::DatabaseId::Register));
    // The first record returned is the newest: it is taken to be the restore, marked with the
    // dialog's name.
    const History::Record newest = History::rowHistory(db, QStringLiteral("Documents"), id.toLongLong()).first();
    QCOMPARE(newest.action, QStringLiteral("Restored"));
    QCOMPARE(newest.via, QStringLiteral("Restore Deleted Entry"));
}

void TstHistoryWindows::administratorOnly()
{
    RegisterEnv env;
    // The level "Edit Delete" is below Administrator. Both Tools commands give the same refusal,
    // including its leading space.
    env.state.CurrentLevel = QStringLiteral("Edit Delete");
    env.state.CurrentUser = QStringLiteral("Ed");
    for (const char *caption : {"Chec&k History", "&Restore Deleted Entry..."}) {
        env.messages.clear();
        env.w().action(QStringLiteral("&Tools"), QString::fromLatin1(caption))->trigger();
        QCOMPARE(env.messages.texts(),
                 QStringList{QStringLiteral(" Ed - Your password does not allow you to access this option")});
    }
}

QTEST_MAIN(TstHistoryWindows)
#include "tst_historywindows.moc"
