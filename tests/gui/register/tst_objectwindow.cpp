// SPDX-License-Identifier: GPL-3.0-or-later
// The object window opened from the main window with F4: what reaches the
// entry's OLE_Picture when it closes, pictures and large files kept byte for
// byte, linked files that vanished, damaged values and failed inserts.

#include "fixtures/registertestsupport.h"
#include "gui/register/insertobjectdialog.h"
#include "gui/register/objectwindow.h"
#include "data/register/storedobject.h"

#include <QAction>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTemporaryDir>

using StoredObjects::StoredObject;
using Choice = InsertObjectDialog::Choice;

namespace {

// Qt Test suite that drives the object window through the main window's F4 action and checks what
// ends up in the Documents table's OLE_Picture column. The helpers read and write that column
// directly on the fixture's Document.MDB, decode it with StoredObjects, and register whenModal
// handlers before the click that opens a modal window, so each handler runs while that window's
// loop blocks the click. Each test builds a fresh RegisterEnv, takes the shown entry's ID from the
// EntryNumber label, acts inside the window, and after it closes inspects the stored value and
// env.messages.shown. kDamaged is the exact first paragraph expected for any value that cannot be
// read.
const QString kDamaged = QStringLiteral("Error - Object File has been damaged or is corrupted");
// Passed to every RegisterEnv, so each register has two entries; addDeleteClose counts non-NULL
// objects across the whole table to show that the entry not shown stays untouched.
const QStringList kTitles = {QStringLiteral("Alpha"), QStringLiteral("Bravo")};

// Opens a separate Database on each call, so it sees only what has been written to the file, not
// what the window holds. A NULL column comes back as a null QVariant, and a missing row comes back
// as the text "<no row>", which storeFailureKeepsTheWindow compares against.
QVariant storedValue(RegisterEnv &env, const QString &id)
{
    Database db(env.fixture.dataFile(QStringLiteral("Document.MDB")));
    QSqlQuery q = db.exec(QStringLiteral("SELECT OLE_Picture FROM Documents WHERE ID = ?"), {id});
    return q.next() ? q.value(0) : QVariant(QStringLiteral("<no row>"));
}

// Writes the column directly, bypassing the window, to give an entry a starting object or a
// damaged value before the window opens.
void setStoredValue(RegisterEnv &env, const QString &id, const QVariant &value)
{
    Database db(env.fixture.dataFile(QStringLiteral("Document.MDB")));
    db.exec(QStringLiteral("UPDATE Documents SET OLE_Picture = ? WHERE ID = ?"), {value, id});
}

// Returns a default StoredObject both for NULL and for a value that fails to decode, so it cannot
// tell these apart; tests that need to see NULL use storedValue instead.
StoredObject storedObject(RegisterEnv &env, const QString &id)
{
    const QVariant v = storedValue(env, id);
    if (v.isNull())
        return {};
    const StoredObjects::DecodeResult r = StoredObjects::decode(v.toByteArray());
    return r.ok() ? *r.object : StoredObject{};
}

// Opens the object window of the entry shown, through F4, and runs the action
// in it while it is open.
void inObjectWindow(RegisterEnv &env, const std::function<void(ObjectWindow *)> &action)
{
    // The handler is registered before the trigger because the trigger does not return until the
    // window closes; the action must therefore close the window itself, or the test never returns.
    whenModal<ObjectWindow>([action](ObjectWindow *w) { action(w); });
    QAction *f4 = env.w().action(QStringLiteral("&File"), QStringLiteral("&Objects (Pictures / Sounds etc.)"));
    // Checks that the menu action really carries the F4 shortcut, since the tests trigger the
    // action rather than pressing the key.
    QCOMPARE(f4->shortcut(), QKeySequence(Qt::Key_F4));
    f4->trigger();
}

// Add Object, then the insert dialog filled in as a user would.
void addThroughDialog(ObjectWindow *w, Choice choice, const QString &text)
{
    // Registered before Add Object is clicked, because that click blocks inside the insert dialog
    // until OK is pressed.
    whenModal<InsertObjectDialog>([choice, text](InsertObjectDialog *d) {
        QRadioButton *option = choice == Choice::Embed ? d->embedOption()
                               : choice == Choice::Link ? d->linkOption() : d->noteOption();
        // Clicks near the left edge of the radio button, vertically centred, as a user would, then
        // checks that the option really became checked.
        QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(8, option->height() / 2));
        QVERIFY(option->isChecked());
        // A note is typed into the note field; embed and link both take a file path in the path
        // field.
        QTest::keyClicks(choice == Choice::Note ? static_cast<QWidget *>(d->noteField()) : d->pathField(), text);
        // OK must be enabled once text has been typed; if it were not, the click would leave the
        // dialog open and the test would hang.
        QVERIFY(d->okButton()->isEnabled());
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    QTest::mouseClick(w->addButton(), Qt::LeftButton);
}

// Ends the whole run with qFatal on a failed or short write, because every later byte comparison
// would be meaningless without the file.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write the test file");
    return path;
}

// Stops the test from waiting on an object window that should not have opened.
bool objectWindowOpens(const std::function<void()> &command)
{
    // A 50 ms timer looks for a visible ObjectWindow and rejects it, so a window that wrongly
    // opens cannot block the command forever. The result records whether one was ever seen. The
    // timer fires only while the command runs an event loop, such as exec or a message box.
    bool opened = false;
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *d = qobject_cast<ObjectWindow *>(w); d && d->isVisible()) {
                opened = true;
                d->done(QDialog::Rejected);
            }
        }
    });
    guard.start(50);
    command();
    return opened;
}

} // namespace

