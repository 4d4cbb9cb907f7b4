#include "data/db/backup.h"
#include "data/db/catalog.h"
#include "data/db/database.h"
#include "data/db/datafolder.h"
#include "data/db/transfer.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace Backup {

namespace {

const QString kFormat = QStringLiteral("yyyy-MM-dd hh.mm.ss");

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
        if (name.match(entry).hasMatch())
            out << entry;
    }
    std::sort(out.begin(), out.end(), std::greater<>());
    return out;
}

bool isDue(const DataFolder &folder, const QDateTime &now)
{
    const QStringList backups = list(folder);
    if (backups.isEmpty())
        return true;
    const QDateTime newest = QDateTime::fromString(backups.first(), kFormat);
    return !newest.isValid() || newest.secsTo(now) > 24 * 60 * 60;
}

namespace {

// The four files copied with the engine's online backup, each copy checked.
void copyFiles(const DataFolder &folder, Result &result)
{
    const Dialect &dialect = sqliteDialect();
    for (Catalog::DatabaseId id : Catalog::databases()) {
        const QString from = folder.path(id);
        const QString to = QDir(result.folder).filePath(QFileInfo(from).fileName());
        try {
            dialect.copyDatabase(from, to);
            const std::optional<QString> damage = dialect.checkForDamage(to);
            if (!damage)
                result.problems << QStringLiteral("The copy of %1 could not be checked.").arg(QFileInfo(from).fileName());
            else if (!damage->isEmpty())
                result.problems << QStringLiteral("The copy of %1 is not sound: %2").arg(QFileInfo(from).fileName(), *damage);
        } catch (const DbError &e) {
            result.problems << e.message();
        }
    }
}

} // namespace

Result run(const DataFolder &folder, const QDateTime &now)
{
    Result result;
    QString name = now.toString(kFormat);
    QDir backups(root(folder));
    // Two backups in one second: the second waits for a name of its own.
    for (int n = 1; backups.exists(name); ++n)
        name = now.addSecs(n).toString(kFormat);
    result.folder = backups.filePath(name);
    if (!QDir().mkpath(result.folder)) {
        result.problems << QStringLiteral("The backup folder %1 cannot be made.").arg(QDir::toNativeSeparators(result.folder));
        return result;
    }
    if (folder.onServer()) {
        // A register on a database server is backed up into files: the
        // copy is itself a data folder that opens as it is, or goes back
        // onto a server through pellory-move.
        try {
            Transfer::copyRegister(folder, DataFolder(result.folder + QLatin1Char('/')));
        } catch (const DbError &e) {
            result.problems << e.message();
        }
    } else {
        copyFiles(folder, result);
    }
    if (!result.ok())
        return result;
    const QStringList all = list(folder);
    for (int i = Kept; i < all.size(); ++i)
        QDir(backups.filePath(all[i])).removeRecursively();
    return result;
}

} // namespace Backup
