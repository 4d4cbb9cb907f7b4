#include "data/register/import/importer.h"
#include "data/register/import/accessobject.h"
#include "data/register/import/values.h"
#include "data/calendar/datecodec.h"
#include "data/db/catalog.h"
#include "data/db/database.h"
#include "data/db/datafolder.h"
#include "data/db/query.h"
#include "data/db/rowappender.h"
#include "data/register/storedobject.h"
#include "data/settings/messages.h"
#include "data/settings/runstate.h"
#include "data/users/gates.h"
#include "data/history/history.h"

#include <QDate>
#include <QDir>
#include <QHash>
#include <QLocale>
#include <QSaveFile>
#include <QSet>
#include <memory>

namespace Import {

namespace {

// Rows between two reports of progress.
constexpr qint64 kProgressEvery = 256;

QString plural(qint64 n, const QString &one, const QString &many)
{
    return QStringLiteral("%1 %2").arg(QLocale().toString(n), n == 1 ? one : many);
}

} // namespace

Converted convertValue(const Field &f, const QVariant &v, const DateReader &dates, const QString &columnName)
{
    Converted out;
    switch (f.kind) {
    case Field::Kind::Text: {
        bool binary = false;
        const QString text = textOf(v, &binary);
        out.value = text;
        if (binary)
            out.problem = QStringLiteral("it holds binary data, not text");
        else if (text.size() > f.limit())
            out.problem = QStringLiteral("too long: %1 characters, at most %2").arg(text.size()).arg(f.limit());
        else if (f.required && text.isEmpty())
            out.problem = QStringLiteral("empty, and every entry needs one");
        break;
    }
    case Field::Kind::Date: {
        out.value = out.twin = QString();
        if (isEmptyValue(v) || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty()))
            break;
        QString why;
        if (const auto d = dates.read(v, &why)) {
            out.value = DateCodec::display(d->day, d->month, d->year);
            out.twin = DateCodec::sortable(d->day, d->month, d->year);
        } else {
            const QString shown = v.typeId() == QMetaType::QString ? quotedValue(v.toString()) : textOf(v);
            out.problem = why.isEmpty() ? QStringLiteral("not a date: %1").arg(shown)
                                        : QStringLiteral("not a date: %1 (%2)").arg(shown, why);
        }
        break;
    }
    case Field::Kind::Object: {
        out.value = QVariant(QMetaType(QMetaType::QByteArray));
        if (isEmptyValue(v))
            break;
        if (v.typeId() != QMetaType::QByteArray) {
            out.problem = QStringLiteral("not an object: %1").arg(quotedValue(textOf(v)));
            break;
        }
        const ObjectReading r = readObject(v.toByteArray(), columnName);
        if (!r.object)
            out.problem = QStringLiteral("an object Pellory cannot read: %1").arg(r.why);
        else if (r.object->content.size() > StoredObjects::kMaxFileBytes)
            out.problem = QStringLiteral("an object larger than the register takes");
        else
            out.value = StoredObjects::encode(*r.object);
        break;
    }
    }
    return out;
}

QString Outcome::problemText(const Problem &p) const
{
    const QString where = QStringLiteral("%1 %2").arg(rowWord).arg(p.row);
    if (p.field.isEmpty())
        return QStringLiteral("%1: %2").arg(where, p.text);
    return QStringLiteral("%1, %2: %3").arg(where, shownFieldName(p.field), p.text);
}

