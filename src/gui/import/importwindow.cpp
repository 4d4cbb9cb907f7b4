// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/import/importwindow.h"
#include "data/db/catalog.h"
#include "data/db/dberror.h"
#include "data/db/datafolder.h"
#include "data/register/import/accesssource.h"
#include "data/register/import/csvsource.h"
#include "data/register/import/pellorysource.h"
#include "data/register/import/sourcefile.h"
#include "data/register/import/spreadsheetsource.h"
#include "data/settings/messages.h"
#include "data/settings/runstate.h"
#include "gui/common/markerpicker.h"

#include <algorithm>

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QRadioButton>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStandardPaths>
#include <QVBoxLayout>

using namespace Import;

namespace {

// Rows of the source shown under each field.
constexpr int kPreviewRows = 3;
// Problems listed in the window; the saved file holds them all.
constexpr int kListedProblems = 2000;

// The position of each order here matches its item in the date-order combo box, which is filled
// from this array in the same order. options() and updatePreviews() turn the combo's current index
// into an order through this array, and askOrder() turns an order back into an index. Found comes
// first, so index 0 is the default.
const DateOrder kOrders[] = {DateOrder::Found, DateOrder::DayMonthYear, DateOrder::MonthDayYear,
                             DateOrder::YearMonthDay};

// Builds the short text shown for one source value under its field. A conversion problem takes the
// place of the value and is shown in brackets. Object fields only show whether a value exists.
// Other values have their white space collapsed and are cut when longer than 30 characters: a
// 40-character title shows as its first 28 characters followed by "...", 31 characters in all,
// while one of exactly 30 characters stays whole.
QString previewText(const Converted &c, const Field &f)
{
    if (!c.problem.isEmpty())
        return QStringLiteral("[%1]").arg(c.problem);
    if (f.kind == Field::Kind::Object)
        return c.value.isNull() ? QString() : QStringLiteral("(object)");
    const QString t = c.value.toString().simplified();
    return t.size() > 30 ? t.left(28) + QStringLiteral("...") : t;
}

} // namespace