// Each private slot is one test; a slot ending in _data supplies the rows that its namesake reads
// with QFETCH.
class TstObjectWindow : public QObject {
    Q_OBJECT
private slots:
    void windowFrame();
    void addDeleteClose_data();
    void addDeleteClose();
    void everyWayOfClosingStores_data();
    void everyWayOfClosingStores();
    void filesRoundTrip_data();
    void filesRoundTrip();
    void openHandsOverACopy();
    void linkedFileVanished();
    void soundShowsNameAndSize();
    void damagedValues_data();
    void damagedValues();
    void failedInsertKeepsTheObject();
    void storeFailureKeepsTheWindow();
};

void TstObjectWindow::windowFrame()
{
    RegisterEnv env(&kTitles);
    const QString id = env.w().findChild<QLabel *>("EntryNumber")->text();
    QVERIFY(!id.isEmpty());
    inObjectWindow(env, [&](ObjectWindow *w) {
        QCOMPARE(w->objectName(), QStringLiteral("OLEForm"));
        QCOMPARE(w->windowTitle(), QStringLiteral("[ Object for :- %1 ]").arg(id));
        QVERIFY(w->hasHeaderPicture());
        QVERIFY(w->isModal());
        QCOMPARE(w->parentWidget(), &env.w());     // no task bar entry of its own
        // Minimum and maximum sizes differ, so the window can be resized.
        QVERIFY(w->minimumSize() != w->maximumSize());
        for (QPushButton *b : {w->addButton(), w->deleteButton(), w->updateButton(), w->closeButton()})
            QVERIFY(b->isVisible());
        QCOMPARE(w->addButton()->text(), QStringLiteral("&Add Object"));
        QCOMPARE(w->deleteButton()->text(), QStringLiteral("&Delete Object"));
        QCOMPARE(w->updateButton()->text(), QStringLiteral("&Update"));
        QCOMPARE(w->closeButton()->text(), QStringLiteral("&Close"));
        auto *bar = w->findChild<QMenuBar *>();
        QVERIFY(bar);
        // The menu bar holds only File, and File holds only Close on Ctrl+E;
        // everyWayOfClosingStores reaches the menu item through these same first() lookups.
        QCOMPARE(bar->actions().size(), 1);
        QCOMPARE(bar->actions().first()->text(), QStringLiteral("&File"));
        const QList<QAction *> file = bar->actions().first()->menu()->actions();
        QCOMPARE(file.size(), 1);
        QCOMPARE(file.first()->text(), QStringLiteral("&Close"));
        QCOMPARE(file.first()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
        // A new entry with a NULL column opens with the empty view.
        QCOMPARE(w->container()->view(), ObjectContainer::View::Empty);
        // Update does nothing: the window stays, nothing is stored.
        QTest::mouseClick(w->updateButton(), Qt::LeftButton);
        QVERIFY(w->isVisible());
        QVERIFY(storedValue(env, id).isNull());
        QTest::mouseClick(w->closeButton(), Qt::LeftButton);
        QVERIFY(!w->isVisible());
    });
    // Opening and closing without changes shows no message and leaves the column NULL.
    QVERIFY(env.messages.shown.isEmpty());
    QVERIFY(storedValue(env, id).isNull());
}

void TstObjectWindow::addDeleteClose_data()
{
    QTest::addColumn<bool>("hadObject");
    // Each letter is replayed in order. For example, "da" on an entry holding "old note" goes Note
    // to Empty on delete, then Empty to Note on add, and "new note" is stored.
    QTest::addColumn<QString>("steps");     // a: add a note, d: delete
    QTest::addColumn<QString>("stored");    // the note stored at the end; empty: none (NULL)
    QTest::newRow("no object, opened and closed") << false << "" << "";
    QTest::newRow("no object, add") << false << "a" << "new note";
    QTest::newRow("no object, add, delete") << false << "ad" << "";
    QTest::newRow("object, opened and closed") << true << "" << "old note";
    QTest::newRow("object, delete") << true << "d" << "";
    QTest::newRow("object, delete, add") << true << "da" << "new note";
    QTest::newRow("object, add replaces it") << true << "a" << "new note";
}

void TstObjectWindow::addDeleteClose()
{
    QFETCH(bool, hadObject);
    QFETCH(QString, steps);
    QFETCH(QString, stored);
    RegisterEnv env(&kTitles);
    const QString id = env.w().findChild<QLabel *>("EntryNumber")->text();
    // Stays empty when the entry has no object; the check inside the window then works because a
    // null column read as a byte array is also empty.
    QByteArray before;
    if (hadObject) {
        before = StoredObjects::encode(StoredObjects::note(QStringLiteral("old note")));
        setStoredValue(env, id, before);
    }
    inObjectWindow(env, [&](ObjectWindow *w) {
        QCOMPARE(w->container()->view(), hadObject ? ObjectContainer::View::Note : ObjectContainer::View::Empty);
        for (QChar step : steps) {
            if (step == QLatin1Char('a')) {
                addThroughDialog(w, Choice::Note, QStringLiteral("new note"));
                QCOMPARE(w->container()->view(), ObjectContainer::View::Note);
            } else {
                QTest::mouseClick(w->deleteButton(), Qt::LeftButton);
                QCOMPARE(w->container()->view(), ObjectContainer::View::Empty);
            }
        }
        // Nothing reaches the register before the window closes.
        QCOMPARE(storedValue(env, id).toByteArray(), before);
        QTest::mouseClick(w->closeButton(), Qt::LeftButton);
    });
    QVERIFY(env.messages.shown.isEmpty());
    const QVariant value = storedValue(env, id);
    if (stored.isEmpty()) {
        // Deleting and then closing stores NULL, not an empty object.
        QVERIFY(value.isNull());
    } else {
        QCOMPARE(storedObject(env, id).kind, StoredObject::Kind::Note);
        QCOMPARE(storedObject(env, id).noteText(), stored);
    }
    // The other entry is untouched.
    Database db(env.fixture.dataFile(QStringLiteral("Document.MDB")));
    // Counts across the whole table: 0 when nothing should be stored, 1 otherwise, which shows
    // that only the shown entry changed.
    QSqlQuery q = db.exec(QStringLiteral("SELECT count(*) FROM Documents WHERE OLE_Picture IS NOT NULL"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), stored.isEmpty() ? 0 : 1);
}

void TstObjectWindow::everyWayOfClosingStores_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Close button") << "button";
    QTest::newRow("File, Close") << "menu";
    QTest::newRow("Ctrl+E") << "ctrl+e";
    QTest::newRow("close box") << "close box";
    QTest::newRow("Escape") << "escape";
}

