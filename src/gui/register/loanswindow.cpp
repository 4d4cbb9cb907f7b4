// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/register/loanswindow.h"
#include "data/db/database.h"
#include "data/settings/messages.h"
#include "data/settings/runstate.h"
#include "data/users/gates.h"
#include "gui/common/waitcursor.h"

#include <QColor>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Caption of every message box this window raises, so the ones from reload, writeReminders and
// editTemplates all carry the same title.
const QString kTitle = QStringLiteral("Loans");

// Column order must match the header labels and the widest[] samples in the constructor;
// ColumnCount sizes both, so a new column needs all three changed together.
enum Column { Name, FileNumber, Lent, Due, Overdue, Sent, EMail, Company, Telephone, ColumnCount };
// EntryRole is set only on document rows and holds the entry id. BorrowerRole is set on both
// borrower and document rows and holds the index into m_borrowers, so any selected row leads back
// to its borrower.
enum Role { EntryRole = Qt::UserRole, BorrowerRole };

// The mnemonic in text (the letter after &) moves the focus to buddy.
QLabel *buddyLabel(const QString &text, QWidget *buddy)
{
    auto *l = new QLabel(text);
    l->setBuddy(buddy);
    return l;
}

// Positive counts are days overdue, zero is the due day, negative counts are days left. Examples:
// 1 gives "1 day overdue", 3 gives "3 days overdue", -1 gives "1 day left", -5 gives "5 days
// left".
QString daysWords(int days)
{
    if (days > 0)
        return days == 1 ? QStringLiteral("1 day overdue") : QStringLiteral("%1 days overdue").arg(days);
    if (days == 0)
        return QStringLiteral("due today");
    return days == -1 ? QStringLiteral("1 day left") : QStringLiteral("%1 days left").arg(-days);
}

// The count of reminders, followed by the notice and date of the list's last element. Two
// reminders give "2 (last: <notice>, <date>)". The time is turned into local time before its date
// is taken, so a reminder sent near midnight shows the local calendar day.
QString sentWords(const QList<Loans::Sent> &sent)
{
    if (sent.isEmpty())
        return QStringLiteral("none");
    const Loans::Sent &last = sent.last();
    return QStringLiteral("%1 (last: %2, %3)")
        .arg(sent.size())
        .arg(Loans::noticeName(last.notice), Loans::dateText(last.at.toLocalTime().date()));
}

// simplified() turns runs of whitespace, line breaks included, into single spaces and trims both
// ends, so a company written on several lines fits one row.
QString oneLine(const QString &text)
{
    return text.simplified();
}

} // namespace

