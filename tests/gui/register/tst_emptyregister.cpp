// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on a register without entries: it says so, every command
// that needs an entry answers instead of acting, the first Add brings it to
// life, reports print a page that says no entries match, and an
// administrator starts a new register from Tools.

#include "fixtures/registertestsupport.h"
#include "fixtures/reporttestsupport.h"
#include "data/db/datafolder.h"
#include "data/register/newregister.h"
#include "data/reports/engine/reportdocument.h"
#include "data/reports/engine/reportengine.h"
#include "data/reports/engine/reportoutput.h"
#include "data/settings/settingsfile.h"
#include "gui/register/addentrydialog.h"
#include "gui/welcome/newregisterdialog.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// An empty list passed by address to RegisterEnv, so each test that uses it starts on a register
// with no stored entries; newRegisterFromTools builds its environment without it.
const QStringList kNone;
// Compared whole against the single message each entry-dependent command must give on an empty
// register, so any change to the wording has to be made here as well.
const QString kNoEntries = QStringLiteral("The register has no entries yet. Add the first one with Controls, "
                                          "Add entry (Ctrl+A), or click Add at the top of the window.");

} // namespace

class TstEmptyRegister : public QObject {
    Q_OBJECT
private slots:
    void saysSoAndLocksTheFields();
    void commandsAnswer_data();
    void commandsAnswer();
    void firstAddBringsItToLife();
    void reportSaysNoEntriesMatch();
    void newRegisterFromTools();
};

// The empty state is shown two ways and both must agree: the label's visible text and its
// accessible name both read "No entries yet". The four line edits must also be read-only and
// empty, the description read-only, and every tool button whose name starts with Box_Text
// disabled. Add entry must stay enabled, being the way out of the empty state.
void TstEmptyRegister::saysSoAndLocksTheFields()
{
    RegisterEnv env(&kNone);
    auto *number = env.part<QLabel>(QStringLiteral("EntryNumber"));
    QCOMPARE(number->text(), QStringLiteral("No entries yet"));
    QCOMPARE(number->accessibleName(), QStringLiteral("No entries yet"));
    // The columns are kept as Latin-1 C strings so the same pointer serves as the QVERIFY2 failure
    // message naming the column that failed.
    for (const char *column : {"Document_Title", "Author", "KeyWords", "On_Loan_To_Name"}) {
        QLineEdit *e = env.line(QString::fromLatin1(column));
        QVERIFY2(e->isReadOnly() && e->text().isEmpty(), column);
    }
    QVERIFY(env.w().textEdit(QStringLiteral("Document_Description"))->isReadOnly());
    // Only tool buttons whose object name starts with Box_Text are checked; other tool buttons may
    // be in either state.
    for (QToolButton *b : env.w().findChildren<QToolButton *>()) {
        if (b->objectName().startsWith(QLatin1String("Box_Text")))
            QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
    }
    QVERIFY(env.w().action(QStringLiteral("&Controls"), QStringLiteral("&Add entry"))->isEnabled());
}

// Twelve commands share one row shape: an Administrator triggers them and must get kNoEntries. Two
// more rows check that a refusal by level comes before any entry check, and that the count command
// still answers, with zero.
void TstEmptyRegister::commandsAnswer_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("answer");
    const QString admin = QStringLiteral("Administrator");
    const struct {
        const char *menu, *command;
    } commands[] = {
        {"&Controls", "&First entry"},    {"&Controls", "&Last entry"},     {"&Controls", "&Next entry"},
        {"&Controls", "&Previous entry"}, {"&Controls", "&Delete entry"},   {"&Edit", "&Copy Entry"},
        {"&Edit", "&Paste Entry"},        {"&Search", "&Options"},          {"&Search", "&Previous Entry"},
        {"&Search", "&Next Entry"},       {"&Search", "&Goto"},             {"&File", "&Objects (Pictures / Sounds etc.)"},
    };
    // Each row is named from its menu and command, e.g. "&Controls &First entry", so a failure
    // points straight at the command that misbehaved.
    for (const auto &c : commands)
        QTest::addRow("%s %s", c.menu, c.command) << c.menu << c.command << admin << kNoEntries;
    // The level is asked first, as always; the count just counts.
    QTest::newRow("delete without the level") << "&Controls" << "&Delete entry" << "Edit"
                                              << " Roro - Your password does not allow deletions";
    // The expected text has two spaces before the 0 and is compared exactly.
    QTest::newRow("number of entries") << "&Tools" << "&Number of Entries" << admin << "Number of entries  0";
}