// Builds every widget, wires the buttons and the worker's signals, and sets the four hooks
// pickFile, pickFolder, askDateOrder and pickSaveFile to the real dialogs. Callers may replace the
// hooks; every use of one checks for an empty function first. The last step, setWorking(false),
// starts the window with Check and Import disabled, because no source has been read yet.
ImportWindow::ImportWindow(RunState &state, Messages &messages, QWidget *parent)
    : TaskDialog(parent), m_state(state), m_messages(messages), m_guard(messages, this, Title::manager())
{
    setObjectName(QStringLiteral("Import"));
    setWindowTitle(QStringLiteral("Import Entries"));
    setModal(true);
    m_guard.leadText = QString();

    // The source.
    auto *sourceBox = new QGroupBox(QStringLiteral("Source"), this);
    m_sourceField = new QLineEdit(sourceBox);
    m_sourceField->setReadOnly(true);
    m_sourceField->setAccessibleName(QStringLiteral("Source"));
    m_sourceField->setPlaceholderText(QStringLiteral("a CSV file, an Access database or another data folder"));
    m_fileButton = new QPushButton(QStringLiteral("Choose &File..."), sourceBox);
    m_fileButton->setToolTip(QStringLiteral("A CSV file or an Access database (.mdb, .accdb)"));
    // The window starts on its first step: choosing the source.
    m_fileButton->setFocus();
    m_folderButton = new QPushButton(QStringLiteral("Choose &Data Folder..."), sourceBox);
    m_folderButton->setToolTip(QStringLiteral("The data folder of another Pellory register, by its marker Document.PDP"));
    m_tableLabel = new QLabel(QStringLiteral("&Table:"), sourceBox);
    m_tables = new QComboBox(sourceBox);
    m_tables->setAccessibleName(QStringLiteral("Table"));
    m_tableLabel->setBuddy(m_tables);
    m_sourceInfo = new QLabel(sourceBox);
    m_sourceInfo->setWordWrap(true);
    m_sourceInfo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *sourceGrid = new QGridLayout(sourceBox);
    sourceGrid->addWidget(new QLabel(QStringLiteral("Source:"), sourceBox), 0, 0);
    sourceGrid->addWidget(m_sourceField, 0, 1);
    sourceGrid->addWidget(m_fileButton, 0, 2);
    sourceGrid->addWidget(m_folderButton, 0, 3);
    sourceGrid->addWidget(m_tableLabel, 1, 0);
    sourceGrid->addWidget(m_tables, 1, 1);
    sourceGrid->addWidget(m_sourceInfo, 2, 0, 1, 4);
    sourceGrid->setColumnStretch(1, 1);
    // The table row stays hidden until a workbook or an Access database gives parts to choose
    // from.
    m_tableLabel->hide();
    m_tables->hide();
    connect(m_fileButton, &QPushButton::clicked, this, &ImportWindow::chooseFile);
    connect(m_folderButton, &QPushButton::clicked, this, &ImportWindow::chooseFolder);
    // activated is emitted only when the user picks an item, not when the index changes in code.
    // The list is therefore filled in openFile without a signal, and openFile calls chooseTable
    // itself.
    connect(m_tables, &QComboBox::activated, this, [this](int i) { chooseTable(m_tables->itemText(i)); });

    // The fields, each with its column, its first rows and its problems.
    auto *mappingBox = new QGroupBox(QStringLiteral("Fields of the register and columns of the source"), this);
    auto *scroll = new QScrollArea(mappingBox);
    scroll->setWidgetResizable(true);
    m_mappingArea = new QWidget(scroll);
    // This must run before fillChoices or updatePreviews, because it fills the three hashes those
    // methods look fields up in.
    buildMappingRows(m_mappingArea);
    scroll->setWidget(m_mappingArea);
    auto *mappingLayout = new QVBoxLayout(mappingBox);
    mappingLayout->addWidget(scroll);

    // Options.
    auto *orderLabel = new QLabel(QStringLiteral("&Order of dates like 03/05/1998:"), this);
    m_dateOrder = new QComboBox(this);
    for (DateOrder o : kOrders)
        m_dateOrder->addItem(DateReader::orderName(o));
    m_dateOrder->setAccessibleName(QStringLiteral("Order of dates like 03/05/1998"));
    orderLabel->setBuddy(m_dateOrder);
    m_dateReason = new QLabel(this);
    m_dateReason->setTextFormat(Qt::PlainText);
    m_skipBad = new QCheckBox(QStringLiteral("Import the sound rows and s&kip the others"), this);
    m_addToLists = new QCheckBox(QStringLiteral("Add new values to the pick &lists"), this);
    m_cutLong = new QCheckBox(QStringLiteral("C&ut values too long for their field (each cut listed)"), this);
    auto *duplicatesLabel = new QLabel(QStringLiteral("Rows already in the register or re&peated:"), this);
    m_duplicates = new QComboBox(this);
    m_duplicates->addItem(QStringLiteral("leave them out"));
    m_duplicates->addItem(QStringLiteral("add them all the same"));
    m_duplicates->setAccessibleName(QStringLiteral("Rows already in the register or repeated"));
    m_duplicates->setToolTip(QStringLiteral("A row is a duplicate when an entry of the register, or an earlier row, "
                                            "has the same file number and title"));
    duplicatesLabel->setBuddy(m_duplicates);
    // A new order only redraws the previews and its explanation. The import reads the order again
    // through options() when the next run starts.
    connect(m_dateOrder, &QComboBox::currentIndexChanged, this, [this] {
        updatePreviews();
    });
    auto *optionGrid = new QGridLayout;
    auto *orderRow = new QHBoxLayout;
    orderRow->addWidget(m_dateOrder);
    orderRow->addWidget(m_dateReason, 1);
    optionGrid->addWidget(orderLabel, 0, 0);
    optionGrid->addLayout(orderRow, 0, 1, 1, 2);
    optionGrid->addWidget(duplicatesLabel, 1, 0);
    optionGrid->addWidget(m_duplicates, 1, 1, Qt::AlignLeft);
    optionGrid->addWidget(m_skipBad, 2, 0);
    optionGrid->addWidget(m_cutLong, 2, 1);
    optionGrid->addWidget(m_addToLists, 2, 2);
    optionGrid->setColumnStretch(2, 1);
    auto *optionRow = optionGrid;

    // What the last check or import found.
    auto *results = new QSplitter(Qt::Horizontal, this);
    auto *problemBox = new QGroupBox(QStringLiteral("Problems"), results);
    m_problems = new QListWidget(problemBox);
    m_problems->setAccessibleName(QStringLiteral("Problems"));
    (new QVBoxLayout(problemBox))->addWidget(m_problems);
    auto *summaryBox = new QGroupBox(QStringLiteral("Summary"), results);
    m_summary = new QPlainTextEdit(summaryBox);
    m_summary->setReadOnly(true);
    m_summary->setAccessibleName(QStringLiteral("Summary"));
    m_summary->setTabChangesFocus(true);
    (new QVBoxLayout(summaryBox))->addWidget(m_summary);
    results->addWidget(problemBox);
    results->addWidget(summaryBox);

    // The range 0..1000 lets a worker fraction map to tenths of a percent: 0.5 becomes 500. While
    // a source is read aside, readAside switches to the busy range 0..0 and then back to this one.
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 1000);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_progress->setAccessibleName(QStringLiteral("Progress"));
    m_status = new QLabel(this);
    m_status->setMinimumWidth(220);
    auto *progressRow = new QHBoxLayout;
    progressRow->addWidget(m_progress, 1);
    progressRow->addWidget(m_status);

    m_saveButton = new QPushButton(QStringLiteral("Save &Skipped Rows..."), this);
    m_saveButton->setToolTip(QStringLiteral("Save the rows with problems, and their problems, as a CSV file"));
    m_checkButton = new QPushButton(QStringLiteral("C&heck"), this);
    m_checkButton->setToolTip(QStringLiteral("Read every row and list its problems; nothing is written"));
    m_importButton = new QPushButton(QStringLiteral("&Import"), this);
    m_cancelButton = new QPushButton(QStringLiteral("&Close"), this);
    // None of these becomes the dialog's default button, so Enter in a field does not start a
    // check or an import, and does not close the window.
    for (QPushButton *b : {m_saveButton, m_checkButton, m_importButton, m_cancelButton})
        b->setAutoDefault(false);
    connect(m_saveButton, &QPushButton::clicked, this, &ImportWindow::saveSkipped);
    connect(m_checkButton, &QPushButton::clicked, this, &ImportWindow::check);
    connect(m_importButton, &QPushButton::clicked, this, &ImportWindow::runImport);
    connect(m_cancelButton, &QPushButton::clicked, this, &ImportWindow::cancelOrClose);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_saveButton);
    buttons->addStretch(1);
    buttons->addWidget(m_checkButton);
    buttons->addWidget(m_importButton);
    buttons->addWidget(m_cancelButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(sourceBox);
    layout->addWidget(mappingBox, 3);
    layout->addLayout(optionRow);
    layout->addWidget(results, 2);
    layout->addLayout(progressRow);
    layout->addLayout(buttons);
    resize(960, 760);

    // The worker reports its fraction and a text such as "120 rows read"; both are shown here.
    connect(&m_task, &ImportTask::progressed, this, [this](double fraction, const QString &text) {
        m_progress->setValue(int(fraction * 1000));
        setStatus(text);
    });
    // workFinished collects the outcome the worker left in m_pending.
    connect(&m_task, &ImportTask::finished, this, &ImportWindow::workFinished);

    pickFile = [this] {
        return QFileDialog::getOpenFileName(
            this, QStringLiteral("Import Entries from a File"),
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
            QStringLiteral("Lists to import (*.csv *.txt *.xlsx *.ods *.mdb *.accdb);;CSV files (*.csv *.txt);;"
                           "Spreadsheets (*.xlsx *.ods);;Access databases (*.mdb *.accdb);;All files (*)"));
    };
    pickFolder = [this] { return pickMarkerFolder(this); };
    // Returns the order the user picked, or nullopt if the dialog is cancelled. Neither radio
    // button starts checked, and Ok stays disabled until one of them is toggled, so Ok cannot
    // return an order nobody chose.
    askDateOrder = [this](const QStringList &examples) -> std::optional<DateOrder> {
        QDialog ask(this);
        ask.setObjectName(QStringLiteral("DateOrder"));
        ask.setWindowTitle(QStringLiteral("Order of the Dates"));
        auto *text = new QLabel(QStringLiteral("Dates such as %1 can be read day first or month first, and nothing "
                                               "in the source decides which. How are they written?")
                                    .arg(examples.join(QStringLiteral(", "))),
                                &ask);
        text->setWordWrap(true);
        text->setTextFormat(Qt::PlainText);
        // The first example read both ways.
        QString dayFirst = QStringLiteral("&Day first (day/month/year)");
        QString monthFirst = QStringLiteral("&Month first (month/day/year)");
        if (!examples.isEmpty()) {
            // Examples come from askOrder in the form "text (row 12)", so the text before the
            // first space is the date itself. For "03/05/1998", each button's label shows how the
            // date reader reads that value in its own order.
            const QString value = examples.first().section(QLatin1Char(' '), 0, 0);
            const auto d = DateReader(DateOrder::DayMonthYear).read(value);
            const auto m = DateReader(DateOrder::MonthDayYear).read(value);
            const QLocale c = QLocale::c();
            if (d)
                dayFirst += QStringLiteral(": %1 is %2 %3 %4").arg(value).arg(d->day).arg(c.monthName(d->month)).arg(d->year);
            if (m)
                monthFirst += QStringLiteral(": %1 is %2 %3 %4").arg(value).arg(m->day).arg(c.monthName(m->month)).arg(m->year);
        }
        auto *day = new QRadioButton(dayFirst, &ask);
        auto *month = new QRadioButton(monthFirst, &ask);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &ask);
        buttons->button(QDialogButtonBox::Ok)->setEnabled(false);
        for (QRadioButton *r : {day, month})
            connect(r, &QRadioButton::toggled, buttons, [buttons] { buttons->button(QDialogButtonBox::Ok)->setEnabled(true); });
        connect(buttons, &QDialogButtonBox::accepted, &ask, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, &ask, &QDialog::reject);
        auto *layout = new QVBoxLayout(&ask);
        layout->addWidget(text);
        layout->addWidget(day);
        layout->addWidget(month);
        layout->addWidget(buttons);
        // Also treats "accepted with nothing checked" as cancelled, though the disabled Ok button
        // should already prevent it.
        if (ask.exec() != QDialog::Accepted || (!day->isChecked() && !month->isChecked()))
            return std::nullopt;
        return day->isChecked() ? DateOrder::DayMonthYear : DateOrder::MonthDayYear;
    };
    pickSaveFile = [this](const QString &suggested) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Save the Skipped Rows"), suggested,
                                            QStringLiteral("CSV files (*.csv)"));
    };
    setWorking(false);
}

