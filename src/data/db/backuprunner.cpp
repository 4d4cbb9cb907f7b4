// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/db/backuprunner.h"
#include "data/db/datafolder.h"

#include <QDateTime>
#include <QEventLoop>

// What the thread works on: shared with it, so that a thread still running
// when the runner goes never touches freed memory.
struct BackupRunner::Run {
    std::atomic_bool cancel{false};
    Backup::Result result;
};

BackupRunner::BackupRunner(QObject *parent) : QObject(parent) {}

BackupRunner::~BackupRunner()
{
    if (!m_thread)
        return;
    cancel();
    // Joined, never left behind: a thread still copying while the program's
    // objects (the database drivers among them) are destroyed would crash.
    // The copy hears the stop within a few hundred milliseconds; a server
    // that stops answering is given up by the connection's own timeouts.
    m_thread->wait();
}

bool BackupRunner::start(const DataFolder &folder, const QDateTime &now, int timeLimitSeconds)
{
    if (isRunning())
        return false;
    if (m_thread)
        m_thread->wait();
    auto run = std::make_shared<Run>();
    m_run = run;
    m_thread.reset(QThread::create([run, folder, now, timeLimitSeconds] {
        Backup::Options options;
        options.timeLimitSeconds = timeLimitSeconds;
        options.cancel = &run->cancel;
        run->result = Backup::run(folder, now, options);
    }));
    m_delivered = false;
    connect(m_thread.get(), &QThread::finished, this, [this, run] {
        m_result = run->result;
        m_delivered = true;
        emit finished(m_result);
    });
    m_thread->start(QThread::LowPriority);
    return true;
}

void BackupRunner::cancel()
{
    if (m_run)
        m_run->cancel = true;
}

void BackupRunner::wait()
{
    if (m_delivered)
        return;
    QEventLoop loop;
    connect(this, &BackupRunner::finished, &loop, &QEventLoop::quit);
    loop.exec();
}
