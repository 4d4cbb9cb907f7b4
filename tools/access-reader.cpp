// SPDX-License-Identifier: GPL-3.0-or-later
// Reads an Access database (Jet 3, Jet 4 or ACE) through mdbtools' libmdb
// and writes what it finds to standard output in frames (see
// data/register/import/accessprotocol.h):
//
//   pellory-access-reader tables FILE          the tables, their columns and row counts
//   pellory-access-reader rows FILE TABLE      the rows of one table
//   pellory-access-reader confinement FOLDER   what confines it, and a try at writing a
//                                              file in FOLDER and at reaching the network
//
// The program that imports runs this one for each reading, so that a file
// that makes the library fail (a damaged file can make it loop or crash)
// takes down only this process; the caller tells the user and stops it. It
// is confined before it reads anything (see confinement.h).
//
// Exit codes: 0 read, 1 the file cannot be read (a frame 'X' says why),
// 2 wrong use.

#include "app/commandline.h"
#include "data/register/import/accessprotocol.h"
#include "confinement.h"

#include <QBuffer>
#include <QDate>
#include <QDataStream>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>
#include <cerrno>
#include <mdbtools.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace Import;
using namespace Import::AccessProtocol;

namespace {

// Memo values are read into buffers of this size: longer ones are cut, and
// are longer than any field of the register anyway.
constexpr size_t kBindSize = 64 * 1024;
// An object larger than this is not sent whole.
constexpr size_t kMostObjectBytes = 128u * 1024 * 1024;

// Where the frames go: the standard output as it was when the program
// started. The library prints warnings of its own, some to the standard
// output; that is pointed at the standard error, which the caller drops.
FILE *frames = stdout;

void send(char tag, const std::function<void(QDataStream &)> &fill = {})
{
    QByteArray payload;
    {
        QDataStream s(&payload, QIODevice::WriteOnly);
        s.setVersion(kStreamVersion);
        s << qint8(tag);
        if (fill)
            fill(s);
    }
    const QByteArray f = frame(payload);
    if (std::fwrite(f.constData(), 1, size_t(f.size()), frames) != size_t(f.size()))
        std::exit(1);   // the reading side has gone
}

[[noreturn]] void fail(const QString &message)
{
    send(Failure, [&](QDataStream &s) { s << message; });
    std::fflush(frames);
    std::exit(1);
}

QString formatName(const MdbHandle *mdb)
{
    switch (mdb->f->jet_version) {
    case MDB_VER_JET3: return QStringLiteral("Jet 3 (Access 97)");
    case MDB_VER_JET4: return QStringLiteral("Jet 4 (Access 2000 to 2003)");
    case MDB_VER_ACCDB_2007: return QStringLiteral("Access 2007");
    case MDB_VER_ACCDB_2010: return QStringLiteral("Access 2010");
    case MDB_VER_ACCDB_2013: return QStringLiteral("Access 2013");
    case MDB_VER_ACCDB_2016: return QStringLiteral("Access 2016");
    case MDB_VER_ACCDB_2019: return QStringLiteral("Access 2019");
    }
    return QStringLiteral("an unknown Access version");
}

ValueKind kindOf(int type)
{
    switch (type) {
    case MDB_TEXT:
    case MDB_MEMO:
    case MDB_REPID:
        return ValueKind::Text;
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
    case MDB_MONEY:
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_NUMERIC:
        return ValueKind::Number;
    case MDB_DATETIME: return ValueKind::Date;
    case MDB_BOOL: return ValueKind::YesNo;
    case MDB_OLE: return ValueKind::Object;
    default: return ValueKind::Binary;
    }
}

QList<SourceColumn> columnsOf(MdbTableDef *t)
{
    QList<SourceColumn> out;
    for (unsigned i = 0; i < t->num_cols; ++i) {
        const auto *c = static_cast<MdbColumn *>(g_ptr_array_index(t->columns, i));
        out.append({QString::fromUtf8(c->name), kindOf(c->col_type)});
    }
    return out;
}

struct Database {
    MdbHandle *mdb = nullptr;
    explicit Database(const char *path)
    {
        mdb = mdb_open(path, MDB_NOFLAGS);
        if (!mdb)
            fail(QStringLiteral("It is not an Access database, or it is damaged."));
        mdb_set_bind_size(mdb, kBindSize);
        mdb_set_boolean_fmt_numbers(mdb);
        if (!mdb_read_catalog(mdb, MDB_TABLE))
            fail(QStringLiteral("Its list of tables cannot be read; the file is damaged."));
    }
    ~Database() { mdb_close(mdb); }

