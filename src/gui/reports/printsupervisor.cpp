// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/reports/printsupervisor.h"
#include "gui/common/keyfilters.h"
#include "gui/common/accessibility.h"
#include "gui/common/windowgeometry.h"
#include "gui/reports/reportwindow.h"
#include "data/settings/messages.h"
#include "data/settings/runstate.h"
#include "gui/common/waitcursor.h"
#include "gui/common/widgetbinding.h"
#include "data/db/catalog.h"
#include "gui/common/widgetkit.h"
#include "gui/reports/definitionlist.h"
#include "gui/reports/reportfilepicker.h"
#include "data/reports/selectionformula.h"
#include "data/reports/printsequence.h"
#include "data/reports/engine/layout.h"
#include "data/history/history.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace WidgetKit;

namespace {

// The report engine as the print sequence reaches it.
class EngineTarget : public ReportTarget {
public:
    // Adapts the engine to the ReportTarget interface that PrintSequence runs against, passing
    // each call and its arguments straight to the engine; setReportTarget can put another target
    // in its place.
    explicit EngineTarget(ReportEngine &engine) : m_engine(engine) {}
    void setReportFileName(const QString &path) override { m_engine.setReportFileName(path); }
    void setSelectionFormula(const QString &formula) override { m_engine.setSelectionFormula(formula); }
    void setSortFields(int index, const QString &sortField) override { m_engine.setSortFields(index, sortField); }
    void setDestination(int destination) override { m_engine.setDestination(destination); }
    void setWindowTitle(const QString &title) override { m_engine.setWindowTitle(title); }
    void setReportTitle(const QString &title) override { m_engine.setReportTitle(title); }
    void setAction(int action) override { m_engine.setAction(action); }

private:
    ReportEngine &m_engine;
};

// Builds the large centred caption at the top of each tab: the label's own font raised to 18
// points and bold, its text coloured dark blue through the palette.
QLabel *heading(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPointSize(18);
    f.setBold(true);
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, QColor(0, 0, 0x80));
    l->setPalette(pal);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// A null or invalid variant gives an empty string, so the lists' edit text is cleared rather than
// filled from an empty value; any other value is shown through toString().
QString textOf(const QVariant &v)
{
    return v.isNull() || !v.isValid() ? QString() : v.toString();
}

// Builds the column and object name of a search row by putting "0" and the row number after the
// stem, e.g. ("Field", 2) gives "Field02" and ("Find", 4) gives "Find04".
QString columnOfRow(const char *stem, int row)
{
    return QString::fromLatin1(stem) + QStringLiteral("0%1").arg(row);
}

} // namespace

// The members are initialised in their declared order, which the initialisers rely on: m_sequence
// takes m_store, and m_engineTarget wraps m_engine, so both must already exist. m_target starts on
// that engine target.
PrintSupervisor::PrintSupervisor(RunState &state, Messages &messages, QWidget *parent)
    : QDialog(parent), m_state(state), m_messages(messages), m_store(state, messages),
      m_sequence(state, messages, m_store), m_guard(messages, this, Title::manager()),
      m_engineTarget(std::make_unique<EngineTarget>(m_engine)), m_target(m_engineTarget.get())
{
    setObjectName(QStringLiteral("Printing"));
    // Every page's footer names who printed it.
    m_engine.setPrintedBy(state.CurrentUser);
    setWindowTitle(QStringLiteral("Print Supervisor"));
    // No close box, no minimize or maximize buttons; its edges resize it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    KeyFilters::guardAltKeys();
    Accessibility::install();
    stylePage(this);
    // The store's and the sequence's own dialogs open over this window; openStore moves the
    // store's dialogs to the parent window for a while.
    m_store.setDialogParent(this);
    m_sequence.setDialogParent(this);
    // The sequence gets a way to put the normal pointer back, e.g. before it shows a message in
    // the middle of a run.
    m_sequence.normalPointer = [] { restoreNormalCursor(); };
    m_guard.leadText = QStringLiteral("The report definitions could not be updated.");
    // The guard hands its recovery to the store; the lead text above is the first line of its
    // failure messages.
    m_guard.recover = [this] { m_store.recover(); };

    // Must come before the layout below, which takes m_menuBar as the window's menu bar.
    buildMenus();
    QWidget *band = buildHeading();
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("Tabs"));
    m_tabs->setAccessibleName(QStringLiteral("Report definition pages"));
    m_tabs->addTab(buildGeneralTab(), QStringLiteral("General"));
    m_tabs->addTab(buildSearchTab(), QStringLiteral("Search/Order"));
    m_tabs->setCurrentIndex(0);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(6);
    layout->setMenuBar(m_menuBar);
    layout->addWidget(band);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(8, 0, 8, 0);
    body->addWidget(m_tabs);
    layout->addLayout(body, 1);
    // The title and the search values take the room of a larger window;
    // size and place are the user's.
    WindowGeometry::manage(this);

    // Needs every field built by the two tab builders above, since it binds those widgets to the
    // store's columns.
    bindFields();
    connect(&m_store, &ReportStore::shown, this, &PrintSupervisor::showNumber);
    // Called once by hand so the number box is filled before the store's first shown signal.
    showNumber();
}

