// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/history/history.h"
#include "data/db/database.h"
#include "data/db/query.h"
#include "data/db/resources.h"
#include "data/db/recordset.h"
#include "data/db/sha256.h"
#include "data/register/storedobject.h"

#include <QCoreApplication>
#include <atomic>
#include <QMutex>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSysInfo>
#include <pwd.h>
#include <unistd.h>
#include <optional>
#include <vector>

namespace History {

// Declared ahead because Chain::rowAdded uses it before its definition further down.
QList<Record> addedRecords(const QString &table, qint64 row, const QHash<QString, QVariant> &values);

namespace {

using T = Catalog::Type;
// The order here matches kSelect, so it also matches the indexes that readRecord uses. Only the
// first twelve columns carry a display label; the two hash columns have none.
const Catalog::Column kColumns[] = {
    {"ID", T::Integer, 0, "Number"},
    {"Changed_At", T::Text, 0, "When"},
    {"User_Name", T::Text, 0, "User"},
    {"Workstation", T::Text, 0, "Workstation"},
    {"Via", T::Text, 0, "How"},
    {"Action", T::Text, 0, "Action"},
    {"Table_Name", T::Text, 0, "Table"},
    {"Row_Number", T::Integer, 0, "Entry"},
    {"Row_Title", T::Text, 0, "Title"},
    {"Field_Name", T::Text, 0, "Field"},
    {"Old_Value", T::Text, 0, "Old Value"},
    {"New_Value", T::Text, 0, "New Value"},
    {"Previous_Hash", T::Text},
    {"Hash", T::Text},
};

// table() indexes this array by int(id), so the rows must stay in the order of the DatabaseId
// values.
const Catalog::Table kTables[] = {
    {Catalog::DatabaseId::Register, "History", kColumns, true},
    {Catalog::DatabaseId::Lookup, "History", kColumns, true},
    {Catalog::DatabaseId::Users, "History", kColumns, true},
    {Catalog::DatabaseId::Reports, "History", kColumns, true},
};

// Fixed-width, zero-padded UTC text. Ordering this text gives the same result as ordering the
// times, which is what the Changed_At comparisons in changes() rely on.
const QString kTimeFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ");

// Guards userSource, because setUserSource and the recording of changes may run on different
// threads.
QMutex &userMutex()
{
    static QMutex m;
    return m;
}

std::function<QString()> &userSource()
{
    static std::function<QString()> source;
    return source;
}

struct ScopeFrame {
    QString via;
    QString action;
};
// A stack of scopes for each thread; the innermost scope is at the back.
thread_local std::vector<ScopeFrame> t_scopes;

// Counts the appends of every chain: a chain that sees the count where its
// own last append left it knows the end of the chain it wrote is still the
// end.
std::atomic<quint64> &chainWrites()
{
    static std::atomic<quint64> count{0};
    return count;
}

QString addAction()
{
    return t_scopes.empty() || t_scopes.back().action.isEmpty() ? Action::added() : t_scopes.back().action;
}

QString currentUser()
{
    QString user;
    {
        // The source is called while the non-recursive mutex is held, so a source must not call
        // setUserSource.
        QMutexLocker lock(&userMutex());
        if (userSource())
            user = userSource()();
    }
    return user.isEmpty() ? loginName() : user;
}

// Every name is quoted: the server keeps the letter case of quoted names
// only, and SQLite takes them quoted as well.
QString quoted(const char *sql)
{
    // Word boundaries keep partial words untouched. For example, "SELECT ID FROM History" becomes
    // SELECT "ID" FROM "History". Text that is already quoted must not pass through here a second
    // time.
    static const QRegularExpression names(QStringLiteral(
        "\\b(History|ID|Changed_At|User_Name|Workstation|Via|Action|Table_Name|Row_Number|Row_Title|Field_Name|"
        "Old_Value|New_Value|Previous_Hash|Hash)\\b"));
    QString out = QString::fromLatin1(sql);
    out.replace(names, QStringLiteral("\"\\1\""));
    return out;
}

const QString kSelect = quoted(
    "SELECT ID, Changed_At, User_Name, Workstation, Via, Action, Table_Name, Row_Number, Row_Title, Field_Name, "
    "Old_Value, New_Value, Previous_Hash, Hash FROM History");

// The indexes follow the column order of kSelect.
Record readRecord(const QSqlQuery &q)
{
    Record r;
    r.id = q.value(0).toLongLong();
    r.changedAt = QDateTime::fromString(q.value(1).toString(), Qt::ISODateWithMs);
    // The stored text was written from a UTC time, so the parsed value is marked as UTC.
    r.changedAt.setTimeSpec(Qt::UTC);
    r.user = q.value(2).toString();
    r.workstation = q.value(3).toString();
    r.via = q.value(4).toString();
    r.action = q.value(5).toString();
    r.table = q.value(6).toString();
    r.row = q.value(7).toLongLong();
    r.title = q.value(8).toString();
    r.field = q.value(9).toString();
    r.oldValue = q.value(10).toString();
    r.newValue = q.value(11).toString();
    r.previousHash = q.value(12).toString();
    r.hash = q.value(13).toString();
    return r;
}

QList<Record> readAll(Database &db, const QString &sqlTail, const QVariantList &values)
{
    QList<Record> out;
    // A database laid out before the history was kept has no table, and it reads as having no
    // records.
    if (db.tableName(tableName()).isEmpty())
        return out;
    // The tail goes through quoted() so that its column names match the quoted ones. Values are
    // bound, never spliced into the text.
    QSqlQuery q = db.exec(kSelect + quoted(sqlTail.toLatin1().constData()), values);
    while (q.next())
        out.append(readRecord(q));
    return out;
}

// The statements of a chain; schema, when given, names the database (an
// attached file, a server schema) whose History they write.
QString lastSql(const QString &schema)
{
    static const QString sql = quoted("SELECT ID, Hash FROM History ORDER BY ID DESC LIMIT 1");
    // The quoted FROM clause is qualified with the schema, which is inserted as given and so must
    // already be quoted. For example, schema aux gives FROM aux."History".
    return schema.isEmpty() ? sql : QString(sql).replace(QStringLiteral("FROM \"History\""),
                                                         QStringLiteral("FROM %1.\"History\"").arg(schema));
}

QString insertSql(const QString &schema)
{
    static const QString sql = quoted("INSERT INTO History (ID, Changed_At, User_Name, Workstation, Via, Action, "
                                      "Table_Name, Row_Number, Row_Title, Field_Name, Old_Value, New_Value, "
                                      "Previous_Hash, Hash) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    return schema.isEmpty() ? sql : QString(sql).replace(QStringLiteral("INTO \"History\""),
                                                         QStringLiteral("INTO %1.\"History\"").arg(schema));
}

// Appends the records of one change in one piece, chained to the newest
// one. The caller holds the write lock (a transaction of its own is taken
// when it does not).
void append(Database &db, QList<Record> &records)
{
    if (records.isEmpty())
        return;
    // Chain's constructor throws outside a transaction, so a caller without one gets a transaction
    // here.
    if (db.inTransaction()) {
        // The change's own transaction holds the lock: no savepoint of its own.
        Chain chain(db);
        chain.append(records);
        return;
    }
    inTransaction(db, [&] {
        Chain chain(db);
        chain.append(records);
    });
}

Record base(const QString &action, const QString &table, qint64 row, const QString &title)
{
    Record r;
    r.action = action;
    r.table = table;
    r.row = row;
    r.title = title;
    return r;
}

bool isPassword(const QString &table, const QString &column)
{
    // The table and column names are compared without regard to letter case.
    return table.compare(QLatin1String("Passwords"), Qt::CaseInsensitive) == 0
           && column.compare(QLatin1String("User_Password"), Qt::CaseInsensitive) == 0;
}

// The value a column takes in a hash of values whose keys may differ in
// letter case from the catalogue's names.
QVariant valueOf(const QHash<QString, QVariant> &values, const QString &column, bool *present = nullptr)
{
    // This is a linear scan that returns the first key equal to column when letter case is
    // ignored.
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        if (it.key().compare(column, Qt::CaseInsensitive) == 0) {
            if (present)
                *present = true;
            return it.value();
        }
    }
    if (present)
        *present = false;
    return {};
}

