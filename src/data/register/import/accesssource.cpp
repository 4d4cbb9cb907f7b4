// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/register/import/accesssource.h"
#include "data/register/import/accessprotocol.h"
#include "data/db/dberror.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QtEndian>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>

namespace Import {

using namespace AccessProtocol;

namespace {

// Process-wide reader settings read by every reader run; all access goes through the mutex. An
// empty program means it is searched for, and 30000 ms is the default stall limit.
struct Settings {
    QMutex mutex;
    QString program;
    int stallLimit = 30000;
};

// A function-local static, built on first use, so it exists before any getter or setter reaches
// it.
Settings &settings()
{
    static Settings s;
    return s;
}

QString shownPath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// A stream over a frame, after its tag.
struct Body {
    explicit Body(const QByteArray &payload) : stream(payload)
    {
        stream.setVersion(AccessProtocol::kStreamVersion);
        // Every payload begins with its tag letter; skipping that byte leaves the stream at the
        // frame's fields.
        stream.skipRawData(1);
    }
    template <typename T>
    Body &operator>>(T &value)
    {
        stream >> value;
        return *this;
    }
    bool ok() const { return stream.status() == QDataStream::Ok; }
    QDataStream stream;
};

// Returned rather than thrown, so that callers write throw garbled(path).
DbError garbled(const QString &path)
{
    return DbError(QStringLiteral("The Access database %1 cannot be read: the reader's answer is garbled.")
                       .arg(shownPath(path)));
}

// A row's values, read so that the reader cannot choose what the program
// decodes: each value's type is looked at before the value is read, and
// only the types an import takes (null, whole numbers, truth values, real
// numbers, text, dates and times, bytes) are read at all. Any other means
// a damaged file, or a reader not to be trusted: false.
bool readValues(Body &body, QVariantList &values)
{
    QDataStream &s = body.stream;
    quint32 count = 0;
    s >> count;
    // The cap keeps a damaged count from reserving a huge list before any value is read.
    if (s.status() != QDataStream::Ok || count > 65536)
        return false;
    values.clear();
    values.reserve(qsizetype(count));
    for (quint32 i = 0; i < count; ++i) {
        // Peeking does not consume, so the type id that a streamed QVariant begins with
        // (big-endian) can be checked before operator>> decodes the value.
        const QByteArray head = s.device()->peek(4);
        if (head.size() != 4)
            return false;
        const int type = int(qFromBigEndian<quint32>(head.constData()));
        switch (type) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::QString:
        case QMetaType::QByteArray:
        case QMetaType::QDate:
        case QMetaType::QTime:
        case QMetaType::QDateTime:
            break;
        default:
            return false;
        }
        QVariant v;
        s >> v;
        // The decoded type must match the peeked id; a null variant (UnknownType) is invalid and
        // passes.
        if (s.status() != QDataStream::Ok || (v.isValid() && v.metaType().id() != type))
            return false;
        values.append(v);
    }
    return true;
}

} // namespace

namespace Access {

bool isAccessFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(32);
    // At least 19 bytes are needed: four leading bytes, then the 15-character engine name at
    // offset 4.
    return head.size() >= 19 && head.startsWith(QByteArray("\x00\x01\x00\x00", 4))
        && (head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB");
}

QString readerProgram()
{
    {
        QMutexLocker lock(&settings().mutex);
        // The lock ends before the search, so the file checks below run without holding the mutex.
        if (!settings().program.isEmpty())
            return settings().program;
    }
    // Found from the running program's own place only, never through PATH:
    // beside it (a program folder, the build), or where an installed
    // program keeps its helpers (<prefix>/libexec/pellory). When neither
    // holds it, the installed place is named in the message.
    const QString name = QStringLiteral("pellory-access-reader");
    // Without a QCoreApplication there is no application path, so the current folder is searched
    // instead.
    const QDir bin(QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath());
    const QString installed = QDir::cleanPath(bin.filePath(QStringLiteral("../libexec/pellory/") + name));
    // The folder beside the program is tried first. The cleaned path resolves "..": with bin
    // /usr/bin it gives /usr/libexec/pellory/pellory-access-reader.
    for (const QString &candidate : {QDir::cleanPath(bin.filePath(name)), installed})
        if (QFileInfo(candidate).isExecutable())
            return candidate;
    // This is returned even when nothing is executable there, so the start failure names the
    // installed place.
    return installed;
}

void setReaderProgram(const QString &path)
{
    QMutexLocker lock(&settings().mutex);
    settings().program = path;
}

int stallLimit()
{
    QMutexLocker lock(&settings().mutex);
    return settings().stallLimit;
}

void setStallLimit(int milliseconds)
{
    QMutexLocker lock(&settings().mutex);
    settings().stallLimit = milliseconds;
}

} // namespace Access

