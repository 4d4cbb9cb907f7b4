// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/db/catalog.h"

namespace Catalog {

namespace {

using T = Type;

// Documents columns, in order: name, type, the longest text a save accepts (0 means no check is
// made), and the label that a too-long error names. Examples: Revision takes 5 characters,
// Document_Contents_Summary takes 5000, and On_Loan has no length check.
const Column kDocuments[] = {
    {"ID", T::Integer},
    {"On_Loan", T::Text, 0, "Loan status"},
    {"Vorne", T::Text},
    {"OLE_Picture", T::Blob},
    {"Document_Title", T::Text, 150, "Document Title", false, true, "Title_Key"},
    {"Document_Type", T::Text, 20, "Document Type"},
    {"Document_File_Number", T::Text, 35, "Doc. File Number"},
    {"Database_Reference_Number", T::Text, 20, "Database Ref. Number"},
    {"Document_Criticality", T::Text, 20, "Doc.  Criticality"},
    {"Document_Code_ISBN", T::Text, 30, "Document Code ISBN No"},
    {"Author", T::Text, 35, "Author"},
    {"WebSite", T::Text, 100, "Web Site"},
    {"Issue_Edition", T::Text, 20, "Issue/Edition"},
    {"Revision", T::Text, 5, "Revision"},
    {"Date_Issue", T::Text, 15, "Issued"},
    {"Date_Issue_", T::Text, 12},
    {"Location_Building", T::Text, 30, "Location"},
    {"Office_Department", T::Text, 20, "Office / Dept."},
    {"Work_Station_File", T::Text, 20, "Work Station /File"},
    {"Owner", T::Text, 35, "Owner"},
    {"Job_Title", T::Text, 30, "Job Title"},
    {"Document_Description", T::Text, 220, "Document Description", true},
    {"Document_Contents_Summary", T::Text, 5000, "Document  Content Summary", true},
    {"Reviewer", T::Text, 35, "Reviewer"},
    {"Reviewer_Comments", T::Text, 1000, "Reviewers Comments", true},
    {"Issuing_Authority", T::Text, 40, "Issuing Authority"},
    {"Distribution", T::Text, 500, "Distribution", true},
    {"Project_Applicability", T::Text, 250, "Project Applicability", true},
    {"KeyWords", T::Text, 100, "Keywords"},
    {"On_Loan_To_Name", T::Text, 35, "Loaned to Name"},
    {"On_Loan_To_Company", T::Text, 180, "Loaned to Company Address", true},
    {"On_Loan_To_Telephone", T::Text, 25, "Telephone"},
    {"On_Loan_To_Fax", T::Text, 25, "Fax"},
    {"On_Loan_To_EMail", T::Text, 40, "E-Mail"},
    {"On_Loan_To_Date", T::Text, 15, "Loaned Date"},
    {"On_Loan_To_Date_", T::Text, 12},
    {"On_Loan_To_Return_Date", T::Text, 15, "Return Date"},
    {"On_Loan_To_Return_Date_", T::Text, 12},
    {"Order_Details_Company", T::Text, 200, "Order Details (Company)", true},
    {"Order_Telephone", T::Text, 25, "Telephone"},
    {"Order_Fax", T::Text, 25, "Fax"},
    {"Order_EMail", T::Text, 40, "E-Mail"},
    {"Order_Account_Number", T::Text, 30, "Account Number"},
    {"Order_Number", T::Text, 15, "Order No."},
    {"Title_Key", T::Text, 0, "", false, true, nullptr, true},
};

// The twelve lookup tables differ only in the length of their values.
#define LOOKUP(table, n)                                                                        \
    const Column k##table[] = {                                                                 \
        {"Data", T::Text, n, "Data"},                                                           \
        {"Description", T::Text, 250, "Description / Notes for Entry", true},                   \
        {"Vorne", T::Text},                                                                     \
    };
// Each line defines k followed by the table name, with a Data column of the given length. Most
// lengths equal those of the Documents column they match: Type 20 and Document_Type 20, Authority
// 40 and Issuing_Authority 40. Keywords takes 18, while KeyWords in Documents takes 100.
LOOKUP(Type, 20)
LOOKUP(Author, 35)
LOOKUP(Criticality, 20)
LOOKUP(Location, 30)
LOOKUP(Office, 20)
LOOKUP(Station, 20)
LOOKUP(Owner, 35)
LOOKUP(Title, 30)
LOOKUP(Reviewer, 35)
LOOKUP(Authority, 40)
LOOKUP(People, 35)
LOOKUP(Keywords, 18)
#undef LOOKUP

const Column kPasswords[] = {
    {"ID", T::Integer, 0, "Number"},
    {"User_Name", T::Text, 35, "User Name"},
    // Typed up to 128 characters of any script; stored as a hash.
    {"User_Password", T::Text, 128, "Password", false, false},
    {"User_Level", T::Text, 0, "Level"},
};

// The organisation's details. Its User_Name takes 65 characters, unlike the 35 of Passwords'
// User_Name.
const Column kUser[] = {
    {"User_Name", T::Text, 65, "Organisation Name"},
    {"User_Address", T::Text, 250, "Address and Postcode", true},
    {"User_Telephone", T::Text, 25, "Telephone"},
    {"User_Fax", T::Text, 25, "Fax"},
    {"Type_of_Business", T::Text, 40, "Type of Business"},
};

// Four sets of Field, Option and Find columns with the same lengths: 50, 5 and 35.
const Column kReportSelections[] = {
    {"ID", T::Integer},
    {"Report_Type", T::Text, 50, "Report"},
    {"Report_Title", T::Text, 55, "Report Title", true},
    {"Field01", T::Text, 50, "Field"},
    {"Field02", T::Text, 50, "And Field"},
    {"Field03", T::Text, 50, "And Field"},
    {"Field04", T::Text, 50, "And Field"},
    {"Option01", T::Text, 5},
    {"Option02", T::Text, 5},
    {"Option03", T::Text, 5},
    {"Option04", T::Text, 5},
    {"Find01", T::Text, 35},
    {"Find02", T::Text, 35},
    {"Find03", T::Text, 35},
    {"Find04", T::Text, 35},
    {"FieldOrder", T::Text, 50, "Order By Field"},
    {"Ass_Des", T::Text, 50, "Order Direction"},
    {"Output", T::Text, 50, "Output To"},
};

using D = DatabaseId;
// Pairs each table with the database holding it. documents() returns the first entry, so Documents
// must stay first. Lookups by name take the first match without regard to case.
const Table kTables[] = {
    {D::Register, "Documents", kDocuments, true},
    {D::Lookup, "Type", kType},
    {D::Lookup, "Author", kAuthor},
    {D::Lookup, "Criticality", kCriticality},
    {D::Lookup, "Location", kLocation},
    {D::Lookup, "Office", kOffice},
    {D::Lookup, "Station", kStation},
    {D::Lookup, "Owner", kOwner},
    {D::Lookup, "Title", kTitle},
    {D::Lookup, "Reviewer", kReviewer},
    {D::Lookup, "Authority", kAuthority},
    {D::Lookup, "People", kPeople},
    {D::Lookup, "Keywords", kKeywords},
    {D::Users, "Passwords", kPasswords},
    {D::Users, "User", kUser},
    {D::Reports, "Report_Selections", kReportSelections, true},
};

} // namespace

