// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/db/backup.h"
#include "data/db/catalog.h"
#include "data/db/database.h"
#include "data/db/datafolder.h"
#include "data/db/stagedfolder.h"
#include "data/db/transfer.h"
#include "data/db/sqlitedialect.h"
#include "data/db/dialect.h"
#include "data/db/privatefiles.h"
#include "data/db/sha256.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <optional>

namespace Backup {

namespace {

const QString kFormat = QStringLiteral("yyyy-MM-dd hh.mm.ss");

QDateTime dateOf(const QString &name)
{
    return QDateTime::fromString(name, kFormat);
}

} // namespace

QString root(const DataFolder &folder)
{
    return folder.filePath(QStringLiteral("Backup"));
}

QStringList list(const DataFolder &folder)
{
    static const QRegularExpression name(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d\\.\\d\\d\\.\\d\\d$"));
    QStringList out;
    for (const QString &entry : QDir(root(folder)).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (name.match(entry).hasMatch() && dateOf(entry).isValid())
            out << entry;
    }
    std::sort(out.begin(), out.end(), std::greater<>());
    return out;
}

QStringList unfinished(const DataFolder &folder)
{
    QStringList out;
    for (const QString &entry : QDir(root(folder)).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (StagedFolder::isWorkingName(entry))
            out << entry;
    }
    return out;
}

bool isDue(const DataFolder &folder, const QDateTime &now)
{
    for (const QString &name : list(folder)) {
        const qint64 age = dateOf(name).secsTo(now);
        if (age < 0)
            continue;   // dated in the future: a clock that is wrong somewhere
        return age > 24 * 60 * 60;
    }
    return true;
}

namespace {

// The four files copied as they stood at one moment, each copy checked.
void copyFiles(const DataFolder &folder, const QString &into, const std::function<bool()> &stop, Result &result)
{
    QStringList from, to;
    for (Catalog::DatabaseId id : Catalog::databases()) {
        from << folder.path(id);
        to << QDir(into).filePath(QFileInfo(from.constLast()).fileName());
    }
    try {
        copyDatabasesTogether(from, to, stop);
    } catch (const DbStopped &) {
        throw;
    } catch (const DbError &e) {
        // The backup is not whole without every file (nor is a full disk
        // told four times).
        result.problems << e.message();
        return;
    }
    const Dialect &dialect = sqliteDialect();
    for (const QString &copy : std::as_const(to)) {
        const QString name = QFileInfo(copy).fileName();
        const std::optional<QString> damage = dialect.checkForDamage(copy);
        if (!damage)
            result.problems << QStringLiteral("The copy of %1 could not be checked.").arg(name);
        else if (!damage->isEmpty())
            result.problems << QStringLiteral("The copy of %1 is not sound: %2").arg(name, *damage);
    }
}

// The SHA-256 sum of a file, in hexadecimal; empty when it cannot be read.
QString sumOf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    Sha256 hash;
    if (!hash.add(f))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

// Writes the list of sums of the backup's databases (as sha256sum writes
// one, so that "sha256sum -c" checks it too). False when it cannot be
// written.
bool writeSums(const QString &folder, Result &result)
{
    QStringList lines;
    const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    for (const QString &name : names) {
        if (name == sumsFileName())
            continue;
        const QString sum = sumOf(QDir(folder).filePath(name));
        if (sum.isEmpty()) {
            result.problems << QStringLiteral("The copy of %1 could not be read back.").arg(name);
            return false;
        }
        lines << QStringLiteral("%1  %2").arg(sum, name);
    }
    QSaveFile f(QDir(folder).filePath(sumsFileName()));
    if (!f.open(QIODevice::WriteOnly) || f.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()) < 0
        || !f.commit()) {
        result.problems << QStringLiteral("The list of sums of the backup could not be written: %1").arg(f.errorString());
        return false;
    }
    PrivateFiles::protectFile(f.fileName());
    return true;
}

} // namespace

QString sumsFileName()
{
    return QStringLiteral("SHA256SUMS");
}

QStringList verify(const QString &backupFolder)
{
    const QDir dir(backupFolder);
    QFile f(dir.filePath(sumsFileName()));
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("It has no list of sums (%1) to be checked against.").arg(sumsFileName())};
    QStringList mismatches;
    int listed = 0;
    static const QRegularExpression line(QStringLiteral("^([0-9a-f]{64}) [ *]([^/\\\\]+)$"));
    const QStringList lines = QString::fromUtf8(f.read(64 * 1024)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &l : lines) {
        const QRegularExpressionMatch m = line.match(l);
        if (!m.hasMatch()) {
            mismatches << QStringLiteral("Its list of sums is damaged.");
            continue;
        }
        ++listed;
        const QString name = m.captured(2);
        if (!dir.exists(name))
            mismatches << QStringLiteral("%1 is missing.").arg(name);
        else if (sumOf(dir.filePath(name)) != m.captured(1))
            mismatches << QStringLiteral("%1 no longer matches what was written.").arg(name);
    }
    if (listed == 0 && mismatches.isEmpty())
        mismatches << QStringLiteral("Its list of sums names no file.");
    return mismatches;
}