void TstObjectWindow::everyWayOfClosingStores()
{
    QFETCH(QString, how);
    RegisterEnv env(&kTitles);
    const QString id = env.w().findChild<QLabel *>("EntryNumber")->text();
    inObjectWindow(env, [&](ObjectWindow *w) {
        // The note text is the row's name, so the stored text also shows which way of closing
        // stored it.
        addThroughDialog(w, Choice::Note, how);
        if (how == QLatin1String("button")) {
            QTest::mouseClick(w->closeButton(), Qt::LeftButton);
        } else if (how == QLatin1String("menu")) {
            // Triggers the only File menu item, Close, directly.
            w->findChild<QMenuBar *>()->actions().first()->menu()->actions().first()->trigger();
        } else if (how == QLatin1String("ctrl+e")) {
            // The shortcut belongs to the active window.
            w->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(w));
            QTest::keyClick(w, Qt::Key_E, Qt::ControlModifier);
        } else if (how == QLatin1String("close box")) {
            // close() sends the same close event as the title bar's close box.
            w->close();
        } else {
            // Escape normally rejects a dialog; even that route must store the note.
            QTest::keyClick(w, Qt::Key_Escape);
        }
        QVERIFY(!w->isVisible());
    });
    // Every route stores the pending object, including close box and Escape.
    QCOMPARE(storedObject(env, id).noteText(), how);
}