// Checks that each command answers without acting. It must show exactly one message with the
// expected text under the title below, open no window, store nothing, and leave the label still
// reading "No entries yet".
void TstEmptyRegister::commandsAnswer()
{
    QFETCH(QString, menu);
    QFETCH(QString, command);
    QFETCH(QString, level);
    QFETCH(QString, answer);
    RegisterEnv env(&kNone);
    env.state.CurrentLevel = level;
    // A user name is set only for the Edit row, whose refusal begins with the user's name; the
    // Administrator rows leave it empty.
    env.state.CurrentUser = level == QLatin1String("Edit") ? QStringLiteral("Roro") : QString();
    QAction *a = env.w().action(menu, command);
    QVERIFY(a);
    a->trigger();
    // Comparing with a one-item list demands exactly one message, so a command that refuses and
    // then also reports something else fails here.
    QCOMPARE(env.messages.texts(), QStringList{answer});
    // first() relies on the line above having proved there is exactly one message.
    QCOMPARE(env.messages.shown.first().title, QStringLiteral("Pellory Manager"));
    QVERIFY(env.windows->opened.isEmpty());
    QCOMPARE(env.storedCount(), 0);
    QCOMPARE(env.part<QLabel>(QStringLiteral("EntryNumber"))->text(), QStringLiteral("No entries yet"));
}

void TstEmptyRegister::firstAddBringsItToLife()
{
    RegisterEnv env(&kNone);
    MainWindow &w = env.w();
    // The window is shown and made active so that the Ctrl+A key event below reaches its shortcut.
    QVERIFY(showActive(&w));
    // Registered before the Ctrl+A below, because the dialog that key opens is modal and the test
    // could not fill it in once the key press had opened it.
    whenModal<AddEntryDialog>([&](AddEntryDialog *d) {
        const QStringList texts = {"First ever", "Manual", "F-1", "R-1", "High"};
        // The five texts go into the dialog's fields by index 0 to 4; index 0 is the one that must
        // end up as Document_Title.
        for (int i = 0; i < 5; ++i)
            QTest::keyClicks(d->field(i), texts[i]);
        QTest::mouseClick(d->addButton(), Qt::LeftButton);
    });
    QTest::keyClick(&w, Qt::Key_A, Qt::ControlModifier);
    QVERIFY(w.saveEntry());
    QCOMPARE(env.storedCount(), 1);
    auto *number = env.part<QLabel>(QStringLiteral("EntryNumber"));
    // The number is read from the label and the accessible name must be built from it: a label
    // reading 7 must be named "Entry number 7".
    const QString id = number->text();
    QCOMPARE(number->accessibleName(), QStringLiteral("Entry number ") + id);
    QCOMPARE(env.stored(id, QStringLiteral("Document_Title")), QStringLiteral("First ever"));
    QVERIFY(!env.line(QStringLiteral("Author"))->isReadOnly());

    // From now on the commands act, and the one entry is the last one.
    env.messages.clear();
    // With a single entry, Next has nowhere to go and Delete refuses to remove the last remaining
    // entry; the two messages must come in this order and the stored count stays at 1.
    w.nextEntry();
    w.deleteEntry();
    QCOMPARE(env.messages.texts(), (QStringList{QStringLiteral("No Further Entries"),
                                                QStringLiteral("Last record cannot be deleted - change details")}));
    QCOMPARE(env.storedCount(), 1);
}

