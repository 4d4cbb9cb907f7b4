// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/setup/datapatheditor.h"
#include "gui/common/placement.h"
#include "data/settings/messages.h"
#include "data/settings/runstate.h"
#include "data/settings/settingsfile.h"
#include "gui/common/waitcursor.h"
#include "gui/common/markerpicker.h"
#include "data/db/datafolder.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// The flags leave a title but no close box, so the window closes only through its buttons or menu.
DataPathEditor::DataPathEditor(RunState &state, Messages &messages, QWidget *parent, Purpose purpose)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_state(state), m_messages(messages), m_purpose(purpose)
{
    setObjectName(QStringLiteral("PathForm"));
    setWindowTitle(QStringLiteral("Document Data Path Editor"));
    setModal(true);

    auto *menuBar = new QMenuBar(this);
    QMenu *file = menuBar->addMenu(QStringLiteral("&File"));
    // The menu item saves as Ok does, with its own restart message.
    file->addAction(QStringLiteral("Save and &Close Network Path Screen"), this, &DataPathEditor::saveAndClose);

    auto *label = new QLabel(QStringLiteral("Enter the Path to Document.pdp"), this);
    label->setStyleSheet(QStringLiteral("color: #0000c0;"));
    m_path = new QLineEdit(this);
    // The path field holds at most 3000 characters.
    m_path->setMaxLength(3000);
    m_path->setAccessibleName(label->text());
    m_path->setMinimumWidth(420);
    label->setBuddy(m_path);
    auto *browseButton = new QToolButton(this);
    browseButton->setText(QStringLiteral("..."));
    browseButton->setToolTip(QStringLiteral("Find Document.PDP"));
    browseButton->setAccessibleName(QStringLiteral("Browse"));
    connect(browseButton, &QToolButton::clicked, this, &DataPathEditor::browse);

    auto *okButton = new QPushButton(QStringLiteral("&Ok"), this);
    auto *cancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &DataPathEditor::ok);
    connect(cancelButton, &QPushButton::clicked, this, &DataPathEditor::cancel);

    auto *row = new QHBoxLayout;
    row->addWidget(m_path, 1);
    row->addWidget(browseButton);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(menuBar);
    layout->addWidget(label);
    layout->addLayout(row);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // The size is fixed to the layout's hint once every widget is in place; the path set
    // afterwards does not resize the window.
    setFixedSize(sizeHint());

    // The field starts with the data path the program tried to use.
    m_path->setText(m_state.DataPath);
    // The default folder picker starts from whatever path the field holds when Browse is pressed;
    // callers may replace it.
    pickFolder = [this] { return pickMarkerFolder(this, m_path->text()); };
}

void DataPathEditor::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    centreOnScreen(this);
    // m_warned keeps the network warning to a single time for this editor even if it is shown
    // again, and only the Repair purpose gives it.
    if (!m_warned && m_purpose == Purpose::Repair) {
        m_warned = true;
        // The warning comes once the window itself is on the screen.
        QTimer::singleShot(0, this, [this] {
            m_messages.inform(QStringLiteral("Warning - Network Path is Not Available - Check Network and Path"),
                              QStringLiteral("Orbenn"), this);
        });
    }
}

void DataPathEditor::browse()
{
    // An empty result means nothing was picked, and the field keeps its text.
    QString folder = pickFolder();
    if (folder.isEmpty())
        return;
    // A folder of the older program's databases is offered for conversion;
    // the new folder is then the one named here.
    QString converted;
    // Only a completed conversion replaces the picked folder with the converted one; any other
    // result keeps the folder as picked.
    if (OlderFolderOffer::offer(folder, m_messages, this, &converted, olderDatabases) == OlderFolderOffer::Result::Converted)
        folder = converted;
    m_path->setText(folder);
}

void DataPathEditor::save(const QString &restartSuffix)
{
    // Document.dat in the settings folder holds the data path.
    const QString file = m_state.settingsFile(QStringLiteral("Document.dat"));
    // A first start checks the folder for a register and stays open on failure, unlike the repair
    // path below.
    if (m_purpose == Purpose::FirstStart) {
        saveFirstFolder(file);
        return;
    }
    // The comparison is made before the state is changed; the state takes the new path only when
    // it differs.
    const bool changed = m_path->text() != m_state.DataPath;
    if (changed)
        m_state.DataPath = m_path->text();
    QString error;
    // The path is written whether or not it changed.
    const bool written = SettingsFile::write(file, {m_state.DataPath}, &error);
    // The normal cursor is restored before any message box.
    restoreNormalCursor();
    // A failed write is reported and a changed path brings the restart message built with
    // restartSuffix; in every case the dialog then accepts.
    if (!written) {
        m_messages.stop(QStringLiteral("The data folder could not be saved: %1 cannot be written (%2).")
                            .arg(file, error),
                        QStringLiteral("Orbenn"), this);
    } else if (changed) {
        m_messages.stop(userText(m_state, restartSuffix), QStringLiteral("Orbenn"), this);
    }
    accept();
}

void DataPathEditor::saveFirstFolder(const QString &file)
{
    const QString folder = m_path->text();
    // A folder without the register's marker file is refused; focus returns to the path field and
    // the dialog stays open.
    if (!DataFolder(folder).hasMarker()) {
        m_messages.inform(QStringLiteral("The folder %1 holds no register: its marker file %2 is missing. "
                                         "Choose the %2 of an existing data folder with the button beside "
                                         "the path.")
                              .arg(QDir::toNativeSeparators(folder), DataFolder::markerName()),
                          Title::manager(), this);
        m_path->setFocus(Qt::OtherFocusReason);
        return;
    }
    QString error;
    // A write failure is reported and the dialog stays open, with the run state still holding the
    // old path.
    if (!SettingsFile::write(file, {folder}, &error)) {
        m_messages.inform(QStringLiteral("The data folder could not be saved: %1 cannot be written (%2).")
                              .arg(QDir::toNativeSeparators(file), error),
                          Title::manager(), this);
        return;
    }
    // The run state takes the folder only after it is written, then the dialog accepts so the
    // start goes on.
    m_state.DataPath = folder;
    accept();
}

void DataPathEditor::ok()
{
    // Ok saves with its own restart suffix.
    save(QStringLiteral(" - You must restart after changing Network options"));
}

void DataPathEditor::saveAndClose()
{
    // The menu item saves with its own restart suffix.
    save(QStringLiteral(" - You must restarted Pellory after changing Network options"));
}

void DataPathEditor::cancel()
{
    // Cancel rejects; in Repair the program ends after this, and at a first start the caller goes
    // back.
    reject();
}
