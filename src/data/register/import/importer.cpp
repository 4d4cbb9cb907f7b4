// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/register/import/importer.h"
#include "data/db/importnotice.h"
#include "data/register/import/checkedrows.h"
#include "data/register/import/accessobject.h"
#include "data/register/import/values.h"
#include "data/db/textindex.h"
#include "data/calendar/datecodec.h"
#include "data/db/catalog.h"
#include "data/db/csvwriter.h"
#include "data/db/database.h"
#include "data/db/datafolder.h"
#include "data/db/dialect.h"
#include "data/db/query.h"
#include "data/db/rowappender.h"
#include "data/register/storedobject.h"
#include "data/register/loanstatus.h"
#include "data/settings/messages.h"
#include "data/settings/runstate.h"
#include "data/users/gates.h"
#include "data/history/history.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSaveFile>
#include <QSet>
#include <QSqlQuery>
#include <memory>
#include <optional>

namespace Import {

namespace {

// Rows between two reports of progress.
constexpr qint64 kProgressEvery = 256;

// Counts are shown with the current locale's digit grouping, and only exactly 1 takes the
// singular: plural(0, "row", "rows") gives "0 rows", and plural(1234, ...) gives "1,234 rows" in
// an English locale.
QString plural(qint64 n, const QString &one, const QString &many)
{
    return QStringLiteral("%1 %2").arg(QLocale().toString(n), n == 1 ? one : many);
}

} // namespace

// Reports only the first offending character and returns the empty string when there is none. Tab,
// line feed and carriage return are let through because they count as ordinary text here. Every
// other Other_Control character is a problem, named when it is one of the six listed and called
// "control" otherwise.
QString controlCharacterProblem(const QString &text)
{
    // Positions are reported from 1: for "ab" followed by an escape, the text reads "U+001B
    // (escape) at character 3".
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.category() != QChar::Other_Control || c == QLatin1Char('\t') || c == QLatin1Char('\n')
            || c == QLatin1Char('\r'))
            continue;
        QString name;
        switch (c.unicode()) {
        case 0x00: name = QStringLiteral("NUL"); break;
        case 0x08: name = QStringLiteral("backspace"); break;
        case 0x0B: name = QStringLiteral("vertical tab"); break;
        case 0x0C: name = QStringLiteral("form feed"); break;
        case 0x1B: name = QStringLiteral("escape"); break;
        case 0x7F: name = QStringLiteral("delete"); break;
        default: name = QStringLiteral("control"); break;
        }
        // The code is padded to four hex digits and upper-cased, so 0x7F shows as "007F".
        return QStringLiteral("the control character U+%1 (%2) at character %3, which no field holds")
            .arg(QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper(), name)
            .arg(i + 1);
    }
    return {};
}

