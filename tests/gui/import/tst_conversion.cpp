// SPDX-License-Identifier: GPL-3.0-or-later
// The older program's data folders met at start-up and in the data path
// editor: what was found is told, the conversion is offered, and the new
// folder becomes the data folder.

#include "app/startup.h"
#include "data/register/import/accesssource.h"
#include "data/settings/settingsfile.h"
#include "fixtures/oldertables.h"
#include "fixtures/registertestsupport.h"
#include "gui/import/conversiondialog.h"
#include "gui/setup/datapatheditor.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

using namespace Import;

namespace {

// A data folder whose register is an Access file (any one: the reading of
// the older layout itself is the test's own).
void makeAccessFolder(const Fixture &fx)
{
    // The register is removed first because QFile::copy does not overwrite an existing file.
    QFile::remove(fx.dataFile(QStringLiteral("Document.MDB")));
    // Inside this void helper a failing QVERIFY returns only from the helper, not from the test
    // that called it.
    QVERIFY(QFile::copy(qEnvironmentVariable("PELLORY_FIXTURES") + QStringLiteral("/access/nwind.mdb"), fx.dataFile(QStringLiteral("Document.MDB"))));
}

// Each call builds a fresh, filled OlderTables. The path it is given is ignored.
ConversionDialog::Databases olderLayout()
{
    return [](const QString &) {
        auto older = std::make_unique<OlderTables>();
        fillOlderTables(*older);
        return older;
    };
}

// Converts into target in the dialog, as a user does: the folder typed,
// Convert, and Done once the counts show.
void convertIn(ConversionDialog *d, const QString &target)
{
    // The field is cleared so the typed folder replaces the default target rather than adding to
    // it.
    d->targetField()->clear();
    QTest::keyClicks(d->targetField(), target);
    QTest::mouseClick(d->convertButton(), Qt::LeftButton);
    // The conversion runs while the dialog waits; the test polls for it to finish for up to 20
    // seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!d->isWorking(), 20000);
    QVERIFY(d->reportView()->toPlainText().contains(QStringLiteral("Document.MDB, Documents: 3 rows read, 3 written")));
    // Once the counts show, the same button reads Done, and the second click closes the dialog.
    QCOMPARE(d->convertButton()->text(), QStringLiteral("&Done"));
    QTest::mouseClick(d->convertButton(), Qt::LeftButton);
}

// A program folder whose data folder holds an Access register, and the
// start-up on it (the path editor only noted).
struct AccessStart {
    // Members are initialized in declaration order, so state and msgs exist before startup is
    // given them.
    Fixture fx;
    RunState state;
    ScriptedMessages msgs;
    Startup startup{state, msgs};
    bool editorShown = false;

    AccessStart()
    {
        makeAccessFolder(fx);
        state.programDir = fx.programDir();
        startup.showSplash = false;
        // The path editor is replaced by a flag, so the test can see whether start-up would have
        // opened it.
        startup.showPathEditor = [this] { editorShown = true; };
    }
};

} // namespace

class TstConversion : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void startupConverts();
    void startupTellsWhatWasFound_data();
    void startupTellsWhatWasFound();
    void pathEditorOffers();
    void dialogRefusesAnOccupiedFolder();
};

void TstConversion::initTestCase()
{
    // The reader program comes from the environment and is set once for every test in the class.
    Access::setReaderProgram(qEnvironmentVariable("PELLORY_ACCESS_READER"));
}

void TstConversion::startupConverts()
{
    AccessStart start;
    // The binding names the struct's five members in order, so editor refers to editorShown.
    auto &[fx, s, msgs, startup, editor] = start;
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Converted"));
    // Without olderDatabases, start-up reports the Access files as another layout, as the "another
    // layout" row shows.
    startup.olderDatabases = olderLayout();
    // The handler is registered before run() opens the dialog, so it acts on that dialog when it
    // appears.
    whenModal<ConversionDialog>([&](ConversionDialog *d) { convertIn(d, target); });
    QCOMPARE(startup.run(), Startup::Result::Continue);
    QVERIFY(!editor);
    QCOMPARE(msgs.shown.size(), 2);
    QVERIFY(msgs.shown[0].text.contains(QStringLiteral("holds the databases of the older program")));
    QCOMPARE(msgs.shown[0].buttons, Messages::Buttons::OkCancel);
    QCOMPARE(msgs.shown[1].text, QStringLiteral("Pellory works on the new data folder %1/ from now on.").arg(target));
    QCOMPARE(s.DataPath, target + QLatin1Char('/'));
    // The first line of Document.dat holds the new data path, with a trailing slash.
    QCOMPARE(SettingsFile::read(fx.programFile(QStringLiteral("Document.dat")), 1)->at(0), target + QLatin1Char('/'));
    // The older files are as they were, and the register opens on the new folder.
    QVERIFY(OlderFolder::holdsAccessFiles(fx.dataDir()));
    MainWindow w(s, msgs);
    QVERIFY(w.openRegister());
    QCOMPARE(w.session().source().recordCount(), 3);
}