// Each value is prefixed with its UTF-8 byte length, so field boundaries cannot shift. "ab","c"
// gives "2:ab1:c" while "a","bc" gives "1:a2:bc", and "é" gives "2:é".
void addLength(QByteArray &out, const QString &value)
{
    const QByteArray bytes = value.toUtf8();
    out += QByteArray::number(bytes.size());
    out += ':';
    out += bytes;
}

} // namespace

const Catalog::Table &table(Catalog::DatabaseId id)
{
    return kTables[int(id)];
}

void createTable(Database &db)
{
    // The resources are registered before the script is read. A server connection gets the
    // postgres variant of the script.
    initPelloryResources();
    db.execScript(resourceText(db.server() ? QStringLiteral(":/schema/postgres/History.sql")
                                           : QStringLiteral(":/schema/History.sql")));
}

Chain::Chain(Database &db, const QString &schema)
    : m_db(db), m_last(db, lastSql(schema)), m_insert(db, insertSql(schema))
{
    // The end of the chain must be read and extended under one write lock, or two writers could
    // take the same number.
    if (!db.inTransaction())
        throw DbError(QStringLiteral("The history is written only inside a transaction."));
    // The connection keeps the columns it has read; a register laid out
    // before the history was kept gets its table now (a server schema: files
    // get it when they are opened). Another database's table is there: it
    // was laid out when that database was opened on its own.
    if (schema.isEmpty() && db.columns(tableName()).isEmpty())
        createTable(db);
    // The user, host and via are taken once, when the chain is built. A Scope opened later does
    // not change what this chain records.
    m_user = currentUser();
    m_host = hostName();
    m_via = currentVia();
}

