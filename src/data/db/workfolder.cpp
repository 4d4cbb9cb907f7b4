/*
 * Builds a folder under a working name made of the prefix, a cleaned host name and this process's
 * id, and lets the caller fill it. finishAs flushes the files and the folder to disk and then
 * renames the folder to its target in one step. The destructor removes the folder unless finishAs
 * succeeded or discard ran. abandoned reads the host and process back out of a folder name to
 * decide whether another run still owns it.
 */
#include "data/db/workfolder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString hostName()
{
    QString host = QSysInfo::machineHostName();
    // Anything but letters, digits, dots and dashes becomes an underscore, so the host is one word
    // without spaces that the pattern in abandoned can read back as \S+.
    host.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9.-]")), QStringLiteral("_"));
    return host.isEmpty() ? QStringLiteral("unknown") : host;
}

bool running(qint64 pid)
{
    // Signal 0 is not sent; it only tests whether the process exists. EPERM means it exists but
    // belongs to another user, so it still counts as running.
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

} // namespace

WorkFolder::WorkFolder(const QString &prefix)
    : m_path(QStringLiteral("%1 %2 %3").arg(prefix, hostName()).arg(QCoreApplication::applicationPid()))
{
}

WorkFolder::~WorkFolder()
{
    if (!m_done)
        discard();
}

bool WorkFolder::make()
{
    // A folder already at the working name was left by an earlier holder of the same name, so it
    // is cleared and make starts empty.
    if (QFileInfo::exists(m_path))
        QDir(m_path).removeRecursively();
    return QDir().mkpath(m_path);
}

bool WorkFolder::finishAs(const QString &target)
{
    // Whatever was written inside reaches the disk before the new name does.
    for (const QFileInfo &f : QDir(m_path).entryInfoList(QDir::Files | QDir::Hidden)) {
        const int fd = ::open(QFile::encodeName(f.filePath()).constData(), O_RDONLY);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }
    syncFolder(m_path);
    // On failure m_done stays false, so the destructor still removes the working folder.
    if (::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(target).constData()) != 0)
        return false;
    syncFolder(QFileInfo(target).absolutePath());
    m_done = true;
    return true;
}

void WorkFolder::discard()
{
    QDir(m_path).removeRecursively();
    m_done = true;
}

bool WorkFolder::abandoned(const QString &path, int maxAgeSeconds)
{
    static const QRegularExpression owner(QStringLiteral(" (\\S+) (\\d+)$"));
    const QRegularExpressionMatch m = owner.match(QFileInfo(path).fileName());
    // Only a name from this host, for a process other than this one, is judged by its process. For
    // example, "x host 4321" is abandoned once process 4321 has ended.
    if (m.hasMatch() && m.captured(1) == hostName() && m.captured(2).toLongLong() != QCoreApplication::applicationPid())
        return !running(m.captured(2).toLongLong());
    const QDateTime changed = QFileInfo(path).lastModified();
    // An invalid time, such as for a path that no longer exists, counts as abandoned.
    return !changed.isValid() || changed.secsTo(QDateTime::currentDateTime()) > maxAgeSeconds;
}

void WorkFolder::syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
