// SPDX-License-Identifier: GPL-3.0-or-later
// Copy and paste of entries: each combination of sections, what a paste
// leaves alone, the refusals and the Copy / Paste Options window.

#include "fixtures/registertestsupport.h"
#include "data/register/copypaste.h"
#include "gui/register/copypasteoptions.h"
#include "data/db/catalog.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

namespace {

// Columns a paste never writes.
const QStringList kUntouched = {"Reviewer", "Distribution", "WebSite", "Order_Number"};

// Gives each column of Source (prefix "S:") and Target (any other prefix) a value of its own.
// Three date columns take fixed dates, each with a "_" twin holding the same date year first. Any
// other column takes prefix plus name, cut to the catalog's limit for it, or to 100 when that
// limit is not positive. For example, "S:" and "Author" give "S:Author".
QString valueOf(const QString &prefix, const QString &column)
{
    // Dates are read as dates when they are saved: each a date of its own.
    const bool source = prefix == QLatin1String("S:");
    // Source and Target dates differ in day, month and year, so a stored date shows which row it
    // came from.
    if (column == QLatin1String("Date_Issue"))
        return source ? QStringLiteral("07,Jan,1997") : QStringLiteral("08,Feb,1996");
    if (column == QLatin1String("Date_Issue_"))
        return source ? QStringLiteral("1997,01,07") : QStringLiteral("1996,02,08");
    if (column == QLatin1String("On_Loan_To_Date"))
        return source ? QStringLiteral("01,Feb,1998") : QStringLiteral("02,Mar,1999");
    if (column == QLatin1String("On_Loan_To_Date_"))
        return source ? QStringLiteral("1998,02,01") : QStringLiteral("1999,03,02");
    if (column == QLatin1String("On_Loan_To_Return_Date"))
        return source ? QStringLiteral("05,Mar,1998") : QStringLiteral("06,Apr,1999");
    if (column == QLatin1String("On_Loan_To_Return_Date_"))
        return source ? QStringLiteral("1998,03,05") : QStringLiteral("1999,04,06");
    const int limit = Catalog::limit(Catalog::documentsTable(), column);
    return (prefix + column).left(limit > 0 ? limit : 100);
}

// Plain (not added here: no marker), Source and Target, in title order;
// every column of Source and Target holds its own text.
struct CopyEnv : RegisterEnv {
    // A static list, so the pointer handed to RegisterEnv stays valid for the fixture's whole
    // life.
    static const QStringList *titles()
    {
        static const QStringList t = {"Source", "Target", "Plain"};
        return &t;
    }
    // Writes Source and Target through a second connection, then has the window re-read the
    // register.
    CopyEnv() : RegisterEnv(titles())
    {
        {
            // Scoped so this connection is destroyed before the refresh below.
            Database db(fixture.dataFile(QStringLiteral("Document.MDB")));
            for (const QString &who : {QStringLiteral("Source"), QStringLiteral("Target")}) {
                // "S:" for Source, "T:" for Target.
                const QString prefix = who.left(1) + QLatin1Char(':');
                // The details and loan columns, which a paste can write, and kUntouched, which it
                // never does.
                for (const QStringList *columns : {&CopyPaste::detailsColumns(), &CopyPaste::loanColumns(), &kUntouched}) {
                    for (const QString &c : *columns) {
                        // The title is left as it is, because the WHERE clause finds each row by
                        // it.
                        if (c == QLatin1String("Document_Title"))
                            continue;
                        // The column name goes into the statement text; the value and the title
                        // are bound.
                        db.exec(QStringLiteral("UPDATE Documents SET \"%1\" = ? WHERE Document_Title = ?").arg(c),
                                {valueOf(prefix, c), who});
                    }
                }
            }
            // Source carries the marker; Target and Plain do not. Source and Target both start On
            // Loan.
            db.exec(QStringLiteral("UPDATE Documents SET Vorne = 'Vorne', On_Loan = 'On Loan' WHERE Document_Title = 'Source'"));
            db.exec(QStringLiteral("UPDATE Documents SET Vorne = '', On_Loan = 'On Loan' WHERE Document_Title = 'Target'"));
        }
        // Re-reads the register so the window sees the rows just written.
        window->session().source().refresh();
    }
    // Title order: Plain, Source, Target.
    void goTo(const QString &title)
    {
        window->firstEntry();
        while (current() != title)
            window->nextEntry();
    }
    void trigger(const char *caption)
    {
        // Triggers the window's action with this caption under the &Edit menu.
        window->action(QStringLiteral("&Edit"), QString::fromLatin1(caption))->trigger();
    }
    // Ticks the sections through the options window, as a user would.
    void tick(bool details, bool loan)
    {
        // The handler runs when the options window opens modally from the trigger below.
        whenModal<CopyPasteOptions>([=](CopyPasteOptions *o) {
            // Clicks only a box whose state differs, so each box ends as asked; the click lands 5
            // pixels in, at mid height, inside the box.
            if (o->detailsBox()->isChecked() != details)
                QTest::mouseClick(o->detailsBox(), Qt::LeftButton, {}, QPoint(5, o->detailsBox()->height() / 2));
            if (o->loanBox()->isChecked() != loan)
                QTest::mouseClick(o->loanBox(), Qt::LeftButton, {}, QPoint(5, o->loanBox()->height() / 2));
            QTest::mouseClick(o->okButton(), Qt::LeftButton);
        });
        trigger("&Options");
    }
};

} // namespace

