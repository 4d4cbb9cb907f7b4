#include "app/starterdata.h"
#include "app/resources.h"
#include "app/settingsfile.h"
#include "db/database.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

namespace StarterData {

static QString resourceText(const QString &path)
{
    initPelloryResources();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("The program's resource %1 is missing.").arg(path));
    return QString::fromUtf8(f.readAll());
}

void writeDatabase(const QString &dir, const QString &name, Content content)
{
    const QString base = QFileInfo(name).completeBaseName();
    const QString path = QDir(dir).filePath(name);
    Database::create(path);
    Database db(path);
    db.beginTrans();
    try {
        db.execScript(resourceText(QStringLiteral(":/schema/%1.sql").arg(base)));
        if (content == Content::Sample)
            db.execScript(resourceText(QStringLiteral(":/seed/%1.sql").arg(base)));
        db.commitTrans();
    } catch (...) {
        db.rollback();
        throw;
    }
}

void writeDataFolder(const QString &dir, Content content)
{
    initPelloryResources();
    QDir().mkpath(dir);
    for (const char *name : databases)
        writeDatabase(dir, QString::fromLatin1(name), content);
    QFile marker(QDir(dir).filePath(QStringLiteral("Document.PDP")));
    if (!marker.open(QIODevice::WriteOnly))
        throw DbError(QStringLiteral("The marker file cannot be written in %1.").arg(dir));
    marker.write("Pellory data folder\r\n");
    // Report layouts kept with the program go beside the databases.
    QDirIterator it(QStringLiteral(":/reports"), QDir::Files);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString dst = QDir(dir).filePath(QFileInfo(src).fileName());
        QFile::remove(dst);
        QFile::copy(src, dst);
        QFile::setPermissions(dst, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
}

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
        p.fillRect(x + 8, 8, 14, 32, QColor(120, 30, 30, 140));
        p.fillRect(x + 24, 12, 10, 28, QColor(90, 100, 40, 140));
        p.setPen(QColor(210, 210, 210, 120));
        p.drawLine(x + 8, 16, x + 21, 16);
        p.drawLine(x + 8, 32, x + 21, 32);
    }
    p.end();
    return img.save(path, "BMP");
}

void writeProgramFolder(const QString &programDir, const QString &dataDir, const QString &usePasswords)
{
    initPelloryResources();
    QDir().mkpath(programDir);
    const QDir d(programDir);
    SettingsFile::write(d.filePath(QStringLiteral("Document.dat")), {dataDir});
    SettingsFile::write(d.filePath(QStringLiteral("user.dat")), {QStringLiteral("Pellory"), usePasswords});
    SettingsFile::write(d.filePath(QStringLiteral("WebB.dat")), {QStringLiteral("/usr/bin/xdg-open")});
    SettingsFile::write(d.filePath(QStringLiteral("auto.dat")), {QStringLiteral("False")});
    writeHeaderPicture(d.filePath(QStringLiteral("Binder32.bmp")));
    // The help file and its pictures.
    QDirIterator it(QStringLiteral(":/help"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString rel = src.mid(QStringLiteral(":/help/").size());
        const QString dst = d.filePath(rel);
        QDir().mkpath(QFileInfo(dst).path());
        QFile::remove(dst);
        QFile::copy(src, dst);
        QFile::setPermissions(dst, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
}

} // namespace StarterData