void Chain::append(QList<Record> &records)
{
    // The end of the chain is read again when any chain has written since
    // this one last did (other writers of the same transaction, another
    // table's appender, may have added to it), or when work was rolled back
    // since (what this one wrote may be gone). Rows added one after the
    // other by one appender (an import's) follow on without that read.
    if (m_written != chainWrites().load() || m_rollbacks != m_db.rollbacks()) {
        QSqlQuery &last = m_last.run({});
        m_id = 0;
        m_previous.clear();
        if (last.next()) {
            m_id = last.value(0).toLongLong();
            m_previous = last.value(1).toString();
        }
        // finish releases the result so the statement can run again.
        last.finish();
    }
    // One time serves every record of the call. The same text `at` is both hashed and stored, so
    // check() can rebuild it from the stored value.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString at = now.toString(kTimeFormat);
    for (Record &r : records) {
        // Numbers continue from the last one read. In an empty table the first record gets 1 and
        // an empty previous hash, which is exactly what check() expects.
        r.id = ++m_id;
        r.changedAt = now;
        r.user = m_user;
        r.workstation = m_host;
        r.via = m_via;
        r.previousHash = m_previous;
        r.hash = hashOf(r, at);
        m_previous = r.hash;
        // Texts are stored as text, empty ones too (never NULL).
        auto t = [](const QString &s) { return s.isNull() ? QStringLiteral("") : s; };
        m_insert.write({r.id, at, t(r.user), t(r.workstation), t(r.via), t(r.action), t(r.table),
                        r.row > 0 ? QVariant(r.row) : QVariant(QMetaType(QMetaType::LongLong)), t(r.title), t(r.field),
                        t(r.oldValue), t(r.newValue), t(r.previousHash), r.hash});
    }
    // The pre-increment returns this append's own count, even when other threads append at the
    // same time.
    m_written = ++chainWrites();
    m_rollbacks = m_db.rollbacks();
}

