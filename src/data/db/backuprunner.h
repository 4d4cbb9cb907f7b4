#pragma once
// Runs a backup of the data folder on a thread of its own, so the windows
// stay usable while the databases are copied.

#include "data/db/backup.h"

#include <QObject>
#include <QThread>
#include <memory>

class DataFolder;

class BackupRunner : public QObject {
    Q_OBJECT
public:
    explicit BackupRunner(QObject *parent = nullptr);
    ~BackupRunner() override;   // waits for a backup still running

    // Starts a backup; false when one is running already.
    bool start(const DataFolder &folder);
    bool isRunning() const { return m_thread && m_thread->isRunning(); }
    // Waits (the events of the program still served) until the running
    // backup, if any, has finished.
    void wait();
    const Backup::Result &lastResult() const { return m_result; }

signals:
    void finished(const Backup::Result &result);

private:
    std::unique_ptr<QThread> m_thread;
    Backup::Result m_result;
};
