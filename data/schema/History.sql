-- The history of changes, one table in each of the four databases: one row
-- for each field a change wrote, in the order the changes were made (ID).
-- Each row's Hash is the SHA-256 of its own values and Previous_Hash, the
-- Hash of the row before it, so the rows form one chain; docs/history.md
-- gives the exact input, so any program can check the chain.
CREATE TABLE IF NOT EXISTS History (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Changed_At TEXT NOT NULL,
    User_Name TEXT DEFAULT '',
    Workstation TEXT DEFAULT '',
    Via TEXT DEFAULT '',
    Action TEXT DEFAULT '',
    Table_Name TEXT DEFAULT '',
    Row_Number INTEGER,
    Row_Title TEXT DEFAULT '',
    Field_Name TEXT DEFAULT '',
    Old_Value TEXT DEFAULT '',
    New_Value TEXT DEFAULT '',
    Previous_Hash TEXT DEFAULT '',
    Hash TEXT DEFAULT ''
);
CREATE INDEX IF NOT EXISTS History_Row ON History (Table_Name, Row_Number, ID);
CREATE INDEX IF NOT EXISTS History_Changed_At ON History (Changed_At);
