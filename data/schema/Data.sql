-- The twelve lookup tables of agreed values, all of one shape.
CREATE TABLE Type (
    Data TEXT DEFAULT '' CHECK (length(Data) <= 20),
    Description TEXT DEFAULT '' CHECK (length(Description) <= 250),
    Vorne TEXT DEFAULT ''
);
CREATE TABLE Author (
    Data TEXT DEFAULT '' CHECK (length(Data) <= 35),
    Description TEXT DEFAULT '' CHECK (length(Description) <= 250),
    Vorne TEXT DEFAULT ''
);
CREATE TABLE Criticality (
    Data TEXT DEFAULT '' CHECK (length(Data) <= 20),
    Description TEXT DEFAULT '' CHECK (length(Description) <= 250),
    Vorne TEXT DEFAULT ''
);
CREATE TABLE Location (
    Data TEXT DEFAULT '' CHECK (length(Data) <= 30),
    Description TEXT DEFAULT '' CHECK (length(Description) <= 250),
    Vorne TEXT DEFAULT ''
);
CREATE TABLE Office (
    Data TEXT DEFAULT '' CHECK (length(Data) <= 20),
    Description TEXT DEFAULT '' CHECK (length(Description) <= 250),
    Vorne TEXT DEFAULT ''
);
CREATE TABLE Station (
    Data TEXT DEFAULT '' CHECK (length(Data) <= 20),
    Description TEXT DEFAULT '' CHECK (length(Description) <= 250),
    Vorne TEXT DEFAULT ''
);
CREATE TABLE Owner (
    Data TEXT DEFAULT '' CHECK (length(Data) <= 35),
    Description TEXT DEFAULT '' CHECK (length(Description) <= 250),
    Vorne TEXT DEFAULT ''
);
CREATE TABLE Title (
    Data TEXT DEFAULT '' CHECK (length(Data) <= 30),
    Description TEXT DEFAULT '' CHECK (length(Description) <= 250),
    Vorne TEXT DEFAULT ''
);
CREATE TABLE Reviewer (
    Data TEXT DEFAULT '' CHECK (length(Data) <= 35),
    Description TEXT DEFAULT '' CHECK (length(Description) <= 250),
    Vorne TEXT DEFAULT ''
);
CREATE TABLE Authority (
    Data TEXT DEFAULT '' CHECK (length(Data) <= 40),
    Description TEXT DEFAULT '' CHECK (length(Description) <= 250),
    Vorne TEXT DEFAULT ''
);
CREATE TABLE People (
    Data TEXT DEFAULT '' CHECK (length(Data) <= 35),
    Description TEXT DEFAULT '' CHECK (length(Description) <= 250),
    Vorne TEXT DEFAULT ''
);
CREATE TABLE Keywords (
    Data TEXT DEFAULT '' CHECK (length(Data) <= 18),
    Description TEXT DEFAULT '' CHECK (length(Description) <= 250),
    Vorne TEXT DEFAULT ''
);
