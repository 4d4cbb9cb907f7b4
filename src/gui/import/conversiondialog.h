// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Converting a data folder of the older program (its four databases as
// Access files) into a new Pellory data folder: the new folder is asked
// for, the conversion runs with a progress bar and Cancel, and the counts of
// every table are shown at the end. The older files are left as they are.

#include "data/register/import/olderfolder.h"
#include "gui/common/commandguard.h"
#include "gui/import/taskdialog.h"

#include <QDialog>
#include <functional>
#include <memory>

class Messages;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QLabel;

class ConversionDialog : public TaskDialog {
    Q_OBJECT
public:
    using Databases = std::function<std::unique_ptr<Import::OlderDatabases>(const QString &folder)>;

    // databases reads the older folder (its Access files, unless a test
    // gives its own); it is called on the thread that converts.
    ConversionDialog(const QString &olderFolder, Messages &messages, Databases databases = {},
                     QWidget *parent = nullptr);
    ~ConversionDialog() override;

    // The folder dialog, replaceable so that tests choose without a window.
    std::function<QString(const QString &start)> pickFolder;

    QLineEdit *targetField() const { return m_target; }
    QPushButton *browseButton() const { return m_browse; }
    QPushButton *convertButton() const { return m_convert; }
    QPushButton *cancelButton() const override { return m_cancel; }
    QProgressBar *progressBar() const { return m_progress; }
    QPlainTextEdit *reportView() const { return m_report; }
    // The new data folder, once converted (with a trailing separator).
    QString convertedFolder() const { return m_result.folder; }

public slots:
    void browse();
    void convert();

protected:
    // Closes with the new folder once it is converted.
    void closeIdle() override;
    void setStatus(const QString &text) override;

private:
    void finished();
    void setWorking(bool working);

    QString m_older;
    Messages &m_messages;
    Databases m_databases;
    Import::OlderFolder::Report m_pending;
    Import::OlderFolder::Report m_result;
    QLineEdit *m_target;
    QPushButton *m_browse;
    QProgressBar *m_progress;
    QLabel *m_status;
    QPlainTextEdit *m_report;
    QPushButton *m_convert;
    QPushButton *m_cancel;
};

namespace OlderFolderOffer {

enum class Result {
    NotOlder,    // the folder holds no Access database: nothing to offer
    Converted,   // converted; the new folder is given back
    Declined,    // an older folder, not converted (or not the older layout: the user was told)
};

// Meets a data folder whose databases are Access files: tells what was
// found when they are not the older program's, or offers to convert them
// and runs the conversion dialog.
Result offer(const QString &folder, Messages &messages, QWidget *parent, QString *newFolder,
             const ConversionDialog::Databases &databases = {});

} // namespace OlderFolderOffer