// One run of the reader program, read frame by frame.
class AccessReaderProcess {
public:
    AccessReaderProcess(const QString &path, const QStringList &arguments) : m_path(path)
    {
        m_process.setProgram(Access::readerProgram());
        m_process.setArguments(arguments);
        // The library's warnings about a damaged file are many: they must
        // not fill a pipe nobody reads.
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.setStandardInputFile(QProcess::nullDevice());
        m_process.start(QIODevice::ReadOnly);
        // The wait is bounded at ten seconds. The message carries the program path and QProcess's
        // error text.
        if (!m_process.waitForStarted(10000))
            throw DbError(QStringLiteral("The Access database %1 cannot be read: the reader program %2 cannot be "
                                         "started (%3).")
                              .arg(shownPath(path), m_process.program(), m_process.errorString()));
    }
    ~AccessReaderProcess() { stop(); }

    // Kills rather than asks, with a bounded wait. Because the destructor calls it, a source
    // dropped midway ends its reader.
    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // The next frame: its tag (its first byte), with the whole frame in
    // payload. A frame that tells of a failure is thrown.
    char next(QByteArray &payload)
    {
        // Set once the process has ended and its last output has been appended; one more pass then
        // tries to take a frame before declaring the output cut short.
        bool ended = false;
        for (;;) {
            bool whole = false;
            try {
                whole = takeFrame(m_buffer, m_offset, payload);
            } catch (const DbError &e) {
                // The reader is stopped before rethrowing, and the message gains the file's path.
                stop();
                throw DbError(QStringLiteral("The Access database %1 cannot be read: %2").arg(shownPath(m_path), e.message()));
            }
            if (whole) {
                // Consumed bytes are dropped only after more than 1 MiB has been taken, so the
                // buffer is not shifted after every small frame.
                if (m_offset > (1 << 20)) {
                    m_buffer.remove(0, m_offset);
                    m_offset = 0;
                }
                // An empty payload gives the tag '\0', which matches none of the protocol's tags.
                const char tag = payload.isEmpty() ? '\0' : payload[0];
                if (tag == Failure) {
                    QString why;
                    // If the message cannot be read, why stays empty and the error still names the
                    // file.
                    Body(payload) >> why;
                    throw DbError(QStringLiteral("The Access database %1 cannot be read. %2").arg(shownPath(m_path), why));
                }
                return tag;
            }
            // The process has ended and its remaining output holds no whole frame: it stopped
            // mid-frame or before an End frame.
            if (ended)
                throw DbError(QStringLiteral("The Access database %1 cannot be read: the reading stopped part of the "
                                             "way, so the file is probably damaged.")
                                  .arg(shownPath(m_path)));
            // A false wait while the process still runs means no output for stallLimit
            // milliseconds, so the reader is killed. If the process has ended instead, its last
            // output is read below, after ended is set.
            if (m_process.state() == QProcess::NotRunning || !m_process.waitForReadyRead(Access::stallLimit())) {
                if (m_process.state() != QProcess::NotRunning) {
                    stop();
                    throw DbError(QStringLiteral("The Access database %1 cannot be read: the reading went on for a "
                                                 "long time without result, so the file is probably damaged.")
                                      .arg(shownPath(m_path)));
                }
                ended = true;
            }
            m_buffer += m_process.readAllStandardOutput();
        }
    }

private:
    QString m_path;
    QProcess m_process;
    QByteArray m_buffer;
    qsizetype m_offset = 0;
};

