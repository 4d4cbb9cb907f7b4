// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/history/historywindows.h"
#include "data/db/dberror.h"
#include "data/history/registerhistory.h"
#include "data/settings/messages.h"
#include "gui/common/commandguard.h"
#include "gui/common/waitcursor.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Builds the three history windows on RegisterHistory. EntryHistoryDialog reads one entry's
// records once, then fill filters them in memory by the field and user chosen in two combo boxes.
// ChangesDialog reads the register's changes again on each refresh, for a date range and a user.
// RestoreEntryDialog lists the deleted entries and shows the last values of the one chosen. It
// restores that entry after a confirmation, then reads the list again. Helpers in the anonymous
// namespace format times and values, make the lists, size their columns and make the Close
// buttons; reading in the last two dialogs runs inside CommandGuard::run with the manager title.
QString shownTime(const QDateTime &utc)
{
    // Stored times are UTC and are shown in the local zone with one fixed numeric pattern, so
    // every row's time has the same shape.
    return QLocale().toString(utc.toLocalTime(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString shownValue(const QString &value)
{
    // Lines are joined with " / " so a value fits one row; past 200 characters it is cut, e.g. a
    // 250-character note shows its first 200 plus "...".
    QString one = value;
    one.replace(QLatin1Char('\n'), QStringLiteral(" / "));
    return one.size() > 200 ? one.left(200) + QStringLiteral("...") : one;
}

QTreeWidget *recordList(QWidget *parent, const QStringList &headers, const QString &accessibleName)
{
    auto *list = new QTreeWidget(parent);
    // Flat lists with no root decoration, and equal row heights so the view need not measure each
    // row of a long history.
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAlternatingRowColors(true);
    list->setHeaderLabels(headers);
    list->setAccessibleName(accessibleName);
    // Columns keep the widths fitColumns gives them and can be dragged; only the last one takes
    // the spare room.
    list->header()->setSectionResizeMode(QHeaderView::Interactive);
    list->header()->setStretchLastSection(true);
    return list;
}

// Widens the first columns to their texts, measured on the first rows only:
// measuring every row of a long history would cost more than reading it.
void fitColumns(QTreeWidget *list, int columns)
{
    const QFontMetrics fm(list->font());
    const int rows = std::min(list->topLevelItemCount(), 60);
    for (int c = 0; c < columns; ++c) {
        int width = fm.horizontalAdvance(list->headerItem()->text(c));
        for (int r = 0; r < rows; ++r)
            width = std::max(width, fm.horizontalAdvance(list->topLevelItem(r)->text(c)));
        // Each width is the widest of the header and the first 60 rows, plus three average
        // characters of room, capped at 360 pixels; e.g. a widest text of 100 px with 7 px
        // characters gives 121.
        list->setColumnWidth(c, std::min(width + fm.averageCharWidth() * 3, 360));
    }
}

QLabel *buddyLabel(const QString &text, QWidget *buddy)
{
    // The label has no parent here; it gets one when it is added to a layout set on the dialog.
    auto *l = new QLabel(text);
    l->setBuddy(buddy);
    return l;
}

QDialogButtonBox *closeButtons(QDialog *d)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, d);
    // Close emits rejected, so the dialog ends through reject, as it does on Escape.
    QObject::connect(buttons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return buttons;
}

} // namespace

EntryHistoryDialog::EntryHistoryDialog(const DataFolder &folder, qint64 entry, const QString &title, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("EntryHistory"));
    setWindowTitle(QStringLiteral("Entry History"));
    {
        // The wait cursor shows only while the records are read; they are read once for the life
        // of the dialog.
        WaitCursor wait;
        m_records = RegisterHistory::entry(folder, entry);
    }

    auto *heading = new QLabel(QStringLiteral("Entry %1: %2").arg(entry).arg(title), this);
    heading->setAccessibleName(heading->text());
    m_field = new QComboBox(this);
    m_field->setAccessibleName(QStringLiteral("Field"));
    m_user = new QComboBox(this);
    m_user->setAccessibleName(QStringLiteral("User"));
    // Empty data stands for "all": fill treats an empty filter as matching every record.
    m_field->addItem(QStringLiteral("(all fields)"), QString());
    m_user->addItem(QStringLiteral("(all users)"), QString());
    QStringList fields, users;
    for (const History::Record &r : m_records) {
        // Records with no field name get no entry in the field filter, and they pass it only when
        // "(all fields)" is chosen.
        if (!r.field.isEmpty() && !fields.contains(r.field))
            fields << r.field;
        if (!users.contains(r.user))
            users << r.user;
    }
    // Both lists are sorted by raw names; the field combo shows labels but keeps the raw name as
    // its data, which fill matches against.
    std::sort(fields.begin(), fields.end());
    std::sort(users.begin(), users.end());
    for (const QString &f : fields)
        m_field->addItem(RegisterHistory::fieldLabel(Catalog::documentsTable(), f), f);
    for (const QString &u : users)
        m_user->addItem(u, u);

    m_list = recordList(this, {QStringLiteral("When"), QStringLiteral("User"), QStringLiteral("How"),
                               QStringLiteral("Action"), QStringLiteral("Field"), QStringLiteral("Old Value"),
                               QStringLiteral("New Value")},
                        QStringLiteral("Changes of entry %1").arg(entry));
    m_count = new QLabel(this);

    auto *filters = new QHBoxLayout;
    filters->addWidget(buddyLabel(QStringLiteral("&Field:"), m_field));
    filters->addWidget(m_field, 1);
    filters->addWidget(buddyLabel(QStringLiteral("&User:"), m_user));
    filters->addWidget(m_user, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(filters);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_count);
    layout->addWidget(closeButtons(this));
    // Connected only after the combos are filled and m_list exists: adding the first item to an
    // empty combo changes its current index, and fill would then reach a list not yet made.
    connect(m_field, &QComboBox::currentIndexChanged, this, &EntryHistoryDialog::fill);
    connect(m_user, &QComboBox::currentIndexChanged, this, &EntryHistoryDialog::fill);
    resize(900, 480);
    // The first fill is called directly, as no index changes once the signals are connected.
    fill();
    m_list->setFocus();
}