PrintSupervisor::~PrintSupervisor() = default;

void PrintSupervisor::setReportTarget(ReportTarget *target)
{
    // A null target puts the engine back, so m_target never stays null.
    m_target = target ? target : m_engineTarget.get();
}

void PrintSupervisor::buildMenus()
{
    m_menuBar = new QMenuBar(this);
    // Each command gets its key with window-wide context, so the keys work from any widget in the
    // window, not only while the menu has focus.
    auto add = [this](QMenu *menu, const QString &text, const QKeySequence &key, void (PrintSupervisor::*slot)()) {
        QAction *a = menu->addAction(text);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    QMenu *file = m_menuBar->addMenu(QStringLiteral("&File"));
    add(file, QStringLiteral("&Close"), QKeySequence(Qt::CTRL | Qt::Key_E), &PrintSupervisor::closeWindow);
    QMenu *entries = m_menuBar->addMenu(QStringLiteral("&Entries"));
    add(entries, QStringLiteral("&Add Entry"), QKeySequence(Qt::CTRL | Qt::Key_A), &PrintSupervisor::addEntry);
    entries->addSeparator();
    add(entries, QStringLiteral("&Previous Entry"), QKeySequence(Qt::CTRL | Qt::Key_P),
        &PrintSupervisor::previousEntry);
    add(entries, QStringLiteral("&Next Entry"), QKeySequence(Qt::CTRL | Qt::Key_N), &PrintSupervisor::nextEntry);
    entries->addSeparator();
    add(entries, QStringLiteral("&Delete Entry"), QKeySequence(Qt::CTRL | Qt::Key_D), &PrintSupervisor::deleteEntry);
    entries->addSeparator();
    add(entries, QStringLiteral("&List Available Reports"), QKeySequence(Qt::CTRL | Qt::Key_L),
        &PrintSupervisor::listReports);
}

QWidget *PrintSupervisor::buildHeading()
{
    auto *band = new HeaderBand(this);
    // Kept so openStore can set the band's picture when the window is opened.
    m_band = band;
    band->setObjectName(QStringLiteral("HeadingBand"));
    auto *row = new QHBoxLayout(band);
    row->setContentsMargins(12, 2, 12, 2);
    m_add = new QLabel(QStringLiteral("Add"), band);
    m_add->setObjectName(QStringLiteral("AddLabel"));
    QFont f = m_add->font();
    f.setPointSize(11);
    f.setBold(true);
    m_add->setFont(f);
    m_add->setAlignment(Qt::AlignCenter);
    // White on a transparent background so the label reads over the band's picture.
    m_add->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    m_add->setCursor(Qt::PointingHandCursor);
    m_add->setAccessibleName(QStringLiteral("Add"));
    m_add->setAccessibleDescription(QStringLiteral("Adds a report definition"));
    // The label acts as a button: a click runs the same command as Ctrl+A.
    KeyFilters::OnClick::install(m_add, [this] { addEntry(); });
    m_add->setToolTip(QStringLiteral("Add a report definition (Ctrl+A)"));
    row->addStretch(1);
    row->addWidget(m_add);
    row->addStretch(1);
    return band;
}

QWidget *PrintSupervisor::buildGeneralTab()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("GeneralTab"));
    stylePage(page);
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(14, 10, 14, 8);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(8);

    grid->addWidget(heading(QStringLiteral("Pellory"), page), 0, 0, 1, 4);

    m_number = new QLineEdit(page);
    m_number->setObjectName(QStringLiteral("Number"));
    // Disabled so the number can't be edited; the palette below keeps its disabled text dark
    // instead of the usual greyed colour.
    m_number->setEnabled(false);
    m_number->setAlignment(Qt::AlignCenter);
    // Never editable, but read as easily as any other field.
    QPalette numberColours = m_number->palette();
    numberColours.setColor(QPalette::Disabled, QPalette::Text, QColor(0x20, 0x20, 0x20));
    m_number->setPalette(numberColours);
    QFont numberFont = m_number->font();
    numberFont.setBold(true);
    m_number->setFont(numberFont);
    // Wide enough for ten digits in the bold font, plus 16 pixels for the frame and margins.
    m_number->setFixedWidth(QFontMetrics(m_number->font()).horizontalAdvance(QStringLiteral("0000000000")) + 16);
    grid->addWidget(m_number, 1, 1, Qt::AlignLeft);

    const QString table = ReportStore::table();
    QLabel *reportLabel = label(QStringLiteral("Report"), page);
    m_report = new QLineEdit(page);
    m_report->setObjectName(QStringLiteral("Report_Type"));
    m_report->setAccessibleName(QStringLiteral("Report"));
    m_report->setToolTip(QStringLiteral("Click to choose the report layout file"));
    m_report->setCursor(Qt::PointingHandCursor);
    // The length limit comes from the catalog's size for the Report_Type column of the definitions
    // table.
    WidgetBinding::setFieldLimit(m_report, Catalog::limit(table, QStringLiteral("Report_Type")));
    KeyFilters::DiscardAllKeys::install(m_report);
    // Set by the report file picker only: read-only, and announced so.
    m_report->setReadOnly(true);
    // The field lists follow the chosen layout, but only once openStore has set m_fieldsLoaded;
    // before that, text set here does not reload them.
    connect(m_report, &QLineEdit::textChanged, this, [this] {
        if (m_fieldsLoaded)
            loadFieldNames();
    });
    KeyFilters::OnClick::install(m_report, [this] { pickReportFile(); });
    reportLabel->setBuddy(m_report);
    // Room for about 46 average characters plus 12 pixels of frame; the title box takes its width
    // from the same grid column.
    const int fieldWidth = QFontMetrics(m_report->font()).averageCharWidth() * 46 + 12;
    m_report->setMinimumWidth(fieldWidth);
    m_more = new QPushButton(QStringLiteral("&More >"), page);
    m_more->setObjectName(QStringLiteral("More"));
    m_more->setToolTip(QStringLiteral("List Available Reports"));
    connect(m_more, &QPushButton::clicked, this, &PrintSupervisor::pickReportFile);
    // A key on the field opens the picker as the More button does.
    openWithListKey(m_report, m_more);
    grid->addWidget(reportLabel, 2, 0);
    grid->addWidget(m_report, 2, 1);
    grid->addWidget(m_more, 2, 2);

    QLabel *titleLabel = label(QStringLiteral("Report Title"), page);
    titleLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // A text edit three lines high that the grid row can make taller (row 3 is given the stretch).
    m_title = growingTextEdit(page, 3);
    m_title->setObjectName(QStringLiteral("Report_Title"));
    m_title->setAccessibleName(QStringLiteral("Report Title"));
    m_title->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_title->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves on to the next field instead of being typed into the title.
    m_title->setTabChangesFocus(true);
    const int titleLimit = Catalog::limit(table, QStringLiteral("Report_Title"));
    // The one limit is used twice: the key filter stops typing past it and the binding applies it
    // to values put in from the store.
    KeyFilters::PlainTextLimit::install(m_title, titleLimit);
    WidgetBinding::setFieldLimit(m_title, titleLimit);
    titleLabel->setBuddy(m_title);
    m_list = pictureButton(Picture::Pick, QStringLiteral("View Existing Reports"), page);
    m_list->setObjectName(QStringLiteral("ViewExisting"));
    m_list->setIconSize(QSize(20, 20));
    connect(m_list, &QToolButton::clicked, this, &PrintSupervisor::listReports);
    openWithListKey(m_title, m_list);
    grid->addWidget(titleLabel, 3, 0);
    grid->addWidget(m_title, 3, 1);
    grid->addWidget(m_list, 3, 2, Qt::AlignLeft | Qt::AlignTop);

    m_print = new QPushButton(QStringLiteral("&Print"), page);
    m_print->setObjectName(QStringLiteral("Print"));
    m_print->setToolTip(QStringLiteral("Print Selected Report"));
    connect(m_print, &QPushButton::clicked, this, &PrintSupervisor::printReport);
    m_close = new QPushButton(QStringLiteral("&Close"), page);
    m_close->setObjectName(QStringLiteral("Close"));
    m_close->setToolTip(QStringLiteral("Close Report Window"));
    connect(m_close, &QPushButton::clicked, this, &PrintSupervisor::closeWindow);
    // Neither button becomes the default, so Enter in a field does not print or close.
    for (QPushButton *b : {m_print, m_close}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(90);
    }
    m_more->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_print);
    buttons->addSpacing(12);
    buttons->addWidget(m_close);
    buttons->addStretch(1);
    grid->addLayout(buttons, 4, 0, 1, 4);

    m_previous = pictureButton(Picture::Previous, QStringLiteral("Previous Entry"), page);
    m_previous->setObjectName(QStringLiteral("PreviousArrow"));
    m_next = pictureButton(Picture::Next, QStringLiteral("Next Entry"), page);
    m_next->setObjectName(QStringLiteral("NextArrow"));
    for (QToolButton *b : {m_previous, m_next}) {
        b->setIconSize(QSize(24, 24));
        b->setAutoRaise(true);
    }
    // No stop of the Tab key: the Entries menu's keys run them.
    m_previous->setAccessibleDescription(QKeySequence(Qt::CTRL | Qt::Key_P).toString(QKeySequence::NativeText));
    m_next->setAccessibleDescription(QKeySequence(Qt::CTRL | Qt::Key_N).toString(QKeySequence::NativeText));
    connect(m_previous, &QToolButton::clicked, this, &PrintSupervisor::previousEntry);
    connect(m_next, &QToolButton::clicked, this, &PrintSupervisor::nextEntry);
    auto *arrows = new QHBoxLayout;
    arrows->addWidget(m_previous);
    arrows->addStretch(1);
    arrows->addWidget(m_next);
    grid->addLayout(arrows, 5, 0, 1, 4);
    grid->setRowStretch(3, 1); // the title takes the height a larger window gives
    grid->setColumnStretch(3, 1);

    // Both fields would otherwise keep Ctrl+A and other menu keys for their own editing.
    watchShortcuts(m_report);
    watchShortcuts(m_title);
    return page;
}

