// SPDX-License-Identifier: GPL-3.0-or-later
// The print sequence without a window: the checks that refuse a run before
// anything is saved, the values the engine holds when the run begins, and
// the error trap that clears them after any failure.

#include "fixtures/printingtestsupport.h"
#include "data/reports/engine/reportengine.h"
#include "gui/reports/reportwindows.h"

#include <QPrinter>

#include <QtTest>

class TstPrintSequence : public QObject {
    Q_OBJECT
private slots:
    void valuesReachEngine_data();
    void valuesReachEngine();
    void refusedBeforeSaving_data();
    void refusedBeforeSaving();
    void errorTrap_data();
    void errorTrap();
    void engineRefusals_data();
    void engineRefusals();
};

namespace {

const QString kTitle = QStringLiteral("Report_Title");

// Bundles a store environment, a RecordingTarget that logs each setter call and run, and a
// PrintSequence bound to the environment's state, messages and store. The sequence is initialised
// from env, so env must stay declared before it.
struct Run {
    StoreEnv env;
    RecordingTarget target;
    PrintSequence sequence{env.state, env.messages, *env.store};

    // The open flag is passed on to StoreEnv; refusedBeforeSaving uses false so that it can write
    // stored operators before the store loads them. The normalPointer hook logs "pointer" into the
    // same call list, which fixes its place among the engine calls.
    explicit Run(bool open = true) : env(nullptr, open)
    {
        sequence.normalPointer = [this] { target.calls << QStringLiteral("pointer"); };
    }
    void set(const QString &column, const QString &text) { env.type(column, text); }
};

} // namespace

void TstPrintSequence::valuesReachEngine_data()
{
    QTest::addColumn<QStringList>("find");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("formula");
    QTest::addColumn<int>("destination");
    QTest::addColumn<QString>("sort");
    // The expected formula comes only from box 1, "pump" on Document_Title. Text in box 3 or box 4
    // alone, as in the last two rows, leaves the formula as the rows show it.
    const QString title = QStringLiteral("lowercase('pump') In lowercase({Documents.Document_Title})");
    // Destination 0 (screen) only for "Screen" exactly; "", "Fax" and "screen" all give 1, so the
    // match is case-sensitive.
    QTest::newRow("screen, no criteria") << QStringList{"", "", "", ""} << "Screen" << "Ascending  1-9 A-Z" << ""
                                         << 0 << "+{Documents.Author}";
    QTest::newRow("printer") << QStringList{"pump", "", "", ""} << "Printer" << "Ascending  1-9 A-Z" << title << 1
                             << "+{Documents.Author}";
    // A descending direction puts "-" before {Documents.Author}, taken from FieldOrder, where an
    // ascending one puts "+".
    QTest::newRow("empty output: printer") << QStringList{"pump", "", "", ""} << "" << "Descending  9-1 Z-A" << title
                                           << 1 << "-{Documents.Author}";
    QTest::newRow("typed output: printer") << QStringList{"pump", "", "pipe", ""} << "Fax" << "Ascending  1-9 A-Z"
                                           << title << 1 << "+{Documents.Author}";
    QTest::newRow("screen in other case: printer") << QStringList{"", "", "", "x"} << "screen" << "Ascending  1-9 A-Z"
                                                   << "" << 1 << "+{Documents.Author}";
}

