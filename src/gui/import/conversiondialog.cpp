// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/import/conversiondialog.h"
#include "data/db/dberror.h"
#include "data/settings/messages.h"
#include "gui/common/waitcursor.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Import;

// Runs the conversion of an older data folder inside a TaskDialog. The constructor builds the form
// and connects ImportTask's progressed and finished signals. convert checks the target and starts
// the task, whose worker opens the older databases through the Databases factory and runs
// OlderFolder::convert into m_pending. finished then either shows the error or copies m_pending
// into m_result and turns Convert into Done, whose press accepts the dialog.
// OlderFolderOffer::offer decides whether a folder is an older one, asks the user, runs the dialog
// modally and gives back the new folder.
ConversionDialog::ConversionDialog(const QString &olderFolder, Messages &messages, Databases databases, QWidget *parent)
    : TaskDialog(parent), m_older(olderFolder), m_messages(messages), m_databases(std::move(databases))
{
    setObjectName(QStringLiteral("Convert"));
    setWindowTitle(QStringLiteral("Convert an Older Data Folder"));
    setModal(true);
    // Without a factory, the older folder is read as Access files.
    if (!m_databases)
        m_databases = [](const QString &folder) { return std::make_unique<AccessFolder>(folder); };

    auto *intro = new QLabel(QStringLiteral("The folder %1 holds the databases of the older program. They are "
                                            "converted into a new data folder; the older files stay as they are.")
                                 .arg(QDir::toNativeSeparators(olderFolder)),
                             this);
    intro->setWordWrap(true);
    auto *targetLabel = new QLabel(QStringLiteral("&New data folder:"), this);
    m_target = new QLineEdit(QDir::toNativeSeparators(OlderFolder::suggestedTarget(olderFolder)), this);
    m_target->setAccessibleName(QStringLiteral("New data folder"));
    targetLabel->setBuddy(m_target);
    m_browse = new QPushButton(QStringLiteral("&Browse..."), this);
    m_browse->setToolTip(QStringLiteral("Choose the folder to make, or an empty one"));
    m_progress = new QProgressBar(this);
    // The bar counts in thousandths: a fraction of 0.25 from the task shows as 250.
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_progress->setAccessibleName(QStringLiteral("Progress"));
    m_status = new QLabel(this);
    m_report = new QPlainTextEdit(this);
    m_report->setReadOnly(true);
    m_report->setTabChangesFocus(true);
    m_report->setAccessibleName(QStringLiteral("Rows converted"));
    m_convert = new QPushButton(QStringLiteral("C&onvert"), this);
    m_convert->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    // Not auto-default, so Enter presses Convert and not Cancel.
    m_cancel->setAutoDefault(false);

    auto *grid = new QGridLayout;
    grid->addWidget(targetLabel, 0, 0);
    grid->addWidget(m_target, 0, 1);
    grid->addWidget(m_browse, 0, 2);
    grid->setColumnStretch(1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_convert);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(grid);
    layout->addWidget(m_progress);
    layout->addWidget(m_status);
    layout->addWidget(m_report, 1);
    layout->addLayout(buttons);
    resize(620, 420);

    connect(m_browse, &QPushButton::clicked, this, &ConversionDialog::browse);
    connect(m_convert, &QPushButton::clicked, this, &ConversionDialog::convert);
    connect(m_cancel, &QPushButton::clicked, this, &ConversionDialog::cancelOrClose);
    connect(&m_task, &ImportTask::progressed, this, [this](double fraction, const QString &text) {
        m_progress->setValue(int(fraction * 1000));
        m_status->setText(text);
        m_progress->setAccessibleDescription(text);
    });
    connect(&m_task, &ImportTask::finished, this, &ConversionDialog::finished);
    pickFolder = [this](const QString &start) {
        return QFileDialog::getExistingDirectory(this, QStringLiteral("New Data Folder"), start);
    };
}

ConversionDialog::~ConversionDialog()
{
    // The work writes into this window: it ends first.
    m_task.stop();
}

void ConversionDialog::browse()
{
    // The picker opens in the folder that holds the path typed; for /data/new it starts in /data.
    const QString start = QFileInfo(QDir::fromNativeSeparators(m_target->text())).absolutePath();
    const QString folder = pickFolder ? pickFolder(start) : QString();
    // A cancelled picker gives an empty name and leaves the field as it was.
    if (!folder.isEmpty())
        m_target->setText(QDir::toNativeSeparators(folder));
}