const Column *Table::column(const QString &n) const
{
    for (const Column &c : columns) {
        // Case does not matter: "title_key" finds Title_Key. An unknown name gives nullptr.
        if (n.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

std::span<const DatabaseId> databases()
{
    // Static storage, so the span returned stays valid for the life of the program.
    static constexpr DatabaseId all[] = {DatabaseId::Register, DatabaseId::Lookup, DatabaseId::Users,
                                         DatabaseId::Reports};
    return all;
}

QString fileName(DatabaseId id)
{
    switch (id) {
    // File names keep their mixed case as written.
    case DatabaseId::Register: return QStringLiteral("Document.MDB");
    case DatabaseId::Lookup: return QStringLiteral("Data.MDB");
    case DatabaseId::Users: return QStringLiteral("User.mdb");
    case DatabaseId::Reports: return QStringLiteral("Prt_Head.mdb");
    }
    // Reached only for a value outside the four ids, which gets an empty name.
    return {};
}

std::span<const Table> tables()
{
    // The span covers the static table list in declaration order.
    return kTables;
}

const Table *table(const QString &name)
{
    for (const Table &t : kTables) {
        if (name.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

const Column *column(const QString &tableName, const QString &columnName)
{
    const Table *t = table(tableName);
    // Null when either the table or the column is unknown.
    return t ? t->column(columnName) : nullptr;
}

int limit(const QString &tableName, const QString &columnName)
{
    const Column *c = column(tableName, columnName);
    // -1 marks an unknown column, apart from 0, which means no limit is checked. For example,
    // limit("documents", "revision") gives 5 and limit("Documents", "Nope") gives -1.
    return c ? c->limit : -1;
}

const Table &documents()
{
    // Relies on Documents being the first entry of kTables.
    return kTables[0];
}

QString documentsTable()
{
    // Spells the same name as the first kTables entry; nothing in the code ties the two together.
    return QStringLiteral("Documents");
}

} // namespace Catalog