void TstObjectWindow::filesRoundTrip_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("view");
    QTest::addColumn<QString>("details");

    // A 300 by 200 picture in one colour is saved as PNG into memory; the expected details include
    // this PNG's own byte count.
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(QColor(30, 120, 200));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    QTest::newRow("picture") << "photo.png" << png << int(ObjectContainer::View::Picture)
                             << QStringLiteral("300 × 200 pixels, %1 bytes").arg(png.size());

    // The text includes a multi-byte UTF-8 sequence, so the later comparison with
    // QString::fromUtf8 checks that the text view decodes it as UTF-8.
    const QByteArray text("Minutes of the review\nSecond line, with \xc3\xa9 in it\n");
    QTest::newRow("text file") << "minutes.txt" << text << int(ObjectContainer::View::Text)
                               << QStringLiteral("%1 bytes").arg(text.size());

    // 20 × 1024 × 1024 = 20,971,520 bytes, filled as 5,242,880 random 32-bit words. The fixed seed
    // 11 gives the same bytes on every run, and the details are expected to read "(20.0 MiB)".
    QByteArray big(20 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator rng(11);
    rng.fillRange(reinterpret_cast<quint32 *>(big.data()), big.size() / 4);
    QTest::newRow("20 MiB binary file") << "archive.bin" << big << int(ObjectContainer::View::File)
                                        << QStringLiteral("(20.0 MiB)");
}

void TstObjectWindow::filesRoundTrip()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, view);
    QFETCH(QString, details);
    QTemporaryDir dir;
    // The file is written before the register opens, and the dialog is given its full path.
    const QString path = writeFile(dir, name, bytes);
    RegisterEnv env(&kTitles);
    const QString id = env.w().findChild<QLabel *>("EntryNumber")->text();
    inObjectWindow(env, [&](ObjectWindow *w) {
        addThroughDialog(w, Choice::Embed, path);
        QCOMPARE(int(w->container()->view()), view);
        QCOMPARE(w->container()->nameText(), name);
        QTest::mouseClick(w->closeButton(), Qt::LeftButton);
    });
    QVERIFY(env.messages.shown.isEmpty());
    // Removing the file means the second opening can only show the bytes stored in the entry.
    QFile::remove(path);     // embedded: the entry no longer needs the file

    const StoredObject stored = storedObject(env, id);
    QCOMPARE(stored.kind, StoredObject::Kind::Embedded);
    QCOMPARE(stored.fileName, name);
    // Compares the decoded content with the original byte for byte, including all 20 MiB for the
    // large row.
    QVERIFY(stored.content == bytes);

    // Opened again, it shows what was embedded, and closing unchanged
    // leaves the stored value exactly as it was.
    const QByteArray value = storedValue(env, id).toByteArray();
    inObjectWindow(env, [&](ObjectWindow *w) {
        QCOMPARE(int(w->container()->view()), view);
        QVERIFY(w->container()->object()->content == bytes);
        // Prints the actual details text if the expected fragment is missing.
        QVERIFY2(w->container()->detailsText().contains(details), qPrintable(w->container()->detailsText()));
        if (view == int(ObjectContainer::View::Text)) {
            auto *shown = w->container()->findChild<QPlainTextEdit *>();
            QVERIFY(shown && shown->isVisible());
            QCOMPARE(shown->toPlainText(), QString::fromUtf8(bytes));
        }
        if (view == int(ObjectContainer::View::Picture)) {
            QCOMPARE(w->container()->pictureSize(), QSize(300, 200));
            bool named = false;
            // The picture's size must also reach some child widget's accessible name, not only the
            // visible details.
            for (QWidget *c : w->container()->findChildren<QWidget *>())
                named = named || c->accessibleName().contains(QStringLiteral("300 × 200 pixels"));
            QVERIFY(named);
        }
        w->close();
    });
    // Closing without changes must not rewrite the value, not even with equal content in a
    // different encoding.
    QVERIFY(storedValue(env, id).toByteArray() == value);
}