QStringList Outcome::summary() const
{
    QStringList out;
    const QString row = QStringLiteral("row"), rows = QStringLiteral("rows");
    out << QStringLiteral("Read: %1.").arg(plural(rowsRead, row, rows));
    switch (status) {
    case Status::Checked:
        out << QStringLiteral("Nothing was written: this was a check.");
        out << QStringLiteral("Sound: %1 that can be imported.").arg(plural(imported, row, rows));
        if (badRowCount() > 0)
            out << QStringLiteral("With problems: %1 (%2).")
                       .arg(plural(badRowCount(), row, rows),
                            plural(problems.size(), QStringLiteral("problem"), QStringLiteral("problems")));
        break;
    case Status::Imported:
        if (imported > 0)
            out << QStringLiteral("Imported: %1, numbered %2 to %3.")
                       .arg(plural(imported, QStringLiteral("new entry"), QStringLiteral("new entries")))
                       .arg(firstNumber)
                       .arg(lastNumber);
        else
            out << QStringLiteral("Imported: no entries.");
        if (skipped > 0)
            out << QStringLiteral("Skipped: %1 with problems.").arg(plural(skipped, row, rows));
        break;
    case Status::Refused:
        out << QStringLiteral("Nothing was imported: %1 problems (in %2), and an import with problems changes nothing "
                              "unless the rows with problems are to be skipped.")
                   .arg(QLocale().toString(problems.size()))
                   .arg(plural(badRowCount(), row, rows));
        break;
    case Status::Cancelled:
        out << QStringLiteral("Cancelled: nothing was imported, the register is as it was.");
        break;
    }
    if (datesDisagreed)
        out << QStringLiteral("Dates such as 03/05/1998 were read as %1: the data holds dates of both orders.")
                   .arg(DateReader::orderName(dateOrder));
    if (!newListValues.isEmpty()) {
        // Grouped by lookup table, in the order the tables were first met.
        QStringList tables;
        QHash<QString, QStringList> values;
        for (const ListValue &v : newListValues) {
            if (!tables.contains(v.table))
                tables << v.table;
            values[v.table] << v.value;
        }
        QStringList parts;
        for (const QString &t : tables)
            parts << QStringLiteral("%1: %2").arg(t, values.value(t).join(QStringLiteral(", ")));
        if (listValuesAdded)
            out << QStringLiteral("Added to the pick lists: %1.").arg(parts.join(QStringLiteral("; ")));
        else if (!listFailure.isEmpty())
            out << QStringLiteral("The new values could not be added to the pick lists (%1): %2.")
                       .arg(listFailure, parts.join(QStringLiteral("; ")));
        else
            out << QStringLiteral("Not in the pick lists: %1.").arg(parts.join(QStringLiteral("; ")));
    }
    return out;
}

Importer::Importer(Source &source, Mapping mapping, Options options)
    : m_source(source), m_mapping(std::move(mapping)), m_options(options)
{
}

Outcome Importer::check(const DataFolder &folder)
{
    return work(folder, false);
}

Outcome Importer::run(const RunState &state)
{
    if (!Gates::admits(state.CurrentLevel, Gates::Command::Import))
        throw DbError(userText(state, Gates::refusalSuffix(Gates::Command::Import)));
    return work(state.dataFolder(), true);
}

