// SPDX-License-Identifier: GPL-3.0-or-later
// The Loans window: opened from the Tools menu behind the loans gate, its
// borrowers and filters, reminders handed to a stand-in mail program or
// saved as files, what reaches the register, Return on a document, and the
// templates behind the Administrator's gate.
#include "data/db/datafolder.h"
#include "data/register/loans.h"
#include "data/register/reminders.h"
#include "fixtures/loanfixture.h"
#include "fixtures/registertestsupport.h"
#include "gui/register/loanswindow.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace {

// Drives the loans window against a register seeded by layLoans. LoansEnv extends RegisterEnv: its
// constructor lays the fixture loans through a register handle that lives only for that block,
// asks the window's session to update its order, and puts a temporary folder first on PATH so that
// the xdg-email program written there by mailProgram is the one the window launches. The
// destructor puts PATH back. Tests either open the window through the main window, with a
// whenModal callback set up before the call that opens it, or build a LoansWindow on the
// environment's state and messages. Reminders written are counted straight from the Loan_Reminders
// table.
struct LoansEnv : RegisterEnv {
    // The loans in the order layLoans returns them; returnGoesToEntry picks one by position, so
    // that order is relied on.
    QList<FixtureLoan> laid;
    // Prepended to PATH. As a member it is destroyed only after the destructor body has restored
    // PATH.
    QTemporaryDir bin;
    // Set by the member initializer, which runs before the constructor body changes PATH, so the
    // destructor restores the value the process had.
    QByteArray path = qgetenv("PATH");
    LoansEnv()
    {
        {
            // The handle is confined to this block, so it is released once the loans are laid and
            // before the session is touched.
            const auto reg = DataFolder(fixture.dataDir()).open(Catalog::DatabaseId::Register);
            laid = layLoans(*reg);
        }
        window->session().updateOrder();
        // The colon is the POSIX PATH separator. Putting the temporary folder first makes its
        // xdg-email win the lookup over any installed one.
        qputenv("PATH", bin.path().toLocal8Bit() + ':' + path);
    }
    ~LoansEnv() { qputenv("PATH", path); }
    // File in which the program written by mailProgram records the arguments it was called with;
    // recordedArguments reads it back.
    QString record() const { return bin.filePath(QStringLiteral("args")); }
    // code is the exit status the written xdg-email returns. The tests use 0 for success, 1 for a
    // failure, and 3, which the window reports as no mail program set up. It is called again
    // within one test to change the status.
    void mailProgram(int code) { writeStandIn(bin.path(), QStringLiteral("xdg-email"), record(), code); }
    // Opens a new register handle on each call, so the count reflects what the window has written
    // so far; -1 means the query returned no row.
    qint64 reminders()
    {
        const auto reg = DataFolder(fixture.dataDir()).open(Catalog::DatabaseId::Register);
        QSqlQuery q = reg->exec(QStringLiteral("SELECT count(*) FROM \"Loan_Reminders\""));
        return q.next() ? q.value(0).toLongLong() : -1;
    }
};

// Searches the top-level rows one by one, comparing their first column. It returns nullptr when no
// borrower has that name, and callers dereference the result unchecked, so the names passed must
// exist.
QTreeWidgetItem *borrowerItem(LoansWindow &w, const QString &name)
{
    for (int i = 0; i < w.list()->topLevelItemCount(); ++i)
        if (w.list()->topLevelItem(i)->text(0) == name)
            return w.list()->topLevelItem(i);
    return nullptr;
}

// Clears first so that earlier selections do not add borrowers to the next write.
void selectOnly(LoansWindow &w, const QStringList &names)
{
    w.list()->clearSelection();
    for (const QString &n : names)
        borrowerItem(w, n)->setSelected(true);
}

} // namespace

class TstLoansWindow : public QObject {
    Q_OBJECT
private slots:
    void opensFromToolsMenu();
    void gatedLikeTheLoanPage();
    void filtersAndGrouping();
    void everyControlIsNamed();
    void writeReminderToMailProgram();
    void noMailProgramSavesFiles();
    void returnGoesToEntry();
    void templatesForAdministrator();
};