// Makes a search-tab list created without a parent; the caller gives it one. name is its object
// name and column the definitions-table column whose limit cuts its text.
QComboBox *PrintSupervisor::makeList(const QString &name, const QString &accessibleName, const QString &column)
{
    auto *box = new QComboBox;
    box->setObjectName(name);
    box->setEditable(true);
    // Text put into the edit line never becomes a new item of the list.
    box->setInsertPolicy(QComboBox::NoInsert);
    // No completer, so no text is filled in from the items while a key is being read.
    box->setCompleter(nullptr);
    box->setMaxVisibleItems(16);
    // Rows drawn as in the program's other lists, not as menu entries.
    box->setItemDelegate(new QStyledItemDelegate(box));
    box->setAccessibleName(accessibleName);
    QLineEdit *edit = box->lineEdit();
    edit->setAccessibleName(accessibleName);
    // Chosen from the list only, by the mouse or the keys; nothing can be
    // typed into it.
    KeyFilters::ChoiceByKeys::install(box);
    // A click anywhere on the field opens the list.
    edit->setCursor(Qt::ArrowCursor);
    KeyFilters::ClickOpensList::install(box);
    // Cut on change: a longer text, typed or set by the program, keeps its
    // first characters up to the column's limit.
    const int limit = Catalog::limit(ReportStore::table(), column);
    // A limit of 0 or less cuts nothing. With a limit of 10, a 12-character text is cut to its
    // first 10; setting it sends the signal again, but the text is then no longer than the limit,
    // so the cut stops there.
    connect(box, &QComboBox::editTextChanged, box, [box, limit](const QString &text) {
        if (limit > 0 && text.size() > limit)
            box->setEditText(text.left(limit));
    });
    watchShortcuts(box);
    watchShortcuts(edit);
    return box;
}

