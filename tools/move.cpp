// SPDX-License-Identifier: GPL-3.0-or-later
// Moves a register between back ends: copies the four databases of one data
// folder into another, from SQLite files onto a PostgreSQL server or back.
// The side whose folder holds the connection file (Server.conf) is the
// server. The target must not hold a register yet; after the copy, row
// counts and every value are compared with the original as it stood when
// the copy of each database began. Every workstation should be closed: their
// saves during the move are not copied. A move that was stopped or killed
// leaves nothing that counts as a register, and the next move replaces it.
//
//   pellory-move FROM_FOLDER TO_FOLDER
//
// Exit codes: 0 copied and checked, 1 refused or failed (nothing is left
// behind in the target), 2 wrong use. Its steps and counts go to the
// standard output; the standard error is written only when the move fails.

#include "app/commandline.h"
#include "data/db/dberror.h"
#include "data/db/datafolder.h"
#include "data/db/serveraddress.h"
#include "data/db/transfer.h"
#include "terminalprompt.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

namespace {

void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: pellory-move FROM_FOLDER TO_FOLDER\n"
                 "  Copies the register of data folder FROM_FOLDER into TO_FOLDER. A folder that\n"
                 "  holds a connection file (%s) stands for its database server.\n"
                 "  --version  print the version and exit\n"
                 "Exit codes: 0 copied and checked, 1 refused or failed, 2 wrong use.\n",
                 qPrintable(DataFolder::connectionFileName()));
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
    if (args.size() != 2 || args[0].isEmpty() || args[1].isEmpty() || args[0].startsWith(QLatin1String("-"))
        || args[1].startsWith(QLatin1String("-"))) {
        usage(stderr);
        return 2;
    }
    ServerLogin::setPrompt(askOnTerminal);
    const DataFolder from(QDir(args[0]).absolutePath() + QLatin1Char('/'));
    const DataFolder to(QDir(args[1]).absolutePath() + QLatin1Char('/'));
    std::printf("Close Pellory on every workstation that uses this register before moving it: saves "
                "made during the move are not copied.\n");
    std::fflush(stdout);
    try {
        const QList<Transfer::TableCount> counts = Transfer::copyRegister(from, to, [](const QString &step) {
            std::printf("%s\n", qPrintable(step));
            std::fflush(stdout);
        });
        QString database;
        for (const Transfer::TableCount &c : counts) {
            if (c.database != database) {
                database = c.database;
                std::printf("%s\n", qPrintable(database));
            }
            std::printf("  %-20s %10lld rows\n", qPrintable(c.table), static_cast<long long>(c.rows));
        }
        std::printf("Copied and checked: every row and every value matches the original as it stood when the "
                    "copy of its database began.\n"
                    "Saves made on other workstations while the register was being moved are not in the copy.\n");
    } catch (const DbError &e) {
        std::fprintf(stderr, "pellory-move: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}

int main(int argc, char *argv[])
{
    if (CommandLine::printedVersion(argc, argv, "pellory-move"))
        return 0;
    return CommandLine::runQuietly(argc, argv, run);
}
