-- The twelve lookup tables of agreed values, all of one shape.
-- Every row has a number of its own, rowid, by which it is read, saved and
-- deleted: kept by VACUUM, and never handed out twice.
CREATE TABLE Type (
    rowid INTEGER PRIMARY KEY AUTOINCREMENT,
    Data TEXT DEFAULT '' CHECK (length(Data) <= 20),
    Description TEXT DEFAULT '' CHECK (length(Description) <= 250),
    Vorne TEXT DEFAULT ''
);
CREATE TABLE Author (
    rowid INTEGER PRIMARY KEY AUTOINCREMENT,
    Data TEXT DEFAULT '' CHECK (length(Data) <= 35),
    Description TEXT DEFAULT '' CHECK (length(Description) <= 250),
    Vorne TEXT DEFAULT ''
);
CREATE TABLE Criticality (
    rowid INTEGER PRIMARY KEY AUTOINCREMENT,
    Data TEXT DEFAULT '' CHECK (length(Data) <= 20),
    Description TEXT DEFAULT '' CHECK (length(Description) <= 250),
    Vorne TEXT DEFAULT ''
);
CREATE TABLE Location (
    rowid INTEGER PRIMARY KEY AUTOINCREMENT,
    Data TEXT DEFAULT '' CHECK (length(Data) <= 30),
    Description TEXT DEFAULT '' CHECK (length(Description) <= 250),
    Vorne TEXT DEFAULT ''
);
CREATE TABLE Office (
    rowid INTEGER PRIMARY KEY AUTOINCREMENT,
    Data TEXT DEFAULT '' CHECK (length(Data) <= 20),
    Description TEXT DEFAULT '' CHECK (length(Description) <= 250),
    Vorne TEXT DEFAULT ''
);
CREATE TABLE Station (
    rowid INTEGER PRIMARY KEY AUTOINCREMENT,
    Data TEXT DEFAULT '' CHECK (length(Data) <= 20),
    Description TEXT DEFAULT '' CHECK (length(Description) <= 250),
    Vorne TEXT DEFAULT ''
);
CREATE TABLE Owner (
    rowid INTEGER PRIMARY KEY AUTOINCREMENT,
    Data TEXT DEFAULT '' CHECK (length(Data) <= 35),
    Description TEXT DEFAULT '' CHECK (length(Description) <= 250),
    Vorne TEXT DEFAULT ''
);
CREATE TABLE Title (
    rowid INTEGER PRIMARY KEY AUTOINCREMENT,
    Data TEXT DEFAULT '' CHECK (length(Data) <= 30),
    Description TEXT DEFAULT '' CHECK (length(Description) <= 250),
    Vorne TEXT DEFAULT ''
);
CREATE TABLE Reviewer (
    rowid INTEGER PRIMARY KEY AUTOINCREMENT,
    Data TEXT DEFAULT '' CHECK (length(Data) <= 35),
    Description TEXT DEFAULT '' CHECK (length(Description) <= 250),
    Vorne TEXT DEFAULT ''
);
CREATE TABLE Authority (
    rowid INTEGER PRIMARY KEY AUTOINCREMENT,
    Data TEXT DEFAULT '' CHECK (length(Data) <= 40),
    Description TEXT DEFAULT '' CHECK (length(Description) <= 250),
    Vorne TEXT DEFAULT ''
);
CREATE TABLE People (
    rowid INTEGER PRIMARY KEY AUTOINCREMENT,
    Data TEXT DEFAULT '' CHECK (length(Data) <= 35),
    Description TEXT DEFAULT '' CHECK (length(Description) <= 250),
    Vorne TEXT DEFAULT ''
);
CREATE TABLE Keywords (
    rowid INTEGER PRIMARY KEY AUTOINCREMENT,
    Data TEXT DEFAULT '' CHECK (length(Data) <= 18),
    Description TEXT DEFAULT '' CHECK (length(Description) <= 250),
    Vorne TEXT DEFAULT ''
);