ImportWindow::~ImportWindow()
{
    // The work writes into this window: it ends first.
    m_task.stop();
}

// Lays out one grid row per field under a heading row. Each row has a label, a column combo box, a
// problem mark and a preview. The combo, the preview and the mark are stored in three hashes keyed
// by the field's name, which is how fillChoices, updatePreviews and showOutcome reach a field's
// row.
void ImportWindow::buildMappingRows(QWidget *area)
{
    auto *grid = new QGridLayout(area);
    grid->setVerticalSpacing(3);
    const QStringList heads{QStringLiteral("Field"), QStringLiteral("Source column"), QStringLiteral("Problems"),
                            QStringLiteral("First rows")};
    for (int c = 0; c < heads.size(); ++c) {
        auto *h = new QLabel(QStringLiteral("<b>%1</b>").arg(heads[c]), area);
        grid->addWidget(h, 0, c);
    }
    int row = 1;
    for (const Field &f : fields()) {
        // Fields every entry needs carry "(needed)" in their label and in the combo's accessible
        // name.
        const QString name = f.shownName() + (f.required ? QStringLiteral(" (needed)") : QString());
        auto *label = new QLabel(name, area);
        label->setToolTip(f.name());
        auto *choice = new QComboBox(area);
        // The combo is named after its field, so it can be found by that name.
        choice->setObjectName(f.name());
        choice->setAccessibleName(name);
        choice->setMinimumContentsLength(18);
        choice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        label->setBuddy(choice);
        auto *preview = new QLabel(area);
        preview->setTextFormat(Qt::PlainText);
        // Long values are cut at the window's edge; the tool tip has them whole.
        preview->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto *mark = new QLabel(area);
        mark->setTextFormat(Qt::PlainText);
        grid->addWidget(label, row, 0);
        grid->addWidget(choice, row, 1);
        grid->addWidget(mark, row, 2);
        grid->addWidget(preview, row, 3);
        m_choices.insert(f.name(), choice);
        m_previews.insert(f.name(), preview);
        m_problemMarks.insert(f.name(), mark);
        const QString field = f.name();
        // Item 0 of every combo is "(none)", so columnChosen receives the item index and subtracts
        // one to get the source column.
        connect(choice, &QComboBox::activated, this, [this, field](int index) { columnChosen(field, index); });
        ++row;
    }
    grid->setColumnStretch(3, 1);
    grid->setColumnMinimumWidth(2, 90);
    // The stretch below the last field keeps the rows packed at the top when the area is taller
    // than they need.
    grid->setRowStretch(row, 1);
}

