// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs a backup of the data folder on a thread of its own, so the windows
// stay usable while the databases are copied. A backup can be stopped at
// any time: its copy checks for the stop between short steps, so the
// program's end, which stops it and waits for its thread, never waits long.

#include "data/db/backup.h"

#include <QObject>
#include <QThread>
#include <memory>

class DataFolder;

class BackupRunner : public QObject {
    Q_OBJECT
public:
    explicit BackupRunner(QObject *parent = nullptr);
    // Stops a backup still running and waits until its thread has ended
    // (its working folder removed), so that nothing of it outlives the
    // objects it uses; nothing of an unfinished backup is kept.
    ~BackupRunner() override;

    // Starts a backup dated now; false when one is running already.
    bool start(const DataFolder &folder, const QDateTime &now, int timeLimitSeconds = Backup::TimeLimitSeconds);
    bool isRunning() const { return m_thread && m_thread->isRunning(); }
    // Asks the running backup to stop: it ends soon, keeping nothing.
    void cancel();
    // Waits (the events of the program still served) until the running
    // backup, if any, has finished and its result is handed on.
    void wait();
    const Backup::Result &lastResult() const { return m_result; }

signals:
    void finished(const Backup::Result &result);

private:
    struct Run;
    std::unique_ptr<QThread> m_thread;
    std::shared_ptr<Run> m_run;
    Backup::Result m_result;
    bool m_delivered = true;   // the last backup's result has been handed on
};