// m_today starts as the current date; setToday can replace it, and every day count in fill is
// measured from it.
LoansWindow::LoansWindow(const RunState &state, Messages &messages, QWidget *parent)
    : QDialog(parent), m_state(state), m_messages(messages), m_today(QDate::currentDate())
{
    setObjectName(QStringLiteral("Loans"));
    setWindowTitle(kTitle);

    m_filter = new QComboBox(this);
    m_filter->setObjectName(QStringLiteral("LoansFilter"));
    m_filter->setAccessibleName(QStringLiteral("Show"));
    // Each item carries its Loans::Filter kind as int data, which fill reads back through
    // currentData(). Overdue is added first and so is selected at the start.
    m_filter->addItem(QStringLiteral("Overdue"), int(Loans::Filter::Overdue));
    m_filter->addItem(QStringLiteral("Due within"), int(Loans::Filter::DueWithin));
    m_filter->addItem(QStringLiteral("All"), int(Loans::Filter::All));
    m_days = new QSpinBox(this);
    m_days->setObjectName(QStringLiteral("LoansDays"));
    m_days->setAccessibleName(QStringLiteral("Days"));
    // The spin box only counts when the filter is "Due within". It takes 0 to 365 days and starts
    // at 7.
    m_days->setRange(0, 365);
    m_days->setValue(7);
    m_days->setSuffix(QStringLiteral(" days"));
    // The first filter, Overdue, has no use for days, so the spin box starts disabled; the
    // filter's handler enables it for DueWithin.
    m_days->setEnabled(false);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("LoansList"));
    m_list->setAccessibleName(QStringLiteral("Loans by borrower"));
    m_list->setColumnCount(ColumnCount);
    m_list->setHeaderLabels({QStringLiteral("Borrower / Document"), QStringLiteral("File No."), QStringLiteral("Lent"),
                             QStringLiteral("Due Back"), QStringLiteral("Overdue"), QStringLiteral("Reminders Sent"),
                             QStringLiteral("E-Mail"), QStringLiteral("Company"), QStringLiteral("Telephone")});
    // Extended selection lets several borrowers be chosen for one batch of reminders.
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setUniformRowHeights(true);
    m_list->setAlternatingRowColors(true);
    m_list->header()->setSectionResizeMode(QHeaderView::Interactive);
    m_list->header()->setStretchLastSection(true);
    m_list->setAllColumnsShowFocus(true);
    // Each column as wide as the longest text it usually holds.
    const QFontMetrics fm(m_list->font());
    // The width of each sample plus three average characters of padding sets the column's starting
    // width. The Name column also gets the tree indentation, because its document rows sit one
    // level in.
    const char *widest[ColumnCount] = {"Borrower / Document title of some length", "10 documents", "00 Mmm 0000",
                                       "00 Mmm 0000", "up to 000 days overdue",
                                       "3 (last: Second notice, 00 Mmm 0000)", "someone@example.org",
                                       "Company of the borrower", "01234 567 890"};
    for (int c = 0; c < ColumnCount; ++c)
        m_list->setColumnWidth(c, fm.horizontalAdvance(QLatin1String(widest[c])) + fm.averageCharWidth() * 3
                                      + (c == Name ? m_list->indentation() : 0));

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("LoansSummary"));

    m_write = new QPushButton(QStringLiteral("&Write Reminder"), this);
    m_write->setObjectName(QStringLiteral("WriteReminder"));
    m_write->setAccessibleName(QStringLiteral("Write Reminder"));
    m_write->setToolTip(QStringLiteral("Open a reminder to each selected borrower in your mail program"));
    m_files = new QPushButton(QStringLiteral("Save as &Files..."), this);
    m_files->setObjectName(QStringLiteral("SaveReminders"));
    m_files->setAccessibleName(QStringLiteral("Save as Files"));
    m_files->setToolTip(QStringLiteral("Save a reminder to each selected borrower as an .eml file in a folder"));
    m_templates = new QPushButton(QStringLiteral("&Templates..."), this);
    m_templates->setObjectName(QStringLiteral("ReminderTemplates"));
    m_templates->setAccessibleName(QStringLiteral("Templates"));
    m_templates->setToolTip(QStringLiteral("The wording of each notice (Administrator)"));
    m_goTo = new QPushButton(QStringLiteral("&Go to Entry"), this);
    m_goTo->setObjectName(QStringLiteral("GoToEntry"));
    m_goTo->setAccessibleName(QStringLiteral("Go to Entry"));
    auto *close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("CloseLoans"));
    close->setAccessibleName(QStringLiteral("Close"));
    // With no auto-default button in the dialog, Return in the list reaches itemActivated and is
    // not taken by a button.
    for (QPushButton *b : {m_write, m_files, m_templates, m_goTo, close})
        b->setAutoDefault(false);

    auto *filters = new QHBoxLayout;
    filters->addWidget(buddyLabel(QStringLiteral("S&how:"), m_filter));
    filters->addWidget(m_filter);
    filters->addWidget(buddyLabel(QStringLiteral("&Days:"), m_days));
    filters->addWidget(m_days);
    filters->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_write);
    buttons->addWidget(m_files);
    buttons->addWidget(m_templates);
    buttons->addStretch(1);
    buttons->addWidget(m_goTo);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(buddyLabel(QStringLiteral("&Loans:"), m_list));
    layout->addWidget(m_list, 1);
    layout->addWidget(m_summary);
    layout->addLayout(buttons);

    // A change of filter enables the days only for DueWithin, then filters the loans already read
    // again; the register is not read again.
    connect(m_filter, &QComboBox::currentIndexChanged, this, [this] {
        m_days->setEnabled(m_filter->currentData().toInt() == Loans::Filter::DueWithin);
        fill();
    });
    // A change of days filters the loans in memory again, like a change of filter.
    connect(m_days, &QSpinBox::valueChanged, this, [this] { fill(); });
    // Activating a borrower row opens or closes it; activating a document row chooses its entry
    // and closes the window (see goToEntry).
    connect(m_list, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) { goToEntry(item); });
    connect(m_goTo, &QPushButton::clicked, this, [this] { goToEntry(m_list->currentItem()); });
    connect(m_write, &QPushButton::clicked, this, [this] { writeReminders(false); });
    connect(m_files, &QPushButton::clicked, this, [this] { writeReminders(true); });
    connect(m_templates, &QPushButton::clicked, this, &LoansWindow::editTemplates);
    // Close rejects, and showLoans only moves to an entry when exec returns Accepted.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    resize(1240, 580);
    // The first read and fill happen before the list takes the focus, so the keyboard starts on
    // the filled list.
    reload();
    m_list->setFocus(Qt::OtherFocusReason);
}