// The callback is registered before the Ctrl+Shift+L click that opens the window. It checks that
// focus starts in the borrower list and that Escape closes the window, and seen proves the
// callback ran at all.
void TstLoansWindow::opensFromToolsMenu()
{
    LoansEnv env;
    QVERIFY(showActive(&env.w()));
    bool seen = false;
    whenModal<LoansWindow>([&](LoansWindow *w) {
        seen = true;
        QCOMPARE(w->objectName(), QStringLiteral("Loans"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->list()));
        QTest::keyClick(w, Qt::Key_Escape);
        QVERIFY(!w->isVisible());
    });
    QTest::keyClick(&env.w(), Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(seen);
    QAction *a = env.w().action(QStringLiteral("&Tools"), QStringLiteral("&Loans..."));
    QVERIFY(a);
    // The mnemonic is the only L of the Tools menu.
    int ls = 0;
    // Counts each action in the menu owning Loans whose caption holds &L in either case. The Loans
    // caption is one of them, so any other such caption pushes the count past 1.
    for (QAction *other : qobject_cast<QWidget *>(a->parent())->actions())
        if (other->text().contains(QLatin1String("&L"), Qt::CaseInsensitive))
            ++ls;
    QCOMPARE(ls, 1);
}

// Tests two gates. The Edit level is refused before any window opens. Edit Loan opens the window,
// but its templates button is still refused. Both refusal texts begin with a space and the user
// name.
void TstLoansWindow::gatedLikeTheLoanPage()
{
    LoansEnv env;
    env.state.CurrentLevel = QStringLiteral("Edit");
    env.state.CurrentUser = QStringLiteral("Roro");
    env.w().showLoans();
    QCOMPARE(env.messages.lastText(), QStringLiteral(" Roro - Your password does not allow access to loans"));
    env.state.CurrentLevel = QStringLiteral("Edit Loan");
    env.messages.clear();
    whenModal<LoansWindow>([&](LoansWindow *w) {
        // Opens for Edit Loan, but the templates are the Administrator's.
        w->templatesButton()->click();
        QCOMPARE(env.messages.lastText(), QStringLiteral(" Roro - Your password does not allow you to access this option"));
    });
    // This call opens the window; the modal callback above runs while it is shown.
    env.w().showLoans();
}

// Built directly on the environment's state, the window starts on its first filter, which the test
// expects to list all three borrowers. A borrower row holds the e-mail address in column 6, or a
// placeholder text when there is none. A document row holds the title in column 0, the overdue
// state in column 4 and the reminders sent in column 5.
void TstLoansWindow::filtersAndGrouping()
{
    LoansEnv env;
    LoansWindow w(env.state, env.messages);
    QCOMPARE(w.list()->topLevelItemCount(), 3);
    QTreeWidgetItem *chloe = borrowerItem(w, QStringLiteral("Chloé Dubois"));
    QVERIFY(chloe);
    QCOMPARE(chloe->childCount(), 2);
    QCOMPARE(chloe->text(6), QStringLiteral("chloe@example.org"));
    QCOMPARE(chloe->child(0)->text(0), QStringLiteral("Chloé's sixty"));
    QCOMPARE(chloe->child(0)->text(4), QStringLiteral("60 days overdue"));
    QCOMPARE(chloe->child(0)->text(5), QStringLiteral("none"));
    QCOMPARE(borrowerItem(w, QStringLiteral("Bob Stone"))->text(6), QStringLiteral("(no e-mail address)"));
    QVERIFY(w.summary()->text().contains(QStringLiteral("1 without an e-mail address")));
    // Overdue only: Ann still comes, with both her documents.
    QCOMPARE(borrowerItem(w, QStringLiteral("Ann Smith"))->childCount(), 2);
    QCOMPARE(borrowerItem(w, QStringLiteral("Ann Smith"))->child(0)->text(4), QStringLiteral("3 days overdue"));

    // A month ago: only the 60-day loans were overdue then.
    w.setToday(QDate::currentDate().addDays(-30));
    QCOMPARE(w.list()->topLevelItemCount(), 2);   // the 60-day loans
    // The second filter enables the days box and lists borrowers with a loan due within that many
    // days. At 27 the loan due in exactly 27 days counts, giving 3 borrowers; at 26 it drops out,
    // so the bound is inclusive.
    w.filter()->setCurrentIndex(1);
    QVERIFY(w.days()->isEnabled());
    w.days()->setValue(27);   // 3 days overdue today is due in 27 then
    QCOMPARE(w.list()->topLevelItemCount(), 3);
    w.days()->setValue(26);
    QCOMPARE(w.list()->topLevelItemCount(), 2);
    // The third filter disables the days box and lists all three borrowers again.
    w.filter()->setCurrentIndex(2);
    QVERIFY(!w.days()->isEnabled());
    QCOMPARE(w.list()->topLevelItemCount(), 3);
}

void TstLoansWindow::everyControlIsNamed()
{
    LoansEnv env;
    LoansWindow w(env.state, env.messages);
    QVERIFY(showActive(&w));
    // PELLORY_SCREENSHOTS names a folder to keep pictures of the windows in
    // (to look at them, under xvfb-run).
    if (const QString shots = qEnvironmentVariable("PELLORY_SCREENSHOTS"); !shots.isEmpty()) {
        w.filter()->setCurrentIndex(2);
        w.grab().save(shots + QStringLiteral("/loans.png"));
        ReminderTemplatesDialog d(DataFolder(env.fixture.dataDir()), env.messages);
        QVERIFY(showActive(&d));
        d.grab().save(shots + QStringLiteral("/templates.png"));
    }
    QSet<QChar> mnemonics;
    for (QWidget *c : w.findChildren<QWidget *>()) {
        if (!c->isVisible() || c->focusPolicy() == Qt::NoFocus || qobject_cast<QLabel *>(c))
            continue;
        // Children of spin boxes, combo boxes and scroll areas are internal parts, such as a
        // viewport, and are named through their parent, so they are skipped.
        if (c->parentWidget() && (qobject_cast<QAbstractSpinBox *>(c->parentWidget()) || qobject_cast<QComboBox *>(c->parentWidget())
                                  || qobject_cast<QAbstractScrollArea *>(c->parentWidget())))
            continue;
        QVERIFY2(!c->accessibleName().isEmpty(), qPrintable(c->metaObject()->className() + QStringLiteral(" ") + c->objectName()));
    }
    for (QWidget *c : w.findChildren<QWidget *>()) {
        QString text;
        if (auto *b = qobject_cast<QAbstractButton *>(c))
            text = b->text();
        else if (auto *l = qobject_cast<QLabel *>(c))
            text = l->text();
        // Only the first ampersand is read. An ampersand at the very end of the text has no letter
        // after it and is skipped.
        const qsizetype amp = text.indexOf(QLatin1Char('&'));
        if (amp < 0 || amp + 1 >= text.size())
            continue;
        // Lowercased, so that A and a count as the same access letter.
        const QChar m = text.at(amp + 1).toLower();
        QVERIFY2(!mnemonics.contains(m), qPrintable(text));
        mnemonics.insert(m);
    }
}

// Two borrowers are selected, one of them without an address. With exit status 0, only the
// borrower with an address gets a mail.
void TstLoansWindow::writeReminderToMailProgram()
{
    LoansEnv env;
    env.mailProgram(0);
    LoansWindow w(env.state, env.messages);
    selectOnly(w, {QStringLiteral("Chloé Dubois"), QStringLiteral("Bob Stone")});
    w.writeButton()->click();
    const QStringList args = recordedArguments(env.record());
    // As the checks read them, index 2 holds the subject, index 4 the body and the last argument
    // the recipient's address.
    QCOMPARE(args.size(), 6);
    QCOMPARE(args.at(2), QStringLiteral("First notice: overdue documents from ") + Reminders::wording(DataFolder(env.fixture.dataDir())).organisation.name.trimmed());
    QCOMPARE(args.last(), QStringLiteral("chloe@example.org"));
    QVERIFY(args.at(4).contains(QStringLiteral("Chloé's twenty")));
    // One reminder was opened but two rows are recorded, matching that borrower's two documents.
    // One row per document likewise gives 4 after the two-borrower save in
    // noMailProgramSavesFiles.
    QCOMPARE(env.reminders(), 2);
    // Bob is named, not skipped silently; nothing is recorded for him.
    QVERIFY(env.messages.lastText().contains(QStringLiteral("1 reminder was opened in your mail program.")));
    QVERIFY(env.messages.lastText().contains(QStringLiteral("Bob Stone")));
    // The list shows what was sent, and the next notice.
    QTreeWidgetItem *chloe = borrowerItem(w, QStringLiteral("Chloé Dubois"));
    // The document row shows its reminder count and the last notice sent; the borrower row moves
    // on to the next notice.
    QVERIFY(chloe->child(0)->text(5).startsWith(QStringLiteral("1 (last: First notice, ")));
    QCOMPARE(chloe->text(5), QStringLiteral("next: Second notice"));

    // A mail program that fails: nothing more recorded.
    env.mailProgram(1);
    selectOnly(w, {QStringLiteral("Ann Smith")});
    w.writeButton()->click();
    QCOMPARE(env.reminders(), 2);
    QVERIFY(env.messages.lastText().contains(QStringLiteral("did not take the reminder to Ann Smith")));
}

// Exit status 3 from xdg-email makes the window offer to save the reminders as files instead. The
// folder chooser is replaced, so no dialog appears.
void TstLoansWindow::noMailProgramSavesFiles()
{
    LoansEnv env;
    env.mailProgram(3);
    QTemporaryDir out;
    LoansWindow w(env.state, env.messages);
    w.setFolderChooser([&] { return out.path(); });
    selectOnly(w, {QStringLiteral("Ann Smith"), QStringLiteral("Chloé Dubois")});
    // Declined: nothing written or recorded.
    env.messages.answers = {Messages::Answer::Cancel};
    w.writeButton()->click();
    // The first box is the offer to save files. The scripted Cancel answers it, so both the table
    // and the folder stay empty.
    QVERIFY(env.messages.shown.first().text.startsWith(QStringLiteral("No mail program is set up on this computer")));
    QCOMPARE(env.reminders(), 0);
    QCOMPARE(QDir(out.path()).entryList(QDir::Files).size(), 0);
    // Accepted: both saved in the folder picked, and recorded.
    env.messages.clear();
    selectOnly(w, {QStringLiteral("Ann Smith"), QStringLiteral("Chloé Dubois")});
    // No answer is scripted this time, and the test expects the files to be written: one .eml per
    // borrower, and one reminder row per document.
    w.writeButton()->click();
    QCOMPARE(QDir(out.path()).entryList({QStringLiteral("*.eml")}, QDir::Files).size(), 2);
    QCOMPARE(env.reminders(), 4);
    QVERIFY(env.messages.lastText().contains(QStringLiteral("2 reminders were saved in")));
    // A cancelled folder choice writes nothing.
    w.setFolderChooser([] { return QString(); });
    selectOnly(w, {QStringLiteral("Ann Smith")});
    // The chooser's empty string counts as a cancelled choice, here reached through the files
    // button rather than the write button.
    w.filesButton()->click();
    QCOMPARE(env.reminders(), 4);
}

// Return on a document row takes the main window to that document's entry. Both the title shown
// and the session's entry number must match the laid loan.
void TstLoansWindow::returnGoesToEntry()
{
    LoansEnv env;
    QVERIFY(showActive(&env.w()));
    // This laid loan must be the first document row under that borrower, which child(0) selects
    // below.
    const FixtureLoan &target = env.laid.at(4);   // Bob's
    whenModal<LoansWindow>([&](LoansWindow *w) {
        QTreeWidgetItem *bob = borrowerItem(*w, QStringLiteral("Bob Stone"));
        w->list()->setCurrentItem(bob->child(0));
        QTest::keyClick(w->list(), Qt::Key_Return);
    });
    env.w().showLoans();
    QCOMPARE(env.current(), target.title);
    QCOMPARE(env.w().session().entryNumber(), QString::number(target.entry));
}

// The dialog is built directly on the data folder, so no level gate applies. Its field list holds
// one row for each entry in Reminders::fields, and the subject starts as the default of notice 0.
void TstLoansWindow::templatesForAdministrator()
{
    LoansEnv env;
    ReminderTemplatesDialog d(DataFolder(env.fixture.dataDir()), env.messages);
    QCOMPARE(d.fieldList()->count(), Reminders::fields().size());
    QCOMPARE(d.subject()->text(), Reminders::defaultTemplate(0).subject);
    d.notice()->setCurrentIndex(3);
    d.subject()->setText(QStringLiteral("Last call, {borrower}"));
    d.body()->setPlainText(QStringLiteral("{borower}: {documents}"));
    // The misspelled placeholder makes save fail, and the message quotes it.
    QVERIFY(!d.save());
    QVERIFY(env.messages.lastText().contains(QStringLiteral("{borower}")));
    d.body()->setPlainText(QStringLiteral("{borrower}: {documents}"));
    // Switching to notice 0 and back must keep the unsaved body of notice 3.
    d.notice()->setCurrentIndex(0);
    d.notice()->setCurrentIndex(3);
    QCOMPARE(d.body()->toPlainText(), QStringLiteral("{borrower}: {documents}"));
    d.sender()->setText(QStringLiteral("loans@example.org"));
    // Saving writes both the templates and the sender address into the Users database; they are
    // read back through a new handle.
    QVERIFY(d.save());
    const auto users = DataFolder(env.fixture.dataDir()).open(Catalog::DatabaseId::Users);
    QCOMPARE(Reminders::templates(*users)[3].subject, QStringLiteral("Last call, {borrower}"));
    QCOMPARE(Reminders::senderAddress(*users), QStringLiteral("loans@example.org"));
}

QTEST_MAIN(TstLoansWindow)
#include "tst_loanswindow.moc"
