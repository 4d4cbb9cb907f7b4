-- The register: one row for each document.
CREATE TABLE Documents (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    On_Loan TEXT DEFAULT '',
    Vorne TEXT DEFAULT '',
    OLE_Picture BLOB,
    Document_Title TEXT DEFAULT '' CHECK (length(Document_Title) <= 150),
    Document_Type TEXT DEFAULT '' CHECK (length(Document_Type) <= 20),
    Document_File_Number TEXT DEFAULT '' CHECK (length(Document_File_Number) <= 35),
    Database_Reference_Number TEXT DEFAULT '' CHECK (length(Database_Reference_Number) <= 20),
    Document_Criticality TEXT DEFAULT '' CHECK (length(Document_Criticality) <= 20),
    Document_Code_ISBN TEXT DEFAULT '' CHECK (length(Document_Code_ISBN) <= 30),
    Author TEXT DEFAULT '' CHECK (length(Author) <= 35),
    WebSite TEXT DEFAULT '' CHECK (length(WebSite) <= 100),
    Issue_Edition TEXT DEFAULT '' CHECK (length(Issue_Edition) <= 20),
    Revision TEXT DEFAULT '' CHECK (length(Revision) <= 5),
    Date_Issue TEXT DEFAULT '' CHECK (length(Date_Issue) <= 15),
    Date_Issue_ TEXT DEFAULT '' CHECK (length(Date_Issue_) <= 12),
    Location_Building TEXT DEFAULT '' CHECK (length(Location_Building) <= 30),
    Office_Department TEXT DEFAULT '' CHECK (length(Office_Department) <= 20),
    Work_Station_File TEXT DEFAULT '' CHECK (length(Work_Station_File) <= 20),
    Owner TEXT DEFAULT '' CHECK (length(Owner) <= 35),
    Job_Title TEXT DEFAULT '' CHECK (length(Job_Title) <= 30),
    Document_Description TEXT DEFAULT '' CHECK (length(Document_Description) <= 220),
    Document_Contents_Summary TEXT DEFAULT '' CHECK (length(Document_Contents_Summary) <= 5000),
    Reviewer TEXT DEFAULT '' CHECK (length(Reviewer) <= 35),
    Reviewer_Comments TEXT DEFAULT '' CHECK (length(Reviewer_Comments) <= 1000),
    Issuing_Authority TEXT DEFAULT '' CHECK (length(Issuing_Authority) <= 40),
    Distribution TEXT DEFAULT '' CHECK (length(Distribution) <= 500),
    Project_Applicability TEXT DEFAULT '' CHECK (length(Project_Applicability) <= 250),
    KeyWords TEXT DEFAULT '' CHECK (length(KeyWords) <= 100),
    On_Loan_To_Name TEXT DEFAULT '' CHECK (length(On_Loan_To_Name) <= 35),
    On_Loan_To_Company TEXT DEFAULT '' CHECK (length(On_Loan_To_Company) <= 180),
    On_Loan_To_Telephone TEXT DEFAULT '' CHECK (length(On_Loan_To_Telephone) <= 25),
    On_Loan_To_Fax TEXT DEFAULT '' CHECK (length(On_Loan_To_Fax) <= 25),
    On_Loan_To_EMail TEXT DEFAULT '' CHECK (length(On_Loan_To_EMail) <= 40),
    On_Loan_To_Date TEXT DEFAULT '' CHECK (length(On_Loan_To_Date) <= 15),
    On_Loan_To_Date_ TEXT DEFAULT '' CHECK (length(On_Loan_To_Date_) <= 12),
    On_Loan_To_Return_Date TEXT DEFAULT '' CHECK (length(On_Loan_To_Return_Date) <= 15),
    On_Loan_To_Return_Date_ TEXT DEFAULT '' CHECK (length(On_Loan_To_Return_Date_) <= 12),
    Order_Details_Company TEXT DEFAULT '' CHECK (length(Order_Details_Company) <= 200),
    Order_Telephone TEXT DEFAULT '' CHECK (length(Order_Telephone) <= 25),
    Order_Fax TEXT DEFAULT '' CHECK (length(Order_Fax) <= 25),
    Order_EMail TEXT DEFAULT '' CHECK (length(Order_EMail) <= 40),
    Order_Account_Number TEXT DEFAULT '' CHECK (length(Order_Account_Number) <= 30),
    Order_Number TEXT DEFAULT '' CHECK (length(Order_Number) <= 15),
    Title_Key TEXT
);
-- Title_Key holds the sort key of the title, for title order (the order
-- entries are visited in at start-up): the Unicode collation's key, led by
-- the collation's version, written in characters that order as plain text.
-- Pellory writes it with every title; when another program changes a title,
-- the trigger below empties it, and Pellory fills it in again (as it does
-- for keys of another collation version) the next time it opens the register.
CREATE INDEX Documents_Title_Key ON Documents (Title_Key);
CREATE TRIGGER Documents_Title_Key_Reset AFTER UPDATE OF Document_Title ON Documents
BEGIN
    UPDATE Documents SET Title_Key = NULL WHERE rowid = new.rowid;
END;