// Each slot builds its own CopyEnv and drives copy and paste through the Edit menu actions, then
// reads back both the fields and the stored rows.
class TstCopyPaste : public QObject {
    Q_OBJECT
private slots:
    void sections_data();
    void sections();
    void refusals();
    void pasteCancelled();
    void optionsWindow();
};

void TstCopyPaste::sections_data()
{
    // The sections ticked for the copy, then for the paste, and the user's level.
    QTest::addColumn<bool>("copyDetails");
    QTest::addColumn<bool>("copyLoan");
    QTest::addColumn<bool>("pasteDetails");
    QTest::addColumn<bool>("pasteLoan");
    QTest::addColumn<QString>("level");
    const QString admin = QStringLiteral("Administrator");
    QTest::newRow("both, both") << true << true << true << true << admin;
    QTest::newRow("details, details") << true << false << true << false << admin;
    QTest::newRow("loan, loan") << false << true << false << true << admin;
    // Pasting a section that was not copied empties its columns in Target.
    QTest::newRow("details copied, both pasted: loan emptied") << true << false << true << true << admin;
    QTest::newRow("loan copied, both pasted: details emptied") << false << true << true << true << admin;
    QTest::newRow("both copied, details pasted") << true << true << true << false << admin;
    QTest::newRow("both copied, loan pasted") << true << true << false << true << admin;
    // The checks in sections() do not depend on level, so this row expects the same result as the
    // row above it.
    QTest::newRow("loan pasted by a user kept off the Loan page") << true << true << false << true << QStringLiteral("Edit");
}

void TstCopyPaste::sections()
{
    QFETCH(bool, copyDetails);
    QFETCH(bool, copyLoan);
    QFETCH(bool, pasteDetails);
    QFETCH(bool, pasteLoan);
    QFETCH(QString, level);
    CopyEnv env;
    MainWindow &w = env.w();
    env.state.CurrentLevel = level;
    // IDs are fetched first, and later checks read the rows by ID.
    const QString source = env.storedByTitle(QStringLiteral("Source"), QStringLiteral("ID"));
    const QString target = env.storedByTitle(QStringLiteral("Target"), QStringLiteral("ID"));

    env.goTo(QStringLiteral("Source"));
    env.tick(copyDetails, copyLoan);
    env.trigger("&Copy Entry");
    QVERIFY(env.messages.shown.isEmpty());            // a copy says nothing
    env.goTo(QStringLiteral("Target"));
    env.tick(pasteDetails, pasteLoan);
    env.trigger("&Paste Entry");
    QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("Paste into current entry")});
    QCOMPARE(env.messages.shown.first().title, QStringLiteral("Pellory Manager"));
    QCOMPARE(env.messages.shown.first().icon, Messages::Icon::Query);
    QCOMPARE(env.messages.shown.first().buttons, Messages::Buttons::OkCancel);
    // Pasted into the fields, not yet into the register.
    QCOMPARE(env.current(), QStringLiteral("Target"));
    // So far the paste changed only the fields: Target's marker is not yet stored.
    QCOMPARE(env.stored(target, QStringLiteral("Vorne")), QString());
    // The status stays On Loan when the loan section is not pasted or comes from Source. If it is
    // pasted but not copied it is emptied to Off Loan: details copied and both pasted gives
    // pasteLoan true and copyLoan false, so Off Loan.
    const bool nameFromSource = pasteLoan && copyLoan;
    const QString status = !pasteLoan || nameFromSource ? QStringLiteral("On Loan") : QStringLiteral("Off Loan");
    QCOMPARE(w.findChild<QLabel *>("LoanStatus")->text(), status);

    w.firstEntry();   // leaving the entry saves it
    // Stored value expected in a Target column: its own text when the section was not pasted,
    // empty when pasted but not copied, otherwise Source's text. The title is not part of
    // valueOf's scheme, so the row titles are used for it.
    auto expected = [&](const QString &column, bool pasted, bool copied) {
        if (!pasted)
            return column == QLatin1String("Document_Title") ? QStringLiteral("Target") : valueOf(QStringLiteral("T:"), column);
        if (!copied)
            return QString();
        return column == QLatin1String("Document_Title") ? QStringLiteral("Source") : valueOf(QStringLiteral("S:"), column);
    };
    for (const QString &c : CopyPaste::detailsColumns())
        QCOMPARE(env.stored(target, c), expected(c, pasteDetails, copyDetails));
    for (const QString &c : CopyPaste::loanColumns())
        QCOMPARE(env.stored(target, c), expected(c, pasteLoan, copyLoan));
    // Columns outside both sections keep Target's own text in every row.
    for (const QString &c : kUntouched)
        QCOMPARE(env.stored(target, c), valueOf(QStringLiteral("T:"), c));
    // The marker is stored in Target in every row, whichever sections were pasted.
    QCOMPARE(env.stored(target, QStringLiteral("Vorne")), QStringLiteral("Vorne"));
    QCOMPARE(env.stored(target, QStringLiteral("On_Loan")), status);
    // The paste changed a row and added none.
    QCOMPARE(env.storedCount(), 3);
    // The source is as it was.
    QCOMPARE(env.stored(source, QStringLiteral("Author")), valueOf(QStringLiteral("S:"), QStringLiteral("Author")));
    QCOMPARE(env.stored(source, QStringLiteral("Reviewer")), valueOf(QStringLiteral("S:"), QStringLiteral("Reviewer")));
}

