// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a ready program folder (settings files, header picture, help file
// and a sample data folder beside them), or with --share the share folder of
// an installed program.
//
//   pellory-mkdata PROGRAM_FOLDER
//   pellory-mkdata --share SHARE_FOLDER
#include "app/starterdata.h"
#include "data/db/dberror.h"
#include "data/db/privatefiles.h"

#include <QDir>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const bool share = !args.isEmpty() && args.first() == QLatin1String("--share");
    if (args.size() != (share ? 2 : 1)) {
        std::fprintf(stderr, "usage: pellory-mkdata PROGRAM_FOLDER\n"
                             "       pellory-mkdata --share SHARE_FOLDER\n");
        return 2;
    }
    const QString dir = QDir(args.last()).absolutePath();
    try {
        if (share) {
            StarterData::writeShareFolder(dir);
        } else {
            const QString dataDir = dir + QStringLiteral("/Data/");
            StarterData::writeDataFolder(dataDir);
            // The sample register is kept as a register is: for its owner
            // and the folder's group alone.
            PrivateFiles::protectTree(dataDir);
            StarterData::writeProgramFolder(dir, dataDir);
        }
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
