// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/db/registersettings.h"
#include "data/db/database.h"

#include <QList>
#include <QPair>
#include <QSqlQuery>

namespace RegisterSettings {

namespace {

const QString kTable = QStringLiteral("register_settings");

bool hasTable(Database &users)
{
    return !users.tableName(kTable).isEmpty();
}

} // namespace

void ensureTable(Database &users)
{
    // Returns early when the table exists; otherwise the CREATE lays it out, and IF NOT EXISTS
    // lets the statement succeed even if the table is already there.
    if (hasTable(users))
        return;
    // Plain types and lower-case names, so that the same statement lays the
    // table out in an SQLite file and in a server's schema.
    users.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS register_settings ("
                              "setting text PRIMARY KEY, setting_value text NOT NULL DEFAULT '')"));
}

std::optional<QString> value(Database &users, const QString &name)
{
    if (!hasTable(users))
        return std::nullopt;
    QSqlQuery q = users.exec(QStringLiteral("SELECT setting_value FROM register_settings WHERE setting = ?"), {name});
    // No row for the name gives nothing, which differs from a setting stored as empty text; the
    // column is NOT NULL with an empty default.
    if (!q.next())
        return std::nullopt;
    return q.value(0).toString();
}

void setValue(Database &users, const QString &name, const QString &text)
{
    ensureTable(users);
    // Upsert on the primary key: setting "x" to "a" and then to "b" leaves one row for "x" holding
    // "b", instead of failing on the duplicate name.
    users.exec(QStringLiteral("INSERT INTO register_settings (setting, setting_value) VALUES (?, ?) "
                              "ON CONFLICT (setting) DO UPDATE SET setting_value = excluded.setting_value"),
               {name, text});
}

void copyAll(Database &from, Database &to)
{
    if (!hasTable(from))
        return;
    QList<QPair<QString, QString>> rows;
    {
        QSqlQuery q = from.exec(QStringLiteral("SELECT setting, setting_value FROM register_settings ORDER BY setting"));
        while (q.next())
            rows.append({q.value(0).toString(), q.value(1).toString()});
    }
    // Each setting goes through setValue, so the target gets the table if it lacks it. Names
    // already in the target are overwritten, and settings found only in the target stay.
    for (const auto &[name, text] : rows)
        setValue(to, name, text);
}

} // namespace RegisterSettings
