// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/db/privatefiles.h"
#include "data/db/catalog.h"
#include "data/db/datafolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace PrivateFiles {

namespace {

// The process's umask, read without changing it (Linux tells it in
// /proc/self/status; elsewhere it is set and put back at once).
mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                // "Umask:" is six characters long, so what follows is the mask in octal. For
                // example, "Umask:\t0022" trims to "0022" and reads as 022.
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask);
            }
        }
    }
    // The umask cannot be read without setting it. Setting 0 returns the old mask, and the next
    // line puts that mask back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

bool setMode(const QString &path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

QString shellQuoted(QString text)
{
    // Inside single quotes the shell treats only the quote itself as special, so each quote
    // becomes '\'' (close, escaped quote, reopen). For example, it's becomes 'it'\''s'.
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QLatin1String("'\\''")) + QLatin1Char('\'');
}

} // namespace

unsigned folderMode()
{
    // With a umask of 022 this gives 0750, and fileMode gives 0640. With 007 both stay 0770 and
    // 0660.
    return 0770u & ~unsigned(currentUmask());
}

unsigned fileMode()
{
    return 0660u & ~unsigned(currentUmask());
}

bool protectFolder(const QString &path)
{
    return setMode(path, mode_t(folderMode()));
}

bool protectFile(const QString &path)
{
    return setMode(path, mode_t(fileMode()));
}

bool protectTree(const QString &path)
{
    bool ok = protectFolder(path);
    // Hidden and System bring in dot-files and special entries as well. NoDotAndDotDot keeps the
    // folder and its parent from coming round again.
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo f(it.next());
        if (f.isSymLink())
            continue;   // never the mode of what a link points at
        // The call comes before "&& ok", so every entry is still tried after a failure. ok only
        // remembers that one failed.
        ok = (f.isDir() ? protectFolder(f.filePath()) : protectFile(f.filePath())) && ok;
    }
    return ok;
}

QStringList readableByOthers(const DataFolder &folder)
{
    // A register on a server has no database files here to look at.
    if (folder.onServer())
        return {};
    QStringList files;
    for (Catalog::DatabaseId id : Catalog::databases())
        files << folder.path(id);
    QStringList open;
    for (const QString &f : std::as_const(files)) {
        struct stat st {};
        // A file whose mode cannot be read is left out of the list.
        if (::stat(QFile::encodeName(f).constData(), &st) == 0 && (st.st_mode & S_IROTH))
            open << f;
    }
    if (open.isEmpty())
        return {};
    // A file others could read stays out of their reach behind a folder
    // they cannot enter: the data folder or any folder above it.
    for (QString dir = QFileInfo(folder.markerPath()).absolutePath();; dir = QFileInfo(dir).absolutePath()) {
        struct stat st {};
        // A folder without execute for others cannot be passed through by them, so nothing below
        // it is in reach. A folder whose mode cannot be read decides nothing, and the walk goes on
        // upward.
        if (::stat(QFile::encodeName(dir).constData(), &st) == 0 && !(st.st_mode & S_IXOTH))
            return {};
        // The walk ends at the root, or at a path that is its own parent, so the loop always
        // stops.
        if (QFileInfo(dir).isRoot() || dir == QFileInfo(dir).absolutePath())
            return open;
    }
}

QString mendCommand(const DataFolder &folder, const QStringList &files)
{
    const QString dir = QFileInfo(folder.markerPath()).absolutePath();
    QStringList quoted;
    for (const QString &f : files)
        quoted << shellQuoted(f);
    // This gives, for example, chmod o-rwx '/reg' '/reg/a.db', with the data folder first and then
    // each file.
    return QStringLiteral("chmod o-rwx %1 %2").arg(shellQuoted(dir), quoted.join(QLatin1Char(' ')));
}

} // namespace PrivateFiles
