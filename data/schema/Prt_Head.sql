-- Named report definitions.
CREATE TABLE Report_Selections (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Report_Type TEXT DEFAULT '' CHECK (length(Report_Type) <= 50),
    Report_Title TEXT DEFAULT '' CHECK (length(Report_Title) <= 55),
    Field01 TEXT DEFAULT '' CHECK (length(Field01) <= 50),
    Field02 TEXT DEFAULT '' CHECK (length(Field02) <= 50),
    Field03 TEXT DEFAULT '' CHECK (length(Field03) <= 50),
    Field04 TEXT DEFAULT '' CHECK (length(Field04) <= 50),
    Option01 TEXT DEFAULT '' CHECK (length(Option01) <= 5),
    Option02 TEXT DEFAULT '' CHECK (length(Option02) <= 5),
    Option03 TEXT DEFAULT '' CHECK (length(Option03) <= 5),
    Option04 TEXT DEFAULT '' CHECK (length(Option04) <= 5),
    Find01 TEXT DEFAULT '' CHECK (length(Find01) <= 35),
    Find02 TEXT DEFAULT '' CHECK (length(Find02) <= 35),
    Find03 TEXT DEFAULT '' CHECK (length(Find03) <= 35),
    Find04 TEXT DEFAULT '' CHECK (length(Find04) <= 35),
    FieldOrder TEXT DEFAULT '' CHECK (length(FieldOrder) <= 50),
    Ass_Des TEXT DEFAULT '' CHECK (length(Ass_Des) <= 50),
    Output TEXT DEFAULT '' CHECK (length(Output) <= 50)
);