QWidget *PrintSupervisor::buildSearchTab()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("SearchOrderTab"));
    stylePage(page);
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(14, 10, 14, 10);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    grid->addWidget(heading(QStringLiteral("Section Name"), page), 0, 0, 1, 4);
    // The buttons of the General tab keep their keys on this tab too.
    auto pageKey = [this, page](QKeyCombination key, void (PrintSupervisor::*slot)()) {
        auto *shortcut = new QShortcut(QKeySequence(key), page);
        connect(shortcut, &QShortcut::activated, this, slot);
    };
    pageKey(Qt::ALT | Qt::Key_P, &PrintSupervisor::printReport);
    pageKey(Qt::ALT | Qt::Key_C, &PrintSupervisor::closeWindow);

    const QString table = ReportStore::table();
    // Four search rows, 1 to 4, in grid rows 1 to 4; i is the matching index, 0 to 3, into the
    // arrays.
    for (int row = 1; row <= 4; ++row) {
        const size_t i = size_t(row - 1);
        const QString caption = row == 1 ? QStringLiteral("Field") : QStringLiteral("And Field");
        QLabel *l = label(caption, page);
        m_fields[i] = makeList(columnOfRow("Field", row), QStringLiteral("%1, row %2").arg(caption).arg(row),
                               columnOfRow("Field", row));
        // makeList returns a list with no parent, so it is given the page here before the grid
        // places it.
        m_fields[i]->setParent(page);
        l->setBuddy(m_fields[i]);
        m_operators[i] = makeList(columnOfRow("Option", row), QStringLiteral("Operator, row %1").arg(row),
                                  columnOfRow("Option", row));
        m_operators[i]->setParent(page);
        m_values[i] = new QLineEdit(page);
        m_values[i]->setObjectName(columnOfRow("Find", row));
        m_values[i]->setAccessibleName(QStringLiteral("Search value, row %1").arg(row));
        WidgetBinding::setFieldLimit(m_values[i], Catalog::limit(table, columnOfRow("Find", row)));
        watchShortcuts(m_values[i]);
        grid->addWidget(l, row, 0);
        grid->addWidget(m_fields[i], row, 1);
        grid->addWidget(m_operators[i], row, 2);
        grid->addWidget(m_values[i], row, 3);
    }
    // All widths are set from the value box's font so that the three columns line up from row to
    // row.
    const QFontMetrics fm(m_values[0]->font());
    for (int row = 1; row <= 4; ++row) {
        const size_t i = size_t(row - 1);
        m_fields[i]->setMinimumWidth(fm.averageCharWidth() * 30 + 30);
        // Operator lists are as wide as the text "Like" plus 48 pixels for the arrow and frame.
        m_operators[i]->setFixedWidth(fm.horizontalAdvance(QStringLiteral("Like")) + 48);
        m_values[i]->setMinimumWidth(fm.averageCharWidth() * 24 + 12);
    }

    auto addRow = [&](int row, const QString &caption, QComboBox *box) {
        QLabel *l = label(caption, page);
        l->setBuddy(box);
        box->setParent(page);
        grid->addWidget(l, row, 0);
        grid->addWidget(box, row, 1);
    };
    // The Order By list is the fifth slot of m_fields, so loadFieldNames fills it with the same
    // field names as rows 1 to 4.
    m_fields[4] = makeList(QStringLiteral("FieldOrder"), QStringLiteral("Order By Field"), QStringLiteral("FieldOrder"));
    m_fields[4]->setMinimumWidth(fm.averageCharWidth() * 30 + 30);
    m_direction = makeList(QStringLiteral("Ass_Des"), QStringLiteral("Order Direction"), QStringLiteral("Ass_Des"));
    m_output = makeList(QStringLiteral("Output"), QStringLiteral("Output To"), QStringLiteral("Output"));
    // Row 5 stays empty as an 8-pixel gap between the search rows and the ordering rows.
    grid->setRowMinimumHeight(5, 8);
    addRow(6, QStringLiteral("Order By Field"), m_fields[4]);
    addRow(7, QStringLiteral("Order Direction"), m_direction);
    addRow(8, QStringLiteral("Output To"), m_output);

    auto *note = new QLabel(QStringLiteral("Note :-\nEnter dates in the following format\nyyyy,mm,dd"), page);
    note->setObjectName(QStringLiteral("DateNote"));
    m_dateNote = note;
    QPalette pal = note->palette();
    pal.setColor(QPalette::WindowText, QColor(0x60, 0x60, 0x60));
    note->setPalette(pal);
    note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The note spans grid rows 6 to 8 in the value column, beside the three ordering lists.
    grid->addWidget(note, 6, 3, 3, 1);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(9, 1);
    return page;
}