void TstCopyPaste::refusals()
{
    CopyEnv env;
    MainWindow &w = env.w();
    const QString target = env.storedByTitle(QStringLiteral("Target"), QStringLiteral("ID"));
    const QString noInformation = QStringLiteral("No information to Paste - Copy entry first");

    // Paste before any copy.
    env.goTo(QStringLiteral("Target"));
    env.trigger("&Paste Entry");
    QCOMPARE(env.messages.texts(), QStringList{noInformation});
    // This refusal uses a different title and the Information icon.
    QCOMPARE(env.messages.shown.first().title, QStringLiteral("Pellory Information Manager"));
    QCOMPARE(env.messages.shown.first().icon, Messages::Icon::Information);

    // A copy of an entry without a marker gives nothing to paste.
    env.goTo(QStringLiteral("Plain"));
    env.messages.clear();
    env.trigger("&Copy Entry");
    QVERIFY(env.messages.shown.isEmpty());
    env.goTo(QStringLiteral("Target"));
    env.trigger("&Paste Entry");
    QCOMPARE(env.messages.texts(), QStringList{noInformation});

    // Neither section ticked: the message, then the options window; a tick
    // given there does not make the copy happen.
    env.tick(false, false);
    env.goTo(QStringLiteral("Source"));
    env.messages.clear();
    // A snapshot of the clipboard, used to show that the refused copy changes nothing.
    const EntryClipboard before = env.state.Clipboard;
    bool opened = false;
    whenModal<CopyPasteOptions>([&](CopyPasteOptions *o) {
        opened = true;
        // Ticks Details only and confirms.
        QTest::mouseClick(o->detailsBox(), Qt::LeftButton, {}, QPoint(5, o->detailsBox()->height() / 2));
        QTest::mouseClick(o->okButton(), Qt::LeftButton);
    });
    env.trigger("&Copy Entry");
    QVERIFY(opened);
    QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("No section(s) selected for copy")});
    QCOMPARE(env.messages.shown.first().title, QStringLiteral("Pellory Manager"));
    // The marker stays empty, and the texts are still those from the copy of Plain.
    QVERIFY(env.state.Clipboard.marker.isEmpty());
    QCOMPARE(env.state.Clipboard.details, before.details);
    QCOMPARE(env.state.Clipboard.details.first(), QStringLiteral("Plain"));
    QCOMPARE(env.state.Clipboard.loan, before.loan);

    // Now copied (Details ticked); neither ticked for the paste.
    env.trigger("&Copy Entry");
    QCOMPARE(env.state.Clipboard.marker, QStringLiteral("Vorne"));
    env.tick(false, false);
    env.goTo(QStringLiteral("Target"));
    env.messages.clear();
    opened = false;
    // This handler only notes that the window opened.
    whenModal<CopyPasteOptions>([&](CopyPasteOptions *) { opened = true; });
    env.trigger("&Paste Entry");
    QVERIFY(opened);
    QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("No section(s) selected for pasting")});
    QCOMPARE(env.messages.shown.first().title, QStringLiteral("Pellory Manager"));
    // The refused paste leaves Target's fields as they were.
    QCOMPARE(env.line(QStringLiteral("Author"))->text(), valueOf(QStringLiteral("T:"), QStringLiteral("Author")));
    w.firstEntry();
    // After the save on leaving the entry, Target still has no marker and keeps its own Author.
    QCOMPARE(env.stored(target, QStringLiteral("Vorne")), QString());
    QCOMPARE(env.stored(target, QStringLiteral("Author")), valueOf(QStringLiteral("T:"), QStringLiteral("Author")));
}

