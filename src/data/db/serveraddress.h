// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a data folder's databases live when they are on a PostgreSQL server:
// the folder's connection file names the server, port, database and user,
// and each of the four databases is a schema of that one server database.
//
// The password is never kept in the connection file. The server's client
// library finds it in the standard password file (~/.pgpass, or the file
// PGPASSFILE names) or in PGPASSWORD; failing those, the program asks for it
// (see ServerLogin), again when the server refuses it, and keeps the one
// accepted in memory for the run.

#include "data/db/catalog.h"

#include <QString>
#include <functional>
#include <optional>

struct ServerAddress {
    QString host;
    int port = 5432;
    QString database;
    QString user;
    QString sslmode;       // empty: the client library's default
    QString schema;        // the schema of one of the four databases

    // "host:port/database" as shown in messages.
    QString label() const;
    // The server side of a data folder's database; empty when the folder
    // holds no connection file. Throws DbError when the file cannot be read
    // or does not name a server.
    static std::optional<ServerAddress> ofDatabasePath(const QString &databasePath);
    // Reads a connection file. Throws DbError.
    static ServerAddress read(const QString &connectionFile);

    // The schema that holds a database of the data folder.
    static QString schemaOf(Catalog::DatabaseId id);
};

namespace ServerLogin {

// Asks for the password of a user on a server (the label); nothing when the
// user declines. Set once by the program's start; without one no password
// is asked for.
using Prompt = std::function<std::optional<QString>(const QString &server, const QString &user)>;
void setPrompt(Prompt prompt);

// How many times a password is asked for at one opening before the
// server's refusal stands.
constexpr int Tries = 3;

// Whether the server's answer to a login asks for a password: none was
// given, or the one given was refused.
bool wantsPassword(const QString &serverText);

// The password the server accepted in this run, if one was asked for.
std::optional<QString> password(const ServerAddress &address);
// Asks for the password; returns the answer, or nothing when there is no
// way to ask or when the user has declined, or the server has refused
// Tries passwords in a row (then it is not asked again in this run).
std::optional<QString> ask(const ServerAddress &address);
// The server accepted the password: kept for the other connections of the
// run. Refused: forgotten; final: the last of the tries.
void accepted(const ServerAddress &address, const QString &password);
void refused(const ServerAddress &address, bool final = false);
// Forgets what was asked (tests).
void forget();

} // namespace ServerLogin