    // The tables of the user's own, in the order Access lists them.
    QList<MdbCatalogEntry *> tables() const
    {
        QList<MdbCatalogEntry *> out;
        for (unsigned i = 0; i < mdb->num_catalog; ++i) {
            auto *e = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
            if (e->object_type == MDB_TABLE && !mdb_is_system_table(e))
                out.append(e);
        }
        return out;
    }
};

MdbTableDef *openTable(MdbCatalogEntry *e)
{
    MdbTableDef *t = mdb_read_table(e);
    if (!t)
        fail(QStringLiteral("The table %1 cannot be read; the file is damaged.").arg(QString::fromUtf8(e->object_name)));
    if (!mdb_read_columns(t)) {
        mdb_free_tabledef(t);
        fail(QStringLiteral("The columns of the table %1 cannot be read; the file is damaged.")
                 .arg(QString::fromUtf8(e->object_name)));
    }
    return t;
}

int listTables(const char *path)
{
    Database db(path);
    send(Format, [&](QDataStream &s) { s << formatName(db.mdb); });
    for (MdbCatalogEntry *e : db.tables()) {
        MdbTableDef *t = openTable(e);
        send(Table, [&](QDataStream &s) {
            s << QString::fromUtf8(e->object_name) << qint64(t->num_rows) << columnsOf(t);
        });
        mdb_free_tabledef(t);
    }
    send(End);
    return 0;
}

// A date as Access keeps it: days since 30 December 1899, the time of day
// as the fraction (which counts forward also before that day).
QVariant dateOf(double days)
{
    if (!(days > -700000.0 && days < 3000000.0))
        return QDate();
    return QDate(1899, 12, 30).addDays(qint64(days));
}

int readRows(const char *path, const QString &table)
{
    Database db(path);
    MdbCatalogEntry *found = nullptr;
    for (MdbCatalogEntry *e : db.tables()) {
        const QString name = QString::fromUtf8(e->object_name);
        if (name == table)
            found = e;
        else if (!found && name.compare(table, Qt::CaseInsensitive) == 0)
            found = e;
    }
    if (!found)
        fail(QStringLiteral("It has no table %1.").arg(table));
    MdbTableDef *t = openTable(found);
    const unsigned n = t->num_cols;
    std::vector<std::vector<char>> bound(n, std::vector<char>(kBindSize + 1, '\0'));
    std::vector<int> lengths(n, 0);
    for (unsigned i = 0; i < n; ++i)
        mdb_bind_column(t, int(i) + 1, bound[i].data(), &lengths[i]);
    send(Columns, [&](QDataStream &s) { s << qint64(t->num_rows) << columnsOf(t); });

    mdb_rewind_table(t);
    qint64 rows = 0;
    QVariantList values;
    while (mdb_fetch_row(t)) {
        values.clear();
        // Dates and bytes are taken from the page before any object is
        // read, since reading an object moves through other pages.
        for (unsigned i = 0; i < n; ++i) {
            auto *c = static_cast<MdbColumn *>(g_ptr_array_index(t->columns, i));
            const bool empty = lengths[i] == 0 && c->col_type != MDB_BOOL;
            const int start = c->cur_value_start;
            const int len = c->cur_value_len;
            const bool onPage = start >= 0 && len > 0 && size_t(start) + size_t(len) <= size_t(db.mdb->fmt->pg_size);
            switch (c->col_type) {
            case MDB_BOOL:
                values.append(QString::fromLatin1(bound[i].data()) == QLatin1String("1"));
                break;
            case MDB_DATETIME:
                values.append(empty || !onPage || len != 8 ? QVariant() : dateOf(mdb_get_double(db.mdb->pg_buf, start)));
                break;
            case MDB_BINARY:
            case MDB_COMPLEX:
                values.append(empty || !onPage ? QVariant()
                                               : QVariant(QByteArray(reinterpret_cast<const char *>(db.mdb->pg_buf) + start, len)));
                break;
            case MDB_OLE:
                values.append(QVariant());   // below
                break;
            default:
                values.append(empty ? QVariant() : QVariant(QString::fromUtf8(bound[i].data(), lengths[i])));
                break;
            }
        }
        for (unsigned i = 0; i < n; ++i) {
            auto *c = static_cast<MdbColumn *>(g_ptr_array_index(t->columns, i));
            if (c->col_type != MDB_OLE || lengths[i] == 0)
                continue;
            size_t size = 0;
            void *bytes = mdb_ole_read_full(db.mdb, c, &size);
            // An object that is not sent is told of by a text in its place,
            // so that its row is not taken as one without an object.
            if (bytes && size > 0 && size <= kMostObjectBytes)
                values[int(i)] = QByteArray(static_cast<const char *>(bytes), qsizetype(size));
            else if (bytes && size > kMostObjectBytes)
                values[int(i)] = QStringLiteral("it is larger (%1 MiB) than the register takes").arg(size >> 20);
            else
                values[int(i)] = QStringLiteral("the file does not give its bytes");
            free(bytes);
        }
        send(Row, [&](QDataStream &s) { s << values; });
        ++rows;
    }
    // A damaged file can end a table early without a word from the library:
    // the table's own count of rows tells.
    if (rows != qint64(t->num_rows))
        fail(QStringLiteral("The table %1 holds %2 rows, but only %3 of them can be read; the file is damaged.")
                 .arg(table).arg(t->num_rows).arg(rows));
    mdb_free_tabledef(t);
    send(End, [&](QDataStream &s) { s << rows; });
    return 0;
}

// Tries what the confinement forbids, and says what happened: for the
// tests, and for an administrator who wants to know what holds here.
int probe(const std::string &confined, const char *folder)
{
    std::printf("confined by: %s\n", confined.c_str());
    const std::string path = std::string(folder) + "/pellory-access-reader-probe";
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    std::printf("write a file: %s\n", file >= 0 ? "allowed" : "refused");
    if (file >= 0) {
        close(file);
        unlink(path.c_str());
    }
    bool reached = false;
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    if (sock >= 0) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(9);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Refused by the loopback (nothing listens) is still reached.
        reached = connect(sock, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0 || errno == ECONNREFUSED;
        close(sock);
    }
    std::printf("reach the network: %s\n", reached ? "allowed" : "refused");
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (CommandLine::printedVersion(argc, argv, "pellory-access-reader"))
        return 0;
#if !defined(__SANITIZE_ADDRESS__)
    // A damaged file must not make this process take all the memory there
    // is. The reader itself needs under 200 MB; the largest object a row may
    // carry (kMostObjectBytes) is held about four times on its way out (as
    // read, as a value, in the frame's payload and in the frame).
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = rlim_t(768) * 1024 * 1024;
    setrlimit(RLIMIT_AS, &limit);
#endif
    // Before anything of the file is read.
    const std::string confined = Confinement::apply();
    if (argc == 3 && std::strcmp(argv[1], "confinement") == 0)
        return probe(confined, argv[2]);
    const int out = dup(STDOUT_FILENO);
    if (out < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0 || !(frames = fdopen(out, "wb")))
        return 1;
    static char buffer[1 << 16];
    std::setvbuf(frames, buffer, _IOFBF, sizeof buffer);
    int rc = 2;
    if (argc == 3 && std::strcmp(argv[1], "tables") == 0)
        rc = listTables(argv[2]);
    else if (argc == 4 && std::strcmp(argv[1], "rows") == 0)
        rc = readRows(argv[2], QString::fromUtf8(argv[3]));
    else
        std::fprintf(stderr, "usage: pellory-access-reader tables FILE | rows FILE TABLE | confinement FOLDER\n");
    std::fflush(frames);
    return rc;
}