void TstObjectWindow::openHandsOverACopy()
{
    QTemporaryDir dir;
    const QByteArray bytes("PK\x03\x04 not really a zip", 22);
    const QString path = writeFile(dir, QStringLiteral("minutes.zip"), bytes);
    RegisterEnv env(&kTitles);
    QList<QUrl> opened;
    inObjectWindow(env, [&](ObjectWindow *w) {
        // Replaces the opener with one that only records the URL and reports success, so nothing
        // is launched during the test.
        w->container()->setOpener([&](const QUrl &u) { opened << u; return true; });
        addThroughDialog(w, Choice::Embed, path);
        QCOMPARE(w->container()->view(), ObjectContainer::View::File);
        QVERIFY(w->container()->openButton()->isVisible());
        QTest::mouseClick(w->container()->openButton(), Qt::LeftButton);
        w->close();
    });
    QCOMPARE(opened.size(), 1);
    const QString copy = opened.first().toLocalFile();
    // The opener receives a different path from the file that was inserted: a copy with the same
    // file name and the same bytes.
    QVERIFY(copy != path);
    QCOMPARE(QFileInfo(copy).fileName(), QStringLiteral("minutes.zip"));
    QFile f(copy);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), bytes);
    // A successful open shows no message.
    QVERIFY(env.messages.shown.isEmpty());
}

void TstObjectWindow::linkedFileVanished()
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("plan.txt"), "the plan");
    RegisterEnv env(&kTitles);
    const QString id = env.w().findChild<QLabel *>("EntryNumber")->text();
    inObjectWindow(env, [&](ObjectWindow *w) {
        addThroughDialog(w, Choice::Link, path);
        // While the linked file exists, the container shows no notice.
        QVERIFY(w->container()->noticeText().isEmpty());
        w->close();
    });
    QCOMPARE(storedObject(env, id).kind, StoredObject::Kind::Linked);
    QCOMPARE(storedObject(env, id).linkPath, path);
    // A link stores only the path and file name; no content is copied into the entry.
    QVERIFY(storedObject(env, id).content.isEmpty());

    // The file is removed after storing, so the next opening finds the link broken.
    QVERIFY(QFile::remove(path));
    QList<QUrl> opened;
    inObjectWindow(env, [&](ObjectWindow *w) {
        w->container()->setOpener([&](const QUrl &u) { opened << u; return true; });
        QCOMPARE(w->container()->nameText(), QStringLiteral("plan.txt"));
        QVERIFY(w->container()->noticeText().contains(QLatin1String("cannot be found")));
        bool pathShown = false;
        for (QLabel *l : w->container()->findChildren<QLabel *>())
            pathShown = pathShown || (l->isVisible() && l->text() == QStringLiteral("Linked to ") + path);
        QVERIFY(pathShown);
        // Open on a missing linked file must not reach the opener; instead it shows one message
        // saying the file cannot be found.
        QTest::mouseClick(w->container()->openButton(), Qt::LeftButton);
        w->close();
    });
    QVERIFY(opened.isEmpty());
    QCOMPARE(env.messages.shown.size(), 1);
    QVERIFY(env.messages.lastText().contains(QLatin1String("cannot be found")));
    // The link itself is kept until the user deletes it.
    QCOMPARE(storedObject(env, id).linkPath, path);
}

