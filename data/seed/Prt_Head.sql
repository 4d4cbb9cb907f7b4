-- Sample report definitions, one for each report layout kept with the program.
INSERT INTO Report_Selections (Report_Type, Report_Title, Field01, Field02, Field03, Field04, Option01, Option02, Option03, Option04, Find01, Find02, Find03, Find04, FieldOrder, Ass_Des, Output)
VALUES ('DocumentList.rpt', 'Register of documents by title', 'Document_Code_ISBN', 'Document_Code_ISBN', 'Document_Code_ISBN', 'Document_Code_ISBN', 'Like', 'Like', 'Like', 'Like', '', '', '', '', 'Document_Title', 'Ascending  1-9 A-Z', 'Screen');
INSERT INTO Report_Selections (Report_Type, Report_Title, Field01, Field02, Field03, Field04, Option01, Option02, Option03, Option04, Find01, Find02, Find03, Find04, FieldOrder, Ass_Des, Output)
VALUES ('DocumentLocations.rpt', 'Documents by location', 'Document_Code_ISBN', 'Document_Code_ISBN', 'Document_Code_ISBN', 'Document_Code_ISBN', 'Like', 'Like', 'Like', 'Like', '', '', '', '', 'Document_Title', 'Ascending  1-9 A-Z', 'Screen');
INSERT INTO Report_Selections (Report_Type, Report_Title, Field01, Field02, Field03, Field04, Option01, Option02, Option03, Option04, Find01, Find02, Find03, Find04, FieldOrder, Ass_Des, Output)
VALUES ('DocumentLoans.rpt', 'Documents on loan by return date', 'Document_Code_ISBN', 'Document_Code_ISBN', 'Document_Code_ISBN', 'Document_Code_ISBN', 'Like', 'Like', 'Like', 'Like', '', '', '', '', 'On_Loan_To_Return_Date_', 'Ascending  1-9 A-Z', 'Screen');
INSERT INTO Report_Selections (Report_Type, Report_Title, Field01, Field02, Field03, Field04, Option01, Option02, Option03, Option04, Find01, Find02, Find03, Find04, FieldOrder, Ass_Des, Output)
VALUES ('DocumentOverdue.rpt', 'Overdue loans by borrower', 'Document_Code_ISBN', 'Document_Code_ISBN', 'Document_Code_ISBN', 'Document_Code_ISBN', 'Like', 'Like', 'Like', 'Like', '', '', '', '', 'On_Loan_To_Return_Date_', 'Ascending  1-9 A-Z', 'Screen');
INSERT INTO Report_Selections (Report_Type, Report_Title, Field01, Field02, Field03, Field04, Option01, Option02, Option03, Option04, Find01, Find02, Find03, Find04, FieldOrder, Ass_Des, Output)
VALUES ('DocumentCards.rpt', 'Full card of each document', 'Document_Code_ISBN', 'Document_Code_ISBN', 'Document_Code_ISBN', 'Document_Code_ISBN', 'Like', 'Like', 'Like', 'Like', '', '', '', '', 'Document_Title', 'Ascending  1-9 A-Z', 'Screen');
-- The changes to the register: every change from one date (yyyy-mm-dd) up to
-- another, by one user; values left empty from a row on leave that row and
-- those after it out. Registers made before it are given it when opened.
INSERT INTO Report_Selections (Report_Type, Report_Title, Field01, Field02, Field03, Field04, Option01, Option02, Option03, Option04, Find01, Find02, Find03, Find04, FieldOrder, Ass_Des, Output)
VALUES ('DocumentChanges.rpt', 'Changes by date and user', 'Changed_At', 'Changed_At', 'User_Name', 'Field_Name', '>', '<', '=', 'Like', '', '', '', '', 'ID', 'Ascending  1-9 A-Z', 'Screen');
