#include "data/db/backuprunner.h"
#include "data/db/datafolder.h"

#include <QDateTime>
#include <QEventLoop>

BackupRunner::BackupRunner(QObject *parent) : QObject(parent) {}

BackupRunner::~BackupRunner()
{
    if (m_thread)
        m_thread->wait();
}

bool BackupRunner::start(const DataFolder &folder)
{
    if (isRunning())
        return false;
    if (m_thread)
        m_thread->wait();
    m_thread.reset(QThread::create([this, folder] { m_result = Backup::run(folder, QDateTime::currentDateTime()); }));
    connect(m_thread.get(), &QThread::finished, this, [this] { emit finished(m_result); });
    m_thread->start(QThread::LowPriority);
    return true;
}

void BackupRunner::wait()
{
    if (!isRunning())
        return;
    QEventLoop loop;
    connect(this, &BackupRunner::finished, &loop, &QEventLoop::quit);
    if (isRunning())
        loop.exec();
}
