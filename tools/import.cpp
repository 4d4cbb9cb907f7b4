// Imports entries into a register: from a CSV file, a table of an Access
// database (.mdb, .accdb), or the register of another data folder.
//
//   pellory-import DATAFOLDER SOURCE [--table NAME] [--map FIELD=COLUMN]...
//                  [--dry-run] [--skip-bad] [--add-to-lists]
//                  [--date-order dmy|mdy|ymd]
//
// Every row is read and checked first. With any problem nothing is
// imported, unless --skip-bad asks for the sound rows to go in and the
// others to be listed. --dry-run checks and writes nothing.
//
// Exit codes: 0 done (or, for a dry run, nothing wrong found; with
// --skip-bad also when rows were skipped), 1 problems found or the import
// failed (the register is then as it was), 2 wrong use.

#include "app/commandline.h"
#include "data/db/database.h"
#include "data/db/datafolder.h"
#include "data/db/serveraddress.h"
#include "data/register/import/accesssource.h"
#include "data/register/import/csvsource.h"
#include "data/register/import/importer.h"
#include "data/register/import/pellorysource.h"
#include "data/settings/runstate.h"
#include "data/users/levels.h"
#include "terminalprompt.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <memory>

using namespace Import;

namespace {

void usage(FILE *to = stderr)
{
    std::fprintf(to,
                 "usage: pellory-import DATAFOLDER SOURCE [--table NAME] [--map FIELD=COLUMN]...\n"
                 "                      [--dry-run] [--skip-bad] [--add-to-lists] [--date-order dmy|mdy|ymd]\n"
                 "  SOURCE              a CSV file, an Access database (.mdb, .accdb) or another data folder\n"
                 "  --table NAME        the table of an Access database to import\n"
                 "  --map FIELD=COLUMN  the source column a register field takes (FIELD= takes none);\n"
                 "                      fields take the columns named like them unless mapped here\n"
                 "  --dry-run           check every row and write nothing\n"
                 "  --skip-bad          import the sound rows and list the others\n"
                 "  --add-to-lists      add values the pick lists do not know to their lookup tables\n"
                 "  --date-order ORDER  how dates like 03/05/1998 are read (found from the data if not given)\n"
                 "  --version           print the version and exit\n");
}

void say(const QString &text)
{
    std::printf("%s\n", qPrintable(text));
}

int wrongUse(const QString &text)
{
    std::fprintf(stderr, "pellory-import: %s\n", qPrintable(text));
    return 2;
}

QString folderText(const QString &path)
{
    QString f = QDir(path).absolutePath();
    return f.endsWith(QLatin1Char('/')) ? f : f + QLatin1Char('/');
}

} // namespace

