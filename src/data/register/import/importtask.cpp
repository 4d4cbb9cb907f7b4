// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/register/import/importtask.h"
#include "data/db/database.h"

#include <QDateTime>
#include <QEventLoop>

ImportTask::ImportTask(QObject *parent) : QObject(parent) {}

ImportTask::~ImportTask()
{
    stop();
}

// Sets the flag and blocks until the thread ends, so the work never outlives the object whose
// members it writes.
void ImportTask::stop()
{
    if (m_thread) {
        m_cancel = true;
        m_thread->wait();
    }
}

// A thread that has stopped running is still waited for before it is replaced, because the
// unique_ptr destroys it on reset. The cancel flag, the error and the report clock start fresh for
// each run.
bool ImportTask::start(std::function<void(ImportTask &)> work)
{
    if (isRunning())
        return false;
    if (m_thread)
        m_thread->wait();
    m_cancel = false;
    m_error.clear();
    m_lastReport = 0;
    // Exceptions are caught inside the thread, because one that escaped the thread's function
    // would end the program.
    m_thread.reset(QThread::create([this, work = std::move(work)] {
        try {
            work(*this);
        } catch (const DbError &e) {
            m_error = e.message();
        } catch (const std::exception &e) {
            m_error = QString::fromLocal8Bit(e.what());
        }
        // A thread's connections to database servers end with it.
        Database::closeIdleConnections();
    }));
    // The thread emits finished from its own thread, so this task, which lives in the creating
    // thread, passes it on there.
    connect(m_thread.get(), &QThread::finished, this, &ImportTask::finished);
    m_thread->start();
    return true;
}

void ImportTask::wait()
{
    if (!isRunning())
        return;
    QEventLoop loop;
    connect(this, &ImportTask::finished, &loop, &QEventLoop::quit);
    // The second check keeps the loop from waiting for a finish that came between the first check
    // and the connect.
    if (isRunning())
        loop.exec();
}

void ImportTask::report(double fraction, const QString &text)
{
    // A few reports a second are enough for a progress bar.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // At most one report passes every 100 ms, but a fraction of 1 always passes so that the end is
    // shown. With reports at 0, 40 and 130 ms, only the first and the last are emitted.
    if (fraction < 1.0 && now - m_lastReport < 100)
        return;
    m_lastReport = now;
    emit progressed(fraction, text);
}
