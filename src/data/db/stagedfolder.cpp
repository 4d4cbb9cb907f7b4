// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/db/stagedfolder.h"
#include "data/db/privatefiles.h"
#include "data/db/dberror.h"
#include "data/db/datafolder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Why the last system call failed, in words.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

QString hostName()
{
    QString host = QSysInfo::machineHostName();
    host.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9.]")), QStringLiteral("_"));
    return host.isEmpty() ? QStringLiteral("unknown") : host;
}

// The writer of a working folder holds an exclusive lock (flock) on a file
// inside it for as long as it writes. The system drops the lock when the
// process ends however it ends, on whatever workstation it ran: a lock that
// can be taken marks the folder as left behind, whatever its name says.
// (File systems without such locks fall back to the folder's age.)
const char kLockName[] = ".pellory-writer.lock";

enum class LockState { Held, Free, Unknown };

QString lockPath(const QString &folder)
{
    return QDir(folder).filePath(QLatin1String(kLockName));
}

// Takes the lock of a new working folder: the file is locked under another
// name first and renamed into place, so that no one ever finds it unlocked.
// Returns the open descriptor, or -1 when the file system has no locks.
int holdLock(const QString &folder)
{
    const QByteArray taking = QFile::encodeName(QDir(folder).filePath(QStringLiteral(".pellory-writer.taking")));
    const int fd = ::open(taking.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0
        || std::rename(taking.constData(), QFile::encodeName(lockPath(folder)).constData()) != 0) {
        ::unlink(taking.constData());
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether someone holds the lock of the working folder at path.
LockState lockState(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(lockPath(folder)).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return LockState::Unknown;   // an older version's folder, or one being finished
    LockState state = LockState::Free;
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0)
        state = errno == EWOULDBLOCK ? LockState::Held : LockState::Unknown;
    ::close(fd);
    return state;
}

// What was written reaches the disk before a new name does.
void sync(const QString &path, bool folder)
{
    const int fd = ::open(QFile::encodeName(path).constData(), folder ? O_RDONLY | O_DIRECTORY : O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

const QRegularExpression &workingName()
{
    // .<target>.new-<workstation>-<process>-<n>, or, from an older version,
    // .<target>.new-<n>
    static const QRegularExpression re(QStringLiteral("^\\.(.+)\\.new-(?:([A-Za-z0-9._]+)-(\\d+)-)?([0-9a-z]+)$"));
    return re;
}

// A working folder that is not written any more goes after a day.
constexpr int kAbandonedAfter = 24 * 60 * 60;

} // namespace

bool StagedFolder::isWorkingName(const QString &name)
{
    return workingName().match(name).hasMatch();
}

bool StagedFolder::abandoned(const QString &path, int maxAgeSeconds)
{
    switch (lockState(path)) {
    case LockState::Held: return false;
    case LockState::Free: return true;
    case LockState::Unknown: break;
    }
    const QDateTime changed = QFileInfo(path).lastModified();
    return !changed.isValid() || changed.secsTo(QDateTime::currentDateTime()) > maxAgeSeconds;
}

void StagedFolder::removeAbandoned(const QString &folder, int maxAgeSeconds, const QString &targetName)
{
    for (const QString &name : QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QRegularExpressionMatch m = workingName().match(name);
        if (!m.hasMatch() || (!targetName.isEmpty() && m.captured(1) != targetName))
            continue;
        const QString path = QDir(folder).filePath(name);
        if (abandoned(path, maxAgeSeconds))
            QDir(path).removeRecursively();
    }
}

StagedFolder::StagedFolder(const QString &target)
    : m_target(QDir::cleanPath(QDir(target).absolutePath()))
{
    const QFileInfo info(m_target);
    const QString parent = info.absolutePath();
    QString workParent = parent;
    if (info.exists()) {
        if (!info.isDir())
            throw DbError(QStringLiteral("%1 is a file, not a folder.").arg(native(m_target)));
        if (!info.isWritable())
            throw DbError(QStringLiteral("The folder %1 cannot be written.").arg(native(m_target)));
        // A folder of one's own inside a folder of someone else's: the work
        // is done inside it, and moved in file by file.
        if (!QFileInfo(parent).isWritable())
            workParent = m_target;
    } else {
        // The parents missing now are made, and removed again on failure.
        for (QString p = parent; !QFileInfo::exists(p); p = QFileInfo(p).absolutePath())
            m_madeParents.append(p);
        const QString existing = m_madeParents.isEmpty() ? parent : QFileInfo(m_madeParents.last()).absolutePath();
        if (!QFileInfo(existing).isDir() || !QFileInfo(existing).isWritable()
            || (!m_madeParents.isEmpty() && !QDir().mkpath(parent))) {
            m_madeParents.clear();
            throw DbError(QStringLiteral("The folder %1 cannot be written.").arg(native(existing)));
        }
    }

    for (const QString &p : std::as_const(m_madeParents))
        PrivateFiles::protectFolder(p);
    removeAbandoned(workParent, kAbandonedAfter, info.fileName());
    // Made for the owner and the folder's group (see PrivateFiles): a data
    // folder is shared through its group.
    for (int attempt = 0; attempt < 20 && m_work.isEmpty(); ++attempt) {
        const QString name = QStringLiteral(".%1.new-%2-%3-%4")
                                 .arg(info.fileName(), hostName())
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(QString::number(QRandomGenerator::global()->generate(), 36));
        const QString candidate = QDir(workParent).filePath(name);
        if (QDir().mkdir(candidate) && PrivateFiles::protectFolder(candidate))
            m_work = candidate;
    }
    if (!m_work.isEmpty())
        m_lock = holdLock(m_work);
    if (m_work.isEmpty()) {
        for (const QString &p : std::as_const(m_madeParents))
            QDir().rmdir(p);
        throw DbError(QStringLiteral("The folder %1 cannot be written.").arg(native(workParent)));
    }
}

StagedFolder::~StagedFolder()
{
    if (!m_committed) {
        QDir(m_work).removeRecursively();
        for (const QString &p : std::as_const(m_madeParents))
            QDir().rmdir(p);   // only when nothing else has come into it
    }
    // Let go only once the folder is gone or in place.
    if (m_lock >= 0)
        ::close(m_lock);
}

void StagedFolder::commit()
{
    // The lock file goes first, so that it never reaches the target (the
    // lock itself is held until the end); meanwhile a folder without one
    // counts by its age, and this one is new.
    ::unlink(QFile::encodeName(lockPath(m_work)).constData());
    PrivateFiles::protectTree(m_work);
    for (const QFileInfo &f : QDir(m_work).entryInfoList(QDir::Files | QDir::Hidden))
        sync(f.filePath(), false);
    sync(m_work, true);
    const bool inside = QFileInfo(m_work).absolutePath() == m_target;
    if (!inside) {
        // A target that does not exist, or an empty one, is replaced whole.
        if (std::rename(QFile::encodeName(m_work).constData(), QFile::encodeName(m_target).constData()) == 0) {
            m_committed = true;
            sync(QFileInfo(m_target).absolutePath(), true);
            return;
        }
        if (errno != ENOTEMPTY && errno != EEXIST)
            throw DbError(QStringLiteral("The folder %1 cannot be written: %2").arg(native(m_target), systemError()));
    }
    moveEach();
    QDir().rmdir(m_work);
    m_committed = true;
    sync(m_target, true);
}

void StagedFolder::moveEach()
{
    QStringList names = QDir(m_work).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    const int marker = names.indexOf(DataFolder::markerName());
    if (marker >= 0)
        names.move(marker, names.size() - 1);
    QStringList moved;
    for (const QString &name : std::as_const(names)) {
        const QString from = QDir(m_work).filePath(name);
        const QString to = QDir(m_target).filePath(name);
        // QFile::rename never takes the place of an existing file.
        if (!QFile::rename(from, to)) {
            const QString why = QFileInfo::exists(to)
                                    ? QStringLiteral("%1 is already there").arg(native(to))
                                    : QStringLiteral("%1 cannot be written").arg(native(to));
            for (const QString &back : std::as_const(moved))
                QFile::rename(QDir(m_target).filePath(back), QDir(m_work).filePath(back));
            throw DbError(QStringLiteral("The folder %1 cannot take the new files: %2. Nothing was changed there.")
                              .arg(native(m_target), why));
        }
        moved << name;
    }
}

namespace StagedCopy {

void copyDataFolder(const QString &from, const QString &target)
{
    const QDir source(from);
    if (!DataFolder::at(from).hasMarker())
        throw DbError(QStringLiteral("The folder %1 holds no register: its marker %2 is missing.")
                          .arg(native(from), DataFolder::markerName()));
    StagedFolder staged(target);
    const QFileInfoList files = source.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &f : files) {
        const QString name = f.fileName();
        if (name.endsWith(QLatin1String("-journal")) || name.endsWith(QLatin1String("-wal"))
            || name.endsWith(QLatin1String("-shm")))
            continue;
        const QString to = QDir(staged.path()).filePath(name);
        if (!QFile::copy(f.filePath(), to))
            throw DbError(QStringLiteral("%1 cannot be copied into %2.").arg(native(f.filePath()), native(target)));
        // A copy of a read-only file (an installed one) is the user's to change.
        QFile::setPermissions(to, QFile::permissions(to) | QFile::WriteOwner | QFile::ReadOwner);
    }
    staged.commit();
}

} // namespace StagedCopy