namespace Access {

AccessContents contents(const QString &path)
{
    if (!QFileInfo(path).isFile())
        throw DbError(QStringLiteral("The file %1 cannot be found.").arg(shownPath(path)));
    AccessReaderProcess reader(path, {QStringLiteral("tables"), path});
    AccessContents out;
    QByteArray payload;
    for (;;) {
        // Frames are read until End. Format and Table frames fill the result and other tags are
        // passed over; tables keep the order the reader sends them.
        const char tag = reader.next(payload);
        // A fresh Body for each frame, so ok() reflects only this frame's fields.
        Body s(payload);
        if (tag == Format) {
            s >> out.format;
        } else if (tag == Table) {
            AccessTable t;
            s >> t.name >> t.rows >> t.columns;
            out.tables.append(t);
        } else if (tag == End) {
            return out;
        }
        if (!s.ok())
            throw garbled(path);
    }
}

} // namespace Access

AccessSource::AccessSource(const QString &path, const QString &table) : m_path(path), m_table(table)
{
    // The file is checked before starting the reader, so a missing file gets a plain message
    // rather than a reader failure.
    if (!QFileInfo(path).isFile())
        throw DbError(QStringLiteral("The file %1 cannot be found.").arg(shownPath(path)));
    start();
}

AccessSource::~AccessSource() = default;

void AccessSource::start()
{
    // The old run is destroyed, and so killed, before the new one starts, so two runs never
    // overlap for one source.
    m_reader.reset();
    m_reader = std::make_unique<AccessReaderProcess>(m_path, QStringList{QStringLiteral("rows"), m_path, m_table});
    QByteArray payload;
    if (m_reader->next(payload) != Columns)
        throw garbled(m_path);
    QList<SourceColumn> columns;
    Body s(payload);
    s >> m_total >> columns;
    if (!s.ok())
        throw garbled(m_path);
    // On a restart the column count must match the earlier run; names and kinds are not compared.
    if (!m_columns.isEmpty() && columns.size() != m_columns.size())
        throw DbError(QStringLiteral("The table %1 of %2 has changed while it was being read.")
                          .arg(m_table, shownPath(m_path)));
    m_columns = columns;
    // The count of rows handed out restarts with each run.
    m_read = 0;
}

QString AccessSource::name() const
{
    return QStringLiteral("the table %1 of %2").arg(m_table, QFileInfo(m_path).fileName());
}

void AccessSource::rewind()
{
    // A fresh run that has given no rows is kept. After rows were read, or after End released the
    // reader, a new run starts from the first row.
    if (m_read > 0 || !m_reader)
        start();
}

bool AccessSource::next(SourceRow &row)
{
    if (!m_reader)
        return false;
    QByteArray payload;
    const char tag = m_reader->next(payload);
    if (tag == End) {
        // The reader is released at End, so later calls return false until rewind starts a new
        // run.
        m_reader.reset();
        return false;
    }
    if (tag != Row)
        throw garbled(m_path);
    Body s(payload);
    if (!readValues(s, row.values))
        throw garbled(m_path);
    // Short rows are padded with nulls up to the column count; longer rows are kept as sent.
    while (row.values.size() < m_columns.size())
        row.values.append(QVariant());
    // Rows are numbered from 1 within each run.
    row.number = ++m_read;
    row.fault.clear();
    return true;
}

double AccessSource::progress() const
{
    // This is the fraction of announced rows read, capped at 1 if the reader sends more, and -1
    // when no total was announced. For example, 50 of 200 rows gives 0.25.
    return m_total > 0 ? qMin(1.0, double(m_read) / double(m_total)) : -1.0;
}

} // namespace Import