// Works without a main window. A fresh register is created in a temporary folder, and
// DocumentList.rpt is prepared from it with zero entries. The resulting PDF must still be one
// page, carrying the no-match sentence and the organisation name given at creation.
void TstEmptyRegister::reportSaysNoEntriesMatch()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Office"));
    NewRegister::create({folder, QStringLiteral("Northgate Works"), QStringLiteral("pw"), false});
    ReportEngine engine;
    // The folder is given with a trailing slash, the same form DataPath must take in
    // newRegisterFromTools.
    engine.setReportFileName(DataFolder(folder + QLatin1Char('/')).filePath(QStringLiteral("DocumentList.rpt")));
    std::unique_ptr<ReportDocument> doc = engine.prepare();
    QCOMPARE(doc->data().entryCount(), 0);
    const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
    ReportOutput::writePdf(*doc, pdf, QStringLiteral("Register"));
    // An empty selection still prints one page rather than an empty document.
    QCOMPARE(ReportTest::pdfPages(pdf), 1);
    const QString text = ReportTest::pdfText(pdf);
    QVERIFY2(text.contains(QStringLiteral("No entries match this selection.")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Northgate Works")));
}

// A level without Administrator is refused, with the user's name in the text and no window opened.
// An Administrator then goes through the dialog, and the test checks the new path, both settings
// files and the reopened window.
void TstEmptyRegister::newRegisterFromTools()
{
    RegisterEnv env;
    MainWindow &w = env.w();
    QAction *a = w.action(QStringLiteral("&Tools"), QStringLiteral("Ne&w Register..."));
    QVERIFY(a);

    // Administrators only.
    env.state.CurrentLevel = QStringLiteral("Edit Delete");
    env.state.CurrentUser = QStringLiteral("Mary Jones");
    a->trigger();
    QCOMPARE(env.messages.texts(), QStringList{" Mary Jones - Your password does not allow you to access this option"});
    QVERIFY(env.windows->opened.isEmpty());

    env.messages.clear();
    env.state.CurrentLevel = QStringLiteral("Administrator");
    // This first item must come through into user.dat unchanged, as checked at the end.
    env.state.UserDatFirstItem = QStringLiteral("Pellory");   // as read at start-up
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Office"));
    // The sentinel tells a sign-in never called apart from one called with an empty level; the
    // later compare with an empty QString fails in both wrong cases.
    QString levelAtSignIn = QStringLiteral("<not asked>");
    // Sign-in is replaced by a stub that records the level in force when it is called. It then
    // signs in as Administrator so the window can open the new register.
    w.signIn = [&] {
        levelAtSignIn = env.state.CurrentLevel;
        env.state.CurrentUser = QStringLiteral("Administrator");
        env.state.CurrentLevel = QStringLiteral("Administrator");
        return true;
    };
    QVERIFY(showActive(&w));
    whenModal<NewRegisterDialog>([&](NewRegisterDialog *d) {
        // Cleared first because keyClicks appends to whatever text the field already holds.
        d->folderField()->clear();
        QTest::keyClicks(d->folderField(), folder);
        QTest::keyClicks(d->organisationField(), QStringLiteral("Second Office"));
        QTest::keyClicks(d->passwordField(), QStringLiteral("abc 123"));
        QTest::keyClicks(d->repeatField(), QStringLiteral("abc 123"));
        QTest::mouseClick(d->createButton(), Qt::LeftButton);
    });
    a->trigger();
    QVERIFY2(env.messages.shown.isEmpty(), qPrintable(env.messages.texts().join('|')));
    QCOMPARE(levelAtSignIn, QString());   // nobody keeps a level into the new register
    // The stored path is the folder plus a trailing slash, e.g. "<temp>/Office/".
    const QString text = folder + QLatin1Char('/');
    QCOMPARE(env.state.DataPath, text);
    // Document.dat must hold only the new path; user.dat must hold the item kept from start-up
    // followed by "Yes".
    QCOMPARE(SettingsFile::read(env.fixture.programFile(QStringLiteral("Document.dat")), 1).value(), QStringList{text});
    QCOMPARE(SettingsFile::read(env.fixture.programFile(QStringLiteral("user.dat")), 2).value(),
             (QStringList{QStringLiteral("Pellory"), QStringLiteral("Yes")}));
    // The window shows the new, empty register.
    QCOMPARE(env.part<QLabel>(QStringLiteral("EntryNumber"))->text(), QStringLiteral("No entries yet"));
    // A record count of zero on the session's source shows the window really reopened on the new
    // register, not merely relabelled its header.
    QCOMPARE(w.session().source().recordCount(), 0);
}

QTEST_MAIN(TstEmptyRegister)
#include "tst_emptyregister.moc"
