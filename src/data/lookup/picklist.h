// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pick list without its window: the lookup database, the list loaded
// for the calling button (whole or limited to typed text) and the model a
// list view shows it through. Rows are read when they come into view, so a
// table of many thousand values opens as fast as its keys can be read.

#include "data/db/database.h"
#include "data/db/recordset.h"
#include "data/lookup/lookuplists.h"

#include <QAbstractListModel>
#include <memory>
#include <vector>

struct RunState;

// The Data values of a record set, one row each, in the set's order.
class LookupListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit LookupListModel(QObject *parent = nullptr);
    ~LookupListModel() override;

    // Shows the rows of a record set (taken over); nothing shows none.
    void setRecordSet(std::unique_ptr<RecordSet> rs);
    RecordSet *recordSet() const { return m_rs.get(); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // The value of a row: empty for a row out of range, an empty value or a
    // row deleted elsewhere since the list was loaded.
    QString value(int row) const;

    static constexpr int PageSize = 64;

signals:
    // Rows could not be read (the database went away meanwhile); they show
    // empty. Sent once per loaded list, after the read.
    void readFailed(const QString &message);

private:
    void readPage(int page) const;

    std::unique_ptr<RecordSet> m_rs;
    int m_count = 0;
    mutable std::vector<QString> m_values;
    mutable std::vector<bool> m_pageRead;
    mutable bool m_failed = false;
};

class PickList : public QObject {
    Q_OBJECT
public:
    // key: the calling button's key (PickTarget), which names the list.
    PickList(RunState &state, const QString &key, QObject *parent = nullptr);
    ~PickList() override;

    // Opens the lookup database and loads the whole list for the key.
    // Throws DbError (an unknown key, a missing file or table).
    void open();
    // The limit text is now typed: the whole list when it is empty, else the
    // values beginning with it. Throws DbError; the list then stays as it was.
    void setLimit(const QString &typed);
    // Runs the current query again (after the list was edited).
    void reload();

    const LookupLists::Invocation &invocation() const { return *m_inv; }
    // The query of the list as now loaded.
    const RecordSource &source() const { return m_source; }
    QString limit() const { return m_limit; }
    LookupListModel *model() { return &m_model; }
    int count() const { return m_model.rowCount(); }
    QString value(int row) const { return m_model.value(row); }

private:
    void load(const RecordSource &source);

    RunState &m_state;
    QString m_key;
    const LookupLists::Invocation *m_inv = nullptr;
    std::unique_ptr<Database> m_db;
    RecordSource m_source;
    QString m_limit;
    LookupListModel m_model;
};
