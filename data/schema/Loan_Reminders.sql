-- The reminders sent for the loans of the register: one row for each loan a
-- message named. A reminder belongs to the loan of entry Entry_ID to
-- Borrower lent on Lent_Date (the sortable twin, as the entry held them when
-- it was sent); Notice is 0 for a reminder before the return date, 1, 2 and
-- 3 for the first, second and final notice; Sent_At is UTC.
CREATE TABLE IF NOT EXISTS Loan_Reminders (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Entry_ID INTEGER NOT NULL,
    Borrower TEXT DEFAULT '',
    Lent_Date TEXT DEFAULT '',
    Due_Date TEXT DEFAULT '',
    Notice INTEGER NOT NULL DEFAULT 0,
    Sent_At TEXT NOT NULL,
    Sent_By TEXT DEFAULT '',
    Sent_To TEXT DEFAULT '',
    Sent_Via TEXT DEFAULT ''
);
CREATE INDEX IF NOT EXISTS Loan_Reminders_Entry ON Loan_Reminders (Entry_ID, ID);