void PrintSupervisor::bindFields()
{
    BoundDataSource &source = m_store.source();
    WidgetBinding::bind(source, m_report, QStringLiteral("Report_Type"));
    WidgetBinding::bind(source, m_title, QStringLiteral("Report_Title"));
    // The lists are bound by hand: the getter reads the shown text and the setter writes the edit
    // text, not a list index, so a value missing from the items is still shown and saved.
    auto bindList = [&source](QComboBox *box, const QString &column) {
        source.bind(column,
                    [box] {
                        const QString t = box->currentText();
                        // A null string is turned into an empty one, so an empty list is stored as
                        // empty text rather than as a null value.
                        return QVariant(t.isNull() ? QStringLiteral("") : t);
                    },
                    [box](const QVariant &v) { box->setEditText(textOf(v)); });
    };
    // Each search row binds its three widgets to the row's Field0n, Option0n and Find0n columns, n
    // being 1 to 4.
    for (int row = 1; row <= 4; ++row) {
        const size_t i = size_t(row - 1);
        bindList(m_fields[i], columnOfRow("Field", row));
        bindList(m_operators[i], columnOfRow("Option", row));
        WidgetBinding::bind(source, m_values[i], columnOfRow("Find", row));
    }
    bindList(m_fields[4], QStringLiteral("FieldOrder"));
    bindList(m_direction, QStringLiteral("Ass_Des"));
    bindList(m_output, QStringLiteral("Output"));
}