void Chain::rowAdded(const QString &table, qint64 row, const QHash<QString, QVariant> &values)
{
    QList<Record> out = addedRecords(table, row, values);
    append(out);
}

void setUserSource(std::function<QString()> source)
{
    QMutexLocker lock(&userMutex());
    userSource() = std::move(source);
}

QString recordingUser()
{
    return currentUser();
}

QString loginName()
{
    // The effective user's account name comes first, then $USER, then "unknown".
    if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    const QString user = qEnvironmentVariable("USER");
    return user.isEmpty() ? QStringLiteral("unknown") : user;
}

QString hostName()
{
    // This host name is unlike WorkFolder's: it keeps its characters as the system gives them.
    return QSysInfo::machineHostName();
}

Scope::Scope(const QString &via, const QString &action)
{
    // Scopes must end in the reverse order they began, on the thread that made them, since the
    // destructor pops whatever is at the back.
    t_scopes.push_back({via, action});
}

Scope::~Scope()
{
    t_scopes.pop_back();
}

QString currentVia()
{
    if (!t_scopes.empty())
        return t_scopes.back().via;
    const QString app = QCoreApplication::applicationName();
    // A program without an application name is recorded under a fixed fallback name.
    return app.isEmpty() ? QStringLiteral("Pellory") : app;
}

bool records(const QString &table)
{
    // History itself is never recorded, so writing a record cannot cause another record.
    return table.compare(tableName(), Qt::CaseInsensitive) != 0 && Catalog::table(table) != nullptr;
}

QStringList recordedColumns(const QString &table)
{
    QStringList out;
    if (const Catalog::Table *t = Catalog::table(table)) {
        for (const Catalog::Column &c : t->columns) {
            // A numbered table's ID is the record's Row_Number already.
            if (!c.internal && !(t->numbered && qstrcmp(c.name, "ID") == 0))
                out << QString::fromLatin1(c.name);
        }
    }
    return out;
}

QString titleColumn(const QString &table)
{
    static const QHash<QString, QString> titles{
        {QStringLiteral("documents"), QStringLiteral("Document_Title")},
        {QStringLiteral("passwords"), QStringLiteral("User_Name")},
        {QStringLiteral("user"), QStringLiteral("User_Name")},
        {QStringLiteral("report_selections"), QStringLiteral("Report_Title")},
    };
    // Keys are compared in lower case. A table not listed here takes its title from a column named
    // Data.
    return titles.value(table.toLower(), QStringLiteral("Data"));
}

QString valueText(const QString &table, const QString &column, const QVariant &value)
{
    // For a password, the record holds only whether one is set.
    if (isPassword(table, column))
        return value.toString().isEmpty() ? QString() : QStringLiteral("(password set)");
    if (value.isNull())
        return {};
    // Only byte arrays are treated as stored objects; every other value is recorded as its text.
    if (value.typeId() != QMetaType::QByteArray)
        return value.toString();
    const QByteArray bytes = value.toByteArray();
    if (bytes.isEmpty())
        return {};
    const StoredObjects::DecodeResult d = StoredObjects::decode(bytes);
    // Bytes that do not decode are recorded by their size alone, never by their content.
    if (!d.ok())
        return QStringLiteral("(object of %1 bytes)").arg(bytes.size());
    const StoredObjects::StoredObject &o = *d.object;
    switch (o.kind) {
    case StoredObjects::StoredObject::Kind::Embedded:
        return QStringLiteral("%1 (embedded %2, %3 bytes)").arg(o.fileName, o.mediaType).arg(o.content.size());
    case StoredObjects::StoredObject::Kind::Linked:
        return QStringLiteral("%1 (linked file)").arg(o.linkPath);
    case StoredObjects::StoredObject::Kind::Note:
        return QStringLiteral("(note of %1 characters)").arg(o.noteText().size());
    }
    return {};
}

