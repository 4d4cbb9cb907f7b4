// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/db/serveraddress.h"
#include "data/db/database.h"
#include "data/db/datafolder.h"
#include "data/db/paths.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>

// The result also forms part of the login key (see keyOf below), so a change to this format
// changes which remembered passwords match. For example, host db1, port 5432 and database reg give
// "db1:5432/reg".
QString ServerAddress::label() const
{
    return QStringLiteral("%1:%2/%3").arg(host).arg(port).arg(database);
}

QString ServerAddress::schemaOf(Catalog::DatabaseId id)
{
    switch (id) {
    case Catalog::DatabaseId::Register: return QStringLiteral("register");
    case Catalog::DatabaseId::Lookup: return QStringLiteral("lookup");
    case Catalog::DatabaseId::Users: return QStringLiteral("users");
    case Catalog::DatabaseId::Reports: return QStringLiteral("reports");
    }
    // Reached only for an id outside the four cases, and gives an empty schema name.
    // ServerSql::databaseOfSchema maps these same strings back, so renaming one changes both
    // directions.
    return {};
}

ServerAddress ServerAddress::read(const QString &connectionFile)
{
    QFile f(connectionFile);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("The connection file %1 cannot be read.").arg(connectionFile));
    // The size is checked before anything is read, so a large file given by mistake is refused
    // without being loaded.
    if (f.size() > 64 * 1024)
        throw DbError(QStringLiteral("The connection file %1 is far too long to be one.").arg(connectionFile));
    const QString text = QString::fromUtf8(f.readAll());
    ServerAddress a;
    int lineNo = 0;
    // Lines are split on '\n' only; trimmed() then drops a trailing '\r'. lineNo also counts blank
    // and '#' lines, so the number in a message is the line as an editor shows it.
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        ++lineNo;
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        auto bad = [&](const QString &why) {
            return DbError(QStringLiteral("The connection file %1, line %2: %3").arg(connectionFile).arg(lineNo).arg(why));
        };
        // eq is -1 when there is no '=' and 0 when the line starts with one (an empty name). For
        // example, "host" and "=db1" are both refused here.
        if (eq <= 0)
            throw bad(QStringLiteral("\"%1\" is not of the form name = value.").arg(line));
        // Names match in any letter case ("Host" equals "host"), but values keep theirs. When a
        // name appears twice, the later line wins.
        const QString key = line.left(eq).trimmed().toLower();
        const QString value = line.mid(eq + 1).trimmed();
        // This is tested before the empty-value check, so even "password =" with nothing after it
        // is refused.
        if (key == QLatin1String("password"))
            throw bad(QStringLiteral("a password must not be written here. Put it in the PostgreSQL password "
                                     "file (~/.pgpass) or let Pellory ask for it at start-up."));
        if (value.isEmpty())
            throw bad(QStringLiteral("%1 has no value.").arg(key));
        if (key == QLatin1String("host") || key == QLatin1String("server")) {
            a.host = value;
        } else if (key == QLatin1String("port")) {
            bool ok = false;
            // toInt fails unless the whole text is a number, so "5432x" is refused. When no port
            // line exists, the default of 5432 stays.
            const int port = value.toInt(&ok);
            if (!ok || port < 1 || port > 65535)
                throw bad(QStringLiteral("the port \"%1\" is not a number from 1 to 65535.").arg(value));
            a.port = port;
        } else if (key == QLatin1String("database") || key == QLatin1String("dbname")) {
            a.database = value;
        } else if (key == QLatin1String("user")) {
            a.user = value;
        } else if (key == QLatin1String("sslmode")) {
            // The comparison is case-sensitive: "Require" is refused.
            static const QStringList modes = {"disable", "allow", "prefer", "require", "verify-ca", "verify-full"};
            if (!modes.contains(value))
                throw bad(QStringLiteral("sslmode must be one of %1.").arg(modes.join(QStringLiteral(", "))));
            a.sslmode = value;
        } else {
            throw bad(QStringLiteral("\"%1\" is not a setting of the connection file "
                                     "(host, port, database, user, sslmode).").arg(key));
        }
        // The values reach the client library as connection options: keep
        // out the characters that separate them.
        if (value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('\'')) || value.contains(QLatin1Char('\\')))
            throw bad(QStringLiteral("%1 holds a character a server name cannot have.").arg(key));
    }
    // Port and sslmode may be left out; host, database and user may not. All the missing ones are
    // named in one message: a file with only a host line gives "database, user".
    QStringList missing;
    if (a.host.isEmpty())
        missing << QStringLiteral("host");
    if (a.database.isEmpty())
        missing << QStringLiteral("database");
    if (a.user.isEmpty())
        missing << QStringLiteral("user");
    if (!missing.isEmpty())
        throw DbError(QStringLiteral("The connection file %1 does not name the %2 of the database server.")
                          .arg(connectionFile, missing.join(QStringLiteral(", "))));
    return a;
}

