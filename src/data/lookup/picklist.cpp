// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/lookup/picklist.h"
#include "data/settings/runstate.h"
#include "data/db/catalog.h"

LookupListModel::LookupListModel(QObject *parent) : QAbstractListModel(parent) {}

LookupListModel::~LookupListModel() = default;

void LookupListModel::setRecordSet(std::unique_ptr<RecordSet> rs)
{
    // The count is read once per record set. Later rows come from pages that are read on demand.
    beginResetModel();
    m_rs = std::move(rs);
    m_count = m_rs ? m_rs->recordCount() : 0;
    m_values.assign(size_t(m_count), QString());
    // The number of pages is rounded up: 130 rows give (130 + 63) / 64 = 3 pages.
    m_pageRead.assign(size_t((m_count + PageSize - 1) / PageSize), false);
    m_failed = false;
    endResetModel();
}

int LookupListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_count;
}

void LookupListModel::readPage(int page) const
{
    // The page is marked read before the attempt, so a failed page is not read again and its rows
    // stay empty.
    m_pageRead[size_t(page)] = true;
    const int first = page * PageSize;
    try {
        // A page at the end may return fewer than PageSize values; the loop stops at the number
        // actually returned.
        const QVariantList values = m_rs->valuesAt(first, PageSize, Catalog::Col::data());
        for (int i = 0; i < values.size(); ++i) {
            const QVariant &v = values[i];
            m_values[size_t(first + i)] = v.isNull() ? QString() : v.toString();
        }
    } catch (const DbError &e) {
        // m_failed is cleared only by setRecordSet, so each loaded list sends at most one
        // readFailed.
        if (!m_failed) {
            m_failed = true;
            // Told after the view has finished drawing, never from inside it.
            QMetaObject::invokeMethod(const_cast<LookupListModel *>(this), "readFailed", Qt::QueuedConnection,
                                      Q_ARG(QString, e.message()));
        }
    }
}

QString LookupListModel::value(int row) const
{
    if (row < 0 || row >= m_count)
        return QString();
    const int page = row / PageSize;
    // Row 130 lies on page 130 / 64 = 2, which covers rows 128 to 191.
    if (!m_pageRead[size_t(page)])
        readPage(page);
    return m_values[size_t(row)];
}

QVariant LookupListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_count)
        return QVariant();
    if (role == Qt::DisplayRole)
        return value(index.row());
    if (role == Qt::AccessibleTextRole) {
        const QString v = value(index.row());
        // An empty value gets a spoken text so that a screen reader does not announce a blank row.
        return v.isEmpty() ? QStringLiteral("(empty entry)") : v;
    }
    return QVariant();
}

PickList::PickList(RunState &state, const QString &key, QObject *parent)
    : QObject(parent), m_state(state), m_key(key)
{
}

PickList::~PickList()
{
    // The record set uses the connection: it goes first.
    m_model.setRecordSet(nullptr);
}

void PickList::open()
{
    m_inv = LookupLists::invocation(m_key);
    if (!m_inv)
        throw DbError(QStringLiteral("No list of values belongs to the field \"%1\".").arg(m_key));
    // The old record set is released before the database handle it uses is replaced.
    m_model.setRecordSet(nullptr);
    m_db = m_state.dataFolder().open(Catalog::DatabaseId::Lookup);
    m_limit.clear();
    load(LookupLists::fullList(*m_inv));
}

void PickList::setLimit(const QString &typed)
{
    // m_limit changes only after load() succeeds, so a throwing query leaves both the list and the
    // limit as they were.
    load(typed.isEmpty() ? LookupLists::fullList(*m_inv) : LookupLists::limitedList(*m_inv, typed));
    m_limit = typed;
}

void PickList::reload()
{
    load(m_source);
}

void PickList::load(const RecordSource &source)
{
    if (!m_db || !m_inv)
        throw DbError(QStringLiteral("The list of values is not open."));
    // The record set is built before m_source and the model change, so a failure here throws with
    // nothing altered.
    auto rs = std::make_unique<RecordSet>(*m_db, source);
    m_source = source;
    m_model.setRecordSet(std::move(rs));
    // PickMaxLength is updated on every load, and so follows the current invocation's table.
    m_state.PickMaxLength = m_inv->maxLength();
}