void TstConversion::startupTellsWhatWasFound_data()
{
    QTest::addColumn<bool>("olderLayout");
    QTest::addColumn<QString>("says");
    QTest::newRow("another layout") << false << "holds Access databases, but not those of the older program";
    QTest::newRow("declined") << true << "holds the databases of the older program";
}

void TstConversion::startupTellsWhatWasFound()
{
    QFETCH(bool, olderLayout);
    QFETCH(QString, says);
    AccessStart start;
    auto &[fx, s, msgs, startup, editor] = start;
    // The single Cancel answers the one message shown: start-up then ends, and the path editor is
    // flagged.
    msgs.answers = {Messages::Answer::Cancel};
    if (olderLayout)
        startup.olderDatabases = ::olderLayout();
    QCOMPARE(startup.run(), Startup::Result::EndProgram);
    QVERIFY(editor);
    QCOMPARE(msgs.shown.size(), 1);
    QVERIFY2(msgs.shown[0].text.contains(says), qPrintable(msgs.shown[0].text));
    // For a layout other than the older one, the message uses the stop icon and names the tables
    // found.
    if (!olderLayout) {
        QCOMPARE(msgs.shown[0].icon, Messages::Icon::Stop);
        QVERIFY(msgs.shown[0].text.contains(QStringLiteral("Document.MDB holds the tables Order Details")));
    }
}

void TstConversion::pathEditorOffers()
{
    Fixture fx;
    makeAccessFolder(fx);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("New Folder"));
    RunState s;
    s.programDir = fx.programDir();
    ScriptedMessages msgs;
    DataPathEditor form(s, msgs);
    form.olderDatabases = olderLayout();
    // Replaces the folder chooser so that browsing picks the fixture's data folder.
    form.pickFolder = [&] { return fx.dataDir(); };
    whenModal<ConversionDialog>([&](ConversionDialog *d) { convertIn(d, target); });
    form.browse();
    QCOMPARE(form.pathField()->text(), target + QLatin1Char('/'));
    QVERIFY(DataFolder(target + QLatin1Char('/')).hasMarker());
}

void TstConversion::dialogRefusesAnOccupiedFolder()
{
    QTemporaryDir dir;
    QFile other(dir.filePath(QStringLiteral("notes.txt")));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.close();
    ScriptedMessages msgs;
    // The default target is the older folder with its trailing slash dropped and " (Pellory)"
    // added.
    ConversionDialog d(QStringLiteral("/older/Data/"), msgs, olderLayout());
    QCOMPARE(d.objectName(), QStringLiteral("Convert"));
    QCOMPARE(d.targetField()->text(), QStringLiteral("/older/Data (Pellory)"));
    QCOMPARE(d.targetField()->accessibleName(), QStringLiteral("New data folder"));
    d.show();
    d.targetField()->clear();
    QTest::keyClicks(d.targetField(), dir.path());
    // Return triggers Convert because it is the default button.
    QTest::keyClick(d.targetField(), Qt::Key_Return);   // Convert is the default button
    QTRY_VERIFY_WITH_TIMEOUT(!d.isWorking(), 20000);
    QVERIFY(msgs.lastText().startsWith(QStringLiteral("The data folder was not converted; nothing was made.")));
    QVERIFY(msgs.lastText().contains(QStringLiteral("is not an empty folder")));
    // Hidden entries are listed too, so the check shows that nothing at all was added to the
    // folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("notes.txt")});
    // After the refusal the dialog stays open, and the button keeps its Convert caption.
    QVERIFY(d.isVisible());
    QCOMPARE(d.convertButton()->text(), QStringLiteral("C&onvert"));
    QTest::keyClick(&d, Qt::Key_Escape);
    QVERIFY(!d.isVisible());
    // Escape rejects the dialog.
    QCOMPARE(d.result(), int(QDialog::Rejected));
}

QTEST_MAIN(TstConversion)
#include "tst_conversion.moc"
