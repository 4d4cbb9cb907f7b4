// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The register benchmark on a PostgreSQL server: the register of a data
// folder of files copied onto a private server, then opening to the first
// entry, Next, Find First and a checked save, each beside the same
// statements run straight through libpq.

#include "data/db/serveraddress.h"

#include <QString>

// A private PostgreSQL server for a benchmark: the one PELLORY_PG_STATE
// names, else one started here (durable: commits wait for the disk) and
// stopped at the end. start() also points the client library at its
// password file.
struct BenchServer {
    QString host, user;
    int port = 0;
    QString state;     // the state file of a server started here
    bool ours = false;

    bool start();
    ~BenchServer();
    ServerAddress address(const QString &database) const;
    // Makes an empty server database (dropping one of that name) and a data
    // folder whose connection file names it; returns the folder's text.
    QString registerFolder(const QString &folder, const QString &database) const;
};

// Uses the server that PELLORY_PG_STATE names when set, else starts a
// private one (durable: commits wait for the disk) and stops it after.
void benchServer(const QString &filesFolder);
