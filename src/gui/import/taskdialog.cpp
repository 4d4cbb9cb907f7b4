// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/import/taskdialog.h"

#include <QCloseEvent>
#include <QPushButton>

void TaskDialog::cancelOrClose()
{
    if (isWorking()) {
        runningTask().cancel();
        cancelButton()->setEnabled(false);
        setStatus(QStringLiteral("Cancelling ..."));
        return;
    }
    closeIdle();
}

void TaskDialog::reject()
{
    cancelOrClose();
}

void TaskDialog::closeEvent(QCloseEvent *e)
{
    if (isWorking()) {
        // What the work was writing is left as it was before the dialog goes.
        runningTask().cancel();
        runningTask().wait();
    }
    QDialog::closeEvent(e);
}
