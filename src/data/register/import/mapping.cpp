// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/register/import/mapping.h"
#include "data/calendar/datecodec.h"
#include "data/db/catalog.h"
#include "data/lookup/lookuplists.h"

#include <algorithm>

namespace Import {

// The catalogue's name is a Latin-1 C string.
QString Field::name() const
{
    return QString::fromLatin1(column->name);
}

// An object field gets a fixed caption. An empty catalogue label (its first character NUL) falls
// back to the column name.
QString Field::label() const
{
    if (kind == Kind::Object)
        return QStringLiteral("Object (picture, sound or file)");
    return *column->label ? QString::fromLatin1(column->label).simplified() : name();
}

int Field::limit() const
{
    return column->limit;
}

// The count includes this field, so a count above 1 means that another field shares the label. Two
// fields labelled "Telephone" are each shown with their column name in brackets.
QString Field::shownName() const
{
    int sharing = 0;
    for (const Field &g : fields())
        sharing += normalisedName(g.label()) == normalisedName(label()) ? 1 : 0;
    return sharing > 1 ? QStringLiteral("%1 (%2)").arg(label(), name()) : label();
}

// Exact, case-sensitive column names only. A name that matches no field is returned as given.
QString shownFieldName(const QString &name)
{
    for (const Field &f : fields()) {
        if (f.name() == name)
            return f.shownName();
    }
    return name;
}

const QList<Field> &fields()
{
    // Built once, on first use. The list never changes afterwards, so the Field pointers that
    // findField, fieldOfSynonym and Mapping hand out stay valid.
    static const QList<Field> all = [] {
        QList<Field> out;
        QStringList twins;
        for (const char *key : {"DATE1", "DATE2", "DATE3"})
            twins << dateTargetColumns(QString::fromLatin1(key)).twin;
        for (const Catalog::Column &c : Catalog::documents().columns) {
            const QString name = QString::fromLatin1(c.name);
            // Columns the register keeps itself are left out, and so is each date's twin, which is
            // filled along with its display column.
            if (c.internal || name == Catalog::Col::id() || name == Catalog::Col::onLoan()
                || name == Catalog::Col::marker() || twins.contains(name))
                continue;
            Field f;
            f.column = &c;
            if (c.type == Catalog::Type::Blob)
                f.kind = Field::Kind::Object;
            for (const char *key : {"DATE1", "DATE2", "DATE3"}) {
                const DateTargetColumns d = dateTargetColumns(QString::fromLatin1(key));
                if (d.display == name) {
                    f.kind = Field::Kind::Date;
                    f.twin = d.twin;
                }
            }
            // When several Register invocations with the Replace rule target the column, the last
            // one's table is kept.
            for (const LookupLists::Invocation &inv : LookupLists::invocations()) {
                if (inv.caller == LookupLists::Caller::Register && inv.rule == LookupLists::Rule::Replace
                    && inv.targetColumn() == name)
                    f.lookupTable = inv.tableName();
            }
            // Only the title is required.
            f.required = name == Catalog::Col::title();
            out.append(f);
        }
        // The object after the texts, as the main window keeps it on a
        // window of its own.
        std::stable_partition(out.begin(), out.end(), [](const Field &f) { return f.kind != Field::Kind::Object; });
        return out;
    }();
    return all;
}

// Blanks, underscores and punctuation are all dropped. A name made only of those reduces to an
// empty string.
QString normalisedName(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        if (c.isLetterOrNumber())
            out += c.toLower();
    }
    return out;
}

// Headings are compared after normalisedName reduces both sides, so "Doc No." and "doc_no" both
// match "Doc No".
const QList<HeadingSynonym> &headingSynonyms()
{
    // Reduced as normalisedName reduces a heading; the README's table of
    // common headings lists the same.
    static const QList<HeadingSynonym> all = {
        {"Title", "Document_Title"},
        {"Doc Title", "Document_Title"},
        {"Name of Document", "Document_Title"},
        {"Type", "Document_Type"},
        {"Doc Type", "Document_Type"},
        {"Kind of Document", "Document_Type"},
        {"Doc No", "Document_File_Number"},
        {"Doc Number", "Document_File_Number"},
        {"Document No", "Document_File_Number"},
        {"Document Number", "Document_File_Number"},
        {"File No", "Document_File_Number"},
        {"File Number", "Document_File_Number"},
        {"File Ref", "Document_File_Number"},
        {"Ref No", "Database_Reference_Number"},
        {"Reference", "Database_Reference_Number"},
        {"Reference Number", "Database_Reference_Number"},
        {"Criticality", "Document_Criticality"},
        {"ISBN", "Document_Code_ISBN"},
        {"Code", "Document_Code_ISBN"},
        {"Document Code", "Document_Code_ISBN"},
        {"URL", "WebSite"},
        {"Web Address", "WebSite"},
        {"Edition", "Issue_Edition"},
        {"Rev", "Revision"},
        {"Date", "Date_Issue"},
        {"Date Issued", "Date_Issue"},
        {"Issue Date", "Date_Issue"},
        {"Date of Issue", "Date_Issue"},
        {"Building", "Location_Building"},
        {"Office", "Office_Department"},
        {"Department", "Office_Department"},
        {"Dept", "Office_Department"},
        {"Work Station", "Work_Station_File"},
        {"Description", "Document_Description"},
        {"Summary", "Document_Contents_Summary"},
        {"Contents", "Document_Contents_Summary"},
        {"Comments", "Reviewer_Comments"},
        {"Authority", "Issuing_Authority"},
        {"Issued By", "Issuing_Authority"},
        {"Projects", "Project_Applicability"},
        {"Key Words", "KeyWords"},
        {"Tags", "KeyWords"},
        {"Borrower", "On_Loan_To_Name"},
        {"Loaned To", "On_Loan_To_Name"},
        {"Date Loaned", "On_Loan_To_Date"},
        {"Loan Date", "On_Loan_To_Date"},
        {"Due Date", "On_Loan_To_Return_Date"},
        {"Date Due", "On_Loan_To_Return_Date"},
    };
    return all;
}

