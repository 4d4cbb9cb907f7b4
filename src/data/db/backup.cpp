// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/db/backup.h"
#include "data/db/catalog.h"
#include "data/db/database.h"
#include "data/db/datafolder.h"
#include "data/db/stagedfolder.h"
#include "data/db/transfer.h"

#include <QCoreApplication>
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

// The four files copied, each copy checked.
void copyFiles(const DataFolder &folder, const QString &into, const std::function<bool()> &stop, Result &result)
{
    const Dialect &dialect = sqliteDialect();
    for (Catalog::DatabaseId id : Catalog::databases()) {
        const QString from = folder.path(id);
        const QString to = QDir(into).filePath(QFileInfo(from).fileName());
        try {
            dialect.copyDatabase(from, to, stop);
            const std::optional<QString> damage = dialect.checkForDamage(to);
            if (!damage)
                result.problems << QStringLiteral("The copy of %1 could not be checked.").arg(QFileInfo(from).fileName());
            else if (!damage->isEmpty())
                result.problems << QStringLiteral("The copy of %1 is not sound: %2").arg(QFileInfo(from).fileName(), *damage);
        } catch (const DbStopped &) {
            throw;
        } catch (const DbError &e) {
            // The backup is not whole without this file: the others are not
            // copied in vain (nor is a full disk told four times).
            result.problems << e.message();
            return;
        }
    }
}

} // namespace

Result run(const DataFolder &folder, const QDateTime &now, const Options &options)
{
    Result result;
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