void PrintSupervisor::loadChoiceLists()
{
    // Every operator list gets the same items and starts on "Like"; the store's values, when bound
    // in, take the place of that text.
    for (QComboBox *box : m_operators) {
        box->clear();
        box->addItems(SelectionFormula::operatorItems());
        box->setEditText(QStringLiteral("Like"));
    }
    m_direction->clear();
    m_direction->addItems({SelectionFormula::ascending(), SelectionFormula::descending()});
    m_output->clear();
    m_output->addItems({QStringLiteral("Screen"), QStringLiteral("Printer")});
}

void PrintSupervisor::loadFieldNames()
{
    // The lists offer the columns of the table the layout reads: the
    // entries' (Documents), or the changes' (History), whose times are
    // compared as yyyy-mm-dd.
    QStringList names = SelectionFormula::fieldNames();
    bool changes = false;
    const QString report = m_report->text();
    // Only a bare file name is read, as a file of the data folder; a name holding '/' or '\' keeps
    // the entries' field list.
    if (!report.isEmpty() && !report.contains(QLatin1Char('/')) && !report.contains(QLatin1Char('\\'))) {
        try {
            // A layout whose table matches the history table's name, in any case, switches the
            // lists to the changes' columns.
            changes = LayoutReader::read(PrintSequence::reportFilePath(m_state.DataPath, report))
                          .table.compare(History::tableName(), Qt::CaseInsensitive) == 0;
        } catch (const std::exception &) {
            changes = false;   // an unreadable layout is told when it is run
        }
    }
    if (changes) {
        names.clear();
        for (const Catalog::Column &c : History::table(Catalog::DatabaseId::Register).columns)
            names << QString::fromLatin1(c.name);
    }
    // The date format in the note follows the table: yyyy-mm-dd for the changes, yyyy,mm,dd
    // otherwise. It is updated even when the names stay the same.
    if (m_dateNote)
        m_dateNote->setText(QStringLiteral("Note :-\nEnter dates in the following format\n%1")
                                .arg(changes ? QStringLiteral("yyyy-mm-dd") : QStringLiteral("yyyy,mm,dd")));
    // Unchanged names leave the lists as they are, so their items are not reloaded.
    if (names == m_fieldNames)
        return;
    // Stored before sorting; the next call compares against this unsorted list, which the sort
    // below does not change.
    m_fieldNames = names;
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    // clear() empties the edit text too, so each list's shown text is saved first and put back
    // over the new items.
    for (QComboBox *box : m_fields) {
        const QString shown = box->currentText();
        box->clear();
        box->addItems(names);
        box->setEditText(shown);
    }
}

