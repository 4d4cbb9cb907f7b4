// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window of File, Import Entries: a source is chosen (a CSV file, a
// table of an Access database, or another data folder), each register field
// is given a column of it, the first rows are shown as they would be
// stored, a check lists every problem by row and field, and the import runs
// with a progress bar whose Cancel leaves the register as it was. The work
// is the import service's; the window only shows it.

#include "data/register/import/importer.h"
#include "gui/common/commandguard.h"
#include "gui/import/taskdialog.h"

#include <QDialog>
#include <QHash>
#include <functional>
#include <optional>
#include <memory>

class Messages;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
struct RunState;

class ImportWindow : public TaskDialog {
    Q_OBJECT
public:
    ImportWindow(RunState &state, Messages &messages, QWidget *parent = nullptr);
    ~ImportWindow() override;

    // The file dialogs, replaceable so that tests choose without a window:
    // the CSV or Access file, another data folder, and where the skipped
    // rows are saved.
    std::function<QString()> pickFile;
    std::function<QString()> pickFolder;
    std::function<QString(const QString &suggested)> pickSaveFile;
    // Asks the order of dates that the data leaves open (day first or month
    // first), showing examples from the source; nothing when the user
    // declines.
    std::function<std::optional<Import::DateOrder>(const QStringList &examples)> askDateOrder;
    // Runs after entries have been imported (the main window reads the
    // register again).
    std::function<void()> imported;

    // Opens a source; false (and the user told why) when it cannot be read.
    bool openFile(const QString &path);
    bool openFolder(const QString &path);
    // A source made by the given function, once for the window and once for
    // each check or import (on the thread that reads it).
    bool setSource(std::function<std::unique_ptr<Import::Source>()> make);

    QPushButton *fileButton() const { return m_fileButton; }
    QPushButton *folderButton() const { return m_folderButton; }
    QComboBox *tableList() const { return m_tables; }
    // The choice of source column for a field (by the field's column name).
    QComboBox *columnChoice(const QString &field) const { return m_choices.value(field); }
    QLabel *previewLabel(const QString &field) const { return m_previews.value(field); }
    QLabel *problemLabel(const QString &field) const { return m_problemMarks.value(field); }
    QComboBox *dateOrderList() const { return m_dateOrder; }
    QCheckBox *skipBadBox() const { return m_skipBad; }
    QCheckBox *addToListsBox() const { return m_addToLists; }
    QCheckBox *cutLongBox() const { return m_cutLong; }
    QComboBox *duplicatesList() const { return m_duplicates; }
    QLabel *dateReasonLabel() const { return m_dateReason; }
    QLabel *sourceInfoLabel() const { return m_sourceInfo; }
    // The source has been imported: a new import needs a new source.
    bool isDone() const { return m_done; }
    QListWidget *problemList() const { return m_problems; }
    QPlainTextEdit *summaryView() const { return m_summary; }
    QProgressBar *progressBar() const { return m_progress; }
    QPushButton *checkButton() const { return m_checkButton; }
    QPushButton *importButton() const { return m_importButton; }
    QPushButton *cancelButton() const override { return m_cancelButton; }
    QString statusText() const;
    QPushButton *saveSkippedButton() const { return m_saveButton; }

    const Import::Outcome &outcome() const { return m_outcome; }
    const Import::Mapping &mapping() const { return m_mapping; }

public slots:
    void chooseFile();
    void chooseFolder();
    void check();
    void runImport();
    void saveSkipped();

private:
    void buildMappingRows(QWidget *grid);
    void chooseTable(const QString &table);
    void fillChoices();
    void columnChosen(const QString &field, int index);
    void updatePreviews();
    Import::Options options() const;
    void start(bool write);
    void workFinished();
    void showOutcome();
    // Runs work that reads the source on a thread of its own, the window
    // usable meanwhile. False when it failed (the fault told) or was
    // cancelled.
    bool readAside(const QString &doing, const std::function<void(ImportTask &)> &work);
    void setWorking(bool working);
    void setStatus(const QString &text) override;
    ImportTask &runningTask() override { return m_reading ? m_opening : m_task; }
    bool askOrder();

    RunState &m_state;
    Messages &m_messages;
    CommandGuard m_guard;
    // Reading a source to show it (its tables or sheets, its columns and
    // first rows), on a thread of its own.
    ImportTask m_opening;
    bool m_reading = false;
    bool m_writing = false;
    bool m_done = false;
    Import::Outcome m_outcome;
    Import::Outcome m_pending;      // written by the work, taken when it is over

    std::function<std::unique_ptr<Import::Source>()> m_make;
    // The Access database or spreadsheet whose tables or sheets the list
    // offers.
    QString m_accessFile;
    bool m_partsAreSheets = false;
    QString m_sourcePath;           // the file or folder read (names the saved rows)
    QList<Import::SourceColumn> m_columns;
    QList<QVariantList> m_firstRows;
    Import::Mapping m_mapping;

    QLineEdit *m_sourceField = nullptr;
    QLabel *m_sourceInfo = nullptr;
    QPushButton *m_fileButton = nullptr;
    QPushButton *m_folderButton = nullptr;
    QLabel *m_tableLabel = nullptr;
    QComboBox *m_tables = nullptr;
    QWidget *m_mappingArea = nullptr;
    QHash<QString, QComboBox *> m_choices;
    QHash<QString, QLabel *> m_previews;
    QHash<QString, QLabel *> m_problemMarks;
    QComboBox *m_dateOrder = nullptr;
    QCheckBox *m_skipBad = nullptr;
    QCheckBox *m_addToLists = nullptr;
    QCheckBox *m_cutLong = nullptr;
    QComboBox *m_duplicates = nullptr;
    QLabel *m_dateReason = nullptr;
    QListWidget *m_problems = nullptr;
    QPlainTextEdit *m_summary = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_checkButton = nullptr;
    QPushButton *m_importButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_saveButton = nullptr;
};