void TstPrintSequence::valuesReachEngine()
{
    QFETCH(QStringList, find);
    QFETCH(QString, output);
    QFETCH(QString, direction);
    QFETCH(QString, formula);
    QFETCH(int, destination);
    QFETCH(QString, sort);
    Run r;
    r.set(QStringLiteral("Field01"), QStringLiteral("Document_Title"));
    for (int i = 0; i < 4; ++i)
        r.set(QStringLiteral("Find0%1").arg(i + 1), find[i]);
    r.set(QStringLiteral("Output"), output);
    r.set(QStringLiteral("Ass_Des"), direction);
    r.set(QStringLiteral("FieldOrder"), QStringLiteral("Author"));
    r.set(QStringLiteral("Report_Type"), QStringLiteral("DocumentLoans.rpt"));
    r.set(kTitle, QStringLiteral("Loans of the laboratory"));
    // The definition's id, read before the run, so that the saved values can be looked up
    // afterwards.
    const qint64 id = r.env.id();

    QCOMPARE(r.sequence.run(r.target), PrintSequence::Outcome::Run);
    QVERIFY(r.env.messages.shown.isEmpty());
    QCOMPARE(r.target.runs.size(), 1);
    const RecordingTarget::Values &v = r.target.runs.first();
    // The layout path is DataPath, a backslash, then Report_Type.
    QCOMPARE(v.file, r.env.state.DataPath + QStringLiteral("\\DocumentLoans.rpt"));
    QCOMPARE(v.formula, formula);
    QCOMPARE(v.sort, sort);
    QCOMPARE(v.destination, destination);
    // The window title is the layout file name followed by " Report".
    QCOMPARE(v.title, QStringLiteral("DocumentLoans.rpt Report"));
    // The window is titled by the file, the pages by the definition.
    QCOMPARE(v.heading, QStringLiteral("Loans of the laboratory"));
    // Saved first; cleared afterwards, the destination left as it was.
    QCOMPARE(r.env.defs.value(id, kTitle), QStringLiteral("Loans of the laboratory"));
    QCOMPARE(r.env.defs.value(id, QStringLiteral("Output")), output);
    // The sequence clears the target after the run but keeps the destination it set.
    QVERIFY(r.target.cleared());
    QCOMPARE(r.target.now.destination, destination);
    // The file path is emptied before it is set, and the pointer is normal
    // before the run.
    QCOMPARE(r.target.calls, (QStringList{"file", "file", "formula", "sort", "destination", "title", "heading",
                                          "pointer", "run", "title", "heading", "file", "formula", "sort"}));
}

void TstPrintSequence::refusedBeforeSaving_data()
{
    QTest::addColumn<QStringList>("find");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("message");   // empty: the report runs
    // Options fill Option01 to Option04, the stored operator of each search row.
    const QStringList like4 = {"Like", "Like", "Like", "Like"};
    const QString topBox = QStringLiteral("  - Enter Search String in Top Box First");
    // Boxes 2 to 4 need box 1 first; box 3 alone, with box 1 empty, still runs.
    QTest::newRow("box 2 without box 1") << QStringList{"", "x", "", ""} << like4 << topBox;
    QTest::newRow("boxes 2 to 4 without box 1") << QStringList{"", "x", "y", "z"} << like4 << topBox;
    QTest::newRow("box 3 only runs") << QStringList{"", "", "x", ""} << like4 << "";
    // Operators are matched case-sensitively against Like, =, < and >, and the message quotes the
    // operator and its row number; row 1's empty operator is refused while its box holds text.
    QTest::newRow("unknown operator in use")
        << QStringList{"x", "y", "", ""} << QStringList{"Like", "like", "Like", "Like"}
        << "  - The operator \"like\" of search row 2 is not one of Like, =, < or > - choose one from its list";
    QTest::newRow("empty operator in use")
        << QStringList{"x", "", "", ""} << QStringList{"", "Like", "Like", "Like"}
        << "  - The operator \"\" of search row 1 is not one of Like, =, < or > - choose one from its list";
    // This row runs even though rows 2 to 4 hold operators outside the list.
    QTest::newRow("unknown operator in a row not used")
        << QStringList{"x", "", "", "w"} << QStringList{"=", "Lik", "", "?"} << "";
}

void TstPrintSequence::refusedBeforeSaving()
{
    QFETCH(QStringList, find);
    QFETCH(QStringList, options);
    QFETCH(QString, message);
    // The store is not open yet, so the operators can be written straight into the first stored
    // definition with SQL; opening the store then loads them.
    Run r(false);
    const qint64 id = r.env.defs.ids().first();
    r.env.defs.exec(QStringLiteral("UPDATE Report_Selections SET Option01 = ?, Option02 = ?, Option03 = ?, "
                                   "Option04 = ? WHERE ID = ?"),
                    {options[0], options[1], options[2], options[3], id});
    r.env.store->open();
    for (int i = 0; i < 4; ++i)
        r.set(QStringLiteral("Find0%1").arg(i + 1), find[i]);
    r.set(kTitle, QStringLiteral("Edited"));

    const PrintSequence::Outcome outcome = r.sequence.run(r.target);
    if (message.isEmpty()) {
        QCOMPARE(outcome, PrintSequence::Outcome::Run);
        QCOMPARE(r.target.runs.size(), 1);
        QCOMPARE(r.env.defs.value(id, kTitle), QStringLiteral("Edited"));
        return;
    }
    QCOMPARE(outcome, PrintSequence::Outcome::Refused);
    QCOMPARE(r.env.messages.texts(), QStringList{message});
    const Messages::Box &box = r.env.messages.shown.first();
    QCOMPARE(box.title, QStringLiteral("Pellory Manager"));
    QCOMPARE(box.icon, Messages::Icon::Query);
    QCOMPARE(box.buttons, Messages::Buttons::Ok);
    // Nothing saved, nothing handed over, the stored operators as they were.
    QCOMPARE(r.target.calls, QStringList{"pointer"});
    // The stored title keeps the fixture's value while the field keeps "Edited", so the edit stays
    // on screen and is not saved.
    QCOMPARE(r.env.defs.value(id, kTitle), QStringLiteral("Register of documents by title"));
    for (int i = 0; i < 4; ++i)
        QCOMPARE(r.env.defs.value(id, QStringLiteral("Option0%1").arg(i + 1)), options[i]);
    QCOMPARE(r.env.field(kTitle), QStringLiteral("Edited"));
}