void ImportWindow::chooseFile()
{
    // An empty hook or a cancelled dialog gives an empty path, and then nothing changes.
    const QString path = pickFile ? pickFile() : QString();
    if (!path.isEmpty())
        openFile(path);
}

void ImportWindow::chooseFolder()
{
    const QString folder = pickFolder ? pickFolder() : QString();
    if (!folder.isEmpty())
        openFolder(folder);
}

// Shows and remembers the path, then classifies the file under the guard. A register's data folder
// goes to openFolder, and a CSV file becomes the source directly. For a workbook or an Access
// database, its sheets or tables are read aside into the Table combo, and the first one becomes
// the source. Returns whether a source was set.
bool ImportWindow::openFile(const QString &path)
{
    m_sourceField->setText(QDir::toNativeSeparators(path));
    m_sourcePath = path;
    SourceKind kind = SourceKind::Csv;
    // Csv is only a starting value. If classifying fails, the guard reports the error and the
    // method returns before kind is used.
    if (!m_guard.run([&] { kind = sourceKind(path); })) {
        setSource(nullptr);
        return false;
    }
    if (kind == SourceKind::Register)
        return openFolder(path);
    if (kind == SourceKind::Csv) {
        m_accessFile.clear();
        m_tableLabel->hide();
        m_tables->hide();
        return setSource([path] { return std::make_unique<CsvSource>(path); });
    }
    // A workbook's sheets or an Access database's tables, to choose from.
    QStringList parts;
    const bool sheets = kind == SourceKind::Spreadsheet;
    // An empty workbook or database is thrown as a DbError. readAside turns it into its error
    // message and a false result.
    const bool read = readAside(QStringLiteral("Reading %1 ...").arg(QFileInfo(path).fileName()), [&](ImportTask &) {
        if (sheets) {
            parts = SpreadsheetSource::sheets(path);
            if (parts.isEmpty())
                throw DbError(QStringLiteral("The spreadsheet %1 holds no sheets.").arg(QDir::toNativeSeparators(path)));
            return;
        }
        const AccessContents contents = Access::contents(path);
        if (contents.tables.isEmpty())
            throw DbError(QStringLiteral("The Access database %1 holds no tables.").arg(QDir::toNativeSeparators(path)));
        for (const AccessTable &t : contents.tables)
            parts.append(t.name);
    });
    if (!read) {
        setSource(nullptr);
        return false;
    }
    m_accessFile = path;
    m_partsAreSheets = sheets;
    m_tableLabel->setText(sheets ? QStringLiteral("Shee&t:") : QStringLiteral("&Table:"));
    m_tables->setAccessibleName(sheets ? QStringLiteral("Sheet") : QStringLiteral("Table"));
    m_tables->clear();
    m_tables->addItems(parts);
    m_tableLabel->show();
    m_tables->show();
    // Setting the index does not emit activated, so the first part is opened explicitly on the
    // next line.
    m_tables->setCurrentIndex(0);
    chooseTable(m_tables->currentText());
    // setSource keeps a factory only when reading succeeded, so this reports whether the first
    // sheet or table opened.
    return bool(m_make);
}