int run(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList positional, maps;
    QString table, order;
    Options options;
    bool dryRun = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        auto value = [&](QString &into) {
            if (i + 1 >= args.size())
                return false;
            into = args[++i];
            return true;
        };
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            usage(stdout);
            return 0;
        } else if (a == QLatin1String("--table")) {
            if (!value(table))
                return usage(), 2;
        } else if (a == QLatin1String("--map")) {
            QString m;
            if (!value(m) || !m.contains(QLatin1Char('=')))
                return usage(), 2;
            maps << m;
        } else if (a == QLatin1String("--date-order")) {
            if (!value(order) || !DateReader::parseOrder(order))
                return usage(), 2;
            options.dateOrder = *DateReader::parseOrder(order);
        } else if (a == QLatin1String("--dry-run")) {
            dryRun = true;
        } else if (a == QLatin1String("--skip-bad")) {
            options.skipBad = true;
        } else if (a == QLatin1String("--add-to-lists")) {
            options.addToLists = true;
        } else if (a.startsWith(QLatin1String("-"))) {
            usage();
            return 2;
        } else {
            positional << a;
        }
    }
    if (positional.size() != 2) {
        usage();
        return 2;
    }
    ServerLogin::setPrompt(askOnTerminal);

    RunState state;
    state.DataPath = folderText(positional[0]);
    // The command line is used by whoever may change the register's files
    // (or its server login): it works with the administrator's level.
    state.CurrentLevel = Levels::administrator();
    const DataFolder folder = state.dataFolder();
    const QString sourcePath = positional[1];
    const QFileInfo sourceInfo(sourcePath);

    try {
        if (!folder.hasMarker())
            throw DbError(QStringLiteral("The folder %1 holds no Pellory register: its marker %2 is missing.")
                              .arg(QDir::toNativeSeparators(positional[0]), DataFolder::markerName()));
        std::unique_ptr<Source> source;
        if (sourceInfo.isDir()) {
            if (!table.isEmpty())
                return wrongUse(QStringLiteral("--table is for Access databases; %1 is a data folder.").arg(sourcePath));
            source = std::make_unique<PelloryRegisterSource>(DataFolder(folderText(sourcePath)));
        } else if (Access::isAccessFile(sourcePath)) {
            if (table.isEmpty()) {
                const AccessContents contents = Access::contents(sourcePath);
                if (contents.tables.size() != 1) {
                    QStringList names;
                    for (const AccessTable &t : contents.tables)
                        names << t.name;
                    return wrongUse(QStringLiteral("%1 holds %2 tables; name one with --table: %3.")
                                        .arg(sourcePath)
                                        .arg(names.size())
                                        .arg(names.join(QStringLiteral(", "))));
                }
                table = contents.tables.first().name;
            }
            source = std::make_unique<AccessSource>(sourcePath, table);
        } else {
            if (!table.isEmpty())
                return wrongUse(QStringLiteral("--table is for Access databases; %1 is read as a CSV file.").arg(sourcePath));
            source = std::make_unique<CsvSource>(sourcePath);
        }

        const QList<SourceColumn> columns = source->columns();
        Mapping mapping = Mapping::byName(columns);
        for (const QString &m : maps) {
            const QString fieldName = m.section(QLatin1Char('='), 0, 0);
            const QString columnName = m.section(QLatin1Char('='), 1);
            const Field *f = findField(fieldName);
            if (!f)
                return wrongUse(QStringLiteral("The register has no field %1.").arg(fieldName));
            int column = -1;
            if (!columnName.isEmpty()) {
                column = Mapping::findColumn(columns, columnName);
                if (column < 0) {
                    QStringList names;
                    for (const SourceColumn &c : columns)
                        names << c.name;
                    return wrongUse(QStringLiteral("%1 has no column %2; its columns are: %3.")
                                        .arg(source->name(), columnName, names.join(QStringLiteral(", "))));
                }
            }
            mapping.set(f->name(), column);
        }
        if (mapping.isEmpty())
            return wrongUse(QStringLiteral("No column of %1 is named like a field of the register; map them with --map.")
                                .arg(source->name()));

        say(QStringLiteral("Importing from %1 into %2").arg(source->name(), QDir::toNativeSeparators(folder.text())));
        for (const Field *f : mapping.mapped())
            say(QStringLiteral("  %1  <-  %2").arg(f->name(), -32).arg(columns[mapping.column(f->name())].name));

        Importer importer(*source, mapping, options);
        const Outcome outcome = dryRun ? importer.check(folder) : importer.run(state);
        for (const QString &line : outcome.summary())
            say(line);
        if (!outcome.problems.isEmpty()) {
            say(outcome.status == Outcome::Status::Imported ? QStringLiteral("Skipped, with their problems:")
                                                            : QStringLiteral("Problems:"));
            for (const Problem &p : outcome.problems)
                say(QStringLiteral("  ") + outcome.problemText(p));
        }
        if (outcome.status == Outcome::Status::Imported)
            return 0;
        return outcome.problems.isEmpty() ? 0 : 1;
    } catch (const DbError &e) {
        std::fprintf(stderr, "pellory-import: %s\n", qPrintable(e.message()));
        return 1;
    }
}

int main(int argc, char *argv[])
{
    if (CommandLine::printedVersion(argc, argv, "pellory-import"))
        return 0;
    return CommandLine::runQuietly(argc, argv, run);
}