void EntryHistoryDialog::fill()
{
    const QString field = m_field->currentData().toString();
    const QString user = m_user->currentData().toString();
    QList<QTreeWidgetItem *> items;
    for (const History::Record &r : m_records) {
        // A record stays when each filter is either empty or equal to the record's field or user.
        if ((!field.isEmpty() && r.field != field) || (!user.isEmpty() && r.user != user))
            continue;
        items << new QTreeWidgetItem(QStringList{
            shownTime(r.changedAt), r.user, r.via, r.action,
            r.field.isEmpty() ? QString() : RegisterHistory::fieldLabel(r.table, r.field), shownValue(r.oldValue),
            shownValue(r.newValue)});
    }
    m_list->clear();
    m_list->addTopLevelItems(items);
    // Six columns are fitted; the seventh, New Value, stretches over the rest.
    fitColumns(m_list, 6);
    // A first row is made current only when some record passed the filters.
    if (!items.isEmpty())
        m_list->setCurrentItem(items.first());
    // E.g. "3 of 12 changes shown" when 3 of the 12 records read match the filters.
    m_count->setText(QStringLiteral("%1 of %2 changes shown").arg(items.size()).arg(m_records.size()));
    m_count->setAccessibleName(m_count->text());
}

ChangesDialog::ChangesDialog(const DataFolder &folder, Messages &messages, QWidget *parent)
    : QDialog(parent), m_folder(folder), m_messages(messages)
{
    setObjectName(QStringLiteral("Changes"));
    setWindowTitle(QStringLiteral("Changes"));
    const QDate today = QDate::currentDate();
    // The range opens at one month back through today.
    m_from = new QDateEdit(today.addMonths(-1), this);
    m_to = new QDateEdit(today, this);
    for (QDateEdit *d : {m_from, m_to}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    m_from->setAccessibleName(QStringLiteral("From"));
    m_to->setAccessibleName(QStringLiteral("To"));
    m_user = new QComboBox(this);
    m_user->setAccessibleName(QStringLiteral("User"));
    m_user->addItem(QStringLiteral("(all users)"), QString());
    // When the users cannot be read, a message says so, and the dialog still opens with only "(all
    // users)".
    try {
        for (const QString &u : RegisterHistory::users(folder))
            m_user->addItem(u, u);
    } catch (const DbError &e) {
        m_messages.inform(e.message(), Title::manager(), this);
    }
    auto *show = new QPushButton(QStringLiteral("&Show"), this);
    // As the default button, Show is pressed by Enter in a date field.
    show->setDefault(true);
    m_list = recordList(this, {QStringLiteral("When"), QStringLiteral("User"), QStringLiteral("Workstation"),
                               QStringLiteral("How"), QStringLiteral("Action"), QStringLiteral("Table"),
                               QStringLiteral("Entry"), QStringLiteral("Title"), QStringLiteral("Field"),
                               QStringLiteral("Old Value"), QStringLiteral("New Value")},
                        QStringLiteral("Changes of the register"));
    m_count = new QLabel(this);

    auto *filters = new QHBoxLayout;
    filters->addWidget(buddyLabel(QStringLiteral("&From:"), m_from));
    filters->addWidget(m_from);
    filters->addWidget(buddyLabel(QStringLiteral("&To:"), m_to));
    filters->addWidget(m_to);
    filters->addWidget(buddyLabel(QStringLiteral("&User:"), m_user));
    filters->addWidget(m_user, 1);
    filters->addWidget(show);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_count);
    layout->addWidget(closeButtons(this));
    connect(show, &QPushButton::clicked, this, &ChangesDialog::refresh);
    resize(1000, 520);
    refresh();
}

