// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/register/objectfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace ObjectFiles {

using StoredObjects::StoredObject;

namespace {

// Builds a failed Result that carries only the failure kind, the message and, for TooLarge, the
// size; its object stays default-constructed.
Result fail(Failure f, const QString &detail, qint64 size = 0)
{
    Result r;
    r.failure = f;
    r.detail = detail;
    r.size = size;
    return r;
}

// The folders of the temporary copies: kept for the whole run, since the
// program they were handed to may read them at any time, and removed with
// their contents when the program ends.
std::vector<std::unique_ptr<QTemporaryDir>> &copyFolders()
{
    // A function-local static, so the folders outlive every caller and are destroyed at program
    // exit, when each QTemporaryDir removes its folder and the copy inside it.
    static std::vector<std::unique_ptr<QTemporaryDir>> folders;
    return folders;
}

} // namespace

QString mediaTypeOf(const QString &fileName, const QByteArray &data)
{
    // Empty data means matching on the extension alone; given bytes, the name and the content are
    // weighed together.
    QMimeDatabase db;
    return (data.isEmpty() ? db.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension)
                           : db.mimeTypeForFileNameAndData(fileName, data)).name();
}

Result embed(const QString &path, qint64 limit)
{
    const QFileInfo info(path);
    if (path.trimmed().isEmpty() || !info.exists())
        return fail(Failure::NotValid, QStringLiteral("The file %1 cannot be found.").arg(path));
    if (!info.isFile())
        return fail(Failure::NotValid, QStringLiteral("%1 is not a file.").arg(path));
    // First check, from the size the file system reports; the same size goes back for the message.
    if (info.size() > limit)
        return fail(Failure::TooLarge, QString(), info.size());
    QFile f(info.absoluteFilePath());
    if (!f.open(QIODevice::ReadOnly))
        return fail(Failure::NotValid, QStringLiteral("The file %1 cannot be read: %2").arg(path, f.errorString()));
    QByteArray bytes;
    bytes.reserve(qsizetype(info.size()));
    // Reads in chunks of at most 1 MiB but never more than limit + 1 bytes in all, so one byte
    // past the limit proves the file too large without reading the rest. For example, with limit
    // 10 the first want is min(1 MiB, 11) = 11; if 11 bytes arrive, the size 11 exceeds 10 and
    // TooLarge is returned.
    constexpr qint64 kChunk = 1 << 20;
    for (;;) {
        const qsizetype before = bytes.size();
        const qint64 want = qMin(kChunk, limit + 1 - qint64(before));
        bytes.resize(before + qsizetype(want));
        const qint64 got = f.read(bytes.data() + before, want);
        if (got < 0)
            return fail(Failure::NotValid, QStringLiteral("The file %1 cannot be read: %2").arg(path, f.errorString()));
        // Shrinks the buffer back to what was actually read; a read of 0 bytes means end of file
        // and ends the loop on the next check.
        bytes.resize(before + qsizetype(got));
        if (qint64(bytes.size()) > limit)
            return fail(Failure::TooLarge, QString(), qMax(info.size(), qint64(bytes.size())));
        if (got == 0)
            break;
    }
    Result r;
    r.size = bytes.size();
    r.object.kind = StoredObject::Kind::Embedded;
    r.object.fileName = info.fileName();
    // The media type is judged from at most the first 4096 bytes.
    r.object.mediaType = mediaTypeOf(info.fileName(), bytes.left(4096));
    r.object.content = std::move(bytes);
    return r;
}

Result link(const QString &path)
{
    const QFileInfo info(path);
    if (path.trimmed().isEmpty() || !info.exists())
        return fail(Failure::NotValid, QStringLiteral("The file %1 cannot be found.").arg(path));
    if (!info.isFile())
        return fail(Failure::NotValid, QStringLiteral("%1 is not a file.").arg(path));
    Result r;
    r.size = info.size();
    r.object.kind = StoredObject::Kind::Linked;
    r.object.fileName = info.fileName();
    r.object.linkPath = info.absoluteFilePath();
    QByteArray head;
    QFile f(r.object.linkPath);
    // A file that cannot be opened still links; the empty head makes the media type come from the
    // extension alone.
    if (f.open(QIODevice::ReadOnly))
        head = f.read(4096);
    r.object.mediaType = mediaTypeOf(info.fileName(), head);
    return r;
}

QString sizeText(qint64 bytes)
{
    const QLocale locale;
    QString text = QStringLiteral("%1 bytes").arg(locale.toString(bytes));
    // The KiB form is added only from 1024 bytes on: 1536 gives "1,536 bytes (1.5 KiB)" in an
    // English locale, and 12 gives "12 bytes".
    if (bytes >= 1024)
        text += QStringLiteral(" (%1)").arg(locale.formattedDataSize(bytes, 1, QLocale::DataSizeIecFormat));
    return text;
}

QString safeFileName(const QString &storedName)
{
    QString name = storedName;
    // Takes whichever separator comes last, so "a/b\c.txt" and "a\b/c.txt" both keep "c.txt".
    const qsizetype cut = qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0)
        name = name.mid(cut + 1);
    QString clean;
    for (QChar c : name) {
        if (c.category() == QChar::Other_Control || c == QLatin1Char(':'))
            continue;
        clean.append(c);
    }
    clean = clean.trimmed();
    // Leading dots go, so the copy is never a hidden file or a name like "..".
    while (clean.startsWith(QLatin1Char('.')))
        clean.remove(0, 1);
    // Keep the name within what every file system takes, extension included.
    while (clean.toUtf8().size() > 200) {
        // Each pass drops one character just before the extension, measured in UTF-8 bytes. The
        // extension is kept only when its dot is not the first character and it is at most 16
        // characters long, dot included; a 210-byte "....pdf" loses one character before ".pdf"
        // per pass until it fits.
        const qsizetype dot = clean.lastIndexOf(QLatin1Char('.'));
        const QString ext = dot > 0 && clean.size() - dot <= 16 ? clean.mid(dot) : QString();
        clean = clean.left(clean.size() - ext.size() - 1) + ext;
    }
    return clean.isEmpty() ? QStringLiteral("object") : clean;
}

QString temporaryCopy(const QString &fileName, const QByteArray &bytes, QString *error)
{
    // QTemporaryDir replaces the XXXXXX with unique characters, so every copy gets a folder of its
    // own.
    auto folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/pellory-object-XXXXXX"));
    if (!folder->isValid()) {
        if (error)
            *error = folder->errorString();
        return QString();
    }
    const QString path = QDir(folder->path()).filePath(safeFileName(fileName));
    QFile f(path);
    // NewOnly refuses an existing file. On any failure the folder is not kept, and the unique_ptr
    // removes it on return.
    if (!f.open(QIODevice::NewOnly | QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush()) {
        if (error)
            *error = f.errorString();
        return QString();
    }
    f.close();
    // Read-only: changes made in the other program do not come back into
    // the entry, and the copy says so by refusing them.
    f.setPermissions(QFileDevice::ReadOwner);
    // Ownership moves to the run-long list, which keeps the folder alive after this call.
    copyFolders().push_back(std::move(folder));
    return path;
}

} // namespace ObjectFiles