// A blank heading matches nothing. A synonym whose field is not among fields() is passed over, and
// the first synonym that matches and names a field wins.
const Field *fieldOfSynonym(const QString &heading)
{
    const QString n = normalisedName(heading);
    if (n.isEmpty())
        return nullptr;
    for (const HeadingSynonym &s : headingSynonyms()) {
        if (normalisedName(QString::fromLatin1(s.heading)) != n)
            continue;
        for (const Field &f : fields()) {
            if (f.name() == QLatin1String(s.field))
                return &f;
        }
    }
    return nullptr;
}

// Tried in order: the column name ignoring case; then the name reduced by normalisedName; then a
// label only when exactly one field reduces to it; last, a common heading. A reduced-name match
// returns at once, even if an earlier field matched by label.
const Field *findField(const QString &nameOrLabel)
{
    for (const Field &f : fields()) {
        if (f.name().compare(nameOrLabel, Qt::CaseInsensitive) == 0)
            return &f;
    }
    const QString n = normalisedName(nameOrLabel);
    const Field *found = nullptr;
    int count = 0;
    for (const Field &f : fields()) {
        if (normalisedName(f.name()) == n) {
            return &f;
        }
        if (normalisedName(f.label()) == n) {
            found = &f;
            ++count;
        }
    }
    if (count == 1)
        return found;
    return fieldOfSynonym(nameOrLabel);
}

// Three passes, each of which marks a column taken, so no column goes to two fields. Where several
// fields match, the order of fields() decides which field gets the column.
Mapping Mapping::byName(const QList<SourceColumn> &columns)
{
    Mapping m;
    QList<bool> taken(columns.size(), false);
    // Exact names first, so that "Date_Issue" goes to its field even where
    // a twin "Date_Issue_" reduces alike.
    for (const Field &f : fields()) {
        for (int i = 0; i < columns.size(); ++i) {
            if (!taken[i] && columns[i].name.compare(f.name(), Qt::CaseInsensitive) == 0) {
                m.m_columns.insert(f.name(), i);
                taken[i] = true;
                break;
            }
        }
    }
    // A label that reduces alike for several fields has a count above 1 and is never used to map.
    QHash<QString, int> labelCount;
    for (const Field &f : fields())
        ++labelCount[normalisedName(f.label())];
    for (const Field &f : fields()) {
        if (m.m_columns.contains(f.name()))
            continue;
        const QString name = normalisedName(f.name());
        const QString label = normalisedName(f.label());
        for (int i = 0; i < columns.size(); ++i) {
            if (taken[i])
                continue;
            const QString c = normalisedName(columns[i].name);
            // Headings that reduce to nothing are skipped, so they cannot match an empty name or
            // label.
            if (c.isEmpty())
                continue;
            if (c == name || (c == label && labelCount.value(label) == 1)) {
                m.m_columns.insert(f.name(), i);
                taken[i] = true;
                break;
            }
        }
    }
    // Common headings last, so that a field's own name or label wins.
    for (int i = 0; i < columns.size(); ++i) {
        if (taken[i])
            continue;
        const Field *f = fieldOfSynonym(columns[i].name);
        // A field already mapped by name or label keeps its column. Fields mapped here are
        // recorded so that bySynonym() can name them.
        if (f && !m.m_columns.contains(f->name())) {
            m.m_columns.insert(f->name(), i);
            m.m_bySynonym.append(f);
            taken[i] = true;
        }
    }
    return m;
}

// With no required field this returns true.
bool Mapping::hasRequired() const
{
    for (const Field &f : fields()) {
        if (f.required && !m_columns.contains(f.name()))
            return false;
    }
    return true;
}

// A field set by hand no longer counts as mapped by a common heading, whether it is given a column
// or cleared. Any negative column clears the field.
void Mapping::set(const QString &field, int column)
{
    m_bySynonym.removeIf([&](const Field *f) { return f->name() == field; });
    if (column < 0)
        m_columns.remove(field);
    else
        m_columns.insert(field, column);
}

// The order is that of fields(), not that of the source's columns.
QList<const Field *> Mapping::mapped() const
{
    QList<const Field *> out;
    for (const Field &f : fields()) {
        if (m_columns.contains(f.name()))
            out.append(&f);
    }
    return out;
}

int Mapping::findColumn(const QList<SourceColumn> &columns, const QString &name)
{
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].name == name)
            return i;
    }
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    // In the last tier, two columns that reduce alike make the name ambiguous, and -1 is returned.
    // With columns "Doc-No" and "doc no", "DocNo" matches neither exactly nor ignoring case, yet
    // both reduce to "docno", so the result is -1. An empty reduced name matches no column.
    int found = -1;
    const QString n = normalisedName(name);
    for (int i = 0; i < columns.size(); ++i) {
        if (!n.isEmpty() && normalisedName(columns[i].name) == n) {
            if (found >= 0)
                return -1;
            found = i;
        }
    }
    return found;
}

} // namespace Import
