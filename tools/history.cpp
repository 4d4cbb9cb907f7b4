// SPDX-License-Identifier: GPL-3.0-or-later
// Checks the history of changes of a register without a window: walks the
// chain of records in each of the four databases and names the first record
// that was changed, removed or inserted by other means than Pellory.
//
//   pellory-history DATAFOLDER --check
//
// Exit codes: 0 every chain is whole, 1 a chain is broken or a database
// could not be read, 2 wrong use.

#include "app/commandline.h"
#include "data/db/catalog.h"
#include "data/db/database.h"
#include "data/db/datafolder.h"
#include "data/db/serveraddress.h"
#include "data/history/history.h"
#include "terminalprompt.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

namespace {

void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: pellory-history DATAFOLDER --check\n"
                 "       pellory-history --help | --version\n"
                 "  --check   walk the history of each database of the register and name the first\n"
                 "            record that was changed, removed or inserted outside Pellory\n");
}

} // namespace

int run(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        usage(stdout);
        return 0;
    }
    if (args.size() != 2 || args[1] != QLatin1String("--check") || args[0].isEmpty()
        || args[0].startsWith(QLatin1String("-"))) {
        usage(stderr);
        return 2;
    }
    ServerLogin::setPrompt(askOnTerminal);
    const DataFolder folder(QDir(args[0]).absolutePath() + QLatin1Char('/'));
    if (!folder.hasMarker()) {
        std::fprintf(stderr, "pellory-history: %s holds no register (its marker %s is missing).\n",
                     qPrintable(QDir::toNativeSeparators(args[0])), qPrintable(DataFolder::markerName()));
        return 1;
    }
    bool whole = true;
    for (Catalog::DatabaseId id : Catalog::databases()) {
        const QString name = Catalog::fileName(id);
        try {
            const auto db = folder.open(id);
            const History::CheckResult r = History::check(*db);
            if (r.sound) {
                std::printf("%s: %lld records, chain whole; newest hash %s\n", qPrintable(name),
                            static_cast<long long>(r.records), r.lastHash.isEmpty() ? "(none)" : qPrintable(r.lastHash));
            } else {
                whole = false;
                std::printf("%s: chain broken at record %lld: %s\n", qPrintable(name),
                            static_cast<long long>(r.badRecord), qPrintable(r.problem));
            }
        } catch (const DbError &e) {
            whole = false;
            std::fprintf(stderr, "pellory-history: %s: %s\n", qPrintable(name), qPrintable(e.message()));
        }
    }
    return whole ? 0 : 1;
}

int main(int argc, char *argv[])
{
    if (CommandLine::printedVersion(argc, argv, "pellory-history"))
        return 0;
    return CommandLine::runQuietly(argc, argv, run);
}
