// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/register/import/olderfolder.h"
#include "data/register/import/accessobject.h"
#include "data/register/import/accesssource.h"
#include "data/register/import/mapping.h"
#include "data/register/import/values.h"
#include "data/db/database.h"
#include "data/db/datafolder.h"
#include "data/db/query.h"
#include "data/db/rowappender.h"
#include "data/db/stagedfolder.h"
#include "data/db/starterfolder.h"
#include "data/register/storedobject.h"
#include "data/users/passwordhash.h"
#include "data/history/history.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace Import {

namespace {

// Looks through the older program's data folders and converts them into new Pellory data folders.
// AccessFolder is the OlderDatabases that reads the folder's Access files. examine() checks,
// database by database, that each one holds every catalog table and writes a readable account of
// what it found. convert() first checks the same tables, then builds a schema-only folder in a
// StagedFolder and fills it table by table through Converter. It gathers every value the new
// tables cannot hold, checks row counts and notes the problems, and renames the folder into place
// only when nothing was wrong.
QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Finds name among tables regardless of case and returns the spelling the database stores, which
// is what open() must be given. An empty result means the table is missing, and every caller tests
// it that way.
QString storedName(const QStringList &tables, const QString &name)
{
    for (const QString &t : tables) {
        if (t.compare(name, Qt::CaseInsensitive) == 0)
            return t;
    }
    return {};
}

// The most problems a failed conversion lists.
constexpr int kListedProblems = 20;

} // namespace

QString AccessFolder::name() const
{
    return shown(m_folder);
}

QStringList AccessFolder::tables(Catalog::DatabaseId id)
{
    // A missing file and a non-Access file each throw a DbError that names only the file;
    // examine() turns that message into one line of its account.
    const QString path = DataFolder(m_folder).path(id);
    if (!QFileInfo(path).isFile())
        throw DbError(QStringLiteral("%1 is missing").arg(Catalog::fileName(id)));
    if (!Access::isAccessFile(path))
        throw DbError(QStringLiteral("%1 is not an Access database").arg(Catalog::fileName(id)));
    QStringList names;
    for (const AccessTable &t : Access::contents(path).tables)
        names << t.name;
    return names;
}

std::unique_ptr<Source> AccessFolder::open(Catalog::DatabaseId id, const QString &table)
{
    return std::make_unique<AccessSource>(DataFolder(m_folder).path(id), table);
}