std::optional<ServerAddress> ServerAddress::ofDatabasePath(const QString &databasePath)
{
    const QFileInfo fi(databasePath);
    // The connection file is looked for in the same folder as the database path.
    const QString file = Paths::resolve(fi.path() + QLatin1Char('/') + DataFolder::connectionFileName());
    if (!QFileInfo(file).isFile())
        return std::nullopt;
    std::optional<Catalog::DatabaseId> id;
    for (Catalog::DatabaseId d : Catalog::databases()) {
        // File names match in any letter case. The loop does not stop at a match, so if several
        // matched, the last one would win.
        if (fi.fileName().compare(Catalog::fileName(d), Qt::CaseInsensitive) == 0)
            id = d;
    }
    if (!id)
        return std::nullopt;   // not one of the four: a file as before
    // The file is read only after the path has proved to be one of the catalog's databases, so
    // other files of the folder never raise its errors.
    ServerAddress a = read(file);
    // The schema is never written in the connection file; it comes from which database the path
    // names.
    a.schema = schemaOf(*id);
    return a;
}

namespace ServerLogin {

namespace {

// This is the process-wide state of all logins, always touched under mutex. passwords holds
// accepted ones by keyOf; declined holds keys that ask() will not prompt for again until forget().
struct Store {
    QMutex mutex;
    Prompt prompt;
    QHash<QString, QString> passwords;   // accepted, by user@server
    QSet<QString> declined;
};

Store &store()
{
    // A function-local static, so it is built on first use, once, by whichever thread gets there
    // first.
    static Store s;
    return s;
}

QString keyOf(const ServerAddress &a)
{
    // For example, "clerk@db1:5432/reg". Schema and sslmode are not part of the key, so the four
    // schemas of one server database share one password.
    return a.user + QLatin1Char('@') + a.label();
}

} // namespace

void setPrompt(Prompt prompt)
{
    QMutexLocker lock(&store().mutex);
    store().prompt = std::move(prompt);
}

std::optional<QString> password(const ServerAddress &address)
{
    QMutexLocker lock(&store().mutex);
    auto it = store().passwords.constFind(keyOf(address));
    if (it == store().passwords.constEnd())
        return std::nullopt;
    return *it;
}

bool wantsPassword(const QString &serverText)
{
    const QString t = serverText.toLower();
    // Only these two phrases, in any letter case, count as a request for a password; any other
    // refusal text gives false.
    return t.contains(QLatin1String("no password supplied")) || t.contains(QLatin1String("password authentication failed"));
}

std::optional<QString> ask(const ServerAddress &address)
{
    Prompt prompt;
    const QString key = keyOf(address);
    {
        QMutexLocker lock(&store().mutex);
        // Nothing is asked when the key was declined or refused for the last time, or when no
        // prompt was ever set.
        if (store().declined.contains(key) || !store().prompt)
            return std::nullopt;
        prompt = store().prompt;
    }
    // The prompt is a copy taken under the lock, and it is called after the lock is released.
    // While it waits for an answer, other threads can still call password(), accepted() and the
    // rest.
    const std::optional<QString> answer = prompt(address.label(), address.user);
    // Only a missing answer counts as declining. An empty text is an answer, is returned as is,
    // and is not recorded.
    if (!answer) {
        QMutexLocker lock(&store().mutex);
        store().declined.insert(key);
    }
    return answer;
}

void accepted(const ServerAddress &address, const QString &password)
{
    QMutexLocker lock(&store().mutex);
    // Any earlier password kept under the same key is replaced.
    store().passwords.insert(keyOf(address), password);
}

void refused(const ServerAddress &address, bool final)
{
    QMutexLocker lock(&store().mutex);
    store().passwords.remove(keyOf(address));
    // The caller decides which refusal is final; after one, ask() returns nothing for this key.
    if (final)
        store().declined.insert(keyOf(address));
}

void forget()
{
    QMutexLocker lock(&store().mutex);
    // The prompt set by setPrompt stays; only what was learnt in the run is dropped.
    store().passwords.clear();
    store().declined.clear();
}

} // namespace ServerLogin
