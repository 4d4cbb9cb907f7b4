/*
 * Keeps the fixed list of Documents table text columns, each with its longest allowed text and
 * whether it is edited on several lines, and looks a column's limit up by name.
 */
#include "register/documents.h"

namespace {
// Order follows the table's columns; On_Loan and Vorne carry 0 because they have no limit of their
// own, and each name ending in an underscore is an entry separate from the one without it.
const DocumentColumn kColumns[] = {
    {"On_Loan", 0, false},
    {"Vorne", 0, false},
    {"Document_Title", 150, false},
    {"Document_Type", 20, false},
    {"Document_File_Number", 35, false},
    {"Database_Reference_Number", 20, false},
    {"Document_Criticality", 20, false},
    {"Document_Code_ISBN", 30, false},
    {"Author", 35, false},
    {"WebSite", 100, false},
    {"Issue_Edition", 20, false},
    {"Revision", 5, false},
    {"Date_Issue", 15, false},
    {"Date_Issue_", 12, false},
    {"Location_Building", 30, false},
    {"Office_Department", 20, false},
    {"Work_Station_File", 20, false},
    {"Owner", 35, false},
    {"Job_Title", 30, false},
    {"Document_Description", 220, true},
    {"Document_Contents_Summary", 5000, true},
    {"Reviewer", 35, false},
    {"Reviewer_Comments", 1000, true},
    {"Issuing_Authority", 40, false},
    {"Distribution", 500, true},
    {"Project_Applicability", 250, true},
    {"KeyWords", 100, false},
    {"On_Loan_To_Name", 35, false},
    {"On_Loan_To_Company", 180, true},
    {"On_Loan_To_Telephone", 25, false},
    {"On_Loan_To_Fax", 25, false},
    {"On_Loan_To_EMail", 40, false},
    {"On_Loan_To_Date", 15, false},
    {"On_Loan_To_Date_", 12, false},
    {"On_Loan_To_Return_Date", 15, false},
    {"On_Loan_To_Return_Date_", 12, false},
    {"Order_Details_Company", 200, true},
    {"Order_Telephone", 25, false},
    {"Order_Fax", 25, false},
    {"Order_EMail", 40, false},
    {"Order_Account_Number", 30, false},
    {"Order_Number", 15, false},
};
} // namespace

namespace Documents {

std::span<const DocumentColumn> columns()
{
    return kColumns;
}

// A linear, case-insensitive scan, so "document_title" finds Document_Title and gives 150; a name
// matching no entry, such as OLE_Picture, gives -1.
int limit(const QString &column)
{
    for (const DocumentColumn &c : kColumns) {
        if (column.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return c.limit;
    }
    return -1;
}

} // namespace Documents
