// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/users/roster.h"
#include "data/db/catalog.h"
#include "data/db/database.h"
#include "data/db/datafolder.h"
#include "data/db/recordset.h"
#include "data/users/levels.h"
#include "data/users/passwordhash.h"

#include <QSqlQuery>

#include <algorithm>

namespace Roster {

namespace {

const QString kPasswords = QStringLiteral("Passwords");

// Rows are visited in ID order, which defines the first fifteen in load() and the order accounts()
// returns.
RecordSource passwordsById()
{
    return RecordSource::ofTable(kPasswords, QStringLiteral("ID"));
}

} // namespace

// Both limits are read through Catalog for the Passwords columns, so the editor and sign-in share
// one bound.
int nameLimit()
{
    return Catalog::limit(kPasswords, QStringLiteral("User_Name"));
}

int passwordLimit()
{
    return Catalog::limit(kPasswords, QStringLiteral("User_Password"));
}

bool isPasswordCharacter(char32_t c)
{
    // QChar::isPrint is false for control and format characters: a tab or a zero-width joiner is
    // refused, a space or an accented letter passes.
    return QChar::isPrint(c);
}

bool isPasswordText(const QString &text)
{
    // Tested by code point, so a character beyond the basic plane is judged whole rather than as
    // two surrogate halves. An empty text passes.
    const QList<uint> points = text.toUcs4();
    return std::all_of(points.cbegin(), points.cend(), [](uint c) { return isPasswordCharacter(char32_t(c)); });
}

QList<Account> accounts(const DataFolder &folder)
{
    const auto db = folder.open(Catalog::DatabaseId::Users);
    RecordSet rs(*db, passwordsById());
    QList<Account> out;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        Account a{rs.text(QStringLiteral("User_Name")), rs.text(QStringLiteral("User_Password")),
                  rs.text(QStringLiteral("User_Level"))};
        // Rows lacking a name or a level are blank slots, not accounts, and are left out.
        if (!a.name.isEmpty() && !a.level.isEmpty())
            out << a;
    }
    return out;
}

Loaded load(const DataFolder &folder)
{
    const auto dbp = folder.open(Catalog::DatabaseId::Users);
    Database &db = *dbp;
    RecordSet rs(db, passwordsById());
    Loaded out;
    qint64 lastId = 0;
    rs.moveFirst();
    // Stops at EditorRows even when the table holds more rows; save() never touches those.
    while (!rs.eof() && out.entries.size() < EditorRows) {
        Entry e;
        e.key = rs.currentKey();
        e.id = rs.value(QStringLiteral("ID"));
        e.name = rs.text(QStringLiteral("User_Name"));
        e.passwordHash = rs.text(QStringLiteral("User_Password"));
        e.level = rs.text(QStringLiteral("User_Level"));
        bool ok = false;
        // An ID that is not a whole number is kept as read but does not raise lastId.
        const qint64 n = e.id.toLongLong(&ok);
        if (ok && n > lastId)
            lastId = n;
        out.entries << e;
        rs.moveNext();
    }
    out.stored = int(out.entries.size());
    // Numbers for the missing entries come after every number in the table,
    // the rows past the fifteenth included.
    QSqlQuery top = db.exec(QStringLiteral("SELECT max(ID) FROM Passwords"));
    if (top.next()) {
        bool ok = false;
        const qint64 n = top.value(0).toLongLong(&ok);
        if (ok && n > lastId)
            lastId = n;
    }
    // With stored IDs 1, 2 and 7, lastId is 7 and the twelve missing entries get 8 to 19; their
    // key stays -1, so save() adds them.
    while (out.entries.size() < EditorRows) {
        Entry e;
        e.id = ++lastId;
        // Only a wholly empty table gets an administrator in entry 1; other added entries start
        // with no level.
        if (out.entries.isEmpty())
            e.level = Levels::administrator();
        out.entries << e;
    }
    return out;
}

std::optional<QString> storedPassword(const Entry &entry, const Edit &edit)
{
    // A typed password wins over everything, even a cleared name. An empty typed text counts as no
    // new password, so the stored hash is kept.
    if (edit.newPassword && !edit.newPassword->isEmpty()) {
        const QString h = PasswordHash::hash(*edit.newPassword);
        if (h.isEmpty())
            return std::nullopt;
        return h;
    }
    // Reached only without a new password: clearing the name clears the password too.
    if (edit.name.isEmpty())
        return QString();
    return entry.passwordHash;
}

void save(const DataFolder &folder, const QList<Entry> &entries, const QList<Edit> &edits)
{
    // Edits pair with entries by position, one to one.
    if (entries.size() != edits.size())
        throw DbError(QStringLiteral("The roster to save does not match the one loaded."));

    // Hash first: the slow part stays outside the transaction.
    QStringList passwords;
    for (int i = 0; i < entries.size(); ++i) {
        const auto p = storedPassword(entries[i], edits[i]);
        if (!p)
            throw DbError(QStringLiteral("The password of entry number %1 could not be stored safely.")
                              .arg(i + 1, 2, 10, QLatin1Char('0')));
        passwords << *p;
    }

    const auto dbp = folder.open(Catalog::DatabaseId::Users);
    Database &db = *dbp;
    RecordSet rs(db, passwordsById());
    // The transaction starts only after every hash is ready, so no slow work happens while it is
    // open.
    db.beginTrans();
    try {
        for (int i = 0; i < entries.size(); ++i) {
            const Entry &e = entries[i];
            // A key of -1, or one that no longer finds a row, leads to adding.
            const bool stored = e.key >= 0 && rs.moveToBookmark(e.key);
            if (stored)
                rs.edit();
            else
                rs.addNew();
            // ID is written for edited rows too, keeping the number load() showed.
            rs.setValue(QStringLiteral("ID"), e.id);
            rs.setValue(QStringLiteral("User_Name"), edits[i].name);
            rs.setValue(QStringLiteral("User_Password"), passwords[i]);
            rs.setValue(QStringLiteral("User_Level"), edits[i].level);
            if (!rs.update()) {
                // Removed by another workstation since the keys were read.
                rs.addNew();
                rs.setValue(QStringLiteral("ID"), e.id);
                rs.setValue(QStringLiteral("User_Name"), edits[i].name);
                rs.setValue(QStringLiteral("User_Password"), passwords[i]);
                rs.setValue(QStringLiteral("User_Level"), edits[i].level);
                rs.update();
            }
        }
        db.commitTrans();
    } catch (...) {
        // Any throw from the loop, such as a DbError from update(), undoes every row written so
        // far and is passed on unchanged.
        db.rollback();
        throw;
    }
}

} // namespace Roster
