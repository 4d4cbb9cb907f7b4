// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/register/import/pellorysource.h"
#include "data/register/import/mapping.h"
#include "data/db/catalog.h"
#include "data/db/database.h"
#include "data/db/query.h"

#include <QDir>
#include <QFileInfo>

namespace Import {

// Reads another Pellory register's entries as a Source. The constructor checks the folder's
// marker, opens its register database and matches its stored columns to the register's fields. It
// also builds a single ordered SELECT and counts the rows for progress. next() runs that query
// lazily on its first call, and again after rewind(); it numbers rows from 1 and finishes the
// query once the rows run out. registerIdentity() gives a folder's register a comparable name, so
// isRegisterOf() can tell when the source and the target are the same register.
PelloryRegisterSource::PelloryRegisterSource(const DataFolder &folder) : m_folder(folder)
{
    if (!folder.hasMarker())
        throw DbError(QStringLiteral("The folder %1 holds no Pellory register: its marker %2 is missing.")
                          .arg(QDir::toNativeSeparators(folder.text()), DataFolder::markerName()));
    m_db = folder.open(Catalog::DatabaseId::Register);
    const QString table = m_db->tableName(Catalog::documentsTable());
    if (table.isEmpty())
        throw DbError(QStringLiteral("The database %1 has no table %2.").arg(m_db->displayName(), Catalog::documentsTable()));
    const QStringList stored = m_db->columns(table);
    QStringList select;
    // Columns follow the order of fields(), not the table's order, and names are matched
    // regardless of case. Each SourceColumn takes the field's spelling, while the SELECT quotes
    // the stored one, so value i of a row belongs to m_columns[i].
    for (const Field &f : fields()) {
        for (const QString &c : stored) {
            if (c.compare(f.name(), Qt::CaseInsensitive) == 0) {
                m_columns.append({f.name(), f.kind == Field::Kind::Object ? ValueKind::Object : ValueKind::Text});
                select << quoteIdent(c);
            }
        }
    }
    m_select = QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                   .arg(select.join(QLatin1Char(',')), quoteIdent(table), m_db->dialect().rowKey());
    QSqlQuery count = m_db->exec(QStringLiteral("SELECT count(*) FROM %1").arg(quoteIdent(table)));
    // Counted once at construction, only for progress(). A table that is empty or cannot be
    // counted gives 0, and progress then reports -1.
    m_total = count.next() ? count.value(0).toLongLong() : 0;
}

PelloryRegisterSource::~PelloryRegisterSource()
{
    m_query.finish();
    m_query = QSqlQuery();
}

QString PelloryRegisterSource::name() const
{
    return QStringLiteral("the register of %1").arg(m_db->displayName());
}

void PelloryRegisterSource::rewind()
{
    // Only clears the state; the next call to next() runs the SELECT again from the first row.
    m_query.finish();
    m_reading = false;
    m_read = 0;
}

bool PelloryRegisterSource::next(SourceRow &row)
{
    if (!m_reading) {
        m_query = m_db->exec(m_select);
        m_reading = true;
    }
    if (!m_query.isActive() || !m_query.next()) {
        // Done: the read ends, so that a write into the same database can
        // commit.
        m_query.finish();
        return false;
    }
    row.values.clear();
    for (int i = 0; i < m_columns.size(); ++i)
        row.values.append(m_query.value(i));
    // Row numbers start at 1 and restart after rewind().
    row.number = ++m_read;
    row.fault.clear();
    return true;
}

QString PelloryRegisterSource::registerIdentity(const DataFolder &folder)
{
    if (folder.onServer()) {
        const ServerAddress a = ServerAddress::read(folder.connectionFilePath());
        // Host names are lowercased so that the same server written in different case compares
        // equal. For example, DB1 on port 5432 with database reg gives "db1:5432/reg/" followed by
        // the register's schema.
        return QStringLiteral("%1:%2/%3/%4").arg(a.host.toLower()).arg(a.port).arg(a.database,
                                                                                 ServerAddress::schemaOf(Catalog::DatabaseId::Register));
    }
    const QFileInfo file(folder.path(Catalog::DatabaseId::Register));
    // An existing file gets its canonical path, so two spellings of the same file, or a link to
    // it, compare equal. A missing file falls back to its absolute path.
    return file.exists() ? file.canonicalFilePath() : file.absoluteFilePath();
}

bool PelloryRegisterSource::isRegisterOf(const DataFolder &folder) const
{
    return registerIdentity(folder) == registerIdentity(m_folder);
}

double PelloryRegisterSource::progress() const
{
    // The value is capped at 1 in case more rows are read than were counted at construction.
    return m_total > 0 ? qMin(1.0, double(m_read) / double(m_total)) : -1.0;
}

} // namespace Import