// Turns one source value into what the mapped field stores, plus at most one problem and, for
// text, a note of any cut. Dates also fill the twin, which holds the sortable form written beside
// the shown one. The caller writes `value` (and `twin` for dates) even when `problem` is set, so
// every field contributes a value.
Converted convertValue(const Field &f, const QVariant &v, const DateReader &dates, const QString &columnName,
                       bool cutLong)
{
    Converted out;
    switch (f.kind) {
    case Field::Kind::Text: {
        bool binary = false;
        // Binary content is kept as the value but reported. No length, required or control check
        // follows, so binary is the only problem such a value gets.
        QString text = textOf(v, &binary);
        if (binary) {
            out.value = text;
            out.problem = QStringLiteral("it holds binary data, not text");
            break;
        }
        const QString control = controlCharacterProblem(text);
        // Cutting happens only when asked, and never to a text holding a control character, so
        // that value keeps its control problem rather than being cut.
        if (text.size() > f.limit() && cutLong && control.isEmpty()) {
            const qsizetype was = text.size();
            qsizetype keep = f.limit();
            // A character outside the basic plane is cut whole.
            if (keep > 0 && text[keep - 1].isHighSurrogate())
                --keep;
            text.truncate(keep);
            out.cut = QStringLiteral("cut from %1 to %2 characters").arg(was).arg(text.size());
        }
        out.value = text;
        // Only one problem per value, in this order: a control character, then length, then a
        // required field left blank. After a cut the text fits, so "too long" only appears when
        // cutting was not asked for. A required text made only of blanks counts as empty.
        if (!control.isEmpty())
            out.problem = control;
        else if (text.size() > f.limit())
            out.problem = QStringLiteral("too long: %1 characters, at most %2").arg(text.size()).arg(f.limit());
        else if (f.required && text.trimmed().isEmpty())
            out.problem = QStringLiteral("empty, and every entry needs one");
        break;
    }
    case Field::Kind::Date: {
        out.value = out.twin = QString();
        // An empty value or a blank string becomes an empty date and twin with no problem here;
        // the date field's required flag is not checked.
        if (isEmptyValue(v) || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty()))
            break;
        QString why;
        // The display text and the sortable twin are built from the same day, month and year, so
        // the two always agree.
        if (const auto d = dates.read(v, &why)) {
            out.value = DateCodec::display(d->day, d->month, d->year);
            out.twin = DateCodec::sortable(d->day, d->month, d->year);
        } else {
            // Strings are shown quoted and other types through textOf. The reader's reason is
            // added in brackets only when it gave one.
            const QString shown = v.typeId() == QMetaType::QString ? quotedValue(v.toString()) : textOf(v);
            out.problem = why.isEmpty() ? QStringLiteral("not a date: %1").arg(shown)
                                        : QStringLiteral("not a date: %1 (%2)").arg(shown, why);
        }
        break;
    }
    case Field::Kind::Object: {
        // The default is a null byte array, which is what an empty or refused object is written
        // as.
        out.value = QVariant(QMetaType(QMetaType::QByteArray));
        if (isEmptyValue(v))
            break;
        if (v.typeId() != QMetaType::QByteArray) {
            out.problem = QStringLiteral("not an object: %1").arg(quotedValue(textOf(v)));
            break;
        }
        // The column name is handed to readObject along with the bytes. A failed read carries its
        // reason, and an object whose content exceeds StoredObjects::kMaxFileBytes is refused.
        // Only a readable object of allowed size is encoded for storage.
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

// Builds texts such as "row 12, Title: too long: …". When no field is named, as for a row that
// cannot be read whole, it gives "row 12: …". The row word comes from the source.
QString Outcome::problemText(const Problem &p) const
{
    const QString where = QStringLiteral("%1 %2").arg(rowWord).arg(p.row);
    if (p.field.isEmpty())
        return QStringLiteral("%1: %2").arg(where, p.text);
    return QStringLiteral("%1, %2: %3").arg(where, shownFieldName(p.field), p.text);
}

QString Outcome::dateReason() const
{
    // This is empty when the order was chosen or nothing in the data decided it, and then the
    // summary says nothing about date order.
    if (dateDeciding.isEmpty())
        return {};
    return QStringLiteral("%1 on %2 %3").arg(dateDeciding, rowWord).arg(dateDecidingRow);
}

QString Outcome::duplicateText(const Duplicate &d) const
{
    const QString where = QStringLiteral("%1 %2").arg(rowWord).arg(d.row);
    // A positive entry means the row repeats an entry already in the register. Otherwise the clash
    // is with an earlier row of the same source, given by earlierRow.
    if (d.entry > 0)
        return QStringLiteral("%1: the same file number and title as entry %2 of the register (%3)")
            .arg(where)
            .arg(d.entry)
            .arg(quotedValue(d.title));
    return QStringLiteral("%1: the same file number and title as %2 %3 (%4)")
        .arg(where, rowWord)
        .arg(d.earlierRow)
        .arg(quotedValue(d.title));
}

// Lists the lines shown after a check or an import: first the row count, then one block chosen by
// status. After that come the notes on duplicates, cuts, the date order and new pick-list values,
// each only when it applies.
QStringList Outcome::summary() const
{
    QStringList out;
    const QString row = QStringLiteral("row"), rows = QStringLiteral("rows");
    out << QStringLiteral("Read: %1.").arg(plural(rowsRead, row, rows));
    switch (status) {
    case Status::Checked:
        out << QStringLiteral("Nothing was written: this was a check.");
        // In a check, `imported` counts the sound rows that would go in, since nothing is written.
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
        out << QStringLiteral("Nothing was imported: %1 with problems (%2), and an import with problems changes "
                              "nothing unless the rows with problems are to be skipped.")
                   .arg(plural(badRowCount(), row, rows),
                        plural(problems.size(), QStringLiteral("problem"), QStringLiteral("problems")));
        break;
    case Status::Cancelled:
        out << QStringLiteral("Cancelled: nothing was imported, the register is as it was.");
        break;
    case Status::DatesUndecided: {
        QStringList examples;
        // When the dates disagree, the two examples are the first value only day-first reads and
        // the first only month-first reads, joined with "and". Otherwise there are up to three
        // values readable both ways, joined with commas.
        for (const auto &[text, at] : dateExamples)
            examples << QStringLiteral("%1 on %2 %3").arg(text, rowWord).arg(at);
        if (datesDisagreed)
            out << QStringLiteral("Nothing was written: the data holds dates of both orders: %1. Choose the order of "
                                  "the dates; those of the other order are then problems of their rows.")
                       .arg(examples.join(QStringLiteral(" and ")));
        else
            out << QStringLiteral("Nothing was written: dates such as %1 can be read day first or month first, and "
                                  "nothing in the data decides which. Choose the order of the dates.")
                       .arg(examples.join(QStringLiteral(", ")));
        break;
    }
    }
    if (!duplicates.isEmpty()) {
        // The verb agrees with the count ("1 row repeats", "2 rows repeat"). The tense depends on
        // whether the rows were actually written.
        const bool one = duplicates.size() == 1;
        const bool done = status == Status::Imported;
        out << QStringLiteral("Duplicates: %1 %2 an entry or an earlier row, and %3.")
                   .arg(plural(duplicates.size(), row, rows), one ? QStringLiteral("repeats") : QStringLiteral("repeat"),
                        duplicatesAdded ? (done ? QStringLiteral("were added as asked") : QStringLiteral("are to be added as asked"))
                                        : (done ? QStringLiteral("were left out") : QStringLiteral("are to be left out")));
    }
    if (!cuts.isEmpty())
        out << QStringLiteral("Cut to their field's length: %1.")
                   .arg(plural(cuts.size(), QStringLiteral("value"), QStringLiteral("values")));
    // This is left out for DatesUndecided, whose own line already explains the dates.
    if (!dateDeciding.isEmpty() && status != Status::DatesUndecided)
        out << QStringLiteral("Dates such as 03/05/1998 were read as %1: %2 can be read no other way.")
                   .arg(DateReader::orderName(dateOrder), dateReason());
    if (!newListValues.isEmpty()) {
        // Grouped by lookup table, in the order the tables were first met.
        QStringList tables;
        // A QHash keeps no order, so the separate `tables` list keeps the tables in the order they
        // were first met.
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
    // A check runs the same reading and checking as an import but writes nothing and does no
    // permission check.
    return work(folder, false);
}

Outcome Importer::run(const RunState &state)
{
    // Permission is checked before anything is read. A level that does not admit Import gets a
    // DbError with the refusal text.
    if (!Gates::admits(state.CurrentLevel, Gates::Command::Import))
        throw DbError(userText(state, Gates::refusalSuffix(Gates::Command::Import)));
    return work(state.dataFolder(), true);
}

namespace {

// What names a row as a possible duplicate: its file number and title,
// letter case and the blanks around them ignored.
QString duplicateKey(const QString &fileNumber, const QString &title)
{
    // The parts are joined with U+001F so that "A" + "BC" and "AB" + "C" give different keys. "
    // AB-1 " with "Title" gives "ab-1", then U+001F, then "title".
    return fileNumber.trimmed().toCaseFolded() + QChar(0x1f) + title.trimmed().toCaseFolded();
}

} // namespace

Outcome Importer::work(const DataFolder &folder, bool write)
{
    Outcome out;
    out.rowWord = m_source.rowWord();
    const QList<SourceColumn> columns = m_source.columns();
    const QList<const Field *> mapped = m_mapping.mapped();

    // What can be refused is refused before a row is read.
    if (!m_mapping.hasRequired())
        throw DbError(QStringLiteral("No column of %1 gives the %2, which every entry needs: choose the column that "
                                     "holds the titles.")
                          .arg(m_source.name(), shownFieldName(Catalog::Col::title())));
    // A source that is this folder's own register is refused outright, before any row is read.
    if (m_source.isRegisterOf(folder))
        throw DbError(QStringLiteral("%1 is the register entries are to be imported into: a register is not imported "
                                     "into itself.")
                          .arg(m_source.name()));
    // columnOf[i] is the source column of mapped[i]. Roles that no mapped field takes keep -1, so
    // their name, title or file number stays empty for every row.
    QList<int> columnOf;
    int titleAt = -1, fileNumberAt = -1, borrower = -1;
    for (int i = 0; i < mapped.size(); ++i) {
        const Field *f = mapped[i];
        const int c = m_mapping.column(f->name());
        // The mapped column index is checked only against the number of columns the source has.
        if (c >= columns.size())
            throw DbError(QStringLiteral("The field %1 is mapped to a column that %2 does not have.")
                              .arg(f->label(), m_source.name()));
        columnOf << c;
        if (f->name() == Catalog::Col::title())
            titleAt = i;
        else if (f->name() == QLatin1String("Document_File_Number"))
            fileNumberAt = i;
        else if (f->name() == Catalog::Col::borrower())
            borrower = i;
    }

    // What the register holds already, read without taking its write lock:
    // the values the pick lists know (folded for a comparison that ignores
    // letter case as the pick list's does) and the entries by file number
    // and title.
    QHash<QString, QSet<QString>> known;
    QHash<QString, qint64> entries;
    {
        // The lookup database is opened only when some mapped field has a pick list, and each
        // table is read once. Its values are case-folded to match the folded comparison used
        // later.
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
        const auto reg = folder.open(Catalog::DatabaseId::Register);
        QSqlQuery q = reg->exec(QStringLiteral("SELECT %1, %2, %3 FROM %4")
                                    .arg(quoteIdent(Catalog::Col::id()), quoteIdent(QStringLiteral("Document_File_Number")),
                                         quoteIdent(Catalog::Col::title()), quoteIdent(Catalog::documentsTable())));
        // A key shared by several register entries keeps the id of the last one read.
        while (q.next())
            entries.insert(duplicateKey(q.value(1).toString(), q.value(2).toString()), q.value(0).toLongLong());
    }

    DateReader dates(m_options.dateOrder);
    // The dates need a first pass of their own only when the order is to be found and some date
    // field is mapped.
    bool learn = false;
    for (int i = 0; i < mapped.size(); ++i)
        learn = learn || (mapped[i]->kind == Field::Kind::Date && m_options.dateOrder == DateOrder::Found);
    const int passes = learn ? 2 : 1;
    int pass = 0;
    // Progress is reported every 256 rows and scaled over the passes: in the second of two passes,
    // a source progress of 0.4 reports (1 + 0.4) / 2 = 0.7. A negative source progress counts as
    // 0.
    auto report = [&](qint64 rows) {
        if (m_progress && rows % kProgressEvery == 0)
            m_progress((pass + qMax(0.0, m_source.progress())) / passes, rows);
    };
    // A cancelled run returns a fresh outcome that keeps only the row word and the rows read, so
    // nothing gathered so far is reported.
    auto stopped = [&](qint64 rows) {
        Outcome o;
        o.status = Outcome::Status::Cancelled;
        o.rowWord = out.rowWord;
        o.rowsRead = rows;
        return o;
    };

    SourceRow row;
    // The source is rewound before each pass, so the learning pass and the checking pass both see
    // every row from the start.
    m_source.rewind();
    if (learn) {
        // The order of day and month, from the dates themselves.
        qint64 rows = 0;
        while (m_source.next(row)) {
            if (cancelled())
                return stopped(rows);
            for (int i = 0; i < mapped.size(); ++i) {
                if (mapped[i]->kind == Field::Kind::Date)
                    dates.learn(row.values.value(columnOf[i]), row.number);
            }
            report(++rows);
        }
        // When the order stays open, the import stops before any conversion, because no date of
        // that kind can be read yet. The user then has to choose an order.
        if (dates.undecided()) {
            out.status = Outcome::Status::DatesUndecided;
            out.rowsRead = rows;
            out.datesDisagreed = dates.disagreeing();
            out.dateExamples = out.datesDisagreed ? QList<QPair<QString, qint64>>{dates.firstDayFirst(), dates.firstMonthFirst()}
                                                  : dates.ambiguous();
            return out;
        }
        m_source.rewind();
        ++pass;
    }
    // These are recorded even when the order was chosen, so the summary can still say what was
    // used.
    out.dateOrder = dates.order();
    out.datesDisagreed = dates.disagreeing();
    out.dateDeciding = dates.deciding();
    out.dateDecidingRow = dates.decidingRow();
    out.duplicatesAdded = m_options.duplicates == Duplicates::Add;

    // What each new entry is written with: the mapped fields (a date with
    // its twin), the marker of an added entry and the loan status.
    QStringList targets;
    // The order of `targets` must match the values appended for each row below: each mapped field,
    // a date's twin right after it, then the marker and the loan status.
    for (const Field *f : mapped) {
        targets << f->name();
        if (f->kind == Field::Kind::Date)
            targets << f->twin;
    }
    targets << Catalog::Col::marker() << Catalog::Col::onLoan();

    // Every row is read, converted and checked before anything is written;
    // the rows met so far are known by file number and title.
    CheckedRows ready(m_options.rowsInMemoryBytes);
    QHash<QString, QSet<QString>> adding;
    QList<Problem> rowProblems;
    QList<ListValue> rowLists;
    qint64 rows = 0;
    while (m_source.next(row)) {
        if (cancelled())
            return stopped(rows);
        ++rows;
        QVariantList values;
        values.reserve(targets.size());
        // The problems and list values are per row and are cleared before each row, since they
        // reach the outcome only if the row is kept.
        rowProblems.clear();
        rowLists.clear();
        QList<Problem> rowCuts;
        auto problem = [&](const Field *f, const QString &text) {
            rowProblems.append({row.number, f ? f->name() : QString(), text});
        };
        if (!row.fault.isEmpty())
            problem(nullptr, QStringLiteral("it cannot be read whole: %1").arg(row.fault));
        QString loanName, title, fileNumber;
        for (int i = 0; i < mapped.size(); ++i) {
            const Field *f = mapped[i];
            const QVariant &v = row.values.value(columnOf[i]);
            const SourceColumn &from = columns.at(columnOf[i]);
            // When the source has already given up on an object and put its reason as a string,
            // that reason becomes the problem. A null byte array stands in so the row keeps one
            // value per target.
            if (f->kind == Field::Kind::Object && from.kind == ValueKind::Object && v.typeId() == QMetaType::QString
                && !isEmptyValue(v)) {
                // The source could not give the object, and says why.
                problem(f, QStringLiteral("an object Pellory cannot read: %1").arg(v.toString()));
                values << QVariant(QMetaType(QMetaType::QByteArray));
                continue;
            }
            const Converted c = convertValue(*f, v, dates, from.name, m_options.cutLong);
            if (!c.problem.isEmpty())
                problem(f, c.problem);
            if (!c.cut.isEmpty())
                rowCuts.append({row.number, f->name(), c.cut});
            values << c.value;
            if (f->kind == Field::Kind::Date)
                values << c.twin;
            // Only text fields go on to pick-list checks and to supplying the borrower, title or
            // file number.
            if (f->kind != Field::Kind::Text)
                continue;
            const QString text = c.value.toString();
            if (!f->lookupTable.isEmpty() && !text.isEmpty()) {
                const QString folded = text.toCaseFolded();
                // A value counts as new only when neither the pick list nor an accepted earlier
                // row holds it, ignoring case. A repeat within the same row is removed when the
                // row is accepted.
                if (!known.value(f->lookupTable).contains(folded) && !adding.value(f->lookupTable).contains(folded))
                    rowLists.append({f->lookupTable, text});
            }
            if (i == borrower)
                loanName = text;
            else if (i == titleAt)
                title = text;
            else if (i == fileNumberAt)
                fileNumber = text;
        }
        // An added entry carries the marker that copy and paste look for,
        // and the loan status its borrower's name gives.
        values << LoanStatus::addedMarker() << LoanStatus::forName(loanName);

        // A row with problems is kept whole for the skipped-rows file. It is not checked for
        // duplicates, and its cuts and new list values are not counted.
        if (!rowProblems.isEmpty()) {
            out.problems += rowProblems;
            out.badRows.append(row);
            report(rows);
            continue;
        }
        const QString key = duplicateKey(fileNumber, title);
        const qint64 entry = entries.value(key);
        // Entries already in the register are checked first; an earlier row of this source is
        // looked up only when no entry matches.
        const qint64 earlier = entry ? 0 : ready.firstWith(key, row.number);
        if (entry || earlier) {
            out.duplicates.append({row.number, title, entry, earlier});
            // When duplicates are skipped, the row is left out without being a problem. When they
            // are added, it goes on like any sound row.
            if (m_options.duplicates == Duplicates::Skip) {
                report(rows);
                continue;
            }
        }
        out.cuts += rowCuts;
        for (const ListValue &l : rowLists) {
            if (adding[l.table].contains(l.value.toCaseFolded()))
                continue;
            adding[l.table].insert(l.value.toCaseFolded());
            out.newListValues.append(l);
        }
        // A sound row is counted even in a check. Rows are stored only when writing, and only
        // while the import can still go ahead: once a bad row is met without skipBad, the import
        // will be refused, so no more rows are kept.
        ++out.imported;
        if (write && (m_options.skipBad || out.badRows.isEmpty()))
            ready.append(values);
        report(rows);
    }
    out.rowsRead = rows;
    if (m_progress)
        m_progress(1.0, rows);

    if (!write) {
        out.status = Outcome::Status::Checked;
        return out;
    }
    // Any bad row without skipBad refuses the whole import, and `imported` is reset so the summary
    // claims none.
    if (!out.badRows.isEmpty() && !m_options.skipBad) {
        out.status = Outcome::Status::Refused;
        out.imported = 0;
        return out;
    }
    out.skipped = out.badRows.size();
    // There is one last chance to cancel after all reading and before the write begins.
    if (cancelled())
        return stopped(rows);
    try {
        writeChecked(folder, targets, ready, out);
    } catch (const DbStopped &) {
        return stopped(rows);
    }
    out.status = Outcome::Status::Imported;
    return out;
}

void Importer::writeChecked(const DataFolder &folder, const QStringList &targets, CheckedRows &rows, Outcome &out)
{
    // Pick-list values are written only when asked and when there are any. Otherwise they stay
    // listed in the outcome as values the pick lists lack.
    const bool lists = m_options.addToLists && !out.newListValues.isEmpty();
    // The lookup tables as the lookup database names them, looked up before
    // the write lock is taken.
    QHash<QString, QString> listTables;
    QString listColumns;
    if (lists) {
        const auto lookup = folder.open(Catalog::DatabaseId::Lookup);
        for (const ListValue &l : out.newListValues) {
            if (listTables.contains(l.table))
                continue;
            // Each table's stored name is resolved before the write lock. A missing table throws
            // before any row is written.
            const QString stored = lookup->tableName(l.table);
            if (stored.isEmpty())
                throw DbError(QStringLiteral("The database %1 has no table %2.").arg(lookup->displayName(), l.table));
            listTables.insert(l.table, stored);
        }
        QStringList cols;
        for (const QString &c : {Catalog::Col::data(), Catalog::Col::description(), Catalog::Col::marker()})
            cols << quoteIdent(c);
        listColumns = cols.join(QLatin1Char(','));
    }

    const History::Scope recordedAs(QStringLiteral("import of %1").arg(m_source.name()), History::Action::imported());
    const auto db = folder.open(Catalog::DatabaseId::Register);
    // The pick lists' values go in with the entries, in the same
    // transaction: the lookup database is reached through the register's
    // connection (attached to it on files; another schema of the same server
    // database on a server).
    QString listSchema;
    const QString attached = QStringLiteral("pellory_lists");
    // On a server, the lookup tables are reached through their schema. On files, the lookup file
    // is attached under `attached`, so both databases are written through one connection.
    if (lists) {
        if (db->server()) {
            listSchema = quoteIdent(ServerAddress::schemaOf(Catalog::DatabaseId::Lookup));
        } else {
            db->exec(QStringLiteral("ATTACH DATABASE ? AS %1").arg(attached), {folder.path(Catalog::DatabaseId::Lookup)});
            listSchema = attached;
        }
    }
    const QString listPrefix = listSchema + QLatin1Char('.');
    // Detaching applies only to an attached file. A failure there is ignored, so it never hides
    // the error already being thrown.
    auto detach = [&] {
        if (lists && !db->server()) {
            try {
                db->exec(QStringLiteral("DETACH DATABASE %1").arg(attached));
            } catch (const DbError &) {
                // The connection is closed with the database object.
            }
        }
    };
    // Colleagues whose saves meet the write lock are told of the import: by
    // a notice in the data folder, or on a server by the name the import's
    // session goes by while it writes.
    const ImportNotice notice(folder, m_source.name());
    // On leaving, the destructor resets the session name, even when an exception is thrown. It is
    // declared after `db`, so it is destroyed first while the connection still exists. It acts
    // only when a server session was renamed.
    struct SessionName {
        Database *db = nullptr;
        ~SessionName()
        {
            if (db) {
                try {
                    db->exec(QStringLiteral("SELECT set_config('application_name', 'Pellory', false)"));
                } catch (const DbError &) {
                }
            }
        }
    } named;
    if (db->server()) {
        db->exec(QStringLiteral("SELECT set_config('application_name', ?, false)"), {ImportNotice::sessionName(m_source.name())});
        named.db = db.get();
    }
    try {
        // The write lock is taken here, and held only while the checked rows
        // are written.
        inTransaction(*db, [&] {
            RowAppender appender(*db, Catalog::documentsTable(), targets);
            rows.forEach([&](const QVariantList &values) {
                // Cancelling is checked for each row written. DbStopped leaves the transaction and
                // is turned into a Cancelled outcome by work.
                if (cancelled())
                    throw DbStopped(QStringLiteral("Cancelled: nothing was imported, the register is as it was."));
                const qint64 number = appender.append(values);
                // Zero means no number has been taken yet, so the first appended entry sets
                // firstNumber and each one after moves lastNumber.
                if (out.firstNumber == 0)
                    out.firstNumber = number;
                out.lastNumber = number;
            });
            // The values are recorded in the lookup database's own history,
            // as the lookup editor's additions are.
            std::optional<History::Chain> listHistory;
            for (const ListValue &l : out.newListValues) {
                // Without pick-list writing, the loop stops at once, and the values are only
                // reported.
                if (!lists)
                    break;
                // The marker the lookup editor gives the values it adds.
                const QVariantList values = {l.value, QString(), QStringLiteral("Add")};
                QSqlQuery q = db->exec(QStringLiteral("INSERT INTO %1%2 (%3) VALUES (?, ?, ?)")
                                           .arg(listPrefix, quoteIdent(listTables.value(l.table)), listColumns)
                                           + db->dialect().insertReturning(),
                                       values);
                // The query is finished before the next statement runs on the same connection. The
                // history chain is created on the first value only.
                const qint64 key = db->dialect().insertedKey(q);
                q.finish();
                if (!listHistory)
                    listHistory.emplace(*db, listSchema);
                listHistory->rowAdded(l.table, key,
                                      {{Catalog::Col::data(), values[0]},
                                       {Catalog::Col::description(), values[1]},
                                       {Catalog::Col::marker(), values[2]}});
            }
        });
        // The new entries, noted for the index of text pieces with their
        // write, go into the index itself (a batch of them at a time). When
        // that cannot be done now, they stay noted (and found) until the
        // register's next opening takes them in: the import stands.
        try {
            // Errors in catching up the text index are swallowed: the entries are already
            // committed, and the import stands.
            db->letWaitingWritersIn();
            TextIndex::catchUp(*db);
        } catch (const DbError &) {
        }
    } catch (...) {
        // On any failure, no entry numbers are reported and the lookup file is detached before the
        // error goes on.
        out.firstNumber = out.lastNumber = 0;
        detach();
        throw;
    }
    detach();
    // This is set only after a successful write, so the summary says "added" only when the values
    // really went in.
    out.listValuesAdded = lists;
}

// Writes a CSV with one line per bad row. The columns are the source columns, then "Column N" for
// cells beyond them up to the widest bad row, then the row number and its problems. With 3 source
// columns and at most 2 extra cells, the added headers are "Column 4" and "Column 5".
void Importer::writeBadRows(const QString &path, const QList<SourceColumn> &columns, const Outcome &outcome)
{
    qsizetype extra = 0;
    for (const SourceRow &r : outcome.badRows)
        extra = qMax(extra, r.extra.size());
    Csv::Writer csv;
    QStringList head;
    for (const SourceColumn &c : columns)
        head << c.name;
    for (qsizetype i = 0; i < extra; ++i)
        head << QStringLiteral("Column %1").arg(columns.size() + i + 1);
    QString rowWord = outcome.rowWord;
    rowWord[0] = rowWord[0].toUpper();
    head << rowWord << QStringLiteral("Problems");
    csv.add(head);
    QList<bool> plain(head.size(), false);
    // Only the row-number column is marked plain. The other cells are passed to the writer without
    // that mark.
    plain[head.size() - 2] = true;   // the row number is the program's own
    qsizetype p = 0;
    auto text = [](const QVariant &v) {
        bool binary = false;
        const QString t = textOf(v, &binary);
        return binary ? QStringLiteral("(binary data)") : t;
    };
    for (const SourceRow &r : outcome.badRows) {
        QStringList cells;
        for (int i = 0; i < columns.size(); ++i)
            cells << text(r.values.value(i));
        for (qsizetype i = 0; i < extra; ++i)
            cells << text(r.extra.value(i));
        QStringList said;
        // The problems are matched by walking forward once. This relies on work appending the
        // problems and the bad rows in the same row order.
        while (p < outcome.problems.size() && outcome.problems[p].row != r.number)
            ++p;
        while (p < outcome.problems.size() && outcome.problems[p].row == r.number) {
            const Problem &pr = outcome.problems[p++];
            // The problems are joined with "; ", each prefixed by its field's shown name when it
            // has one.
            said << (pr.field.isEmpty() ? pr.text : QStringLiteral("%1: %2").arg(shownFieldName(pr.field), pr.text));
        }
        cells << QString::number(r.number) << said.join(QStringLiteral("; "));
        csv.add(cells, plain);
    }
    const QString failure = csv.save(path);
    if (!failure.isEmpty())
        throw DbError(QStringLiteral("The list of skipped rows cannot be written to %1: %2")
                          .arg(QDir::toNativeSeparators(path), failure));
}

QString Importer::badRowsFileName(const QString &sourcePath)
{
    // completeBaseName drops only the last suffix: "books.v2.xlsx" gives "skipped rows of
    // books.v2.csv". A path with no base name gives "skipped rows.csv".
    const QString base = QFileInfo(sourcePath).completeBaseName();
    return base.isEmpty() ? QStringLiteral("skipped rows.csv") : QStringLiteral("skipped rows of %1.csv").arg(base);
}

} // namespace Import
