// Writes a ready program folder: settings files, header picture, help file
// and a sample data folder beside them.
#include "app/starterdata.h"
#include "data/db/database.h"

#include <QDir>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: pellory-mkdata PROGRAM_FOLDER\n");
        return 2;
    }
    const QString programDir = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const QString dataDir = programDir + QStringLiteral("/Data/");
    try {
        StarterData::writeDataFolder(dataDir);
        StarterData::writeProgramFolder(programDir, dataDir);
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