Outcome Importer::work(const DataFolder &folder, bool write)
{
    Outcome out;
    out.rowWord = m_source.rowWord();
    const QList<SourceColumn> columns = m_source.columns();
    const QList<const Field *> mapped = m_mapping.mapped();
    QList<int> columnOf;
    for (const Field *f : mapped) {
        const int c = m_mapping.column(f->name());
        if (c >= columns.size())
            throw DbError(QStringLiteral("The field %1 is mapped to a column that %2 does not have.")
                              .arg(f->label(), m_source.name()));
        columnOf << c;
    }

    // The values the pick lists know, folded for a comparison that ignores
    // letter case as the pick list's does.
    QHash<QString, QSet<QString>> known;
    {
        std::unique_ptr<Database> lists;
        for (const Field *f : mapped) {
            if (f->lookupTable.isEmpty() || known.contains(f->lookupTable))
                continue;
            if (!lists)
                lists = folder.open(Catalog::DatabaseId::Lookup);
            QSet<QString> &values = known[f->lookupTable];
            QSqlQuery q = lists->exec(QStringLiteral("SELECT %1 FROM %2")
                                          .arg(quoteIdent(Catalog::Col::data()), quoteIdent(f->lookupTable)));
            while (q.next())
                values.insert(q.value(0).toString().toCaseFolded());
        }
    }

    DateReader dates(m_options.dateOrder);
    bool learn = false;
    for (int i = 0; i < mapped.size(); ++i)
        learn = learn || (mapped[i]->kind == Field::Kind::Date && m_options.dateOrder == DateOrder::Found);
    const int passes = learn ? 2 : 1;
    int pass = 0;
    auto report = [&](qint64 rows) {
        if (m_progress && rows % kProgressEvery == 0)
            m_progress((pass + qMax(0.0, m_source.progress())) / passes, rows);
    };

    SourceRow row;
    m_source.rewind();
    if (learn) {
        // The order of day and month, from the dates themselves.
        qint64 rows = 0;
        while (m_source.next(row)) {
            if (cancelled()) {
                out.status = Outcome::Status::Cancelled;
                return out;
            }
            for (int i = 0; i < mapped.size(); ++i) {
                if (mapped[i]->kind == Field::Kind::Date)
                    dates.learn(row.values.value(columnOf[i]));
            }
            report(++rows);
        }
        m_source.rewind();
        ++pass;
    }
    out.dateOrder = dates.order();
    out.datesDisagreed = dates.disagreeing();

    // What each new entry is written with: the mapped fields (a date with
    // its twin), the marker of an added entry and the loan status.
    QStringList targets;
    for (const Field *f : mapped) {
        targets << f->name();
        if (f->kind == Field::Kind::Date)
            targets << f->twin;
    }
    targets << Catalog::Col::marker() << Catalog::Col::onLoan();
    int borrower = -1;
    for (int i = 0; i < mapped.size(); ++i) {
        if (mapped[i]->name() == Catalog::Col::borrower())
            borrower = i;
    }

    const History::Scope recordedAs(QStringLiteral("import of %1").arg(m_source.name()), History::Action::imported());
    std::unique_ptr<Database> db;
    std::unique_ptr<RowAppender> appender;
    if (write) {
        db = folder.open(Catalog::DatabaseId::Register);
        db->beginTrans();
    }
    std::unique_ptr<Database> lists;
    auto rollBack = [&] {
        if (db && db->inTransaction())
            db->rollback();
        if (lists && lists->inTransaction())
            lists->rollback();
    };
    try {
        if (write)
            appender = std::make_unique<RowAppender>(*db, Catalog::documentsTable(), targets);
        bool writing = write;
        QHash<QString, QSet<QString>> adding;
        QVariantList values;
        QList<Problem> rowProblems;
        QList<ListValue> rowLists;
        qint64 rows = 0;
        while (m_source.next(row)) {
            if (cancelled()) {
                rollBack();
                Outcome stopped;
                stopped.status = Outcome::Status::Cancelled;
                stopped.rowWord = out.rowWord;
                stopped.rowsRead = rows;
                return stopped;
            }
            ++rows;
            values.clear();
            rowProblems.clear();
            rowLists.clear();
            auto problem = [&](const Field *f, const QString &text) {
                rowProblems.append({row.number, f ? f->name() : QString(), text});
            };
            if (!row.fault.isEmpty())
                problem(nullptr, QStringLiteral("it cannot be read whole: %1").arg(row.fault));
            QString loanName;
            for (int i = 0; i < mapped.size(); ++i) {
                const Field *f = mapped[i];
                const QVariant &v = row.values.value(columnOf[i]);
                const Converted c = convertValue(*f, v, dates, columns.value(columnOf[i]).name);
                if (!c.problem.isEmpty())
                    problem(f, c.problem);
                values << c.value;
                if (f->kind == Field::Kind::Date)
                    values << c.twin;
                if (f->kind != Field::Kind::Text)
                    continue;
                const QString text = c.value.toString();
                if (!f->lookupTable.isEmpty() && !text.isEmpty()) {
                    const QString folded = text.toCaseFolded();
                    if (!known.value(f->lookupTable).contains(folded) && !adding.value(f->lookupTable).contains(folded))
                        rowLists.append({f->lookupTable, text});
                }
                if (i == borrower)
                    loanName = text;
            }
            // An added entry carries the marker that copy and paste look
            // for, and the loan status its borrower's name gives.
            values << QStringLiteral("Vorne") << (loanName.isEmpty() ? QStringLiteral("Off Loan") : QStringLiteral("On Loan"));

            if (rowProblems.isEmpty()) {
                for (const ListValue &l : rowLists) {
                    if (adding[l.table].contains(l.value.toCaseFolded()))
                        continue;
                    adding[l.table].insert(l.value.toCaseFolded());
                    out.newListValues.append(l);
                }
                if (writing) {
                    const qint64 number = appender->append(values);
                    if (out.firstNumber == 0)
                        out.firstNumber = number;
                    out.lastNumber = number;
                }
                ++out.imported;
            } else {
                out.problems += rowProblems;
                out.badRows.append(row);
                if (!m_options.skipBad)
                    writing = false;   // nothing will be written: only the problems are still wanted
            }
            report(rows);
        }
        out.rowsRead = rows;
        if (m_progress)
            m_progress(1.0, rows);

        if (!write) {
            out.status = Outcome::Status::Checked;
            return out;
        }
        if (!out.badRows.isEmpty() && !m_options.skipBad) {
            rollBack();
            out.status = Outcome::Status::Refused;
            out.imported = 0;
            out.firstNumber = out.lastNumber = 0;
            return out;
        }
        out.skipped = out.badRows.size();
        if (m_options.addToLists && !out.newListValues.isEmpty()) {
            lists = folder.open(Catalog::DatabaseId::Lookup);
            lists->beginTrans();
            QHash<QString, std::shared_ptr<RowAppender>> tables;
            const QStringList listColumns{Catalog::Col::data(), Catalog::Col::description(), Catalog::Col::marker()};
            for (const ListValue &l : out.newListValues) {
                auto &t = tables[l.table];
                if (!t)
                    t = std::make_shared<RowAppender>(*lists, l.table, listColumns);
                // The marker the lookup editor gives the values it adds.
                t->append({l.value, QString(), QStringLiteral("Add")});
            }
        }
        db->commitTrans();
        if (lists) {
            try {
                lists->commitTrans();
                out.listValuesAdded = true;
            } catch (const DbError &e) {
                lists->rollback();
                out.listFailure = e.message();
            }
        }
        out.status = Outcome::Status::Imported;
        return out;
    } catch (...) {
        rollBack();
        throw;
    }
}

