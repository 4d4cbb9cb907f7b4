-- The roster of users and the organisation's details.
-- Every row has a number of its own, rowid, by which it is read, saved and
-- deleted: kept by VACUUM, and never handed out twice.
CREATE TABLE Passwords (
    rowid INTEGER PRIMARY KEY AUTOINCREMENT,
    ID INTEGER,
    User_Name TEXT DEFAULT '' CHECK (length(User_Name) <= 35),
    User_Password TEXT DEFAULT '',
    User_Level TEXT DEFAULT ''
);
CREATE TABLE User (
    rowid INTEGER PRIMARY KEY AUTOINCREMENT,
    User_Name TEXT DEFAULT '' CHECK (length(User_Name) <= 65),
    User_Address TEXT DEFAULT '' CHECK (length(User_Address) <= 250),
    User_Telephone TEXT DEFAULT '' CHECK (length(User_Telephone) <= 25),
    User_Fax TEXT DEFAULT '' CHECK (length(User_Fax) <= 25),
    Type_of_Business TEXT DEFAULT '' CHECK (length(Type_of_Business) <= 40)
);