void TstObjectWindow::soundShowsNameAndSize()
{
    // A tenth of a second of silence as a WAV file.
    QByteArray samples(800, char(0x80));
    QByteArray wav("RIFF");
    // Appends a value in little-endian byte order, as RIFF headers require.
    auto u32 = [&](quint32 v) { for (int i = 0; i < 4; ++i) wav.append(char((v >> (8 * i)) & 0xff)); };
    auto u16 = [&](quint16 v) { wav.append(char(v & 0xff)).append(char(v >> 8)); };
    // The RIFF size counts everything after this field: 36 header bytes plus 800 data bytes gives
    // 836, so the whole file is 844 bytes.
    u32(36 + quint32(samples.size()));
    wav += "WAVEfmt ";
    // The fmt chunk: 16 bytes long, format 1 (PCM), one channel, 8000 samples per second, 8000
    // bytes per second, 1-byte blocks, 8 bits per sample; 800 samples last 0.1 s.
    u32(16); u16(1); u16(1); u32(8000); u32(8000); u16(1); u16(8);
    wav += "data";
    u32(quint32(samples.size()));
    wav += samples;
    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("chime.wav"), wav);
    RegisterEnv env(&kTitles);
    const QString id = env.w().findChild<QLabel *>("EntryNumber")->text();
    inObjectWindow(env, [&](ObjectWindow *w) {
        addThroughDialog(w, Choice::Embed, path);
        ObjectContainer *c = w->container();
        QCOMPARE(c->view(), ObjectContainer::View::Sound);
        QCOMPARE(c->nameText(), QStringLiteral("chime.wav"));
        // The details show the file's size, 844 bytes.
        QVERIFY(c->detailsText().contains(QStringLiteral("%1 bytes").arg(wav.size())));
        QVERIFY(c->playButton()->isVisible() && c->stopButton()->isVisible());
        // Either it can be played here, or the container says why not.
        QVERIFY(c->playButton()->isEnabled() != !c->noticeText().isEmpty());
        w->close();
    });
    // The stored content is the WAV file exactly as written.
    QVERIFY(storedObject(env, id).content == wav);
}

void TstObjectWindow::damagedValues_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("entry");    // empty: the entry shown
    // Empty means the message must equal kDamaged exactly; otherwise the message must contain this
    // text after kDamaged.
    QTest::addColumn<QString>("reason");   // a second paragraph of the message, if any
    QByteArray good = StoredObjects::encode(StoredObjects::note(QStringLiteral("fine")));
    QByteArray newer = good;
    // Changes one byte of a valid encoding; this row expects the message to mention a later
    // version.
    newer[8] = 2;
    // The length is given explicitly, so the literal is taken as exactly 10 bytes.
    QTest::newRow("not an object") << QVariant(QByteArray("\x01\x02\x03garbage", 10)) << "" << "";
    // Two bytes short of a valid encoding.
    QTest::newRow("cut short") << QVariant(good.left(good.size() - 2)) << "" << "";
    // Text in the column instead of bytes.
    QTest::newRow("text in the column") << QVariant(QStringLiteral("Paintbrush Picture")) << "" << "";
    QTest::newRow("a later version's object") << QVariant(newer) << "" << "later version";
    // These rows ask objectWindowFor for an entry that does not exist or a blank number; the shown
    // entry's column is set to NULL and must stay so.
    QTest::newRow("no such entry") << QVariant() << "99999" << "";
    QTest::newRow("no entry number") << QVariant() << " " << "";
}

void TstObjectWindow::damagedValues()
{
    QFETCH(QVariant, value);
    QFETCH(QString, entry);
    QFETCH(QString, reason);
    RegisterEnv env(&kTitles);
    const QString id = env.w().findChild<QLabel *>("EntryNumber")->text();
    // Set on the shown entry even in rows that ask for another entry, so those rows also check
    // that this column is left alone.
    setStoredValue(env, id, value);
    // The shown entry is opened through F4. Otherwise objectWindowFor is called directly and its
    // window runs only if one is returned; the guard rejects any window that opens.
    const bool opened = objectWindowOpens([&] {
        if (entry.isEmpty())
            env.w().action(QStringLiteral("&File"), QStringLiteral("&Objects (Pictures / Sounds etc.)"))->trigger();
        else
            if (auto w = objectWindowFor(env.state, env.messages, &env.w(), entry))
                w->exec();
    });
    // No row may open the window; each must show exactly one information message titled like the
    // application.
    QVERIFY(!opened);
    QCOMPARE(env.messages.shown.size(), 1);
    const Messages::Box box = env.messages.shown.first();
    QVERIFY(box.text.startsWith(kDamaged));
    if (reason.isEmpty())
        QCOMPARE(box.text, kDamaged);
    else
        QVERIFY(box.text.contains(reason));
    QCOMPARE(box.title, QStringLiteral("Pellory Manager"));
    QCOMPARE(box.icon, Messages::Icon::Information);
    // Any busy cursor set while reading the value must be restored on this failing path.
    QVERIFY(!QGuiApplication::overrideCursor());
    // The stored value is left exactly as it was.
    const QVariant now = storedValue(env, id);
    if (value.isNull())
        QVERIFY(now.isNull());
    else
        QCOMPARE(now.toByteArray(), value.toByteArray());
}

