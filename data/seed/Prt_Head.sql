-- Sample report definitions.
INSERT INTO Report_Selections (Report_Type, Report_Title, Field01, Field02, Field03, Field04, Option01, Option02, Option03, Option04, Find01, Find02, Find03, Find04, FieldOrder, Ass_Des, Output)
VALUES ('Document.rpt', 'All documents by title', 'Document_Title', 'Document_Code_ISBN', 'Document_Code_ISBN', 'Document_Code_ISBN', 'Like', 'Like', 'Like', 'Like', '', '', '', '', 'Document_Title', 'Ascending  1-9 A-Z', 'Screen');
INSERT INTO Report_Selections (Report_Type, Report_Title, Field01, Field02, Field03, Field04, Option01, Option02, Option03, Option04, Find01, Find02, Find03, Find04, FieldOrder, Ass_Des, Output)
VALUES ('Document.rpt', 'Documents on loan', 'On_Loan', 'Document_Code_ISBN', 'Document_Code_ISBN', 'Document_Code_ISBN', '=', 'Like', 'Like', 'Like', 'On Loan', '', '', '', 'On_Loan_To_Return_Date_', 'Ascending  1-9 A-Z', 'Screen');