// The factory captures copies of the file and the part's name. A later change to m_accessFile does
// not reach a factory already kept, and each call opens a fresh source from the first row.
void ImportWindow::chooseTable(const QString &table)
{
    const QString file = m_accessFile;
    if (m_partsAreSheets)
        setSource([file, table] { return std::make_unique<SpreadsheetSource>(file, table); });
    else
        setSource([file, table] { return std::make_unique<AccessSource>(file, table); });
}

// The target data folder is captured now. The check that the source is not that same register sits
// inside the factory, so it runs every time the source is opened: once when it is read aside, and
// again for each check or import.
bool ImportWindow::openFolder(const QString &path)
{
    m_sourceField->setText(QDir::toNativeSeparators(path));
    m_sourcePath = path;
    m_accessFile.clear();
    m_tableLabel->hide();
    m_tables->hide();
    const DataFolder target = m_state.dataFolder();
    return setSource([path, target] {
        auto source = openSource(path);
        if (source->isRegisterOf(target))
            throw DbError(QStringLiteral("%1 is the register entries are to be imported into: a register is not "
                                         "imported into itself.")
                              .arg(source->name()));
        return source;
    });
}

// Clears everything tied to the previous source before reading, so a failed or cancelled open
// leaves no old mapping, outcome or problems behind. The columns and up to three rows are read
// aside from a throwaway source. On success the factory is kept, not the source: start() calls it
// again to read from the first row. The mapping is guessed from the column names.
bool ImportWindow::setSource(std::function<std::unique_ptr<Source>()> make)
{
    m_make = nullptr;
    m_done = false;
    m_columns.clear();
    m_firstRows.clear();
    m_mapping = Mapping();
    m_outcome = Outcome();
    m_problems->clear();
    m_summary->clear();
    m_sourceInfo->clear();
    QString info;
    QList<SourceColumn> columns;
    QList<QVariantList> firstRows;
    const QString shownSource = QFileInfo(m_sourcePath).fileName();
    // When make is empty, as in setSource(nullptr), nothing is read and the window ends up with no
    // source.
    const bool read = make && readAside(QStringLiteral("Reading %1 ...").arg(shownSource), [&](ImportTask &task) {
        std::unique_ptr<Source> source = make();
        columns = source->columns();
        SourceRow row;
        // The loop stops at the end of the source or on cancel, so a source with fewer rows than
        // kPreviewRows simply shows fewer rows.
        for (int i = 0; i < kPreviewRows && !task.wasCancelled() && source->next(row); ++i)
            firstRows.append(row.values);
        info = QStringLiteral("%1: %2 columns").arg(source->name()).arg(m_columns.size());
        // Only a CSV source adds its detected encoding and separator to the description.
        if (const auto *csv = dynamic_cast<const CsvSource *>(source.get()))
            info += QStringLiteral(", %1 text, values separated by %2s")
                        .arg(CsvSource::encodingName(csv->encoding()), CsvSource::separatorName(csv->separator()));
        info += QLatin1Char('.');
    });
    // The worker's results reach the members only after a successful read.
    if (read) {
        m_columns = columns;
        m_firstRows = firstRows;
        m_make = std::move(make);
        m_mapping = Mapping::byName(m_columns);
        if (m_mapping.isEmpty())
            info += QStringLiteral(" No column is named like a field: choose a column for each field to be filled.");
        QStringList synonyms;
        // Columns matched by a common heading rather than by the field's own name are listed, so
        // the user can check these guesses.
        for (const Field *f : m_mapping.bySynonym())
            synonyms << QStringLiteral("%1 for %2").arg(m_columns.value(m_mapping.column(f->name())).name, f->shownName());
        if (!synonyms.isEmpty())
            info += QStringLiteral(" Taken by their common headings (check them below): %1.")
                        .arg(synonyms.join(QStringLiteral(", ")));
        if (!m_mapping.hasRequired())
            info += QStringLiteral(" No column gives the %1, which every entry needs: choose it below.")
                        .arg(shownFieldName(Catalog::Col::title()));
        m_sourceInfo->setText(info);
    } else {
        m_columns.clear();
        m_firstRows.clear();
    }
    // This runs on failure too, so each combo then holds only "(none)".
    fillChoices();
    setWorking(false);
    // On failure the status keeps what readAside put there, such as the cancel notice.
    if (read)
        setStatus(QString());
    m_progress->setValue(0);
    return read;
}

// Refills every field's combo with "(none)" followed by the source's columns. Each combo selects
// its mapped column plus one, so an unmapped field (column -1) shows "(none)" at index 0. The
// blocker keeps these changes from emitting other combo signals. Old problem marks are cleared
// because their counts belonged to the previous source.
void ImportWindow::fillChoices()
{
    for (const Field &f : fields()) {
        QComboBox *c = m_choices.value(f.name());
        const QSignalBlocker block(c);
        c->clear();
        c->addItem(QStringLiteral("(none)"));
        for (const SourceColumn &col : m_columns)
            c->addItem(col.name);
        c->setCurrentIndex(m_mapping.column(f.name()) + 1);
        m_problemMarks.value(f.name())->clear();
    }
    updatePreviews();
}