QList<Record> addedRecords(const QString &table, qint64 row, const QHash<QString, QVariant> &values)
{
    const QString action = addAction();
    const QString title = valueOf(values, titleColumn(table)).toString();
    QList<Record> out;
    // An import writes one bare record for each entry instead of one record for each field.
    if (action == Action::imported()) {
        // One record for each imported entry: its values are in the entry.
        out.append(base(action, table, row, title));
    } else {
        for (const QString &c : recordedColumns(table)) {
            const QString text = valueText(table, c, valueOf(values, c));
            // Empty columns are left out to keep additions short.
            if (text.isEmpty())
                continue;
            Record r = base(action, table, row, title);
            r.field = c;
            r.newValue = text;
            out.append(r);
        }
        // A row whose columns are all empty still gets one record, so that its addition appears in
        // the history.
        if (out.isEmpty())
            out.append(base(action, table, row, title));
    }
    return out;
}

void rowAdded(Database &db, const QString &table, qint64 row, const QHash<QString, QVariant> &values)
{
    QList<Record> out = addedRecords(table, row, values);
    append(db, out);
}

void rowChanged(Database &db, const QString &table, qint64 row, const QHash<QString, QVariant> &before,
                const QHash<QString, QVariant> &after)
{
    const QString titleCol = titleColumn(table);
    bool titleWritten = false;
    const QVariant newTitle = valueOf(after, titleCol, &titleWritten);
    // The title written by this change wins; otherwise the stored title names the row.
    const QString title = (titleWritten ? newTitle : valueOf(before, titleCol)).toString();
    QList<Record> out;
    for (const QString &c : recordedColumns(table)) {
        bool written = false;
        const QVariant now = valueOf(after, c, &written);
        // Columns that the change did not write are skipped, and so are those that sameValue
        // judges unchanged.
        if (!written)
            continue;
        const QVariant was = valueOf(before, c);
        if (sameValue(was, now))
            continue;
        Record r = base(Action::changed(), table, row, title);
        r.field = c;
        r.oldValue = valueText(table, c, was);
        r.newValue = valueText(table, c, now);
        // The old value of a password is never recorded. An empty new password reads as "removed"
        // and any other as "changed".
        if (isPassword(table, c)) {
            r.oldValue.clear();
            r.newValue = now.toString().isEmpty() ? QStringLiteral("(password removed)")
                                                  : QStringLiteral("(password changed)");
        }
        out.append(r);
    }
    // When nothing differs, the list is empty and append writes nothing.
    append(db, out);
}

void rowDeleted(Database &db, const QString &table, qint64 row, const QHash<QString, QVariant> &before)
{
    const QString title = valueOf(before, titleColumn(table)).toString();
    QList<Record> out;
    for (const QString &c : recordedColumns(table)) {
        const QString text = valueText(table, c, valueOf(before, c));
        if (text.isEmpty())
            continue;
        Record r = base(Action::deleted(), table, row, title);
        r.field = c;
        r.oldValue = text;
        out.append(r);
    }
    if (out.isEmpty())
        out.append(base(Action::deleted(), table, row, title));
    append(db, out);
}

void settingChanged(Database &db, const QString &setting, const QString &before, const QString &after)
{
    if (before == after)
        return;
    // Row 0 stands for "no row": it is stored as NULL and hashed as empty text.
    Record r = base(Action::changed(), QStringLiteral("Settings"), 0, QString());
    r.field = setting;
    r.oldValue = before;
    r.newValue = after;
    QList<Record> out{r};
    append(db, out);
}

QString hashOf(const Record &r)
{
    // The time is turned back into the stored text format so that the hash can be recomputed from
    // a record that was read.
    return hashOf(r, r.changedAt.toUTC().toString(kTimeFormat));
}

QString hashOf(const Record &r, const QString &changedAt)
{
    QByteArray in;
    in.reserve(256 + r.title.size() + r.oldValue.size() + r.newValue.size());
    addLength(in, QString::number(r.id));
    addLength(in, changedAt);
    addLength(in, r.user);
    addLength(in, r.workstation);
    addLength(in, r.via);
    addLength(in, r.action);
    addLength(in, r.table);
    // Row 0 is hashed as empty text, matching its NULL in the table.
    addLength(in, r.row > 0 ? QString::number(r.row) : QString());
    addLength(in, r.title);
    addLength(in, r.field);
    addLength(in, r.oldValue);
    addLength(in, r.newValue);
    addLength(in, r.previousHash);
    return Sha256::hexOf(in);
}