// Only the displayed rows are rebuilt: the loans are not read again, but every overdue count and
// next notice is worked out from the new day.
void LoansWindow::setToday(const QDate &today)
{
    m_today = today;
    fill();
}

// The register is read again from the data folder and the result shown through fill; a read error
// leaves an empty list.
void LoansWindow::reload()
{
    // The wait cursor stays for the whole method, fill included.
    WaitCursor wait;
    try {
        // The register is opened just for this read; the handle goes out of scope at the end of
        // the try block.
        const auto reg = m_state.dataFolder().open(Catalog::DatabaseId::Register);
        m_loans = Loans::read(*reg);
    } catch (const DbError &e) {
        // Loans from an earlier read are dropped, so a failed read never shows outdated rows.
        m_loans.clear();
        // The normal cursor comes back before the message box, which would otherwise open under
        // the busy cursor.
        restoreNormalCursor();
        m_messages.inform(QStringLiteral("The loans cannot be read. %1").arg(e.message()), kTitle, this);
    }
    // Runs on both paths, so after a failure the list is empty and the summary counts zero.
    fill();
}

void LoansWindow::fill()
{
    Loans::Filter filter;
    // The filter kind comes from the combo box's item data and the days from the spin box;
    // Loans::borrowers applies both for m_today.
    filter.kind = Loans::Filter::Kind(m_filter->currentData().toInt());
    filter.days = m_days->value();
    // m_borrowers is replaced here, so the BorrowerRole indices of the old rows are no longer
    // valid; the rows are rebuilt right after.
    m_borrowers = Loans::borrowers(m_loans, filter, m_today);

    // Which borrowers were open and selected stay so.
    QSet<QString> selected;
    // A selected document row counts for its borrower. The key is the name and the shown e-mail
    // text joined by a line break. For a borrower without a usable address that text is the
    // placeholder, so two such borrowers with the same name share a key.
    for (QTreeWidgetItem *i : m_list->selectedItems()) {
        QTreeWidgetItem *top = i->parent() ? i->parent() : i;
        selected.insert(top->text(Name) + QLatin1Char('\n') + top->text(EMail));
    }
    // Repainting is off while the tree is cleared and rebuilt, so the rows are not drawn one by
    // one.
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    QList<QTreeWidgetItem *> tops;
    tops.reserve(m_borrowers.size());
    // Totals for the summary: documents listed, borrowers without a usable address, and overdue
    // documents.
    int documents = 0, noAddress = 0, overdue = 0;
    for (int b = 0; b < m_borrowers.size(); ++b) {
        const Loans::Borrower &br = m_borrowers[b];
        auto *top = new QTreeWidgetItem;
        const bool usable = Mail::isUsableAddress(br.email);
        if (!usable)
            ++noAddress;
        top->setText(Name, br.name);
        // One loan gives "1 document", three give "3 documents".
        top->setText(FileNumber, br.loans.size() == 1 ? QStringLiteral("1 document")
                                                       : QStringLiteral("%1 documents").arg(br.loans.size()));
        // Only a positive maximum is shown; 4 gives "up to 4 days overdue", and a borrower with
        // nothing overdue gets an empty cell.
        const int most = br.mostDaysOverdue(m_today);
        top->setText(Overdue, most > 0 ? QStringLiteral("up to %1").arg(daysWords(most)) : QString());
        // On the borrower row the Sent column shows the notice due next, as Loans works it out for
        // m_today, not the reminders already sent.
        top->setText(Sent, QStringLiteral("next: %1").arg(Loans::noticeName(br.noticeDue(m_today))));
        // A usable address is shown as it is; otherwise the cell shows "(no e-mail address)" or
        // "(unusable: ...)" with the address kept.
        top->setText(EMail, usable ? br.email
                                   : br.email.isEmpty() ? QStringLiteral("(no e-mail address)")
                                                        : QStringLiteral("(unusable: %1)").arg(br.email));
        top->setText(Company, oneLine(br.company));
        top->setText(Telephone, br.telephone);
        // The index into m_borrowers, which selectedBorrowers reads back.
        top->setData(Name, BorrowerRole, b);
        QFont bold = top->font(Name);
        bold.setBold(true);
        top->setFont(Name, bold);
        QList<QTreeWidgetItem *> children;
        children.reserve(br.loans.size());
        for (const Loans::Loan &l : br.loans) {
            auto *item = new QTreeWidgetItem;
            item->setText(Name, l.title);
            item->setText(FileNumber, l.fileNumber);
            // A lent date that is not valid falls back to lentText, the lent date as it was typed.
            item->setText(Lent, l.lent.isValid() ? Loans::dateText(l.lent) : l.lentText);
            // A loan without a due date shows "(none)" and no overdue text.
            item->setText(Due, l.hasDue() ? Loans::dateText(l.due) : QStringLiteral("(none)"));
            item->setText(Overdue, l.hasDue() ? daysWords(l.daysOverdue(m_today)) : QString());
            item->setText(Sent, sentWords(l.sent));
            // Only document rows carry an entry id; goToEntry reads it.
            item->setData(Name, EntryRole, l.entry);
            item->setData(Name, BorrowerRole, b);
            // Overdue is counted per document, so a borrower with two late loans adds 2 to the
            // summary; those cells are drawn in red.
            if (l.isOverdue(m_today)) {
                ++overdue;
                item->setForeground(Overdue, QColor(0xa0, 0, 0));
            }
            children.append(item);
            ++documents;
        }
        top->addChildren(children);
        tops.append(top);
    }
    m_list->addTopLevelItems(tops);
    // Every borrower is expanded after each fill; rows a user closed are open again.
    m_list->expandAll();
    // The saved selection is applied again by key. If several borrowers share a key, all of them
    // are selected.
    if (!selected.isEmpty()) {
        for (QTreeWidgetItem *top : tops) {
            if (selected.contains(top->text(Name) + QLatin1Char('\n') + top->text(EMail)))
                top->setSelected(true);
        }
    }
    // NoUpdate moves the current item without changing the selection just restored. The current
    // item is the first selected row, or else the first borrower.
    if (!tops.isEmpty())
        m_list->setCurrentItem(m_list->selectedItems().isEmpty() ? tops.first() : m_list->selectedItems().first(), 0,
                               QItemSelectionModel::NoUpdate);
    m_list->setUpdatesEnabled(true);

    // For 2 borrowers, 3 documents and 1 overdue the text reads "2 borrowers, 3 documents on loan,
    // 1 overdue".
    QString text = QStringLiteral("%1 %2, %3 %4 on loan, %5 overdue")
                       .arg(m_borrowers.size())
                       .arg(m_borrowers.size() == 1 ? QStringLiteral("borrower") : QStringLiteral("borrowers"))
                       .arg(documents)
                       .arg(documents == 1 ? QStringLiteral("document") : QStringLiteral("documents"))
                       .arg(overdue);
    if (noAddress > 0)
        text += QStringLiteral("; %1 without an e-mail address").arg(noAddress);
    m_summary->setText(text);
    // A screen reader announces the same totals as the label shows.
    m_summary->setAccessibleName(text);
    // Writing, saving and Go to Entry need at least one borrower shown; Templates is always
    // enabled.
    const bool any = !m_borrowers.isEmpty();
    m_write->setEnabled(any);
    m_files->setEnabled(any);
    m_goTo->setEnabled(any);
}