// Item 0 maps to column -1, meaning the field takes no column. Only this field's mark is cleared,
// since its count belonged to the column it had before; other fields keep theirs.
void ImportWindow::columnChosen(const QString &field, int index)
{
    m_mapping.set(field, index - 1);
    m_problemMarks.value(field)->clear();
    updatePreviews();
}

// Redraws each field's preview with the current mapping and date order. One reader learns from
// every mapped date value in the first rows, so that with Found it can settle the order from them.
// If the last check already settled the order for the whole source, that order is used instead.
// The results also feed the accessible descriptions.
void ImportWindow::updatePreviews()
{
    // The order the last check found for the whole source says more than
    // the first rows do.
    const DateOrder chosen = kOrders[qMax(0, m_dateOrder->currentIndex())];
    const bool decided = chosen == DateOrder::Found && !m_outcome.dateDeciding.isEmpty();
    DateReader dates(decided ? m_outcome.dateOrder : chosen);
    for (const QVariantList &row : m_firstRows) {
        for (const Field *f : m_mapping.mapped()) {
            // The reader gathers evidence from every date column together: a value such as
            // 25/05/1998 can only be day first and so settles the order for all of them.
            if (f->kind == Field::Kind::Date)
                dates.learn(row.value(m_mapping.column(f->name())));
        }
    }
    if (decided)
        m_dateReason->setText(QStringLiteral("Read as %1: %2 can be read no other way.")
                                  .arg(DateReader::orderName(m_outcome.dateOrder), m_outcome.dateReason()));
    else if (chosen == DateOrder::Found && dates.undecided())
        m_dateReason->setText(QStringLiteral("Day first or month first? Nothing in the first rows decides it."));
    else
        m_dateReason->clear();
    m_dateOrder->setAccessibleDescription(m_dateReason->text());
    for (const Field &f : fields()) {
        QLabel *preview = m_previews.value(f.name());
        QComboBox *choice = m_choices.value(f.name());
        const int column = m_mapping.column(f.name());
        QStringList shown;
        if (column >= 0) {
            for (const QVariantList &row : m_firstRows) {
                const QVariant &v = row.value(column);
                // A reader fed with this one value tells whether the value on its own is
                // ambiguous. "03/05/1998" stays undecided, while "25/05/1998" does not.
                DateReader one(dates.chosen());
                one.learn(v);
                // A value is only flagged as ambiguous while the shared reader is still at Found,
                // meaning the first rows have not settled the order.
                if (f.kind == Field::Kind::Date && dates.chosen() == DateOrder::Found && one.undecided())
                    shown << QStringLiteral("%1 (day or month first?)").arg(v.toString());
                else
                    shown << previewText(convertValue(f, v, dates, m_columns.value(column).name, m_cutLong->isChecked()), f);
            }
        }
        // The label shows the rows on one line and may be cut at the window's edge; the tool tip
        // lists them one per line.
        preview->setText(shown.join(QStringLiteral("  |  ")));
        preview->setToolTip(shown.join(QLatin1Char('\n')));
        QStringList description;
        if (!shown.isEmpty())
            description << QStringLiteral("First rows: %1").arg(shown.join(QStringLiteral("; ")));
        if (!m_problemMarks.value(f.name())->text().isEmpty())
            description << m_problemMarks.value(f.name())->text();
        // Screen readers get the previews and the problem count through the combo's description.
        choice->setAccessibleDescription(description.join(QStringLiteral(". ")));
    }
}

// Snapshot of the option widgets for one run. qMax turns an index of -1 (an empty combo) into 0,
// which is Found. Duplicate index 1 is "add them all the same"; anything else leaves duplicates
// out.
Options ImportWindow::options() const
{
    Options o;
    o.dateOrder = kOrders[qMax(0, m_dateOrder->currentIndex())];
    o.skipBad = m_skipBad->isChecked();
    o.addToLists = m_addToLists->isChecked();
    o.cutLong = m_cutLong->isChecked();
    o.duplicates = m_duplicates->currentIndex() == 1 ? Duplicates::Add : Duplicates::Skip;
    return o;
}

void ImportWindow::check()
{
    start(false);
}

void ImportWindow::runImport()
{
    start(true);
}

