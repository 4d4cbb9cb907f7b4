#pragma once
// Runs a backup of the data folder on a thread of its own, so the windows
// stay usable while the databases are copied. A backup can be stopped at
// any time; the program's end never waits long for one.

#include "data/db/backup.h"

#include <QObject>
#include <QThread>
#include <memory>

class DataFolder;

class BackupRunner : public QObject {
    Q_OBJECT
public:
    // How long the end of the program waits for a backup it has stopped.
    static constexpr int StopWaitMs = 3000;

    explicit BackupRunner(QObject *parent = nullptr);
    // Stops a backup still running and waits for it at most StopWaitMs; an
    // unfinished backup is abandoned (the next one removes what it left).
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