void TstPrintSequence::errorTrap_data()
{
    QTest::addColumn<QString>("failAt");
    // "save" makes the database refuse updates to Report_Selections; every other row makes
    // RecordingTarget fail at that setter or at the run.
    QTest::newRow("save refused") << "save";
    QTest::newRow("file") << "file";
    QTest::newRow("formula") << "formula";
    QTest::newRow("sort") << "sort";
    QTest::newRow("destination") << "destination";
    QTest::newRow("title") << "title";
    QTest::newRow("heading") << "heading";
    QTest::newRow("run") << "run";
}

void TstPrintSequence::errorTrap()
{
    QFETCH(QString, failAt);
    Run r;
    // The user name goes at the front of the error message.
    r.env.state.CurrentUser = QStringLiteral("Roro");
    const qint64 id = r.env.id();
    r.set(QStringLiteral("Find01"), QStringLiteral("pump"));
    if (failAt == QLatin1String("save")) {
        Database db(r.env.defs.path);
        refuseChanges(db, QStringLiteral("Report_Selections"), QStringLiteral("UPDATE"));
    } else {
        r.target.failAt = failAt;
    }
    // Values left over from elsewhere are cleared too.
    r.target.now = {QStringLiteral("old.rpt"), QStringLiteral("old"), QStringLiteral("+{Documents.Owner}"),
                    QStringLiteral("Old Report"), 0, QStringLiteral("Old heading")};

    QCOMPARE(r.sequence.run(r.target), PrintSequence::Outcome::Failed);
    // The fixed words, then why.
    QVERIFY(!r.sequence.lastError().isEmpty());
    // The message is " Roro - Error Printing Report - Please try Again", a blank line, then
    // lastError.
    QCOMPARE(r.env.messages.texts(),
             QStringList{" Roro - Error Printing Report - Please try Again\n\n" + r.sequence.lastError()});
    QCOMPARE(r.env.messages.shown.first().icon, Messages::Icon::Query);
    QCOMPARE(r.env.messages.shown.first().buttons, Messages::Buttons::Ok);
    QVERIFY(!r.sequence.lastError().isEmpty());
    QVERIFY(r.target.cleared());
    // After the last pointer call, the trap clears in the order title, heading, file, formula,
    // sort, the same order a successful run uses after its run.
    QCOMPARE(r.target.calls.mid(r.target.calls.lastIndexOf(QStringLiteral("pointer")) + 1),
             (QStringList{"title", "heading", "file", "formula", "sort"}));
    // A failure keeps the loaded definition, its id and what the user typed.
    QVERIFY(r.env.store->hasDefinition());
    QCOMPARE(r.env.id(), id);
    QCOMPARE(r.env.field(QStringLiteral("Find01")), QStringLiteral("pump"));

    // The next run starts afresh.
    r.target.failAt.clear();
    {
        // The database is opened in its own block so it is closed before the next run;
        // allowChanges undoes refuseChanges.
        Database db(r.env.defs.path);
        allowChanges(db, QStringLiteral("Report_Selections"));
    }
    r.env.messages.clear();
    // With Find01 empty the formula comes out empty. The layout is DocumentList.rpt, the
    // definition's stored layout, which this test never set.
    r.set(QStringLiteral("Find01"), QString());
    QCOMPARE(r.sequence.run(r.target), PrintSequence::Outcome::Run);
    QCOMPARE(r.target.runs.last().formula, QString());
    QCOMPARE(r.target.runs.last().file, r.env.state.DataPath + QStringLiteral("\\DocumentList.rpt"));
    QVERIFY(r.env.messages.shown.isEmpty());
}