// Refuses to start with no source, while busy, or after a successful import until a new source is
// chosen. The needed title column is checked before the mapping's emptiness, so a mapping without
// a title gets the more specific message. The factory, mapping, options and state are copied, so
// edits in the window during the run do not reach the worker. The worker's outcome lands in
// m_pending for workFinished.
void ImportWindow::start(bool write)
{
    if (!m_make || isWorking() || m_done)
        return;
    if (!m_mapping.hasRequired()) {
        m_messages.inform(QStringLiteral("No column of the source gives the %1, which every entry needs: choose the "
                                         "column that holds the titles.")
                              .arg(shownFieldName(Catalog::Col::title())),
                          Title::manager(), this);
        return;
    }
    if (m_mapping.isEmpty()) {
        m_messages.inform(QStringLiteral("No field has a column of the source yet: choose the column of each field "
                                         "to be filled."),
                          Title::manager(), this);
        return;
    }
    m_writing = write;
    m_problems->clear();
    m_summary->clear();
    for (QLabel *mark : std::as_const(m_problemMarks))
        mark->clear();
    const auto make = m_make;
    const Mapping mapping = m_mapping;
    const Options opts = options();
    const RunState state = m_state;
    // Emptied first, so an outcome from an earlier run is never taken for this one.
    m_pending = Outcome();
    setWorking(true);
    m_progress->setValue(0);
    setStatus(write ? QStringLiteral("Importing ...") : QStringLiteral("Checking ..."));
    m_task.start([this, make, mapping, opts, state, write](ImportTask &task) {
        std::unique_ptr<Source> source = make();
        Importer importer(*source, mapping, opts);
        importer.setCancelFlag(task.cancelFlag());
        const QString word = source->rowWord();
        // Called on the worker, per the rows read; report passes the text on through the
        // progressed signal.
        importer.setProgress([&task, word](double fraction, qint64 rows) {
            task.report(fraction, QStringLiteral("%1 %2s read").arg(rows).arg(word));
        });
        // run writes into the register; check reads every row against the data folder without
        // writing.
        m_pending = write ? importer.run(state) : importer.check(state.dataFolder());
    });
}

// Runs when the worker ends. If it failed, the previous outcome is kept and the error is shown. If
// the dates were undecided, the user is asked for the order and the same kind of run restarts with
// it. After a successful import, m_done locks Check and Import until a new source is set. The
// imported callback runs only when entries were actually added.
void ImportWindow::workFinished()
{
    setWorking(false);
    if (!m_task.error().isEmpty()) {
        m_progress->setValue(0);
        setStatus(QStringLiteral("Stopped."));
        m_summary->setPlainText(m_task.error());
        m_messages.inform(m_writing ? QStringLiteral("The entries could not be imported; the register is as it was.\n\n%1")
                                          .arg(m_task.error())
                                    : QStringLiteral("The source could not be checked.\n\n%1").arg(m_task.error()),
                          Title::manager(), this);
        return;
    }
    m_outcome = m_pending;
    if (m_outcome.status == Outcome::Status::DatesUndecided) {
        showOutcome();
        setStatus(QStringLiteral("Day first or month first?"));
        // askOrder sets the combo, and the restarted run reads the new order through options().
        if (askOrder())
            start(m_writing);
        return;
    }
    if (m_writing && m_outcome.status == Outcome::Status::Imported)
        m_done = true;
    showOutcome();
    if (m_outcome.status == Outcome::Status::Imported && m_outcome.imported > 0 && imported)
        imported();
    if (m_writing)
        m_messages.inform(m_outcome.summary().join(QLatin1Char('\n')), Title::manager(), this);
    // The setWorking(false) at the top ran while m_done was still false; it is called again so the
    // now-finished window disables Check, Import and the mapping.
    if (m_done) {
        setWorking(false);
        setStatus(QStringLiteral("Imported. Choose another source for a new import."));
        m_fileButton->setFocus();
    }
}

// Builds examples such as "03/05/1998 (row 12)" from the outcome and asks for the order. If the
// user declines, the combo keeps its order and gets the focus so the order can be set there, and
// false stops the restart.
bool ImportWindow::askOrder()
{
    QStringList examples;
    for (const auto &[text, at] : m_outcome.dateExamples)
        examples << QStringLiteral("%1 (%2 %3)").arg(text, m_outcome.rowWord).arg(at);
    const std::optional<DateOrder> order = askDateOrder ? askDateOrder(examples) : std::nullopt;
    if (!order) {
        setStatus(QStringLiteral("Choose the order of the dates."));
        m_dateOrder->setFocus();
        return false;
    }
    // The hook returns day-first or month-first, both of which are in kOrders, so the index found
    // is a valid combo item.
    m_dateOrder->setCurrentIndex(int(std::find(std::begin(kOrders), std::end(kOrders), *order) - std::begin(kOrders)));
    return true;
}