namespace OlderFolder {

bool holdsAccessFiles(const QString &folderText)
{
    const DataFolder folder(folderText);
    for (Catalog::DatabaseId id : Catalog::databases()) {
        if (Access::isAccessFile(folder.path(id)))
            return true;
    }
    return false;
}

Examination examine(OlderDatabases &databases, const QStringList &otherAccessFiles)
{
    // olderLayout starts true and is cleared by any database that cannot be read or lacks a
    // catalog table. Every database is still visited, so the account lists all of them.
    Examination e;
    e.olderLayout = true;
    QStringList lines;
    for (Catalog::DatabaseId id : Catalog::databases()) {
        const QString file = Catalog::fileName(id);
        QStringList have;
        try {
            have = databases.tables(id);
        } catch (const DbError &err) {
            e.olderLayout = false;
            lines << QStringLiteral("%1.").arg(err.message());
            // An unreadable database still gets a line, the error text, and checking moves on to
            // the next one.
            continue;
        }
        QStringList missing;
        for (const Catalog::Table &t : Catalog::tables()) {
            if (t.database == id && storedName(have, t.nameText()).isEmpty())
                missing << t.nameText();
        }
        const QString holds = have.isEmpty() ? QStringLiteral("no tables")
                                             : QStringLiteral("the tables %1").arg(have.join(QStringLiteral(", ")));
        if (missing.isEmpty()) {
            lines << QStringLiteral("%1 holds %2.").arg(file, holds);
        } else {
            e.olderLayout = false;
            lines << QStringLiteral("%1 holds %2, but not %3.").arg(file, holds, missing.join(QStringLiteral(", ")));
        }
    }
    if (!otherAccessFiles.isEmpty())
        lines << QStringLiteral("Other Access databases in the folder: %1.").arg(otherAccessFiles.join(QStringLiteral(", ")));
    e.found = lines.join(QLatin1Char('\n'));
    return e;
}

Examination examine(const QString &folderText)
{
    AccessFolder databases(folderText);
    QStringList others;
    // Our own file names are lowercased so that, for example, DATA.MDB on disk is recognised as
    // Data.MDB and not reported as another Access database.
    QStringList ours;
    for (Catalog::DatabaseId id : Catalog::databases())
        ours << Catalog::fileName(id).toLower();
    // Lists .mdb and .accdb files by name, ignoring case. The isAccessFile test below then keeps
    // only those whose content really is an Access database.
    const QFileInfoList files = QDir(folderText).entryInfoList({QStringLiteral("*.mdb"), QStringLiteral("*.accdb")},
                                                               QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &f : files) {
        if (!ours.contains(f.fileName().toLower()) && Access::isAccessFile(f.filePath()))
            others << f.fileName();
    }
    return examine(databases, others);
}

QString suggestedTarget(const QString &folderText)
{
    // fromNativeSeparators and cleanPath drop a trailing separator, so the suffix joins the
    // folder's own name. For example, "C:\Data\" becomes "C:/Data (Pellory)".
    QString f = QDir::cleanPath(QDir::fromNativeSeparators(folderText));
    return f + QStringLiteral(" (Pellory)");
}

QStringList Report::lines() const
{
    QStringList out;
    // Counts are shown with the current locale's digit grouping, and the notes follow the counts.
    for (const TableCount &c : counts)
        out << QStringLiteral("%1, %2: %3 rows read, %4 written")
                   .arg(c.database, c.table, QLocale().toString(c.read), QLocale().toString(c.written));
    out += notes;
    return out;
}

namespace {

// Carries the state of one conversion across all tables. problems and problemCount grow over every
// table, so a single conversion reports every faulty value at once. hashed counts the passwords
// replaced by hashes, for the final note.
struct Converter {
    OlderDatabases &from;
    const Progress &progress;
    const std::atomic_bool *cancel;
    Report report;
    QStringList problems;
    qint64 problemCount = 0;
    qint64 hashed = 0;

    void problem(const QString &table, qint64 row, const QString &column, const QString &text)
    {
        // The count is increased even beyond the limit, so the total stays exact while only the
        // first kListedProblems are kept. With 23 problems, 20 are listed and convert adds "...
        // and 3 more."
        if (++problemCount > kListedProblems)
            return;
        problems << (column.isEmpty() ? QStringLiteral("%1, row %2: %3").arg(table).arg(row).arg(text)
                                      : QStringLiteral("%1, row %2, %3: %4").arg(table).arg(row).arg(column, text));
    }