void ChangesDialog::refresh()
{
    History::Filter f;
    f.from = QDateTime(m_from->date(), QTime(0, 0)).toUTC();
    // The end is midnight at the start of the day after To, so all of To is inside. Both ends are
    // local midnights turned into UTC to match the stored times; with From and To both on day D,
    // the range runs from D 00:00 to D+1 00:00 local.
    f.to = QDateTime(m_to->date().addDays(1), QTime(0, 0)).toUTC();
    f.user = m_user->currentData().toString();
    CommandGuard guard(m_messages, this, Title::manager());
    guard.leadText.clear();
    // Reading, building and showing all run inside the guard; if reading throws, the clear below
    // is not reached and the list keeps the rows of the last refresh.
    guard.run([&] {
        WaitCursor wait;
        const QList<History::Record> records = RegisterHistory::changes(m_folder, f);
        QList<QTreeWidgetItem *> items;
        for (const History::Record &r : records) {
            // An entry number of 0 or less is shown as an empty cell.
            items << new QTreeWidgetItem(QStringList{
                shownTime(r.changedAt), r.user, r.workstation, r.via, r.action, r.table,
                r.row > 0 ? QString::number(r.row) : QString(), r.title,
                r.field.isEmpty() ? QString() : RegisterHistory::fieldLabel(r.table, r.field), shownValue(r.oldValue),
                shownValue(r.newValue)});
        }
        m_list->clear();
        m_list->addTopLevelItems(items);
        // Ten of the eleven columns are fitted; New Value stretches.
        fitColumns(m_list, 10);
        m_count->setText(QStringLiteral("%1 changes").arg(items.size()));
        m_count->setAccessibleName(m_count->text());
    });
}