// Shows the last outcome. Every problem is counted per field, but only the first kListedProblems
// are listed; with 2500 problems, 2000 are listed plus "... and 500 more". Duplicates and cuts
// each have their own cap of kListedProblems, with no closing line. Fields with problems get a red
// count in their row.
void ImportWindow::showOutcome()
{
    const Outcome &o = m_outcome;
    m_progress->setValue(o.status == Outcome::Status::Cancelled ? 0 : 1000);
    setStatus(o.status == Outcome::Status::Cancelled ? QStringLiteral("Cancelled.") : QStringLiteral("Done."));
    m_summary->setPlainText(o.summary().join(QLatin1Char('\n')));
    QHash<QString, int> perField;
    for (qsizetype i = 0; i < o.problems.size(); ++i) {
        const Problem &p = o.problems[i];
        ++perField[p.field];
        if (i < kListedProblems)
            m_problems->addItem(o.problemText(p));
    }
    if (o.problems.size() > kListedProblems)
        m_problems->addItem(QStringLiteral("... and %1 more: Save Skipped Rows writes them all.")
                                .arg(o.problems.size() - kListedProblems));
    for (qsizetype i = 0; i < o.duplicates.size() && i < kListedProblems; ++i)
        m_problems->addItem(QStringLiteral("Duplicate, %1: %2")
                                .arg(o.duplicatesAdded ? QStringLiteral("added") : QStringLiteral("left out"),
                                     o.duplicateText(o.duplicates[i])));
    for (qsizetype i = 0; i < o.cuts.size() && i < kListedProblems; ++i)
        m_problems->addItem(QStringLiteral("Cut: %1").arg(o.problemText(o.cuts[i])));
    for (auto it = perField.constBegin(); it != perField.constEnd(); ++it) {
        // A problem whose field has no row gives nullptr from the hash and marks nothing.
        if (QLabel *mark = m_problemMarks.value(it.key())) {
            mark->setText(it.value() == 1 ? QStringLiteral("1 problem") : QStringLiteral("%1 problems").arg(it.value()));
            mark->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
        }
    }
    // A check can settle the date order for the whole source, which changes the previews and the
    // order's explanation.
    updatePreviews();
    m_saveButton->setEnabled(!o.badRows.isEmpty());
}

// Runs one piece of work on the opening worker and waits for it, with a busy progress bar and the
// given status. Returns true on success. Returns false after a cancel, with a status asking for
// the source again, or after an error, which is reported through the guard.
bool ImportWindow::readAside(const QString &doing, const std::function<void(ImportTask &)> &work)
{
    // The window is left usable meanwhile (it is drawn, moved, and its
    // Cancel pressed); the reading stops at its next row once cancelled.
    // The focus goes back where it was (a list being stepped through with
    // the arrow keys, say).
    const QPointer<QWidget> focus = focusWidget();
    setWorking(true);
    m_reading = true;
    m_progress->setRange(0, 0);
    setStatus(doing);
    m_opening.start([&work](ImportTask &task) { work(task); });
    m_opening.wait();
    m_reading = false;
    m_progress->setRange(0, 1000);
    m_progress->setValue(0);
    setWorking(false);
    if (focus && focus->isEnabled())
        focus->setFocus();
    // A cancel is checked before an error, so a stopped read is reported as cancelled rather than
    // as a failure.
    if (m_opening.wasCancelled()) {
        setStatus(QStringLiteral("Cancelled: choose the source again to read it."));
        return false;
    }
    const QString error = m_opening.error();
    if (error.isEmpty())
        return true;
    setStatus(QString());
    // The error is thrown again inside the guard, so it is reported the same way as other failures
    // it catches.
    m_guard.run([&] { throw DbError(error); });
    return false;
}

// Sets which controls work. Check, Import and the mapping need a source, no run under way and no
// finished import. The source and option controls follow only the busy state. Saving needs rows
// that were left out. The Close button stays enabled throughout and becomes Cancel while busy,
// taking the focus so the keyboard can stop the work at once.
void ImportWindow::setWorking(bool working)
{
    m_working = working;
    const bool ready = bool(m_make) && !working && !m_done;
    m_fileButton->setEnabled(!working);
    m_folderButton->setEnabled(!working);
    m_tables->setEnabled(!working);
    m_mappingArea->setEnabled(ready);
    m_dateOrder->setEnabled(!working);
    m_skipBad->setEnabled(!working);
    m_addToLists->setEnabled(!working);
    m_cutLong->setEnabled(!working);
    m_duplicates->setEnabled(!working);
    m_checkButton->setEnabled(ready);
    m_importButton->setEnabled(ready);
    m_saveButton->setEnabled(!working && !m_outcome.badRows.isEmpty());
    m_cancelButton->setEnabled(true);
    m_cancelButton->setText(working ? QStringLiteral("&Cancel") : QStringLiteral("&Close"));
    m_cancelButton->setToolTip(working ? QStringLiteral("Stop; the register stays as it was") : QString());
    if (working)
        m_cancelButton->setFocus();
}

void ImportWindow::setStatus(const QString &text)
{
    m_status->setText(text);
    m_progress->setAccessibleDescription(text);
}

// Offers to save the rows left out by the last run, with a file name derived from the source's
// path. The suggested folder falls back to the home folder when the documents location is empty or
// is not a folder. The source's columns and the outcome are written under the guard, and the
// status only changes once the write succeeds.
void ImportWindow::saveSkipped()
{
    if (m_outcome.badRows.isEmpty())
        return;
    // Offered in the user's documents folder: the source's own folder may be
    // one that cannot be written (a CD, a colleague's share).
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty() || !QFileInfo(documents).isDir())
        documents = QDir::homePath();
    const QString suggested = QDir(documents).filePath(Importer::badRowsFileName(m_sourcePath));
    const QString path = pickSaveFile ? pickSaveFile(suggested) : QString();
    if (path.isEmpty())
        return;
    if (m_guard.run([&] { Importer::writeBadRows(path, m_columns, m_outcome); }))
        setStatus(QStringLiteral("The skipped rows are saved in %1.").arg(QFileInfo(path).fileName()));
}

// The text of the status label, as last set by setStatus.
QString ImportWindow::statusText() const
{
    return m_status->text();
}
