// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A dialog whose work (a check, an import, a conversion) runs on an
// ImportTask. While the work runs, the dialog's Cancel button and Escape
// ask it to stop and say so; once no work runs, they close the dialog.
// Closing the dialog by its frame stops the work and waits for it first, so
// that what it was writing is left as it was before.

#include "data/register/import/importtask.h"

#include <QDialog>

class QCloseEvent;
class QPushButton;

class TaskDialog : public QDialog {
public:
    // From the start of the work until the dialog has shown its end.
    bool isWorking() const { return m_working; }
    virtual QPushButton *cancelButton() const = 0;

    // Cancel while the work runs; otherwise close the dialog (closeIdle).
    void cancelOrClose();

protected:
    using QDialog::QDialog;

    // Closes the dialog once no work runs: rejected, unless the dialog has
    // something to give back.
    virtual void closeIdle() { QDialog::reject(); }
    // Shows a line of how the work stands.
    virtual void setStatus(const QString &text) = 0;
    // The task Cancel stops: the work's, or another the dialog runs
    // meanwhile (reading a source to show it).
    virtual ImportTask &runningTask() { return m_task; }

    void closeEvent(QCloseEvent *e) override;
    void reject() override;

    // Owners stop the task (ImportTask::stop) first when they go away: the
    // work writes into their members.
    ImportTask m_task;
    bool m_working = false;
};