RestoreEntryDialog::RestoreEntryDialog(const DataFolder &folder, Messages &messages, QWidget *parent)
    : QDialog(parent), m_folder(folder), m_messages(messages)
{
    setObjectName(QStringLiteral("RestoreEntry"));
    setWindowTitle(QStringLiteral("Restore Deleted Entry"));
    m_list = recordList(this, {QStringLiteral("Entry"), QStringLiteral("Title"), QStringLiteral("Deleted"),
                               QStringLiteral("By")},
                        QStringLiteral("Deleted entries"));
    m_values = recordList(this, {QStringLiteral("Field"), QStringLiteral("Last Value")},
                          QStringLiteral("Last values of the deleted entry"));
    m_restore = new QPushButton(QStringLiteral("&Restore"), this);
    // Disabled until a deleted entry is current; the selection handler below turns it on and off.
    m_restore->setEnabled(false);
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(m_list);
    split->addWidget(m_values);
    auto *buttons = closeButtons(this);
    buttons->addButton(m_restore, QDialogButtonBox::ActionRole);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(buddyLabel(QStringLiteral("&Deleted entries, newest first:"), m_list));
    layout->addWidget(split, 1);
    layout->addWidget(buttons);
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        m_values->clear();
        m_restore->setEnabled(item != nullptr);
        if (!item)
            return;
        // A row's place in the list is its place in m_rows, because fill adds rows in the order of
        // m_rows.
        const History::DeletedRow &d = m_rows.at(m_list->indexOfTopLevelItem(item));
        // Values follow the catalogue's column order, leaving out columns the deleted row holds no
        // value for and columns whose label is empty.
        for (const Catalog::Column &c : Catalog::documents().columns) {
            const QString name = QString::fromLatin1(c.name);
            if (d.values.contains(name) && *c.label)
                m_values->addTopLevelItem(new QTreeWidgetItem(
                    QStringList{RegisterHistory::fieldLabel(Catalog::documentsTable(), name), shownValue(d.values.value(name))}));
        }
        m_values->resizeColumnToContents(0);
    });
    connect(m_restore, &QPushButton::clicked, this, &RestoreEntryDialog::restoreChosen);
    resize(760, 520);
    fill();
}

void RestoreEntryDialog::fill()
{
    CommandGuard guard(m_messages, this, Title::manager());
    guard.leadText.clear();
    guard.run([&] {
        // m_rows is replaced before the list is rebuilt, so the indices the selection handler uses
        // match the new rows.
        m_rows = RegisterHistory::deletedEntries(m_folder);
        m_list->clear();
        for (const History::DeletedRow &d : m_rows)
            m_list->addTopLevelItem(new QTreeWidgetItem(
                QStringList{QString::number(d.row), d.title, shownTime(d.deletedAt), d.user}));
        m_list->resizeColumnToContents(0);
        m_list->resizeColumnToContents(1);
        // Making the first row current fills the values pane and enables Restore through the
        // selection handler.
        if (m_list->topLevelItemCount() > 0)
            m_list->setCurrentItem(m_list->topLevelItem(0));
    });
}

void RestoreEntryDialog::restoreChosen()
{
    const int i = m_list->indexOfTopLevelItem(m_list->currentItem());
    if (i < 0)
        return;
    // Taken as a copy, since the fill at the end replaces m_rows.
    const History::DeletedRow d = m_rows.at(i);
    // Its objects cannot come back: the history never kept their bytes.
    const QStringList lost = History::notRestored(Catalog::documentsTable(), d);
    // The note on lost objects joins their names with "; " and is added to the question only when
    // something is lost.
    const QString lostText =
        lost.isEmpty() ? QString()
                       : QStringLiteral("\n\nIts object is not brought back, as the history keeps only its name, "
                                        "kind and size: %1. Insert it again from its file if it is still needed.")
                             .arg(lost.join(QStringLiteral("; ")));
    if (!m_messages.confirm(QStringLiteral("Bring back entry %1, \"%2\", with the values it had when it was deleted?")
                                    .arg(d.row)
                                    .arg(d.title)
                                + lostText,
                            Title::manager(), this))
        return;
    CommandGuard guard(m_messages, this, Title::manager());
    guard.run([&] {
        WaitCursor wait;
        // restore returns the entry's number now; it differs from the deleted number when that
        // number is in use, and the message says which case happened.
        const qint64 number = RegisterHistory::restore(m_folder, d.row);
        m_restored = number;
        m_messages.inform((number == d.row ? QStringLiteral("Entry %1 has been restored.").arg(number)
                                           : QStringLiteral("Entry %1 has been restored as entry %2, as its number is "
                                                            "in use.")
                                                 .arg(d.row)
                                                 .arg(number))
                              + (lost.isEmpty() ? QString()
                                                : QStringLiteral(" Its object was not restored: %1.")
                                                      .arg(lost.join(QStringLiteral("; ")))),
                          Title::manager(), this);
    });
    // The list is read again whatever the restore did, so it shows the deleted entries as they now
    // are.
    fill();
}