    // done is the progress fraction reached before this table, and share is the slice of progress
    // it owns. have is the list of this database's stored table names that convert() already
    // checked.
    void table(const DataFolder &to, const Catalog::Table &t, const QStringList &have, double done, double share)
    {
        const Catalog::DatabaseId id = t.database;
        const QString stored = storedName(have, t.nameText());
        if (progress)
            progress(QStringLiteral("Converting %1 ...").arg(t.nameText()), done);
        // stored is never empty here, because convert() has already refused any folder lacking a
        // catalog table.
        std::unique_ptr<Source> source = from.open(id, stored);
        const QList<SourceColumn> sourceColumns = source->columns();

        // Each column of the new table takes the older column of its name.
        QList<const Catalog::Column *> targets;
        QList<int> columnOf;
        QStringList names;
        // Internal catalog columns and columns the older table lacks are left out, so those fields
        // get no value from the appender. targets, columnOf and names stay parallel, one entry per
        // column written.
        for (const Catalog::Column &c : t.columns) {
            if (c.internal)
                continue;
            const int i = Mapping::findColumn(sourceColumns, QString::fromLatin1(c.name));
            if (i < 0)
                continue;
            targets << &c;
            columnOf << i;
            names << QString::fromLatin1(c.name);
        }
        // Columns an office added to the older tables have no place here:
        // said, so that nobody takes their values for lost unawares.
        QStringList extra;
        for (int i = 0; i < sourceColumns.size(); ++i) {
            // Reported only when a source column was not matched and the catalog table has no
            // column of that name at all.
            if (!columnOf.contains(i) && !t.column(sourceColumns[i].name))
                extra << sourceColumns[i].name;
        }
        if (!extra.isEmpty())
            report.notes << QStringLiteral("The columns %1 of %2 have no field in Pellory; their values stay in the older %3.")
                                .arg(extra.join(QStringLiteral(", ")), t.nameText(), Catalog::fileName(id));
        const bool password = t.nameText() == QLatin1String("Passwords");
        const int idColumn = Mapping::findColumn(sourceColumns, Catalog::Col::id());

        // Opens the database inside the working folder, not the older one.
        const std::unique_ptr<Database> db = to.open(id);
        qint64 read = 0, lastNumber = 0;
        inTransaction(*db, [&] {
            RowAppender appender(*db, t.nameText(), names);
            SourceRow row;
            QVariantList values;
            while (source->next(row)) {
                // Checked once per row. The DbError leaves convert() before work.commit(), so
                // nothing is renamed into the target.
                if (cancel && cancel->load())
                    throw DbError(QStringLiteral("The conversion was cancelled; no data folder was made."));
                ++read;
                values.clear();
                // A row the reader could only partly read counts as a problem even if its values
                // look usable.
                if (!row.fault.isEmpty())
                    problem(t.nameText(), row.number, QString(), row.fault);
                for (int k = 0; k < targets.size(); ++k) {
                    const Catalog::Column &c = *targets[k];
                    const QString column = QString::fromLatin1(c.name);
                    // value() returns an empty QVariant for an index past the row's end, so a
                    // short row yields empty values instead of failing.
                    const QVariant &v = row.values.value(columnOf[k]);
                    if (c.type == Catalog::Type::Blob) {
                        // An empty or non-binary cell becomes a null byte-array value, which keeps
                        // the column's type.
                        if (isEmptyValue(v) || v.typeId() != QMetaType::QByteArray) {
                            values << QVariant(QMetaType(QMetaType::QByteArray));
                            continue;
                        }
                        const ObjectReading r = readObject(v.toByteArray(), column);
                        // An object that cannot be decoded, or is larger than kMaxFileBytes, is
                        // not a problem that stops the conversion. It is stored empty and
                        // mentioned in the notes, with the reason.
                        if (r.object && r.object->content.size() <= StoredObjects::kMaxFileBytes) {
                            values << StoredObjects::encode(*r.object);
                        } else {
                            // Numbered tables name the entry by its ID column; other tables name
                            // it by the reader's row number.
                            const QString which = t.numbered ? QStringLiteral("entry %1").arg(textOf(row.values.value(idColumn)))
                                                             : QStringLiteral("row %1").arg(row.number);
                            report.notes << QStringLiteral("The object of %1 cannot be read (%2); it stays in the older %3.")
                                                .arg(which, r.object ? QStringLiteral("it is too large") : r.why,
                                                     Catalog::fileName(id));
                            values << QVariant(QMetaType(QMetaType::QByteArray));
                        }
                        continue;
                    }
                    bool binary = false;
                    const QString text = textOf(v, &binary);
                    // Binary data in a text or number column counts as a problem, and an empty
                    // string is kept so the row stays aligned with names.
                    if (binary) {
                        problem(t.nameText(), row.number, column, QStringLiteral("it holds binary data, not text"));
                        values << QString();
                        continue;
                    }
                    if (c.type == Catalog::Type::Integer) {
                        bool ok = false;
                        // Surrounding blanks are accepted, so " 42 " gives 42. A text such as
                        // "4.5" or "x" is a problem, while an empty text is simply stored as null.
                        const qint64 n = text.trimmed().toLongLong(&ok);
                        if (!ok && !text.isEmpty())
                            problem(t.nameText(), row.number, column, QStringLiteral("not a whole number: %1").arg(quotedValue(text)));
                        if (column == Catalog::Col::id())
                            lastNumber = qMax(lastNumber, n);
                        values << (ok ? QVariant(n) : QVariant());
                        continue;
                    }
                    if (password && column == QLatin1String("User_Password")) {
                        // Never stored as typed: only its hash.
                        if (text.isEmpty()) {
                            values << QString();
                        } else {
                            // An empty hash means the hashing failed, and that stops the whole
                            // conversion. Storing the typed password instead would go against the
                            // rule above.
                            const QString hash = PasswordHash::hash(text);
                            if (hash.isEmpty())
                                throw DbError(QStringLiteral("A password cannot be hashed (the hashing library has too little memory)."));
                            values << hash;
                            ++hashed;
                        }
                        continue;
                    }
                    // The limit is compared with the length in QString code units. For a limit of
                    // 50, a 51-character text is a problem.
                    if (c.limit > 0 && text.size() > c.limit)
                        problem(t.nameText(), row.number, column,
                                QStringLiteral("too long: %1 characters, at most %2").arg(text.size()).arg(c.limit));
                    values << text;
                }
                // Once any problem has been found, in this table or an earlier one, rows are only
                // checked and not written. The conversion will be refused anyway, and checking
                // goes on so that every problem is listed.
                if (problemCount == 0)
                    appender.append(values);
                // Progress is reported every 256 rows. A source that cannot tell its progress
                // returns a negative value, which is clamped to 0. With 10 tables (share 0.1), a
                // third table read halfway reports 0.2 + 0.1 × 0.5 = 0.25.
                if (progress && read % 256 == 0)
                    progress(QStringLiteral("Converting %1 ...").arg(t.nameText()),
                             done + share * qMax(0.0, source->progress()));
            }
            // Sets the table's numbering so that new entries continue after the highest converted
            // ID.
            if (t.numbered && problemCount == 0)
                db->dialect().setLastNumber(*db, db->tableName(t.nameText()), lastNumber);
        });
        // After a problem, the count check is skipped because rows were not written.
        if (problemCount > 0)
            return;
        QSqlQuery q = db->exec(QStringLiteral("SELECT count(*) FROM %1").arg(quoteIdent(db->tableName(t.nameText()))));
        // A count query that returns no row gives -1, which never equals read and so stops the
        // conversion.
        const qint64 written = q.next() ? q.value(0).toLongLong() : -1;
        q.finish();
        if (written != read)
            throw DbError(QStringLiteral("The table %1 was read with %2 rows, but the new one holds %3; no data folder was made.")
                              .arg(t.nameText()).arg(read).arg(written));
        report.counts.append({Catalog::fileName(id), t.nameText(), read, written});
    }
};

} // namespace

Report convert(OlderDatabases &from, const QString &target, const Progress &progress, const std::atomic_bool *cancel)
{
    const QFileInfo info(QDir::cleanPath(QDir::fromNativeSeparators(target)));
    // The target is refused if it is a file, or a folder holding anything at all, hidden entries
    // included. A missing or empty folder is accepted.
    if (info.exists() && (!info.isDir() || !QDir(info.filePath()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)))
        throw DbError(QStringLiteral("%1 is not an empty folder: a data folder is converted only into a new or empty folder.")
                          .arg(shown(info.filePath())));

    // Every table is read before anything is made, so that a folder in
    // another layout is refused at once.
    QHash<Catalog::DatabaseId, QStringList> tables;
    // A missing table throws before the StagedFolder is made, so a refused folder leaves nothing
    // behind on disk.
    for (Catalog::DatabaseId id : Catalog::databases()) {
        tables.insert(id, from.tables(id));
        for (const Catalog::Table &t : Catalog::tables()) {
            if (t.database == id && storedName(tables[id], t.nameText()).isEmpty())
                throw DbError(QStringLiteral("%1 of %2 has no table %3, so it is not a data folder of the older program.")
                                  .arg(Catalog::fileName(id), from.name(), t.nameText()));
        }
    }

    // Built in a working folder beside the target and renamed into place
    // at the end; one left by a conversion that was killed goes now.
    StagedFolder work(info.filePath());
    StarterData::writeDataFolder(work.path(), StarterData::Content::SchemaOnly);

    const History::Scope recordedAs(QStringLiteral("conversion of %1").arg(from.name()), History::Action::imported());
    // The report and problems start empty, and problemCount and hashed start at 0.
    Converter c{from, progress, cancel, {}, {}, 0, 0};
    const DataFolder to = DataFolder::at(work.path());
    // Each catalog table gets an equal share of the progress bar, whatever its size.
    const double share = 1.0 / double(Catalog::tables().size());
    double done = 0;
    for (const Catalog::Table &t : Catalog::tables()) {
        c.table(to, t, tables.value(t.database), done, share);
        done += share;
    }
    if (c.problemCount > 0) {
        QString text = QStringLiteral("The older data folder %1 holds %2 that the new tables cannot hold, so nothing "
                                      "was converted:\n")
                           .arg(from.name())
                           .arg(c.problemCount == 1 ? QStringLiteral("a value") : QStringLiteral("%1 values").arg(c.problemCount));
        text += c.problems.join(QLatin1Char('\n'));
        if (c.problemCount > kListedProblems)
            text += QStringLiteral("\n... and %1 more.").arg(c.problemCount - kListedProblems);
        // Throwing here skips work.commit(), so the target is not created.
        throw DbError(text);
    }
    if (c.hashed > 0)
        c.report.notes << (c.hashed == 1 ? QStringLiteral("1 password of the roster is stored as a hash only.")
                                         : QStringLiteral("%1 passwords of the roster are stored as hashes only.").arg(c.hashed));
    // The older program's report layouts are files of another report
    // engine: a definition that names a layout the new folder lacks is said.
    {
        const auto reports = to.open(Catalog::DatabaseId::Reports);
        QSqlQuery q = reports->exec(QStringLiteral("SELECT ID, Report_Title, Report_Type FROM Report_Selections ORDER BY ID"));
        QStringList missing;
        while (q.next()) {
            const QString layout = q.value(2).toString();
            // An empty Report_Type names no layout. Any other value is looked up as a file inside
            // the new folder.
            if (!layout.trimmed().isEmpty() && !QFileInfo(to.filePath(layout)).isFile())
                missing << QStringLiteral("%1 \"%2\" (%3)").arg(q.value(0).toString(), q.value(1).toString(), layout);
        }
        q.finish();
        if (!missing.isEmpty())
            c.report.notes << QStringLiteral("These report definitions name layouts the new folder does not have; "
                                             "choose a layout for each in the Print Supervisor: %1.")
                                  .arg(missing.join(QStringLiteral(", ")));
    }

    // Idle connections to the working folder's databases are closed before it is renamed.
    // to.path() still names the working folder's files, whose remembered damage checks are dropped
    // before those files move.
    Database::closeIdleConnections();
    for (Catalog::DatabaseId id : Catalog::databases())
        Database::forgetDamageCheck(to.path(id));
    work.commit();
    // The report names the target, not the working folder, since commit() has just renamed one
    // into the other.
    c.report.folder = DataFolder::folderText(info.filePath());
    if (progress)
        progress(QStringLiteral("Done."), 1.0);
    return c.report;
}

} // namespace OlderFolder

} // namespace Import