// The choice and field lists are filled before the store opens, so the values the binding puts in
// land in filled lists; only then does m_fieldsLoaded let a change of the report reload the field
// lists.
bool PrintSupervisor::openStore()
{
    WaitCursor wait;
    m_band->setPicture(QPixmap(m_state.programFile(QStringLiteral("Binder32.bmp"))));
    loadChoiceLists();
    loadFieldNames();
    m_fieldsLoaded = true;
    // The messages of the opening go over the parent window, not over this one.
    QWidget *over = parentWidget();
    try {
        m_store.open();
    } catch (const DbError &e) {
        // The normal pointer comes back before each message, though the WaitCursor is still in
        // scope.
        restoreNormalCursor();
        m_messages.stop(userText(m_state, QStringLiteral(" - The report definitions cannot be opened. ")) + e.message(),
                        Title::manager(), over);
        return false;
    }
    // An empty table is not an error: the user may add the first definition now. Without one the
    // window is not opened.
    if (!m_store.hasDefinition()) {
        restoreNormalCursor();
        m_store.setDialogParent(over);
        const bool add = m_messages.confirm(
            userText(m_state, QStringLiteral(" - There are no report definitions in Prt_Head.mdb yet - "
                                             "add a new definition now?")),
            Title::manager(), over);
        bool added = false;
        if (add) {
            WaitCursor adding;
            // A guard of its own, with the window guard's lead text but over the parent window; no
            // recovery step is set on it.
            CommandGuard guard(m_messages, over, Title::manager());
            guard.leadText = m_guard.leadText;
            added = guard.run([this] { m_store.addDefinition(); });
        }
        m_store.setDialogParent(this);
        // Gives false when the user declined, the add failed, or there is still no definition
        // after it.
        if (!added || !m_store.hasDefinition())
            return false;
    }
    m_tabs->setCurrentIndex(0);
    // The keyboard starts on the window's main command.
    m_print->setFocus();
    restoreNormalCursor();
    return true;
}

void PrintSupervisor::showNumber()
{
    // The same number text is the box's text, its accessible name and its tooltip.
    const QString text = m_store.numberText();
    m_number->setText(text);
    m_number->setAccessibleName(QStringLiteral("Report number %1").arg(text));
    m_number->setToolTip(QStringLiteral("Report number %1").arg(text));
}

QAction *PrintSupervisor::action(const QString &menu, const QString &caption) const
{
    // Looks the command up by its menu and caption, e.g. ("&Entries", "&Next Entry").
    return menuAction(m_menuBar, menu, caption);
}

bool PrintSupervisor::run(const std::function<void()> &work)
{
    bool ok = false;
    {
        WaitCursor wait;
        ok = m_guard.run(work);
    }
    ensureDefinition();
    return ok;
}

