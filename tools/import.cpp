// SPDX-License-Identifier: GPL-3.0-or-later
// Imports entries into a register: from a CSV file, a sheet of a spreadsheet
// (.xlsx, .ods), a table of an Access database (.mdb, .accdb), or the
// register of another data folder.
//
//   pellory-import DATAFOLDER SOURCE [--table NAME] [--map FIELD=COLUMN]...
//                  [--dry-run] [--skip-bad] [--add-to-lists] [--cut-long]
//                  [--date-order dmy|mdy|ymd] [--duplicates skip|add]
//
// Every row is read and checked first. With any problem nothing is
// imported, unless --skip-bad asks for the sound rows to go in and the
// others to be listed. --dry-run checks and writes nothing.
//
// Exit codes: 0 done (or, for a dry run, nothing wrong found), 1 problems
// found or the import failed (the register is then as it was), 2 wrong use
// (the order of ambiguous dates not given included), 3 imported with
// --skip-bad while rows with problems were left out.

#include "app/commandline.h"
#include "data/db/catalog.h"
#include "data/db/dberror.h"
#include "data/db/datafolder.h"
#include "data/db/serveraddress.h"
#include "data/register/import/accesssource.h"
#include "data/register/import/csvsource.h"
#include "data/register/import/importer.h"
#include "data/register/import/pellorysource.h"
#include "data/register/import/sourcefile.h"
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

// Without an argument the usage goes to the standard error, as it does for every wrong use below;
// only --help passes stdout.
void usage(FILE *to = stderr)
{
    std::fprintf(to,
                 "usage: pellory-import DATAFOLDER SOURCE [--table NAME] [--map FIELD=COLUMN]...\n"
                 "                      [--dry-run] [--skip-bad] [--add-to-lists] [--cut-long]\n"
                 "                      [--date-order dmy|mdy|ymd] [--duplicates skip|add]\n"
                 "  SOURCE              a CSV file, an Access database (.mdb, .accdb) or another data folder\n"
                 "  --table NAME        the table of an Access database, or the sheet of a spreadsheet\n"
                 "                      (the first sheet when not given), to import\n"
                 "  --map FIELD=COLUMN  the source column a register field takes (FIELD= takes none);\n"
                 "                      fields take the columns named like them unless mapped here\n"
                 "  --dry-run           check every row and write nothing\n"
                 "  --skip-bad          import the sound rows and list the others (exit code 3 when any are left out)\n"
                 "  --add-to-lists      add values the pick lists do not know to their lookup tables\n"
                 "  --cut-long          cut values longer than their field, listing each cut\n"
                 "  --date-order ORDER  how dates like 03/05/1998 are read; needed when the data does not decide it\n"
                 "  --duplicates WHAT   rows repeating an entry (same file number and title) or an earlier row:\n"
                 "                      skip (the default) or add\n"
                 "  --version           print the version and exit\n");
}

void say(const QString &text)
{
    std::printf("%s\n", qPrintable(text));
}

// Prints only the one message, not the whole usage, and returns 2, the exit code for wrong use, so
// callers can return its result at once.
int wrongUse(const QString &text)
{
    std::fprintf(stderr, "pellory-import: %s\n", qPrintable(text));
    return 2;
}

} // namespace