// Cancel on the paste question leaves both the fields and the stored row as they were.
void TstCopyPaste::pasteCancelled()
{
    CopyEnv env;
    MainWindow &w = env.w();
    const QString target = env.storedByTitle(QStringLiteral("Target"), QStringLiteral("ID"));
    env.goTo(QStringLiteral("Source"));
    env.trigger("&Copy Entry");
    env.goTo(QStringLiteral("Target"));
    env.messages.answers = {Messages::Answer::Cancel};
    env.trigger("&Paste Entry");
    QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("Paste into current entry")});
    QCOMPARE(env.line(QStringLiteral("Author"))->text(), valueOf(QStringLiteral("T:"), QStringLiteral("Author")));
    QCOMPARE(env.line(QStringLiteral("Vorne"))->text(), QString());
    w.firstEntry();
    QCOMPARE(env.stored(target, QStringLiteral("Author")), valueOf(QStringLiteral("T:"), QStringLiteral("Author")));
    QCOMPARE(env.stored(target, QStringLiteral("On_Loan_To_Name")),
             valueOf(QStringLiteral("T:"), QStringLiteral("On_Loan_To_Name")));
}

// The first opening checks the window's look and unticks Loan; a later opening gets the same
// object with its ticks kept.
void TstCopyPaste::optionsWindow()
{
    CopyEnv env;
    MainWindow &w = env.w();
    CopyPasteOptions *first = nullptr;
    whenModal<CopyPasteOptions>([&](CopyPasteOptions *o) {
        first = o;
        QCOMPARE(o->objectName(), QStringLiteral("copys"));
        QCOMPARE(o->windowTitle(), QStringLiteral("Copy / Paste Options"));
        // No close button in the title bar.
        QVERIFY(!(o->windowFlags() & Qt::WindowCloseButtonHint));
        QCOMPARE(o->minimumSize(), o->maximumSize());
        QVERIFY(o->findChild<QLabel *>());
        QCOMPARE(o->findChild<QLabel *>()->text(), QStringLiteral("Select / Deselect sections to be Copied / Pasted"));
        QCOMPARE(o->detailsBox()->text(), QStringLiteral("Details Section"));
        QCOMPARE(o->loanBox()->text(), QStringLiteral("Loan Section"));
        QCOMPARE(o->okButton()->text(), QStringLiteral("&Ok"));
        // Both start ticked.
        QVERIFY(o->detailsBox()->isChecked() && o->loanBox()->isChecked());
        // Unticks Loan; Details stays ticked.
        QTest::mouseClick(o->loanBox(), Qt::LeftButton, {}, QPoint(5, o->loanBox()->height() / 2));
        QTest::mouseClick(o->okButton(), Qt::LeftButton);
        // Ok hides the window.
        QVERIFY(!o->isVisible());
    });
    env.trigger("&Options");
    QVERIFY(first);
    // Only hidden: the same window, with its ticks, for the rest of the run.
    whenModal<CopyPasteOptions>([&](CopyPasteOptions *o) {
        // The second opening shows the very same object.
        QCOMPARE(o, first);
        QVERIFY(o->detailsBox()->isChecked());
        QVERIFY(!o->loanBox()->isChecked());
    });
    // showCopyOptions opens the same window as the Options action.
    w.showCopyOptions();
    QCOMPARE(w.findChild<CopyPasteOptions *>(QStringLiteral("copys")), first);
    // The window was created once, though it was shown twice.
    QCOMPARE(env.windows->opened.count(WindowKind::CopyPasteOptions), 1);
    // Setting options copies nothing.
    QCOMPARE(env.state.Clipboard.marker, QString());
    // A copy now takes the Details texts only.
    env.goTo(QStringLiteral("Source"));
    env.trigger("&Copy Entry");
    // With Loan unticked the copy holds the 22 Details texts and no loan texts.
    QCOMPARE(env.state.Clipboard.details.size(), 22);
    QCOMPARE(env.state.Clipboard.loan.size(), 0);
}

QTEST_MAIN(TstCopyPaste)
#include "tst_copypaste.moc"