void PrintSupervisor::ensureDefinition()
{
    // Does nothing while closing, while the store is not open, or while a definition is still
    // there.
    if (m_closing || !m_store.isOpen() || m_store.hasDefinition())
        return;
    // Every definition has gone (deleted at other workstations): there is
    // nothing left to show or save.
    m_messages.inform(userText(m_state, QStringLiteral(" - No report definitions are left in Prt_Head.mdb - "
                                                       "the Print Supervisor closes")),
                      Title::manager(), this);
    // Set before done() so closeEvent accepts the close this causes.
    m_closing = true;
    // The data source is closed without a save, as there is no definition left to save.
    m_store.source().close();
    QDialog::done(QDialog::Rejected);
}

void PrintSupervisor::closeWindow()
{
    bool closed = false;
    {
        WaitCursor wait;
        // The store's close saves; if that fails the guard asks whether to close without saving,
        // and closed is true only when the window may go.
        closed = m_guard.runOrAsk([this] { m_store.close(); },
                                  QStringLiteral("Close the Print Supervisor without saving the changes to this "
                                                 "definition?"));
    }
    // The window stays open; the failed close may have left no definition, which ensureDefinition
    // then handles.
    if (!closed) {
        ensureDefinition();
        return;
    }
    m_closing = true;
    QDialog::done(QDialog::Accepted);
}

void PrintSupervisor::reject()
{
    // Escape: as the Close commands, saving the definition first.
    closeWindow();
}

void PrintSupervisor::closeEvent(QCloseEvent *e)
{
    // Only a close that closeWindow or ensureDefinition began is accepted; the window's own close
    // is ignored.
    if (m_closing)
        e->accept();
    else
        e->ignore();
}

void PrintSupervisor::addEntry()
{
    // A new definition goes straight to the file picker, but only when the add succeeded and a
    // definition is still shown.
    if (run([this] { m_store.addDefinition(); }) && m_store.hasDefinition())
        pickReportFile();
}

void PrintSupervisor::previousEntry()
{
    run([this] { m_store.previousDefinition(); });
}

void PrintSupervisor::nextEntry()
{
    run([this] { m_store.nextDefinition(); });
}

void PrintSupervisor::deleteEntry()
{
    run([this] { m_store.deleteEntry(); });
}

void PrintSupervisor::listReports()
{
    // Saved first, so that the list shows the present title.
    if (!run([this] { m_store.saveDefinition(); }) || m_closing)
        return;
    // Made for each use; a list closed without a choice gives 0, and nothing more happens.
    DefinitionListDialog list(m_state, m_messages, this);
    list.exec();
    const qint64 id = list.chosenId();
    if (id == 0)
        return;
    run([this, id] { m_store.goTo(id); });
}

void PrintSupervisor::pickReportFile()
{
    ReportFilePicker picker(m_state, m_messages, this);
    // The picker's file is used only when the picker was accepted and the name isn't empty;
    // setting it runs the textChanged handler, which reloads the field lists.
    if (picker.exec() == QDialog::Accepted && !picker.chosenFile().isEmpty())
        m_report->setText(picker.chosenFile());
}

void PrintSupervisor::printReport()
{
    // The last report window before the run; QPointer turns null if that window is destroyed
    // meanwhile.
    const QPointer<ReportWindow> before = m_engine.lastWindow();
    // The title is read before the run, so the new report window is named after the definition as
    // it was printed.
    const QString title = m_title->toPlainText();
    {
        WaitCursor wait;
        // The report goes to m_target: the engine, or a target set through setReportTarget.
        m_sequence.run(*m_target);
    }
    restoreNormalCursor();
    // A new report window saves under the definition's title.
    if (ReportWindow *shown = m_engine.lastWindow(); shown && shown != before)
        shown->setFileTitle(title);
    // The run may find every definition gone, as the other commands may.
    ensureDefinition();
}

void PrintSupervisor::watchShortcuts(QWidget *w)
{
    // The menu shortcuts win over the fields' own use of the same keys
    // (Ctrl+A selects all in a text field).
    KeyFilters::MenuShortcutsFirst::install(this, w);
}
