// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/db/importnotice.h"
#include "data/db/datafolder.h"
#include "data/history/history.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// A notice is a few lines; anything larger is not one.
constexpr qint64 kMaxNoticeBytes = 4096;

} // namespace

QString ImportNotice::fileName()
{
    return QStringLiteral("Document.importing");
}

ImportNotice::ImportNotice(const DataFolder &folder, const QString &what)
{
    // A folder on a server gets no notice file; there the import's session name (see sessionName)
    // tells others of it instead.
    if (folder.onServer())
        return;
    // Written under another name and renamed into place once locked, so
    // that no one reads a notice half written or not yet held.
    const QString dir = QFileInfo(folder.filePath(fileName())).absolutePath();
    // The temporary name starts with a dot and carries the process id, so imports of two processes
    // never write the same temporary file.
    const QString taking = QDir(dir).filePath(QStringLiteral(".%1.%2").arg(fileName()).arg(::getpid()));
    const QByteArray takingName = QFile::encodeName(taking);
    const int fd = ::open(takingName.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0660);
    if (fd < 0)
        return;
    QJsonObject o;
    o[QStringLiteral("what")] = what;
    o[QStringLiteral("user")] = History::recordingUser();
    o[QStringLiteral("host")] = History::hostName();
    o[QStringLiteral("started")] = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    const QByteArray text = QJsonDocument(o).toJson(QJsonDocument::Compact);
    const QString path = QDir(dir).filePath(fileName());
    // The lock is taken before the rename, so the notice is already held when it appears under its
    // real name. If locking, writing in full or renaming fails, the temporary file goes and the
    // import runs without a notice.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::write(fd, text.constData(), size_t(text.size())) != text.size()
        || std::rename(takingName.constData(), QFile::encodeName(path).constData()) != 0) {
        ::unlink(takingName.constData());
        ::close(fd);
        return;
    }
    // The descriptor stays open for the notice's whole life: closing it would release the flock,
    // and readers would then disbelieve the notice.
    m_fd = fd;
    m_path = path;
}

ImportNotice::~ImportNotice()
{
    // No notice was put up (on a server, or its writing failed), so there is nothing to remove.
    if (m_fd < 0)
        return;
    // Removed while still held: a colleague never meets it unheld and
    // present, but from an import that has ended.
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
}

namespace {

// What a refused save is told of an import.
QString told(const QString &what, const QString &user, const QString &host, const QDateTime &started)
{
    // Each part is left out when unknown. With what, user and start time empty and host "ws2", the
    // message reads "An import on ws2 is writing the register. Try again …".
    QString who = user.isEmpty() ? QString() : QStringLiteral(" by %1").arg(user);
    if (!host.isEmpty())
        who += QStringLiteral(" on %1").arg(host);
    const QString since = started.isValid()
        ? QStringLiteral(" since %1").arg(QLocale().toString(started.toLocalTime().time(), QLocale::ShortFormat))
        : QString();
    return QStringLiteral("An import%1%2 is writing the register%3. Try again when it has finished: an import "
                          "writes for a few seconds, up to a minute for a long list.")
        .arg(what.isEmpty() ? QString() : QStringLiteral(" of %1").arg(what), who, since);
}

} // namespace

QString ImportNotice::running(const QString &databasePath)
{
    // A relative path names no folder, so no notice is looked for.
    if (!QFileInfo(databasePath).isAbsolute())
        return {};
    const QString path = QDir(QFileInfo(databasePath).absolutePath()).filePath(fileName());
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return {};
    QByteArray text;
    // A non-blocking shared lock fails with EWOULDBLOCK only while another process holds the
    // exclusive lock. A notice left behind gets the shared lock instead, counts as not held, and
    // its text is never read.
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (held) {
        // At most kMaxNoticeBytes are read. A longer file, a failed read (n of -1) or text that is
        // not JSON gives an empty object, and the message then names nothing but the import.
        text.resize(kMaxNoticeBytes);
        const ssize_t n = ::read(fd, text.data(), size_t(text.size()));
        text.resize(n > 0 ? int(n) : 0);
    }
    ::close(fd);
    if (!held)
        return {};
    const QJsonObject o = QJsonDocument::fromJson(text).object();
    return told(o.value(QStringLiteral("what")).toString(), o.value(QStringLiteral("user")).toString(),
                o.value(QStringLiteral("host")).toString(),
                QDateTime::fromString(o.value(QStringLiteral("started")).toString(), Qt::ISODate));
}

namespace {
const QString kSessionMark = QStringLiteral("pellory-import|");
}

QString ImportNotice::sessionName(const QString &what)
{
    // The mark, the start, the user, the workstation, and as much of what
    // is imported as the server keeps.
    QString name = kSessionMark + QString::number(QDateTime::currentSecsSinceEpoch()) + QLatin1Char('|')
                   + History::recordingUser().left(16).remove(QLatin1Char('|')) + QLatin1Char('|')
                   + History::hostName().left(16).remove(QLatin1Char('|')) + QLatin1Char('|') + what;
    // Characters come off the end until the UTF-8 form fits 63 bytes, so the imported text is
    // shortened first and the mark, time, user and host survive.
    while (name.toUtf8().size() > 63)
        name.chop(1);
    return name;
}

QString ImportNotice::fromSessionName(const QString &name)
{
    if (!name.startsWith(kSessionMark))
        return {};
    // The parts are the start second, user, host, then what. User and host had their bars removed,
    // but what may hold some, so everything from the fourth part on is joined back.
    const QStringList parts = name.mid(kSessionMark.size()).split(QLatin1Char('|'));
    if (parts.size() < 4)
        return {};
    return told(parts.mid(3).join(QLatin1Char('|')), parts[1], parts[2],
                QDateTime::fromSecsSinceEpoch(parts[0].toLongLong()));
}
