#include "data/db/backup.h"
#include "data/db/catalog.h"
#include "data/db/database.h"
#include "data/db/datafolder.h"
#include "data/db/workfolder.h"
#include "data/db/transfer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>

namespace Backup {

namespace {

const QString kFormat = QStringLiteral("yyyy-MM-dd hh.mm.ss");
const QString kUnfinished = QStringLiteral(".unfinished-");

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
        if (entry.startsWith(kUnfinished))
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
            result.problems << e.message();
        }
    }
}

} // namespace

Result run(const DataFolder &folder, const QDateTime &now, const Options &options)
{
    Result result;
    QDir backups(root(folder));
    if (!QDir().mkpath(backups.path())) {
        result.problems << QStringLiteral("The backup folder %1 cannot be made.").arg(QDir::toNativeSeparators(backups.path()));
        return result;
    }
    for (const QString &name : unfinished(folder)) {
        if (WorkFolder::abandoned(backups.filePath(name), 2 * options.timeLimitSeconds))
            QDir(backups.filePath(name)).removeRecursively();
    }

    WorkFolder work(backups.filePath(kUnfinished + now.toString(kFormat)));
    if (!work.make()) {
        result.problems << QStringLiteral("The backup folder %1 cannot be made.").arg(QDir::toNativeSeparators(work.path()));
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
                Transfer::copyRegister(folder, DataFolder(work.path() + QLatin1Char('/')), {}, stop);
            } catch (const DbStopped &) {
                throw;
            } catch (const DbError &e) {
                result.problems << e.message();
            }
        } else {
            copyFiles(folder, work.path(), stop, result);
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
    if (!result.ok()) {
        work.discard();
        return result;
    }
    // Named by its date, or a second later when another workstation took
    // that name in the meantime.
    for (int n = 0; n < 60; ++n) {
        const QString name = backups.filePath(now.addSecs(n).toString(kFormat));
        if (!QFileInfo::exists(name) && work.finishAs(name)) {
            result.folder = name;
            break;
        }
    }
    if (result.folder.isEmpty()) {
        work.discard();
        result.problems << QStringLiteral("The finished backup cannot be given its name in %1.")
                               .arg(QDir::toNativeSeparators(backups.path()));
        return result;
    }
    const QStringList all = list(folder);
    for (int i = Kept; i < all.size(); ++i)
        QDir(backups.filePath(all[i])).removeRecursively();
    return result;
}

} // namespace Backup