void Importer::writeBadRows(const QString &path, const QList<SourceColumn> &columns, const Outcome &outcome)
{
    auto field = [](QString text) {
        if (text.contains(QLatin1Char('"')) || text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('\n'))
            || text.contains(QLatin1Char('\r')) || text.startsWith(QLatin1Char(' ')) || text.endsWith(QLatin1Char(' ')))
            return QLatin1Char('"') + text.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
        return text;
    };
    QString text;
    QStringList head;
    for (const SourceColumn &c : columns)
        head << field(c.name);
    QString rowWord = outcome.rowWord;
    rowWord[0] = rowWord[0].toUpper();
    head << rowWord << QStringLiteral("Problems");
    text += head.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    qsizetype p = 0;
    for (const SourceRow &r : outcome.badRows) {
        QStringList cells;
        for (int i = 0; i < columns.size(); ++i) {
            bool binary = false;
            const QString t = textOf(r.values.value(i), &binary);
            cells << field(binary ? QStringLiteral("(binary data)") : t);
        }
        QStringList said;
        while (p < outcome.problems.size() && outcome.problems[p].row == r.number) {
            const Problem &pr = outcome.problems[p++];
            said << (pr.field.isEmpty() ? pr.text : QStringLiteral("%1: %2").arg(shownFieldName(pr.field), pr.text));
        }
        cells << QString::number(r.number) << field(said.join(QStringLiteral("; ")));
        text += cells.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    QSaveFile f(path);
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw DbError(QStringLiteral("The list of skipped rows cannot be written to %1: %2")
                          .arg(QDir::toNativeSeparators(path), f.errorString()));
}

} // namespace Import
