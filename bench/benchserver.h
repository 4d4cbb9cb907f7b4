#pragma once
// The register benchmark on a PostgreSQL server: the register of a data
// folder of files copied onto a private server, then opening to the first
// entry, Next, Find First and a checked save, each beside the same
// statements run straight through libpq.

#include <QString>

// Uses the server that PELLORY_PG_STATE names when set, else starts a
// private one (durable: commits wait for the disk) and stops it after.
void benchServer(const QString &filesFolder);
