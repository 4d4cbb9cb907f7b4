// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/application.h"
#include "app/commandline.h"
#include "gui/common/dialogmessages.h"
#include "gui/common/upgradeprogress.h"
#include "app/program.h"
#include "data/settings/runstate.h"
#include "gui/register/mainwindow.h"

#include <cstdio>
#include <cstring>

namespace {

void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: pellory [--help] [--version]\n"
                 "Keeps a register of documents, their loans and reports, in a window.\n"
                 "It takes no other options than Qt's own (such as -platform or -style).\n"
                 "  --help     print this text and exit\n"
                 "  --version  print the version and exit\n"
                 "See man pellory for the settings files and the data folder.\n");
}

} // namespace

int main(int argc, char *argv[])
{
    // Answered before anything starts: no display is needed and no file is
    // touched.
    if (CommandLine::printedVersion(argc, argv, "pellory"))
        return 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            usage(stdout);
            return 0;
        }
    }
    Application app(argc, argv);
    // What Qt did not take as its own is not for this program.
    const QStringList rest = app.arguments().mid(1);
    if (!rest.isEmpty()) {
        std::fprintf(stderr, "pellory: unknown argument %s\n", qPrintable(rest.first()));
        usage(stderr);
        return 2;
    }
    // A register opened for the first time since searches had their index
    // shows how far the index has come.
    UpgradeProgress::install();
    RunState state;
    state.programDir = QCoreApplication::applicationDirPath();
    DialogMessages messages;

    MainWindow window(state, messages);
    if (!startProgram(window))
        return 0;
    QObject::connect(&window, &MainWindow::ended, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    window.show();
    return app.exec();
}
