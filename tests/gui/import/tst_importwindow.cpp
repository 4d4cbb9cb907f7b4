// SPDX-License-Identifier: GPL-3.0-or-later
// The Import Entries window, driven as a user drives it: the source chosen,
// columns given to fields, the check, the import and its Cancel; and what
// reached the register.

#include "data/register/import/accesssource.h"
#include "data/register/import/importsource.h"
#include "fixtures/registertestsupport.h"
#include "gui/import/importwindow.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

using namespace Import;

namespace {

// Opens Document.MDB from the fixture's data folder in a new Database for each call and counts the
// Documents rows; it returns -1 when the query gives no row, so a failed read can never match a
// real count.
int storedCount(const Fixture &fx)
{
    Database db(fx.dataFile(QStringLiteral("Document.MDB")));
    QSqlQuery q = db.exec(QStringLiteral("SELECT count(*) FROM Documents"));
    return q.next() ? q.value(0).toInt() : -1;
}

// The column name is pasted into the SQL in double quotes, while the title is bound as a
// parameter. Only the first matching row is read, so two entries with one title give the first
// one's value. "<no entry>" stands for a missing row and is kept apart from a stored empty value.
QString storedValue(const Fixture &fx, const QString &title, const QString &column)
{
    Database db(fx.dataFile(QStringLiteral("Document.MDB")));
    QSqlQuery q = db.exec(QStringLiteral("SELECT \"%1\" FROM Documents WHERE Document_Title = ?").arg(column), {title});
    return q.next() ? q.value(0).toString() : QStringLiteral("<no entry>");
}

// Every call writes the same name, entries.csv, so a second call with one directory replaces the
// first file; the text is written as given, with its own separators and line ends.
QString writeCsv(const QTemporaryDir &dir, const QByteArray &text)
{
    const QString path = dir.filePath(QStringLiteral("entries.csv"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}

// Rows that stop after the tenth until the test lets them go on: an import
// that is still running when its Cancel is pressed.
struct Gate {
    // Released by the source on its eleventh read, so the test knows ten rows have been handed
    // out.
    QSemaphore reached;
    // The source blocks on this until the test releases it; nothing else frees it.
    QSemaphore release;
};

// Fifty one-column rows, "Row 0" to "Row 49", under the heading Document_Title, so the window maps
// the title by itself. The test thread waits on reached while the source blocks on release, and
// only the test gives release. These tests can therefore pass only when rows are read off the
// test's thread.
class StoppingSource : public MemorySource {
public:
    StoppingSource(Gate &gate)
        : MemorySource(QStringLiteral("the test's rows"), {{QStringLiteral("Document_Title")}}), m_gate(gate)
    {
        for (int i = 0; i < 50; ++i)
            addRow({QStringLiteral("Row %1").arg(i)});
    }
    bool next(SourceRow &row) override
    {
        // The counter is bumped before the row is read, so the eleventh call stops before it
        // returns "Row 10"; every call after that passes straight through.
        if (++m_read == 11) {
            m_gate.reached.release();
            m_gate.release.acquire();
        }
        return MemorySource::next(row);
    }
    void rewind() override
    {
        // Resets the count so a new pass over the rows, such as an import after a check, stops
        // again at its own eleventh read.
        m_read = 0;
        MemorySource::rewind();
    }

private:
    // A reference, so the Gate must outlive the source; each test declares its Gate before it
    // builds a source.
    Gate &m_gate;
    int m_read = 0;
};

// Members are built in the order they are declared. The fixture must come before the state taken
// from it, and the state and messages must come before the window built on them. ScriptedMessages
// records what the window shows in place of real message boxes.
struct WindowEnv {
    Fixture fixture;
    RunState state = fixture.state();
    ScriptedMessages messages;
    ImportWindow window{state, messages};
    QTemporaryDir dir;
    int importedCalls = 0;

    WindowEnv()
    {
        // Counts the window's imported callback; the tests expect one call after a successful
        // import and none when nothing was stored.
        window.imported = [this] { ++importedCalls; };
        window.show();
    }
    // Polls for up to 20 seconds and processes events meanwhile, so the window's work can finish
    // and post its results.
    void waitDone() { QTRY_VERIFY_WITH_TIMEOUT(!window.isWorking(), 20000); }
};

} // namespace

class TstImportWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void gatedLikeDeleting_data();
    void gatedLikeDeleting();
    void mainWindowShowsImportedEntries();
    void checkThenImportSoundRows();
    void refusedAndCancelledLeaveRegister();
    void accessTableList();
    void spreadsheetSheetList();
    void readingAsideCancelled();
    void newOfficeList();
    void datesDecidedByTheData();
    void keyboardAndNames();
};

void TstImportWindow::initTestCase()
{
    // Set once before any test runs. accessTableList reads an .mdb file through this program,
    // which the environment names.
    Access::setReaderProgram(qEnvironmentVariable("PELLORY_ACCESS_READER"));
}

// Only Administrator and Edit Delete open the window, so the Import command is gated like
// deleting.
void TstImportWindow::gatedLikeDeleting_data()
{
    QTest::addColumn<QString>("level");
    QTest::addColumn<bool>("opens");
    QTest::newRow("Administrator") << "Administrator" << true;
    QTest::newRow("Edit Delete") << "Edit Delete" << true;
    QTest::newRow("Edit Loan") << "Edit Loan" << false;
    QTest::newRow("Edit") << "Edit" << false;
}

void TstImportWindow::gatedLikeDeleting()
{
    QFETCH(QString, level);
    QFETCH(bool, opens);
    RegisterEnv env;
    env.state.CurrentLevel = level;
    env.state.CurrentUser = QStringLiteral("Roro");
    // The hook returns nullptr in place of a real window, so nothing is shown; the test checks
    // only whether the main window asked for one.
    env.windows->hooks.insert(WindowKind::Import, [](MainWindow &, QWidget *, const QString &) { return nullptr; });
    QAction *a = env.w().action(QStringLiteral("&File"), QStringLiteral("&Import Entries..."));
    QVERIFY(a);
    a->trigger();
    // When the level is refused, the message starts with a space before the user's name.
    QCOMPARE(env.windows->opened.contains(WindowKind::Import), opens);
    if (!opens)
        QCOMPARE(env.messages.texts(),
                 QStringList{QStringLiteral(" Roro - Your password does not allow you to access this option")});
}

void TstImportWindow::mainWindowShowsImportedEntries()
{
    RegisterEnv env;
    const int before = env.w().session().source().recordCount();
    QTemporaryDir dir;
    const QString path = writeCsv(dir, "Document Title\nAardvark Survey\n");
    // Registered before the trigger, because the trigger runs the window modally and does not
    // return until the window is closed; the handler does the whole import in between.
    whenModal<ImportWindow>([&](ImportWindow *w) {
        QVERIFY(w->openFile(path));
        QTest::mouseClick(w->importButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!w->isWorking(), 20000);
        // Once the work is done the Cancel button reads Close, so this click ends the modal window
        // and lets the trigger return.
        QTest::mouseClick(w->cancelButton(), Qt::LeftButton);   // Close
    });
    env.w().action(QStringLiteral("&File"), QStringLiteral("&Import Entries..."))->trigger();
    // The register is read again in its order: the new entry stands first.
    QCOMPARE(env.w().session().source().recordCount(), before + 1);
    // current() is the entry the main window shows after reloading.
    QCOMPARE(env.current(), QStringLiteral("Aardvark Survey"));
}

void TstImportWindow::checkThenImportSoundRows()
{
    WindowEnv env;
    const int before = storedCount(env.fixture);
    const QString path = writeCsv(env.dir, "Title;Writer;Issued;Document Type\n"
                                           "Alpha Manual;Ann;05/03/1998;Manual\n"
                                           "Beta Notes;Bob;not yet;Manual\n"
                                           "Gamma Plan;Cy;;Newtype\n");
    // Stands in for the file dialog, so the file button opens this path at once.
    env.window.pickFile = [path] { return path; };
    QTest::mouseClick(env.window.fileButton(), Qt::LeftButton);

    // "Issued" is a label, "Title" a common heading of the title; "Writer"
    // names no field, so the user chooses it.
    QComboBox *title = env.window.columnChoice(QStringLiteral("Document_Title"));
    QComboBox *author = env.window.columnChoice(QStringLiteral("Author"));
    QCOMPARE(env.window.columnChoice(QStringLiteral("Date_Issue"))->currentText(), QStringLiteral("Issued"));
    QCOMPARE(title->currentText(), QStringLiteral("Title"));
    QVERIFY(env.window.sourceInfoLabel()->text().contains(QStringLiteral("Title for Document Title")));
    author->setFocus();
    // Item 0 of a column choice is "(none)" and item i is the source's column i-1, so two Down
    // presses go from "(none)" past "Title" to "Writer".
    QTest::keyClick(author, Qt::Key_Down);
    QTest::keyClick(author, Qt::Key_Down);
    QCOMPARE(author->currentText(), QStringLiteral("Writer"));
    // Index 1 of the list is day/month/year, so 05/03/1998 reads as 5 March 1998.
    env.window.dateOrderList()->setCurrentIndex(1);   // day/month/year
    // The preview shows the first three values of the column: the date read, the problem found,
    // and an empty value for the third row.
    QCOMPARE(env.window.previewLabel(QStringLiteral("Date_Issue"))->text(),
             QStringLiteral("05,Mar,1998  |  [not a date: \"not yet\"]  |  "));

    // The check reads every row and reports, but stores nothing; the count is compared again
    // below.
    QTest::mouseClick(env.window.checkButton(), Qt::LeftButton);
    env.waitDone();
    QCOMPARE(env.window.problemList()->count(), 1);
    QCOMPARE(env.window.problemList()->item(0)->text(), QStringLiteral("line 3, Issued: not a date: \"not yet\""));
    QCOMPARE(env.window.problemLabel(QStringLiteral("Date_Issue"))->text(), QStringLiteral("1 problem"));
    QVERIFY(env.window.columnChoice(QStringLiteral("Date_Issue"))->accessibleDescription().contains(QStringLiteral("1 problem")));
    QVERIFY2(env.window.summaryView()->toPlainText().contains(QStringLiteral("Not in the pick lists: Author: Ann, Cy; Type: Newtype.")),
             qPrintable(env.window.summaryView()->toPlainText()));
    QCOMPARE(storedCount(env.fixture), before);

    // With both boxes ticked the import stores Alpha and Gamma, leaves Beta out, and adds Ann, Cy
    // and Newtype to the pick lists.
    QTest::mouseClick(env.window.skipBadBox(), Qt::LeftButton);
    QTest::mouseClick(env.window.addToListsBox(), Qt::LeftButton);
    QTest::mouseClick(env.window.importButton(), Qt::LeftButton);
    env.waitDone();
    QCOMPARE(storedCount(env.fixture), before + 2);
    // Dates are stored as year,month,day: 05/03/1998 read day first becomes 1998,03,05.
    QCOMPARE(storedValue(env.fixture, QStringLiteral("Alpha Manual"), QStringLiteral("Date_Issue_")), QStringLiteral("1998,03,05"));
    QCOMPARE(storedValue(env.fixture, QStringLiteral("Gamma Plan"), QStringLiteral("Author")), QStringLiteral("Cy"));
    QCOMPARE(env.importedCalls, 1);
    QVERIFY(env.messages.lastText().contains(QStringLiteral("Imported: 2 new entries")));
    QVERIFY(env.messages.lastText().contains(QStringLiteral("Skipped: 1 row with problems.")));
    QVERIFY(env.messages.lastText().contains(QStringLiteral("Added to the pick lists: Author: Ann, Cy; Type: Newtype.")));
    QCOMPARE(env.window.progressBar()->value(), env.window.progressBar()->maximum());

    // The same import is not offered again: a new one needs a new source.
    QVERIFY(env.window.isDone());
    QVERIFY(!env.window.importButton()->isEnabled());
    QVERIFY(env.window.fileButton()->isEnabled());
    QTest::keyClick(&env.window, Qt::Key_I, Qt::AltModifier);
    QCOMPARE(storedCount(env.fixture), before + 2);

    // The skipped row goes to a CSV file of the user's choosing, offered in
    // the documents folder.
    const QString saved = env.dir.filePath(QStringLiteral("skipped.csv"));
    QString offered;
    // Records the path the window suggests and returns the test's own path in place of a save
    // dialog.
    env.window.pickSaveFile = [saved, &offered](const QString &suggested) {
        offered = suggested;
        return saved;
    };
    QVERIFY(env.window.saveSkippedButton()->isEnabled());
    QTest::mouseClick(env.window.saveSkippedButton(), Qt::LeftButton);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The suggestion is "skipped rows of " plus the source file's name, in the documents folder
    // when one exists and in the home folder when it does not.
    QCOMPARE(offered, QDir(QFileInfo(documents).isDir() ? documents : QDir::homePath())
                          .filePath(QStringLiteral("skipped rows of entries.csv")));
    QFile f(saved);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The skipped row is written back comma-separated with CRLF line ends, and its source line
    // number 3 follows the original fields.
    QVERIFY(QString::fromUtf8(f.readAll()).contains(QStringLiteral("\r\nBeta Notes,Bob,not yet,Manual,3,")));
}

void TstImportWindow::newOfficeList()
{
    // A list as a new office keeps it: semicolons, Windows line ends, its
    // own headings, dates such as 03/04/2019 that only the clerk can
    // read, a row twice.
    WindowEnv env;
    const int before = storedCount(env.fixture);
    const QString path = writeCsv(env.dir, "Title;Doc No.;Type;Date issued\r\n"
                                           "Fire Safety Plan;F-101;Plan;03/04/2019\r\n"
                                           "Boiler Manual;F-102;Manual;05/06/2020\r\n"
                                           "Fire Safety Plan;F-101;Plan;03/04/2019\r\n");
    // openFile skips the picker and maps the columns from the headings, as the file button does.
    QVERIFY(env.window.openFile(path));
    QCOMPARE(env.window.columnChoice(QStringLiteral("Document_File_Number"))->currentText(), QStringLiteral("Doc No."));
    QCOMPARE(env.window.columnChoice(QStringLiteral("Document_Type"))->currentText(), QStringLiteral("Type"));
    QCOMPARE(env.window.columnChoice(QStringLiteral("Date_Issue"))->currentText(), QStringLiteral("Date issued"));
    // 03/04/2019 and 05/06/2020 can be read either way round, so the preview cannot decide the
    // order and asks instead.
    QVERIFY(env.window.previewLabel(QStringLiteral("Date_Issue"))->text().contains(QStringLiteral("day or month first?")));

    // The import asks for the order, with the file's own dates; declining
    // writes nothing.
    QStringList asked;
    std::optional<DateOrder> answer;
    // Receives the file's undecided dates with their line numbers; returning an empty optional
    // declines, and the import then writes nothing.
    env.window.askDateOrder = [&](const QStringList &examples) {
        asked = examples;
        return answer;
    };
    QTest::mouseClick(env.window.importButton(), Qt::LeftButton);
    env.waitDone();
    QCOMPARE(asked, (QStringList{"03/04/2019 (line 2)", "05/06/2020 (line 3)"}));
    QCOMPARE(storedCount(env.fixture), before);
    QVERIFY(env.window.importButton()->isEnabled());

    // Month first, 03/04/2019 is 4 March and is stored below as 2019,03,04.
    answer = DateOrder::MonthDayYear;
    QTest::mouseClick(env.window.importButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(env.window.isDone(), 20000);
    QCOMPARE(env.window.dateOrderList()->currentText(), QStringLiteral("month/day/year"));
    QCOMPARE(storedCount(env.fixture), before + 2);
    QCOMPARE(storedValue(env.fixture, QStringLiteral("Fire Safety Plan"), QStringLiteral("Date_Issue_")),
             QStringLiteral("2019,03,04"));
    QCOMPARE(storedValue(env.fixture, QStringLiteral("Boiler Manual"), QStringLiteral("Document_File_Number")),
             QStringLiteral("F-102"));
    const QStringList listed = [&] {
        QStringList out;
        for (int i = 0; i < env.window.problemList()->count(); ++i)
            out << env.window.problemList()->item(i)->text();
        return out;
    }();
    QCOMPARE(listed, (QStringList{"Duplicate, left out: line 4: the same file number and title as line 2 "
                                  "(\"Fire Safety Plan\")"}));
    QVERIFY(env.messages.lastText().contains(QStringLiteral("Duplicates: 1 row repeat")));
}

void TstImportWindow::datesDecidedByTheData()
{
    WindowEnv env;
    const QString path = writeCsv(env.dir, "Title,Issued\nA,03/04/2019\nB,05/06/2020\nC,\nD,\nE,\nF,31/12/2021\n");
    QVERIFY(env.window.openFile(path));
    QTest::mouseClick(env.window.checkButton(), Qt::LeftButton);
    env.waitDone();
    QCOMPARE(env.window.dateReasonLabel()->text(),
             QStringLiteral("Read as day/month/year: 31/12/2021 on line 7 can be read no other way."));
    // The first three rows are A, B and C; C has no date, so the third value is empty.
    QCOMPARE(env.window.previewLabel(QStringLiteral("Date_Issue"))->text(),
             QStringLiteral("03,Apr,2019  |  05,Jun,2020  |  "));
    // Without a title column nothing is read.
    QComboBox *title = env.window.columnChoice(QStringLiteral("Document_Title"));
    title->setFocus();
    // Home moves to item 0, "(none)", which leaves the title with no column.
    QTest::keyClick(title, Qt::Key_Home);
    QTest::mouseClick(env.window.importButton(), Qt::LeftButton);
    // The import is refused at once with a message, and no work starts, as the next check shows.
    QVERIFY(env.messages.lastText().contains(QStringLiteral("which every entry needs")));
    QVERIFY(!env.window.isWorking());
}

void TstImportWindow::refusedAndCancelledLeaveRegister()
{
    WindowEnv env;
    const int before = storedCount(env.fixture);
    const QString path = writeCsv(env.dir, "Document Title\nGood\n\"" + QByteArray(151, 'x') + "\"\n");
    QVERIFY(env.window.openFile(path));
    QTest::mouseClick(env.window.importButton(), Qt::LeftButton);
    env.waitDone();
    // With "skip rows with problems" unticked, one bad row stops the whole import: even "Good" is
    // not stored, and imported is not called.
    QCOMPARE(storedCount(env.fixture), before);
    QVERIFY(env.messages.lastText().startsWith(QStringLiteral("Read: 2 rows.\nNothing was imported")));
    QCOMPARE(env.window.problemList()->item(0)->text(),
             QStringLiteral("line 3, Document Title: too long: 151 characters, at most 150"));
    QCOMPARE(env.importedCalls, 0);

    // Cancel while the import runs.
    Gate gate;
    // setSource takes a factory, which the window calls to build the source it reads.
    QVERIFY(env.window.setSource([&gate] { return std::make_unique<StoppingSource>(gate); }));
    QTest::mouseClick(env.window.importButton(), Qt::LeftButton);
    // Waits up to 10 seconds until ten rows have been read and the source is blocked, so the
    // import is surely in progress.
    QVERIFY(gate.reached.tryAcquire(1, 10000));
    QCOMPARE(env.window.cancelButton()->text(), QStringLiteral("&Cancel"));
    QVERIFY(!env.window.importButton()->isEnabled());
    // Cancel is pressed while the source is blocked, and only then is it let go, so the read goes
    // on and finds the request to stop.
    QTest::mouseClick(env.window.cancelButton(), Qt::LeftButton);
    gate.release.release();
    env.waitDone();
    // Although ten rows had been read, none of them is stored; Cancel undoes the whole import.
    QCOMPARE(env.window.outcome().status, Outcome::Status::Cancelled);
    QVERIFY(env.messages.lastText().contains(QStringLiteral("Cancelled: nothing was imported")));
    QCOMPARE(storedCount(env.fixture), before);
    QCOMPARE(env.window.cancelButton()->text(), QStringLiteral("&Close"));
    // Cancel during work stops the work but leaves the window open; its button then closes the
    // window.
    QVERIFY(env.window.isVisible());
}

void TstImportWindow::accessTableList()
{
    WindowEnv env;
    // Needs the fixtures folder from the environment and the reader program set up in
    // initTestCase.
    env.window.pickFile = [] { return qEnvironmentVariable("PELLORY_FIXTURES") + QStringLiteral("/access/nwind.mdb"); };
    QTest::mouseClick(env.window.fileButton(), Qt::LeftButton);
    QComboBox *tables = env.window.tableList();
    QVERIFY(tables->isVisible());
    QCOMPARE(tables->itemText(0), QStringLiteral("Order Details"));
    const int employees = tables->findText(QStringLiteral("Employees"));
    QVERIFY(employees > 0);
    tables->setFocus();
    // The list starts on item 0, so one Down per index reaches "Employees".
    for (int i = 0; i < employees; ++i)
        QTest::keyClick(tables, Qt::Key_Down);
    QCOMPARE(tables->currentText(), QStringLiteral("Employees"));
    // Columns named like fields take them ("Title" as a common heading of
    // the title; "Notes" names none).
    QCOMPARE(env.window.columnChoice(QStringLiteral("Document_Title"))->currentText(), QStringLiteral("Title"));
    QComboBox *picture = env.window.columnChoice(QStringLiteral("OLE_Picture"));
    QCOMPARE(picture->currentText(), QStringLiteral("(none)"));
    // Since item 0 is "(none)", "Photo" at index 15 is the source's column 14, and 15 Down presses
    // from "(none)" reach it.
    QCOMPARE(picture->findText(QStringLiteral("Photo")), 15);
    picture->setFocus();
    for (int i = 0; i < 15; ++i)
        QTest::keyClick(picture, Qt::Key_Down);
    QCOMPARE(env.window.mapping().column(QStringLiteral("OLE_Picture")), 14);
    // Picture data is not shown as text; each of the three preview rows shows "(object)".
    QCOMPARE(env.window.previewLabel(QStringLiteral("OLE_Picture"))->text(),
             QStringLiteral("(object)  |  (object)  |  (object)"));
}

void TstImportWindow::spreadsheetSheetList()
{
    // A workbook's sheets are offered as an Access database's tables are,
    // under their own word; the one picked by keys is the one imported.
    WindowEnv env;
    env.window.pickFile = [] { return qEnvironmentVariable("PELLORY_FIXTURES") + QStringLiteral("/spreadsheets/office-list.ods"); };
    QTest::mouseClick(env.window.fileButton(), Qt::LeftButton);
    QComboBox *sheets = env.window.tableList();
    QVERIFY(sheets->isVisible());
    // Under a workbook the table list is named "Sheet", and its label "Shee&t:" is its buddy, so
    // Alt+T reaches it.
    QCOMPARE(sheets->accessibleName(), QStringLiteral("Sheet"));
    const QList<QLabel *> labels = sheets->parentWidget()->findChildren<QLabel *>();
    QVERIFY(std::any_of(labels.begin(), labels.end(),
                        [&](QLabel *l) { return l->buddy() == sheets && l->text() == QStringLiteral("Shee&t:"); }));
    // The first sheet, "Register", is chosen on opening, and its Title column maps to the title.
    QCOMPARE(sheets->currentText(), QStringLiteral("Register"));
    QCOMPARE(env.window.columnChoice(QStringLiteral("Document_Title"))->currentText(), QStringLiteral("Title"));
    sheets->setFocus();
    // Choosing "Loans" remaps the columns from that sheet's headings; "Loaned to" then fills
    // On_Loan_To_Name.
    QTest::keyClick(sheets, Qt::Key_Down);
    QCOMPARE(sheets->currentText(), QStringLiteral("Loans"));
    QCOMPARE(env.window.columnChoice(QStringLiteral("On_Loan_To_Name"))->currentText(), QStringLiteral("Loaned to"));
    const int before = storedCount(env.fixture);
    QTest::mouseClick(env.window.importButton(), Qt::LeftButton);
    env.waitDone();
    QCOMPARE(storedCount(env.fixture), before + 1);
    // The stored "Zoë" shows that non-ASCII text from the sheet comes through unchanged.
    QCOMPARE(storedValue(env.fixture, QStringLiteral("Second sheet entry"), QStringLiteral("On_Loan_To_Name")),
             QStringLiteral("Zoë"));
}

void TstImportWindow::readingAsideCancelled()
{
    // A source that is slow to open (a large workbook, an Access database
    // on a slow share) is read off the window's thread: the window answers
    // meanwhile, and its Cancel leaves no source chosen.
    WindowEnv env;
    // A first, valid source is set, so the window has something to lose when the second read is
    // cancelled.
    QVERIFY(env.window.setSource([] {
        return std::make_unique<MemorySource>(QStringLiteral("a first list"), QList<SourceColumn>{{QStringLiteral("Title")}},
                                              QList<QVariantList>{{QStringLiteral("One")}});
    }));
    QVERIFY(env.window.importButton()->isEnabled());
    Gate gate;
    bool answered = false;
    // A zero timer runs only when events are processed, so it fires during the second setSource,
    // which must keep the window's events served while the factory runs.
    QTimer::singleShot(0, &env.window, [&] {
        QVERIFY(gate.reached.tryAcquire(1, 10000));
        // The window's events are served while the source opens.
        answered = true;
        QCOMPARE(env.window.cancelButton()->text(), QStringLiteral("&Cancel"));
        QVERIFY(!env.window.importButton()->isEnabled());
        QVERIFY(!env.window.fileButton()->isEnabled());
        // During the read, Escape cancels the read rather than closing the window.
        QTest::keyClick(&env.window, Qt::Key_Escape);
        gate.release.release();
    });
    // The factory signals that it has started, then waits for the timer's release before it
    // returns a source.
    const bool read = env.window.setSource([&gate] {
        gate.reached.release();
        // Read on the window's own thread, this would wait in vain.
        gate.release.tryAcquire(1, 5000);
        return std::make_unique<StoppingSource>(gate);
    });
    QVERIFY(answered);
    // A cancelled read returns false and leaves no source chosen; the earlier one is not kept
    // either, so Import stays disabled.
    QVERIFY(!read);
    QVERIFY(env.window.isVisible());
    QVERIFY(!env.window.importButton()->isEnabled());
    QCOMPARE(env.window.cancelButton()->text(), QStringLiteral("&Close"));
    QVERIFY2(env.window.statusText().startsWith(QStringLiteral("Cancelled")), qPrintable(env.window.statusText()));
    // The cancellation is reported only in the status text; no message box is shown.
    QVERIFY(env.messages.texts().isEmpty());
}

void TstImportWindow::keyboardAndNames()
{
    WindowEnv env;
    QCOMPARE(env.window.objectName(), QStringLiteral("Import"));
    QCOMPARE(env.window.windowTitle(), QStringLiteral("Import Entries"));
    // Every button has its key; every choice is named as its field is.
    QStringList keys;
    // The letter after the first '&' in each button's text is its key; a button without '&' fails
    // here.
    for (QPushButton *b : env.window.findChildren<QPushButton *>()) {
        const qsizetype amp = b->text().indexOf(QLatin1Char('&'));
        QVERIFY2(amp >= 0, qPrintable(b->text()));
        keys << b->text().mid(amp + 1, 1).toLower();
    }
    // The set drops repeated letters, so equal sizes mean no two buttons share a key, whatever
    // their case.
    QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
    // Choices are named after their field's label with the field's name in parentheses; the
    // title's choice says "(needed)" instead.
    QCOMPARE(env.window.columnChoice(QStringLiteral("Order_Telephone"))->accessibleName(),
             QStringLiteral("Telephone (Order_Telephone)"));
    QCOMPARE(env.window.columnChoice(QStringLiteral("Document_Title"))->accessibleName(),
             QStringLiteral("Document Title (needed)"));
    for (QComboBox *c : env.window.findChildren<QComboBox *>())
        QVERIFY2(!c->accessibleName().isEmpty(), qPrintable(c->objectName()));
    for (QCheckBox *c : env.window.findChildren<QCheckBox *>())
        QVERIFY(c->text().contains(QLatin1Char('&')));
    // Nothing to work on yet: only the source can be chosen; Escape closes.
    QVERIFY(!env.window.importButton()->isEnabled());
    // With no work running, Escape closes the window.
    QTest::keyClick(&env.window, Qt::Key_Escape);
    QVERIFY(!env.window.isVisible());
}

QTEST_MAIN(TstImportWindow)
#include "tst_importwindow.moc"
