#pragma once
// Shared by the tests of the report definitions: Prt_Head.mdb read and
// changed as another workstation would, the store with plain fields bound
// in place of the window's, and a report target that records what the
// print sequence hands the engine.

#include "app/messages.h"
#include "app/runstate.h"
#include "db/database.h"
#include "fixtures/fixture.h"
#include "reports/printsequence.h"
#include "reports/reportstore.h"

#include <QSqlQuery>
#include <map>
#include <memory>
#include <stdexcept>

// Prt_Head.mdb through a connection of its own.
struct Definitions {
    QString path;

    explicit Definitions(const Fixture &fx) : path(fx.dataFile(QStringLiteral("Prt_Head.mdb"))) {}

    QString value(qint64 id, const QString &column) const
    {
        Database db(path);
        QSqlQuery q = db.exec(QStringLiteral("SELECT \"%1\" FROM Report_Selections WHERE ID = ?").arg(column), {id});
        if (!q.next())
            return QStringLiteral("<no row>");
        return q.value(0).isNull() ? QStringLiteral("<null>") : q.value(0).toString();
    }
    int count() const
    {
        Database db(path);
        QSqlQuery q = db.exec(QStringLiteral("SELECT count(*) FROM Report_Selections"));
        return q.next() ? q.value(0).toInt() : -1;
    }
    QList<qint64> ids() const
    {
        Database db(path);
        QSqlQuery q = db.exec(QStringLiteral("SELECT ID FROM Report_Selections ORDER BY ID"));
        QList<qint64> out;
        while (q.next())
            out << q.value(0).toLongLong();
        return out;
    }
    void exec(const QString &sql, const QVariantList &values = {}) const
    {
        Database db(path);
        db.exec(sql, values);
    }
    // A definition as a fresh one, with a title and a report file; an id of
    // 0 lets the database number it. Returns its number.
    qint64 insert(const QString &title, const QString &report = QStringLiteral("DocumentList.rpt"), qint64 id = 0) const
    {
        Database db(path);
        QVariantList values{report, title};
        QString columns = QStringLiteral("Report_Type, Report_Title");
        QString marks = QStringLiteral("?, ?");
        for (const auto &[column, value] : ReportStore::newDefinition()) {
            if (column == QLatin1String("Report_Type") || column == QLatin1String("Report_Title"))
                continue;
            columns += QStringLiteral(", ") + column;
            marks += QStringLiteral(", ?");
            values << value;
        }
        if (id > 0) {
            columns += QStringLiteral(", ID");
            marks += QStringLiteral(", ?");
            values << id;
        }
        QSqlQuery q = db.exec(QStringLiteral("INSERT INTO Report_Selections (%1) VALUES (%2)").arg(columns, marks),
                              values);
        return id > 0 ? id : q.lastInsertId().toLongLong();
    }
    // Leaves exactly these definitions (titles), numbered in order.
    QList<qint64> replaceAll(const QStringList &titles) const
    {
        exec(QStringLiteral("DELETE FROM Report_Selections"));
        QList<qint64> out;
        for (const QString &t : titles)
            out << insert(t);
        return out;
    }
};

// The store with plain fields in place of the window's.
struct StoreEnv {
    Fixture fixture;
    Definitions defs{fixture};
    RunState state;
    ScriptedMessages messages;
    std::unique_ptr<ReportStore> store;
    std::map<QString, QVariant> fields;

    // With titles given, Prt_Head.mdb holds exactly those definitions;
    // otherwise the sample ones.
    explicit StoreEnv(const QStringList *titles = nullptr, bool open = true)
    {
        state = fixture.state();
        if (titles)
            defs.replaceAll(*titles);
        store = std::make_unique<ReportStore>(state, messages);
        for (const QString &column : ReportStore::columns()) {
            fields[column] = QVariant();
            store->source().bind(column, [this, column] { return fields[column]; },
                                 [this, column](const QVariant &v) { fields[column] = v; });
        }
        if (open)
            store->open();
    }

    QString field(const QString &column) { return fields[column].isNull() ? QString() : fields[column].toString(); }
    void type(const QString &column, const QString &text) { fields[column] = text; }
    QString title() { return field(QStringLiteral("Report_Title")); }
    qint64 id() const { return store->currentId(); }
};

// Records what the print sequence hands the engine, and can fail at any
// step like the engine would.
struct RecordingTarget : ReportTarget {
    struct Values {
        QString file, formula, sort, title;
        int destination = -1;
        bool operator==(const Values &o) const
        {
            return file == o.file && formula == o.formula && sort == o.sort && title == o.title
                   && destination == o.destination;
        }
    };
    Values now;
    QList<Values> runs;      // the values as they stood at each run
    QStringList calls;
    // The call that throws, once ("file", "formula", "sort", "destination",
    // "title", "run").
    QString failAt;

    void step(const QString &call)
    {
        calls << call;
        if (call == failAt) {
            failAt.clear();
            throw std::runtime_error("the engine refused it");
        }
    }
    void setReportFileName(const QString &path) override { step(QStringLiteral("file")); now.file = path; }
    void setSelectionFormula(const QString &f) override { step(QStringLiteral("formula")); now.formula = f; }
    void setSortFields(int index, const QString &s) override
    {
        step(QStringLiteral("sort"));
        if (index != 0)
            throw std::runtime_error("only sort field 0");
        now.sort = s;
    }
    void setDestination(int d) override { step(QStringLiteral("destination")); now.destination = d; }
    void setWindowTitle(const QString &t) override { step(QStringLiteral("title")); now.title = t; }
    void setAction(int action) override
    {
        if (action != 1)
            return;
        runs << now;
        step(QStringLiteral("run"));
    }
    bool cleared() const
    {
        return now.file.isEmpty() && now.formula.isEmpty() && now.sort.isEmpty() && now.title.isEmpty();
    }
};