// Reads the options, checks the data folder and the source, builds the mapping of fields to
// columns, and then checks or imports. The outcome is reported and turned into the exit code: 0,
// 1, 2 or 3.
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
        // Moves the next argument into `into` and advances i past it. When the option is the last
        // argument there is no value, so false is returned and the caller treats it as wrong use.
        auto value = [&](QString &into) {
            if (i + 1 >= args.size())
                return false;
            into = args[++i];
            return true;
        };
        // Returns at once, so arguments after --help are never looked at.
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            usage(stdout);
            return 0;
        } else if (a == QLatin1String("--table")) {
            // The comma operator prints the usage to the standard error and returns 2.
            if (!value(table))
                return usage(), 2;
        } else if (a == QLatin1String("--map")) {
            QString m;
            // A map without '=' is wrong use, but "Title=" passes: it maps the field to no column.
            if (!value(m) || !m.contains(QLatin1Char('=')))
                return usage(), 2;
            maps << m;
        } else if (a == QLatin1String("--date-order")) {
            // Any order parseOrder does not know is wrong use. Its result is read a second time
            // only after it was found to hold an order.
            if (!value(order) || !DateReader::parseOrder(order))
                return usage(), 2;
            options.dateOrder = *DateReader::parseOrder(order);
        } else if (a == QLatin1String("--duplicates")) {
            QString what;
            if (!value(what) || (what != QLatin1String("skip") && what != QLatin1String("add")))
                return usage(), 2;
            // Only "skip" and "add" pass the check above, so anything but "add" here means Skip.
            options.duplicates = what == QLatin1String("add") ? Duplicates::Add : Duplicates::Skip;
        } else if (a == QLatin1String("--cut-long")) {
            options.cutLong = true;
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
    // Exactly two plain arguments are needed: the data folder first, then the source.
    if (positional.size() != 2) {
        usage();
        return 2;
    }
    ServerLogin::setPrompt(askOnTerminal);

    RunState state;
    state.DataPath = DataFolder::folderText(QDir(positional[0]).absolutePath());
    // The command line is used by whoever may change the register's files
    // (or its server login): it works with the administrator's level.
    state.CurrentLevel = Levels::administrator();
    // The folder is taken from the state, so it is the same folder the importer's run sees through
    // state.DataPath.
    const DataFolder folder = state.dataFolder();
    const QString sourcePath = positional[1];

    try {
        // Thrown rather than returned, so a missing marker takes the DbError path: it is printed
        // and the exit code is 1.
        if (!folder.hasMarker())
            throw DbError(QStringLiteral("The folder %1 holds no Pellory register: its marker %2 is missing.")
                              .arg(QDir::toNativeSeparators(positional[0]), DataFolder::markerName()));
        const SourceKind kind = sourceKind(sourcePath);
        // A CSV file or a data folder given with --table is wrong use (exit 2), and the message
        // says which of the two the source was read as.
        if (kind != SourceKind::Access && kind != SourceKind::Spreadsheet && !table.isEmpty())
            return wrongUse(QStringLiteral("--table is for Access databases and spreadsheets; %1 is %2.")
                                .arg(sourcePath, kind == SourceKind::Register ? QStringLiteral("a data folder")
                                                                              : QStringLiteral("read as a CSV file")));
        // An Access source without --table works only when it holds exactly one table. With tables
        // Books and Loans, the message is "holds 2 tables; name one with --table: Books, Loans."
        // and the exit code is 2. A spreadsheet keeps an empty table name here.
        if (kind == SourceKind::Access && table.isEmpty()) {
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
        std::unique_ptr<Source> source = openSource(sourcePath, table);
        // Importing a register into itself is refused before any column is read.
        if (source->isRegisterOf(folder))
            throw DbError(QStringLiteral("%1 is the register entries are to be imported into: a register is not "
                                         "imported into itself.")
                              .arg(source->name()));

        const QList<SourceColumn> columns = source->columns();
        // Fields first take the columns named like them; each --map then sets its field's column
        // in the order given.
        Mapping mapping = Mapping::byName(columns);
        for (const QString &m : maps) {
            // section(0, 0) is the text before the first '=', and section(1) is everything after
            // it. A column name may therefore hold '=': "Title=A=B" maps field "Title" to column
            // "A=B".
            const QString fieldName = m.section(QLatin1Char('='), 0, 0);
            const QString columnName = m.section(QLatin1Char('='), 1);
            const Field *f = findField(fieldName);
            if (!f)
                return wrongUse(QStringLiteral("The register has no field %1.").arg(fieldName));
            // -1 stands for no column, which is what "FIELD=" asks for.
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
            // The field's own name is stored, not the text typed on the command line.
            mapping.set(f->name(), column);
        }
        if (mapping.isEmpty())
            return wrongUse(QStringLiteral("No column of %1 is named like a field of the register; map them with --map.")
                                .arg(source->name()));

        // The document title is the one field every entry needs; without a column for it, nothing
        // can be imported.
        if (!mapping.hasRequired())
            return wrongUse(QStringLiteral("No column of %1 gives the %2, which every entry needs; map it with "
                                           "--map \"Document Title=COLUMN\".")
                                .arg(source->name(), shownFieldName(Catalog::Col::title())));

        say(QStringLiteral("Importing from %1 into %2").arg(source->name(), QDir::toNativeSeparators(folder.text())));
        for (const Field *f : mapping.mapped())
            say(QStringLiteral("  %1  <-  %2").arg(f->name(), -32).arg(columns[mapping.column(f->name())].name));

        Importer importer(*source, mapping, options);
        // A dry run checks against the folder alone. The real run takes the state, with its
        // administrator level.
        const Outcome outcome = dryRun ? importer.check(folder) : importer.run(state);
        for (const QString &line : outcome.summary())
            say(line);
        // The summary has already been printed; undecided dates are wrong use (exit 2), so the
        // order must be given on the command line.
        if (outcome.status == Outcome::Status::DatesUndecided)
            return wrongUse(QStringLiteral("name the order of the dates with --date-order dmy or --date-order mdy."));
        if (!outcome.problems.isEmpty()) {
            // After an import, the rows with problems were left out by --skip-bad. Otherwise the
            // problems kept the whole import from happening.
            say(outcome.status == Outcome::Status::Imported ? QStringLiteral("Skipped, with their problems:")
                                                            : QStringLiteral("Problems:"));
            for (const Problem &p : outcome.problems)
                say(QStringLiteral("  ") + outcome.problemText(p));
        }
        if (!outcome.duplicates.isEmpty()) {
            say(outcome.duplicatesAdded ? QStringLiteral("Duplicates (added):") : QStringLiteral("Duplicates (left out):"));
            for (const Duplicate &d : outcome.duplicates)
                say(QStringLiteral("  ") + outcome.duplicateText(d));
        }
        if (!outcome.cuts.isEmpty()) {
            say(QStringLiteral("Cut:"));
            for (const Problem &p : outcome.cuts)
                say(QStringLiteral("  ") + outcome.problemText(p));
        }
        // After an import, 3 means rows were skipped. Without an import, such as a dry run or a
        // refused import, 1 means problems were found, and 0 means a dry run found none.
        if (outcome.status == Outcome::Status::Imported)
            return outcome.skipped > 0 ? 3 : 0;
        return outcome.problems.isEmpty() ? 0 : 1;
    } catch (const DbError &e) {
        std::fprintf(stderr, "pellory-import: %s\n", qPrintable(e.message()));
        return 1;
    }
}

int main(int argc, char *argv[])
{
    // --version is handled before run, so it needs no data folder or source.
    if (CommandLine::printedVersion(argc, argv, "pellory-import"))
        return 0;
    return CommandLine::runQuietly(argc, argv, run);
}
