// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/starterdata.h"
#include "data/db/resources.h"
#include "data/settings/settingsfile.h"
#include "data/db/dberror.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

namespace StarterData {

// Draws a 640 by 48 picture and saves it as a BMP file at path, returning what QImage::save
// returns, so false when the file cannot be written.
bool writeHeaderPicture(const QString &path)
{
    QImage img(640, 48, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 640, 0);
    g.setColorAt(0, QColor(48, 48, 56));
    g.setColorAt(0.5, QColor(88, 88, 100));
    g.setColorAt(1, QColor(48, 48, 56));
    p.fillRect(img.rect(), g);
    // A row of binder spines along the band.
    for (int x = 0; x < 640; x += 40) {
        // The loop runs 16 times (x from 0 to 600 in steps of 40); the shapes are partly
        // transparent, so the gradient shows through them.
        p.fillRect(x + 8, 8, 14, 32, QColor(120, 30, 30, 140));
        p.fillRect(x + 24, 12, 10, 28, QColor(90, 100, 40, 140));
        p.setPen(QColor(210, 210, 210, 120));
        p.drawLine(x + 8, 16, x + 21, 16);
        p.drawLine(x + 8, 32, x + 21, 32);
    }
    // Painting is ended before the save so that every stroke is in the image that gets written.
    p.end();
    return img.save(path, "BMP");
}

// Three files in this order; user.dat's second item is the use-passwords switch, which
// Startup::readUserSettings reads back as the second of its two items.
QList<QPair<QString, QStringList>> defaultSettings(const QString &usePasswords)
{
    return {
        {QStringLiteral("user.dat"), {QStringLiteral("Pellory"), usePasswords}},
        {QStringLiteral("WebB.dat"), {QStringLiteral("/usr/bin/xdg-open")}},
        {QStringLiteral("auto.dat"), {QStringLiteral("False")}},
    };
}

namespace {

// Writes the files in list order and throws at the first one that fails, with the reason
// SettingsFile::write gave; files already written stay in place.
void writeSettings(const QDir &d, const QList<QPair<QString, QStringList>> &settings)
{
    for (const auto &[name, items] : settings) {
        QString why;
        if (!SettingsFile::write(d.filePath(name), items, &why))
            throw DbError(QStringLiteral("The settings file %1 cannot be written: %2").arg(d.filePath(name), why));
    }
}

// Copies the files of a resource folder into dir, keeping their subfolders.
void copyResources(const QString &prefix, const QDir &d)
{
    QDirIterator it(prefix, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        // The path below the prefix, with the separator dropped: ":/help/a/b.html" under ":/help"
        // (6 characters) gives mid(7), "a/b.html".
        const QString rel = src.mid(prefix.size() + 1);
        const QString dst = d.filePath(rel);
        // QFile::copy does not overwrite, so an existing file is removed first; owner write access
        // is then set so that a later run can remove and replace the copy.
        if (!QDir().mkpath(QFileInfo(dst).path()) || (QFileInfo::exists(dst) && !QFile::remove(dst))
            || !QFile::copy(src, dst)
            || !QFile::setPermissions(dst, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther))
            throw DbError(QStringLiteral("The file %1 cannot be written.").arg(dst));
    }
}

// mkpath also succeeds when the folder already exists, so running this again over an earlier
// folder works.
QDir madeFolder(const QString &dir)
{
    if (!QDir().mkpath(dir))
        throw DbError(QStringLiteral("The folder %1 cannot be made.").arg(dir));
    return QDir(dir);
}

// What a program folder and a share folder hold alike.
void writeProgramFiles(const QDir &d)
{
    if (!writeHeaderPicture(d.filePath(QStringLiteral("Binder32.bmp"))))
        throw DbError(QStringLiteral("The header picture cannot be written in %1.").arg(d.path()));
    copyResources(QStringLiteral(":/help"), d);
}

} // namespace

void writeProgramFolder(const QString &programDir, const QString &dataDir, const QString &usePasswords)
{
    // The resources are registered before copyResources walks ":/help".
    initPelloryResources();
    const QDir d = madeFolder(programDir);
    // Document.dat is written first, then the defaults, with this folder's own use-passwords
    // switch.
    writeSettings(d, QList<QPair<QString, QStringList>>{{QStringLiteral("Document.dat"), {dataDir}}}
                         + defaultSettings(usePasswords));
    writeProgramFiles(d);
}

void writeShareFolder(const QString &shareDir)
{
    initPelloryResources();
    const QDir d = madeFolder(shareDir);
    // No Document.dat is written here, and the defaults use "Yes" for the use-passwords switch.
    writeSettings(d, defaultSettings());
    writeProgramFiles(d);
    // The layouts folder is made first, and the ":/reports" files are copied into it.
    copyResources(QStringLiteral(":/reports"), madeFolder(d.filePath(QStringLiteral("layouts"))));
    writeDataFolder(d.filePath(QStringLiteral("Sample")), Content::Sample);
}

} // namespace StarterData