void TstPrintSequence::engineRefusals_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("field");
    // A fragment that lastError must contain.
    QTest::addColumn<QString>("why");
    QTest::newRow("layout deleted") << "DocumentGone.rpt" << "" << "Author" << "cannot be found";
    QTest::newRow("no layout chosen") << "" << "" << "Author" << "No report layout file";
    QTest::newRow("field the register lacks") << "DocumentList.rpt" << "x" << "Nonsense" << "Nonsense";
    // A definition names a layout of the data folder, nothing outside it.
    QTest::newRow("a folder above") << "../Data/DocumentList.rpt" << "" << "Author" << "names a folder";
    QTest::newRow("a folder, written with backslashes") << "..\\Data\\DocumentList.rpt" << "" << "Author"
                                                        << "names a folder";
    QTest::newRow("an absolute path") << "/etc/DocumentList.rpt" << "" << "Author" << "names a folder";
    QTest::newRow("the folder above itself") << ".." << "" << "Author" << "names a folder";
    QTest::newRow("layout with a mistake") << "DocumentBroken.rpt" << "" << "Author" << "Line 5 of the report layout DocumentBroken.rpt";
}

void TstPrintSequence::engineRefusals()
{
    // The real engine refuses; the user is told, and the engine is left
    // holding nothing of the failed run.
    QFETCH(QString, report);
    QFETCH(QString, find);
    QFETCH(QString, field);
    QFETCH(QString, why);
    // This test uses the real WindowedReportEngine instead of a recording target.
    StoreEnv env;
    WindowedReportEngine engine;
    // An adapter that forwards each ReportTarget setter unchanged to the engine, so the sequence
    // drives the real engine.
    struct Target : ReportTarget {
        WindowedReportEngine &e;
        explicit Target(WindowedReportEngine &engine) : e(engine) {}
        void setReportFileName(const QString &p) override { e.setReportFileName(p); }
        void setSelectionFormula(const QString &f) override { e.setSelectionFormula(f); }
        void setSortFields(int i, const QString &s) override { e.setSortFields(i, s); }
        void setDestination(int d) override { e.setDestination(d); }
        void setWindowTitle(const QString &t) override { e.setWindowTitle(t); }
        void setReportTitle(const QString &t) override { e.setReportTitle(t); }
        void setAction(int a) override { e.setAction(a); }
    } target(engine);
    // The chooser never supplies a printer, so no row can reach one.
    engine.setPrinterChooser([] { return std::unique_ptr<QPrinter>(); });
    if (report == QLatin1String("DocumentBroken.rpt")) {
        QFile broken(QDir(env.state.DataPath).filePath(report));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("pellory-layout: 1\n[report]\nsource: Document.MDB\n[detail]\ncolumn: Colour | Colour\n");
    }
    env.type(QStringLiteral("Report_Type"), report);
    env.type(QStringLiteral("Find01"), find);
    env.type(QStringLiteral("Field01"), field);
    env.type(QStringLiteral("Output"), QStringLiteral("Printer"));
    PrintSequence sequence(env.state, env.messages, *env.store);
    QCOMPARE(sequence.run(target), PrintSequence::Outcome::Failed);
    QVERIFY2(sequence.lastError().contains(why), qPrintable(sequence.lastError()));
    // No CurrentUser is set here, so the " user - " prefix becomes two blanks and a dash: "  -
    // Error…".
    QCOMPARE(env.messages.texts(), QStringList{"  - Error Printing Report - Please try Again\n\n" + sequence.lastError()});
    // The engine is left with no file, formula, sort field or titles from the failed run.
    QCOMPARE(engine.reportFileName(), QString());
    QCOMPARE(engine.selectionFormula(), QString());
    QCOMPARE(engine.sortFields(0), QString());
    QCOMPARE(engine.windowTitle(), QString());
    QCOMPARE(engine.reportTitle(), QString());
    // The typed layout name was saved before the engine refused it.
    QCOMPARE(env.defs.value(env.id(), QStringLiteral("Report_Type")), report);
}

QTEST_MAIN(TstPrintSequence)
#include "tst_printsequence.moc"