void TstObjectWindow::failedInsertKeepsTheObject()
{
    QTemporaryDir dir;
    const QString tooLarge = dir.filePath(QStringLiteral("huge.iso"));
    {
        QFile f(tooLarge);
        // resize makes the file one byte over kMaxFileBytes without writing its contents byte by
        // byte.
        QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(StoredObjects::kMaxFileBytes + 1));
    }
    RegisterEnv env(&kTitles);
    const QString id = env.w().findChild<QLabel *>("EntryNumber")->text();
    setStoredValue(env, id, StoredObjects::encode(StoredObjects::note(QStringLiteral("keep me"))));
    inObjectWindow(env, [&](ObjectWindow *w) {
        // Three inserts that must each fail: embedding a missing file, linking a missing file, and
        // embedding a file that is too large.
        addThroughDialog(w, Choice::Embed, dir.filePath(QStringLiteral("missing.png")));
        addThroughDialog(w, Choice::Link, dir.filePath(QStringLiteral("missing.png")));
        addThroughDialog(w, Choice::Embed, tooLarge);
        // After the failures, the note that was stored before is still shown.
        QCOMPARE(w->container()->view(), ObjectContainer::View::Note);
        QCOMPARE(w->container()->object()->noteText(), QStringLiteral("keep me"));
        w->close();
    });
    // One message for each failed insert: the two missing files get the same generic message and
    // title, while the oversized file gets a message naming the size limit.
    QCOMPARE(env.messages.shown.size(), 3);
    for (int i : {0, 1}) {
        QCOMPARE(env.messages.shown[i].text, QStringLiteral("OLE Object/File is not Valid"));
        QCOMPARE(env.messages.shown[i].title, QStringLiteral("Mistrane"));
        QCOMPARE(env.messages.shown[i].icon, Messages::Icon::Information);
    }
    QVERIFY(env.messages.shown[2].text.contains(QLatin1String("too large")));
    QVERIFY(env.messages.shown[2].text.contains(QLatin1String("64 MiB")));
    // The failed inserts leave the stored note as it was.
    QCOMPARE(storedObject(env, id).noteText(), QStringLiteral("keep me"));
}

void TstObjectWindow::storeFailureKeepsTheWindow()
{
    RegisterEnv env(&kTitles);
    const QString id = env.w().findChild<QLabel *>("EntryNumber")->text();
    // Answers to the message boxes, in order: Cancel for the message on the first Close, Ok for
    // the one on the second.
    env.messages.answers = {Messages::Answer::Cancel, Messages::Answer::Ok};
    bool keptOpen = false;
    inObjectWindow(env, [&](ObjectWindow *w) {
        addThroughDialog(w, Choice::Note, QStringLiteral("orphan"));
        // Another workstation deletes the entry meanwhile.
        Database other(env.fixture.dataFile(QStringLiteral("Document.MDB")));
        other.exec(QStringLiteral("DELETE FROM Documents WHERE ID = ?"), {id});
        // The entry is gone, so storing fails; the first message warns that it was deleted, offers
        // Ok and Cancel, and Cancel keeps the window open.
        QTest::mouseClick(w->closeButton(), Qt::LeftButton);
        keptOpen = w->isVisible();
        // The second Close gets Ok and the window closes, still without storing.
        QTest::mouseClick(w->closeButton(), Qt::LeftButton);
        QVERIFY(!w->isVisible());
    });
    QVERIFY(keptOpen);
    QCOMPARE(env.messages.shown.size(), 2);
    QVERIFY(env.messages.shown.first().text.contains(QLatin1String("deleted")));
    QCOMPARE(env.messages.shown.first().buttons, Messages::Buttons::OkCancel);
    // The row stays absent: closing does not recreate the deleted entry.
    QCOMPARE(storedValue(env, id).toString(), QStringLiteral("<no row>"));
}

// Creates the application object and runs every private slot of TstObjectWindow, including each
// data row.
QTEST_MAIN(TstObjectWindow)
#include "tst_objectwindow.moc"
