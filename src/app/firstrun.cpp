// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/firstrun.h"
#include "data/db/dberror.h"
#include "data/db/datafolder.h"
#include "data/db/stagedfolder.h"
#include "data/settings/messages.h"
#include "data/settings/runstate.h"
#include "data/settings/settingsfile.h"
#include "gui/common/waitcursor.h"
#include "gui/setup/datapatheditor.h"
#include "gui/welcome/newregisterdialog.h"
#include "gui/welcome/welcomewindow.h"

#include <QDir>
#include <QPixmap>

FirstRun::FirstRun(RunState &state, Messages &messages, QString sampleSource, QWidget *parent)
    : m_state(state), m_messages(messages), m_sampleSource(std::move(sampleSource)), m_parent(parent)
{
    // run() shows every one of its windows through exec, so this default is what a real start
    // uses.
    exec = [](QDialog &d) { return d.exec(); };
}

QString FirstRun::sampleFolder()
{
    // The path is fixed under the home folder, so a later choice of Sample finds the earlier copy:
    // a home of /home/u gives /home/u/Pellory/Sample.
    return QDir::homePath() + QStringLiteral("/Pellory/Sample");
}

bool FirstRun::run()
{
    // Each pass builds a fresh Welcome window. A form that is cancelled, or a sample that cannot
    // be opened, leads back here rather than ending the run.
    for (;;) {
        WelcomeWindow welcome(QPixmap(m_state.programFile(QStringLiteral("Binder32.bmp"))), m_parent);
        exec(welcome);
        switch (welcome.choice()) {
        case WelcomeWindow::Choice::None:
            return false;
        case WelcomeWindow::Choice::NewRegister: {
            NewRegisterDialog form(m_state, m_messages, m_parent);
            if (exec(form) == QDialog::Accepted)
                return true;
            break;
        }
        case WelcomeWindow::Choice::Sample:
            if (openSample())
                return true;
            break;
        case WelcomeWindow::Choice::ExistingFolder: {
            DataPathEditor form(m_state, m_messages, m_parent, DataPathEditor::Purpose::FirstStart);
            if (exec(form) == QDialog::Accepted)
                return true;
            break;
        }
        }
    }
}

bool FirstRun::openSample()
{
    const QString target = sampleFolder();
    // text, with its trailing slash, is what goes into Document.dat and DataPath. The copy itself
    // is made to the bare path.
    const QString text = target + QLatin1Char('/');
    // A folder that already carries the data folder's marker is not copied over, so the changes
    // made in an earlier copy are kept.
    if (!DataFolder(text).hasMarker()) {
        WaitCursor wait;
        try {
            StagedCopy::copyDataFolder(m_sampleSource, target);
        } catch (const DbError &e) {
            // The wait cursor is still held here, so the normal pointer is put back before the
            // failure is told.
            restoreNormalCursor();
            m_messages.inform(QStringLiteral("The sample register could not be copied into %1: %2")
                                  .arg(QDir::toNativeSeparators(target), e.message()),
                              Title::manager(), m_parent);
            return false;
        }
    }
    // The sample is the user's own copy to try things on: it opens without
    // a sign-in, as the user chose it.
    const QString usePasswords = QStringLiteral("No");
    QString error;
    // Both files are written in one call: Document.dat gets the folder as its only item, and
    // user.dat gets the run's first item followed by No.
    if (!SettingsFile::writeAll({{m_state.settingsFile(QStringLiteral("Document.dat")), {text}},
                                 {m_state.settingsFile(QStringLiteral("user.dat")), {m_state.UserDatFirstItem, usePasswords}}},
                                &error)) {
        m_messages.inform(QStringLiteral("The settings folder %1 cannot be written (%2), so the sample register "
                                         "cannot be named as the data folder.")
                              .arg(QDir::toNativeSeparators(m_state.settingsFolder()), error),
                          Title::manager(), m_parent);
        return false;
    }
    // The run state changes only after both files are written, so a failed write leaves it as it
    // was. The sample is then opened as Administrator.
    m_state.DataPath = text;
    m_state.UsePasswords = usePasswords;
    m_state.CurrentLevel = QStringLiteral("Administrator");
    return true;
}