void ConversionDialog::convert()
{
    if (isWorking())
        return;
    // Once a folder is converted, this button reads Done and closes the dialog as accepted.
    if (!m_result.folder.isEmpty()) {
        accept();
        return;
    }
    const QString target = QDir::fromNativeSeparators(m_target->text().trimmed());
    // Only a full path is taken; an empty or relative one is refused before any work starts.
    if (target.isEmpty() || QDir::isRelativePath(target)) {
        m_messages.inform(QStringLiteral("Name the new data folder with its full path."), Title::manager(), this);
        m_target->setFocus();
        return;
    }
    // The folder and the factory are copied into the closure, so the worker, which calls the
    // factory on the converting thread, does not read this dialog's members for them.
    const QString older = m_older;
    const Databases databases = m_databases;
    m_report->clear();
    setWorking(true);
    m_task.start([this, older, target, databases](ImportTask &task) {
        std::unique_ptr<OlderDatabases> from = databases(older);
        // The result goes to m_pending and reaches m_result only in finished when no error is
        // reported. The progress callback hands step and fraction on to task.report in that
        // method's own order, and the task's cancel flag is passed to the conversion.
        m_pending = OlderFolder::convert(
            *from, target, [&task](const QString &step, double fraction) { task.report(fraction, step); },
            task.cancelFlag());
    });
}

void ConversionDialog::finished()
{
    setWorking(false);
    // On an error, m_result stays empty, so closing still rejects and no folder is given back.
    if (!m_task.error().isEmpty()) {
        m_progress->setValue(0);
        m_status->setText(QStringLiteral("Not converted."));
        m_report->setPlainText(m_task.error());
        m_messages.inform(QStringLiteral("The data folder was not converted; nothing was made.\n\n%1").arg(m_task.error()),
                          Title::manager(), this);
        return;
    }
    m_result = m_pending;
    m_progress->setValue(1000);
    m_status->setText(QStringLiteral("Converted into %1.").arg(QDir::toNativeSeparators(m_result.folder)));
    m_report->setPlainText(m_result.lines().join(QLatin1Char('\n')));
    // The target is frozen, as the result names the folder that was made.
    m_target->setReadOnly(true);
    m_browse->setEnabled(false);
    // The work is done: the one button left closes the dialog with the
    // new folder.
    m_convert->setText(QStringLiteral("&Done"));
    m_cancel->hide();
    m_convert->setFocus();
}

void ConversionDialog::setWorking(bool working)
{
    m_working = working;
    m_target->setEnabled(!working);
    m_browse->setEnabled(!working);
    m_convert->setEnabled(!working);
    // Cancel stays enabled in both states; while working, the focus moves to it.
    m_cancel->setEnabled(true);
    if (working) {
        m_progress->setValue(0);
        m_status->setText(QStringLiteral("Converting ..."));
        m_cancel->setFocus();
    }
}

void ConversionDialog::closeIdle()
{
    if (m_result.folder.isEmpty())
        QDialog::reject();
    else
        accept();
}

void ConversionDialog::setStatus(const QString &text)
{
    m_status->setText(text);
}

namespace OlderFolderOffer {

Result offer(const QString &folder, Messages &messages, QWidget *parent, QString *newFolder,
             const ConversionDialog::Databases &databases)
{
    // A folder without Access files returns at once, with nothing offered.
    if (!OlderFolder::holdsAccessFiles(folder))
        return Result::NotOlder;
    const QString shown = QDir::toNativeSeparators(folder);
    OlderFolder::Examination found;
    try {
        WaitCursor wait;
        // A given factory reads the databases; without one, the folder is examined by its path.
        if (databases) {
            const std::unique_ptr<OlderDatabases> d = databases(folder);
            found = OlderFolder::examine(*d);
        } else {
            found = OlderFolder::examine(folder);
        }
    } catch (const DbError &e) {
        messages.stop(QStringLiteral("The folder %1 holds Access databases that cannot be read. %2").arg(shown, e.message()),
                      Title::manager(), parent);
        return Result::Declined;
    }
    if (!found.olderLayout) {
        messages.stop(QStringLiteral("The folder %1 holds Access databases, but not those of the older program, so "
                                     "Pellory can neither use nor convert it. It holds:\n\n%2")
                          .arg(shown, found.found),
                      Title::manager(), parent);
        return Result::Declined;
    }
    if (!messages.confirm(QStringLiteral("The folder %1 holds the databases of the older program, as Access files, "
                                         "which Pellory cannot use as they are.\n\nConvert them into a new Pellory "
                                         "data folder? The older files are left as they are.")
                              .arg(shown),
                          Title::manager(), parent))
        return Result::Declined;
    ConversionDialog dialog(folder, messages, databases, parent);
    // Converted needs an accepted dialog with a folder made; any other way of closing counts as
    // Declined.
    if (dialog.exec() != QDialog::Accepted || dialog.convertedFolder().isEmpty())
        return Result::Declined;
    // newFolder may be null when the caller needs only the result.
    if (newFolder)
        *newFolder = dialog.convertedFolder();
    return Result::Converted;
}

} // namespace OlderFolderOffer