Result run(const DataFolder &folder, const QDateTime &now, const Options &options)
{
    Result result;
    // The newest backup is checked against its sums first: one that no
    // longer matches is told, while an older sound one is still kept.
    const QStringList existing = list(folder);
    if (!existing.isEmpty()) {
        const QString newest = QDir(root(folder)).filePath(existing.first());
        if (QFileInfo::exists(QDir(newest).filePath(sumsFileName()))) {
            for (const QString &m : verify(newest))
                result.newestMismatches << m;
            result.newestChecked = existing.first();
        }
    }
    const QDir backups(root(folder));
    // Working folders of backups that can no longer be running: their time
    // limit is long past, or their process has ended.
    StagedFolder::removeAbandoned(backups.path(), 2 * options.timeLimitSeconds);
    // Named by its date, or a second later when that name is taken.
    QString name = backups.filePath(now.toString(kFormat));
    for (int n = 1; QFileInfo::exists(name) && n < 60; ++n)
        name = backups.filePath(now.addSecs(n).toString(kFormat));
    // The files are copied into a working folder of their own; a copy of a
    // register on a server stages its folder itself.
    std::optional<StagedFolder> work;
    try {
        if (!folder.onServer())
            work.emplace(name);
    } catch (const DbError &e) {
        result.problems << e.message();
        return result;
    }
    QElapsedTimer clock;
    clock.start();
    bool timedOut = false;
    const std::function<bool()> stop = [&] {
        if (options.cancel && options.cancel->load())
            return true;
        timedOut = clock.elapsed() > qint64(options.timeLimitSeconds) * 1000;
        return timedOut;
    };
    try {
        if (folder.onServer()) {
            // A register on a database server is backed up into files: the
            // copy is itself a data folder that opens as it is, or goes back
            // onto a server through pellory-move.
            try {
                Transfer::copyRegister(folder, DataFolder::at(name), {}, stop);
            } catch (const DbStopped &) {
                throw;
            } catch (const DbError &e) {
                result.problems << e.message();
            }
        } else {
            copyFiles(folder, work->path(), stop, result);
        }
    } catch (const DbStopped &) {
        if (timedOut)
            result.problems << QStringLiteral("The backup did not finish within %1 minutes, as other workstations "
                                              "kept the databases busy. It will be tried again later.")
                                   .arg(options.timeLimitSeconds / 60.0, 0, 'g', 3);
        else
            result.cancelled = true;
    }
    // A copy that failed after it was asked to stop (a wait cut short) was
    // stopped all the same.
    if (options.cancel && options.cancel->load() && !result.problems.isEmpty()) {
        result.problems.clear();
        result.cancelled = true;
    }
    if (!result.ok())
        return result;   // the working folder goes with work
    if (!writeSums(work ? work->path() : name, result)) {
        if (!work)
            QDir(name).removeRecursively();
        return result;
    }
    try {
        if (work)
            work->commit();
    } catch (const DbError &e) {
        result.problems << e.message();
        return result;
    }
    result.folder = name;
    const QStringList all = list(folder);
    for (int i = Kept; i < all.size(); ++i)
        QDir(backups.filePath(all[i])).removeRecursively();
    return result;
}

} // namespace Backup