QList<Record> rowHistory(Database &db, const QString &table, qint64 row)
{
    return readAll(db, QStringLiteral(" WHERE Table_Name = ? AND Row_Number = ? ORDER BY ID DESC"), {table, row});
}

QList<Record> changes(Database &db, const Filter &filter)
{
    QStringList where;
    QVariantList values;
    if (filter.from.isValid()) {
        where << QStringLiteral("Changed_At >= ?");
        values << filter.from.toUTC().toString(kTimeFormat);
    }
    if (filter.to.isValid()) {
        where << QStringLiteral("Changed_At < ?");
        values << filter.to.toUTC().toString(kTimeFormat);
    }
    if (!filter.user.isEmpty()) {
        where << QStringLiteral("User_Name = ?");
        values << filter.user;
    }
    if (!filter.table.isEmpty()) {
        where << QStringLiteral("Table_Name = ?");
        values << filter.table;
    }
    // For example, a filter with a user and a table gives " WHERE User_Name = ? AND Table_Name = ?
    // ORDER BY ID DESC" with the values [user, table].
    const QString tail = (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")))
                         + QStringLiteral(" ORDER BY ID DESC");
    return readAll(db, tail, values);
}

QStringList users(Database &db)
{
    QStringList out;
    if (db.tableName(tableName()).isEmpty())
        return out;
    QSqlQuery q = db.exec(quoted("SELECT DISTINCT User_Name FROM History ORDER BY User_Name"));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

QList<DeletedRow> deletedRows(Database &db, const QString &table)
{
    // The newest deletion of each number, unless a later record brought it
    // back (a number is handed out again only by a restore).
    const QList<Record> all = readAll(db, QStringLiteral(" WHERE Table_Name = ? AND Action IN (?, ?) ORDER BY ID"),
                                      {table, Action::deleted(), Action::restored()});
    QHash<qint64, DeletedRow> open;
    QList<qint64> order;
    // One deletion's records are appended in one piece, so their numbers are consecutive. A record
    // starts a new deletion when its number does not follow the last deletion record, or when its
    // row differs.
    qint64 lastDeletion = -1;
    for (const Record &r : all) {
        // A Restored record settles every earlier deletion of that row.
        if (r.action != Action::deleted()) {
            open.remove(r.row);
            continue;
        }
        DeletedRow &d = open[r.row];
        // open[r.row] makes a default entry with row 0 for a number not yet seen, so d.row !=
        // r.row starts it. Trace: records 10 and 11 delete row 7 and give one entry with two
        // values. Record 20, deleting row 7 again, resets that entry and moves 7 to the end of
        // order.
        if (lastDeletion != r.id - 1 || d.row != r.row) {
            d = DeletedRow{};   // a deletion of its own (a number deleted twice keeps the newest)
            d.row = r.row;
            d.title = r.title;
            d.deletedAt = r.changedAt;
            d.user = r.user;
            order.removeAll(r.row);
            order.append(r.row);
        }
        if (!r.field.isEmpty())
            d.values.insert(r.field, r.oldValue);
        lastDeletion = r.id;
    }
    QList<DeletedRow> out;
    // order is walked backwards, newest deletion first. Restored rows are still in order but gone
    // from open, hence the contains check.
    for (auto it = order.crbegin(); it != order.crend(); ++it) {
        if (open.contains(*it))
            out.append(open.value(*it));
    }
    return out;
}

QStringList notRestored(const QString &table, const DeletedRow &row)
{
    QStringList out;
    const Catalog::Table *t = Catalog::table(table);
    if (!t)
        return out;
    for (const Catalog::Column &c : t->columns) {
        const QString name = QString::fromLatin1(c.name);
        // restore writes back only the Text columns. The texts recorded for the other non-internal
        // columns are what is left out.
        if (c.type == Catalog::Type::Text || c.internal || row.values.value(name).isEmpty())
            continue;
        out << row.values.value(name);
    }
    return out;
}

qint64 restore(Database &db, const QString &table, qint64 row)
{
    const Catalog::Table *t = Catalog::table(table);
    if (!t || !t->numbered)
        throw DbError(QStringLiteral("Only entries can be brought back."));
    return inTransaction(db, [&] {
        // Read under the write lock: another workstation may be restoring it too.
        std::optional<DeletedRow> found;
        // deletedRows lists each number once, so at most one entry matches.
        for (const DeletedRow &d : deletedRows(db, table)) {
            if (d.row == row)
                found = d;
        }
        if (!found)
            throw DbError(QStringLiteral("Entry %1 is not among the deleted entries.").arg(row));
        // The first catalogue column is taken as the row's number.
        const QString id = QString::fromLatin1(t->columns[0].name);
        QSqlQuery taken = db.exec(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(quoteIdent(db.tableName(table)), quoteIdent(id)),
                                  {row});
        // The old number is reused only when no stored row holds it.
        const bool reuse = !taken.next();
        taken.finish();
        qint64 number = 0;
        {
            // While this Scope lives, the records of the added row say Restored, and via stays as
            // it was.
            const Scope restoring(currentVia(), Action::restored());
            RecordSet rs(db, RecordSource::parse(QStringLiteral("select * from %1 where %2 = 0").arg(table, id)));
            rs.addNew();
            if (reuse)
                rs.setValue(id, row);
            for (const Catalog::Column &c : t->columns) {
                const QString name = QString::fromLatin1(c.name);
                if (c.type != Catalog::Type::Text || c.internal || !found->values.contains(name))
                    continue;
                rs.setValue(name, found->values.value(name));
            }
            rs.update();
            number = rs.lastModified();
        }
        // With reuse, the added row's own Restored records carry the old number, and deletedRows
        // drops it. Otherwise this record on the old number does that.
        if (number != row) {
            // The old number's deletion is settled: it lives on under the new one.
            Record r = base(Action::restored(), table, row, found->title);
            r.newValue = QStringLiteral("as entry %1").arg(number);
            QList<Record> out{r};
            append(db, out);
        }
        return number;
    });
}

CheckResult check(Database &db)
{
    CheckResult out;
    if (db.tableName(tableName()).isEmpty())
        return out;
    QSqlQuery q = db.exec(kSelect + quoted(" ORDER BY ID"));
    qint64 previousId = 0;
    QString previousHash;
    auto fail = [&](qint64 id, const QString &problem) {
        out.sound = false;
        out.badRecord = id;
        out.problem = problem;
    };
    while (q.next()) {
        const Record r = readRecord(q);
        ++out.records;
        // Numbers must run 1, 2, 3 and so on. Numbers 1, 2, 5 give "The records 3 to 4 were
        // removed." with badRecord 5. A first record numbered 3 gives "before record 3".
        if (r.id != previousId + 1) {
            fail(r.id, previousId == 0 ? QStringLiteral("The records before record %1 were removed.").arg(r.id)
                                       : QStringLiteral("The records %1 to %2 were removed.")
                                             .arg(previousId + 1)
                                             .arg(r.id - 1));
            break;
        }
        // A record without a hash, or one whose previous hash is not the hash of the record read
        // before it, breaks the chain.
        if (r.hash.isEmpty() || r.previousHash != previousHash) {
            fail(r.id, QStringLiteral("Record %1 was inserted: it is not chained to the record before it.").arg(r.id));
            break;
        }
        if (hashOf(r) != r.hash) {
            fail(r.id, QStringLiteral("Record %1 was changed: its values do not match its hash.").arg(r.id));
            break;
        }
        previousId = r.id;
        previousHash = r.hash;
    }
    // On a fault this is the hash of the last record that passed, not of the newest record.
    out.lastHash = previousHash;
    return out;
}

} // namespace History
