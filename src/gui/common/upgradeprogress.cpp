// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/common/upgradeprogress.h"
#include "data/db/upgrade.h"

#include <QApplication>
#include <QPointer>
#include <QProgressDialog>
#include <QThread>

namespace UpgradeProgress {

void install()
{
    Upgrade::setProgress([](const QString &what, int percent) {
        if (!qApp || QThread::currentThread() != qApp->thread())
            return;
        static QPointer<QProgressDialog> dialog;
        if (!dialog) {
            // No Cancel: the work is one transaction that is taken back
            // whole when the program is stopped, and done at the next start.
            dialog = new QProgressDialog(what, QString(), 0, 100, QApplication::activeWindow());
            dialog->setObjectName(QStringLiteral("UpgradeProgress"));
            dialog->setWindowTitle(QStringLiteral("Pellory"));
            dialog->setAccessibleName(QStringLiteral("Preparing the register"));
            dialog->setAccessibleDescription(what);
            dialog->setWindowModality(Qt::ApplicationModal);
            dialog->setMinimumDuration(0);
            dialog->setAutoReset(false);
            dialog->setAutoClose(false);
        }
        dialog->setLabelText(what);
        dialog->setValue(percent);
        if (percent >= 100) {
            dialog->hide();
            return;
        }
        if (!dialog->isVisible())
            dialog->show();
        // Drawn, and nothing typed meanwhile taken.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
}

} // namespace UpgradeProgress
