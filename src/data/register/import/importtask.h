// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Long work of the import (a check, an import, a conversion) on a thread of
// its own, so that a window stays usable and its Cancel button can be
// pressed. The work reports how far it has got; the task passes that on to
// the window's thread, and says when the work is over.

#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

class ImportTask : public QObject {
    Q_OBJECT
public:
    explicit ImportTask(QObject *parent = nullptr);
    ~ImportTask() override;   // cancels and waits for work still running

    // Runs work on a thread of its own; false while other work runs. What
    // the work throws as DbError ends it and is kept as error().
    bool start(std::function<void(ImportTask &)> work);
    bool isRunning() const { return m_thread && m_thread->isRunning(); }
    // Asks the work to stop; it stops at its next row.
    void cancel() { m_cancel = true; }
    const std::atomic_bool *cancelFlag() const { return &m_cancel; }
    bool wasCancelled() const { return m_cancel; }
    // Waits, the program's events served, until the work is over.
    void wait();
    // Cancels the work and waits for it without serving events: for an owner
    // that is going away and whose members the work writes into.
    void stop();
    // The failure of the last work, if it failed.
    QString error() const { return m_error; }

    // Called by the work: how far it has got (0 to 1) and what it does.
    void report(double fraction, const QString &text);

signals:
    void progressed(double fraction, const QString &text);
    void finished();

private:
    std::unique_ptr<QThread> m_thread;
    std::atomic_bool m_cancel = false;
    QString m_error;
    qint64 m_lastReport = 0;
};