// The selected rows, or the current row when nothing is selected, are mapped to borrower indices
// through BorrowerRole. Each borrower appears once even when its row and its documents are all
// selected. The result is sorted, so selecting a document of borrower 2 and then borrower 0 gives
// [0, 2].
QList<int> LoansWindow::selectedBorrowers() const
{
    QList<int> out;
    QList<QTreeWidgetItem *> items = m_list->selectedItems();
    if (items.isEmpty() && m_list->currentItem())
        items << m_list->currentItem();
    for (QTreeWidgetItem *i : items) {
        const int b = i->data(Name, BorrowerRole).toInt();
        if (!out.contains(b))
            out << b;
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Null is ignored and borrower rows only open or close. A document row sets m_chosen, and the
// window is accepted only for an id above zero; otherwise it stays open.
void LoansWindow::goToEntry(QTreeWidgetItem *item)
{
    if (!item)
        return;
    if (!item->parent()) {
        item->setExpanded(!item->isExpanded());
        return;
    }
    m_chosen = item->data(Name, EntryRole).toLongLong();
    if (m_chosen > 0)
        accept();
}

// An injected chooser answers instead of the dialog. Otherwise the dialog starts in the Documents
// folder, or in the home folder when that has no path. An empty string means the user cancelled.
QString LoansWindow::chooseFolder()
{
    if (m_chooseFolder)
        return m_chooseFolder();
    QString start = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (start.isEmpty())
        start = QDir::homePath();
    return QFileDialog::getExistingDirectory(this, QStringLiteral("Save the Reminders in"), start);
}

// Composes one batch for the selected borrowers. Each message goes to the mail program in turn and
// is recorded. Whatever is left can go to .eml files, and one report at the end tells what
// happened.
void LoansWindow::writeReminders(bool toFiles)
{
    const QList<int> chosen = selectedBorrowers();
    // Also reached when the list is empty, because selectedBorrowers then finds neither a
    // selection nor a current item.
    if (chosen.isEmpty()) {
        m_messages.inform(QStringLiteral("Choose a borrower first."), kTitle, this);
        return;
    }
    QList<Loans::Borrower> borrowers;
    // QList::value returns a default Borrower for an index outside m_borrowers.
    for (int b : chosen)
        borrowers << m_borrowers.value(b);

    Reminders::Batch batch;
    // One register handle serves the whole batch: the records of mail hand-overs and the file
    // writing. It is released only before the reload.
    std::unique_ptr<Database> reg;
    try {
        WaitCursor wait;
        reg = m_state.dataFolder().open(Catalog::DatabaseId::Register);
        // An error opening the register or composing the batch stops everything before any message
        // leaves.
        batch = Reminders::compose(borrowers, Reminders::wording(m_state.dataFolder()), m_today);
    } catch (const DbError &e) {
        m_messages.inform(QStringLiteral("The reminders cannot be written. %1").arg(e.message()), kTitle, this);
        return;
    }

    QStringList report;
    int handed = 0;
    // Messages are taken off the front as the mail program accepts them. What is still here when
    // the loop stops is what the file step can save.
    QList<Reminders::Message> remaining = batch.messages;
    if (!toFiles) {
        while (!remaining.isEmpty()) {
            // A mail program that stays open with the message counts as
            // having it after a few seconds.
            const Reminders::HandOver h = [&] {
                WaitCursor wait;
                return Reminders::toMailProgram(remaining.first(), 10000);
            }();
            // A message the mail program took is counted as handed even when recording it fails;
            // that failure is added to the report, and the loop goes on.
            if (h.handed == Reminders::Handed::Yes) {
                try {
                    Reminders::record(*reg, {remaining.first()}, {QStringLiteral("mail program")});
                } catch (const DbError &e) {
                    report << QStringLiteral("The reminder to %1 went to the mail program but cannot be recorded: %2")
                                  .arg(remaining.first().borrower.name, e.message());
                }
                ++handed;
                remaining.removeFirst();
                continue;
            }
            // No mail program, and the user agrees: the current message and every later one go to
            // files. If the user declines, the loop stops and those messages are neither sent nor
            // reported.
            if (h.handed == Reminders::Handed::NoMailProgram
                && m_messages.confirm(QStringLiteral("No mail program is set up on this computer (%1).\n\n"
                                                     "Save the %2 as .eml files in a folder instead?")
                                          .arg(h.detail,
                                               remaining.size() == 1 ? QStringLiteral("reminder")
                                                                     : QStringLiteral("%1 reminders").arg(remaining.size())),
                                      kTitle, this)) {
                toFiles = true;
            } else if (h.handed == Reminders::Handed::Failed) {
                report << QStringLiteral("The mail program did not take the reminder to %1: %2.")
                              .arg(remaining.first().borrower.name, h.detail);
            }
            // Any result other than a hand-over ends the loop, so no later message is tried.
            break;
        }
        // The count of hand-overs is put first in the report, ahead of any failures.
        if (handed > 0)
            report.prepend(handed == 1 ? QStringLiteral("1 reminder was opened in your mail program.")
                                       : QStringLiteral("%1 reminders were opened in your mail program.").arg(handed));
    }
    // Reached when files were asked for from the start (remaining is then the whole batch) or
    // after the switch above.
    if (toFiles && !remaining.isEmpty()) {
        const QString folder = chooseFolder();
        // A cancelled folder choice writes nothing and adds no line to the report.
        if (!folder.isEmpty()) {
            try {
                WaitCursor wait;
                // The report counts the names writeFiles returns.
                const QStringList written = Reminders::writeFiles(*reg, remaining, folder, m_today);
                report << QStringLiteral("%1 %2 saved in %3.")
                              .arg(written.size())
                              .arg(written.size() == 1 ? QStringLiteral("reminder was") : QStringLiteral("reminders were"),
                                   QDir::toNativeSeparators(folder));
            } catch (const DbError &e) {
                report << QStringLiteral("No reminder was saved. %1").arg(e.message());
            }
        }
    }
    // Borrowers the batch left out for lack of an address are listed one per line, with the
    // unusable address in parentheses when there is one.
    if (!batch.withoutAddress.isEmpty()) {
        QStringList names;
        for (const Loans::Borrower &b : batch.withoutAddress)
            names << QStringLiteral("  %1%2").arg(b.name, b.email.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(b.email));
        report << QStringLiteral("No reminder was written for %1, who %2 no usable e-mail address:\n%3")
                      .arg(names.size() == 1 ? QStringLiteral("this borrower") : QStringLiteral("these borrowers"),
                           names.size() == 1 ? QStringLiteral("has") : QStringLiteral("have"), names.join(QLatin1Char('\n')));
    }
    // The register handle is released before reload opens the register again.
    reg.reset();
    // The loans are read again so the list shows the register after the reminders just written and
    // recorded.
    reload();
    // One message box for the whole run, with a blank line between its parts.
    if (!report.isEmpty())
        m_messages.inform(report.join(QStringLiteral("\n\n")), kTitle, this);
}

// The access check runs first. The dialog is built inside try because its constructor reads the
// users database and can throw DbError.
void LoansWindow::editTemplates()
{
    if (!Gates::pass(m_state, m_messages, Gates::Command::ReminderTemplates, this))
        return;
    std::unique_ptr<ReminderTemplatesDialog> d;
    try {
        d = std::make_unique<ReminderTemplatesDialog>(m_state.dataFolder(), m_messages, this);
    } catch (const DbError &e) {
        m_messages.inform(QStringLiteral("The templates cannot be read. %1").arg(e.message()), kTitle, this);
        return;
    }
    d->exec();
}

// --- Templates ---------------------------------------------------------------

ReminderTemplatesDialog::ReminderTemplatesDialog(const DataFolder &folder, Messages &messages, QWidget *parent)
    : QDialog(parent), m_folder(folder), m_messages(messages)
{
    // The constructor lets a DbError from reading the templates escape; editTemplates catches it.
    setObjectName(QStringLiteral("ReminderTemplates"));
    setWindowTitle(QStringLiteral("Reminder Templates"));
    QString sender;
    {
        // The users database is open only within this block, long enough to read the templates and
        // the sender address.
        const auto users = folder.open(Catalog::DatabaseId::Users);
        m_templates = Reminders::templates(*users);
        sender = Reminders::senderAddress(*users);
    }

    m_notice = new QComboBox(this);
    m_notice->setObjectName(QStringLiteral("TemplateNotice"));
    m_notice->setAccessibleName(QStringLiteral("Notice"));
    // One item for each notice, 0 to NoticeCount - 1, added in order, so a combo index equals the
    // notice number used to index m_templates.
    for (int n = 0; n < Loans::NoticeCount; ++n)
        m_notice->addItem(Loans::noticeName(n), n);
    m_subject = new QLineEdit(this);
    m_subject->setObjectName(QStringLiteral("TemplateSubject"));
    m_subject->setAccessibleName(QStringLiteral("Subject"));
    m_body = new QPlainTextEdit(this);
    m_body->setObjectName(QStringLiteral("TemplateBody"));
    m_body->setAccessibleName(QStringLiteral("Text"));
    m_body->setTabChangesFocus(true);
    // The sender field starts with the stored address; save() writes back whatever it holds then,
    // trimmed.
    m_sender = new QLineEdit(sender, this);
    m_sender->setObjectName(QStringLiteral("TemplateSender"));
    m_sender->setAccessibleName(QStringLiteral("Sender address"));
    m_sender->setPlaceholderText(QStringLiteral("none: the mail system fills in the account's"));
    m_fields = new QListWidget(this);
    m_fields->setObjectName(QStringLiteral("TemplateFields"));
    m_fields->setAccessibleName(QStringLiteral("Fields a template may use"));
    m_fields->setWordWrap(true);
    // Each row shows "{name}  meaning", while Qt::UserRole keeps the bare name that gets inserted.
    for (const Reminders::Field &f : Reminders::fields()) {
        auto *item = new QListWidgetItem(QStringLiteral("{%1}  %2").arg(f.name, f.meaning), m_fields);
        item->setData(Qt::UserRole, f.name);
    }
    // A double click or Return puts the field into the text.
    connect(m_fields, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        // The field is inserted at the cursor of the body; fields are never inserted into the
        // subject.
        m_body->insertPlainText(QStringLiteral("{%1}").arg(item->data(Qt::UserRole).toString()));
    });

    auto *buttons = new QDialogButtonBox(this);
    auto *saveButton = buttons->addButton(QStringLiteral("&Save"), QDialogButtonBox::AcceptRole);
    saveButton->setAccessibleName(QStringLiteral("Save"));
    auto *defaults = buttons->addButton(QStringLiteral("&Restore Default"), QDialogButtonBox::ResetRole);
    defaults->setAccessibleName(QStringLiteral("Restore Default"));
    auto *cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setAccessibleName(QStringLiteral("Cancel"));
    // Accept only after a successful save; a failed check leaves the dialog open on the notice at
    // fault.
    connect(saveButton, &QPushButton::clicked, this, [this] {
        if (save())
            accept();
    });
    // Only the notice on screen gets its default subject and text back, in the editors; keep() or
    // save() moves them into m_templates, and nothing is stored before Save.
    connect(defaults, &QPushButton::clicked, this, [this] {
        const Reminders::Template t = Reminders::defaultTemplate(m_shown);
        m_subject->setText(t.subject);
        m_body->setPlainText(t.body);
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *form = new QVBoxLayout;
    auto *top = new QHBoxLayout;
    top->addWidget(buddyLabel(QStringLiteral("&Notice:"), m_notice));
    top->addWidget(m_notice);
    top->addStretch(1);
    form->addLayout(top);
    form->addWidget(buddyLabel(QStringLiteral("S&ubject:"), m_subject));
    form->addWidget(m_subject);
    form->addWidget(buddyLabel(QStringLiteral("&Text:"), m_body));
    form->addWidget(m_body, 1);
    form->addWidget(buddyLabel(QStringLiteral("Sender &address (files and sendmail):"), m_sender));
    form->addWidget(m_sender);
    auto *side = new QVBoxLayout;
    side->addWidget(buddyLabel(QStringLiteral("&Fields (Return puts one in the text):"), m_fields));
    side->addWidget(m_fields, 1);
    auto *columns = new QHBoxLayout;
    // The editors get three parts of the width and the field list two.
    columns->addLayout(form, 3);
    columns->addLayout(side, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addWidget(buttons);

    // showNotice(0) is called directly, because the combo box is already at index 0 and emits no
    // change. m_shown is still -1, so that first keep() does nothing.
    connect(m_notice, &QComboBox::currentIndexChanged, this, [this](int i) { showNotice(i); });
    showNotice(0);
    resize(980, 560);
    m_notice->setFocus(Qt::OtherFocusReason);
}

// Copies the editors into the template of the notice on screen; before the first showNotice
// (m_shown is -1) there is nothing to copy.
void ReminderTemplatesDialog::keep()
{
    if (m_shown < 0)
        return;
    m_templates[m_shown].subject = m_subject->text();
    m_templates[m_shown].body = m_body->toPlainText();
}

void ReminderTemplatesDialog::showNotice(int notice)
{
    // The editors are copied back first, so edits to the notice being left survive the switch.
    keep();
    m_shown = notice;
    m_subject->setText(m_templates[notice].subject);
    m_body->setPlainText(m_templates[notice].body);
}

bool ReminderTemplatesDialog::save()
{
    // Edits to the notice on screen count in the checks below.
    keep();
    for (int n = 0; n < Loans::NoticeCount; ++n) {
        // Subject and body are checked together, joined by a line break. The first notice at fault
        // is put on screen and the check stops there.
        const QStringList unknown = Reminders::unknownFields(m_templates[n].subject + QLatin1Char('\n') + m_templates[n].body);
        if (!unknown.isEmpty()) {
            // Changing the index runs showNotice, which shows that notice's saved text in the
            // editors.
            m_notice->setCurrentIndex(n);
            m_messages.inform(QStringLiteral("The template of the %1 uses {%2}, which is not one of its fields. "
                                             "The fields it may use are listed beside it.")
                                  .arg(Loans::noticeName(n).toLower(), unknown.join(QStringLiteral("}, {"))),
                              windowTitle(), this);
            m_body->setFocus();
            return false;
        }
        // A subject of only spaces is refused; an empty body is accepted.
        if (m_templates[n].subject.trimmed().isEmpty()) {
            m_notice->setCurrentIndex(n);
            m_messages.inform(QStringLiteral("The template of the %1 has no subject.").arg(Loans::noticeName(n).toLower()),
                              windowTitle(), this);
            m_subject->setFocus();
            return false;
        }
    }
    // An empty sender is allowed and is stored empty; anything else must be a usable address.
    const QString sender = m_sender->text().trimmed();
    if (!sender.isEmpty() && !Mail::isUsableAddress(sender)) {
        m_messages.inform(QStringLiteral("%1 is not an e-mail address.").arg(sender), windowTitle(), this);
        m_sender->setFocus();
        return false;
    }
    // Both writes use one open of the users database. An error from either is reported, and the
    // dialog stays open.
    try {
        const auto users = m_folder.open(Catalog::DatabaseId::Users);
        Reminders::saveTemplates(*users, m_templates);
        Reminders::setSenderAddress(*users, sender);
    } catch (const DbError &e) {
        m_messages.inform(QStringLiteral("The templates cannot be saved. %1").arg(e.message()), windowTitle(), this);
        return false;
    }
    return true;
}
