-- The sample roster. Passwords are kept only as Argon2id hashes. The sample
-- accounts and their passwords are listed in the README.
INSERT INTO Passwords (ID, User_Name, User_Password, User_Level) VALUES (1, 'Administrator', '$argon2id$v=19$m=19456,t=2,p=1$E23SyBbQgQrS50xCWZHVKw$4oFgRWwAqECir8FaKkJr9yIsK5yw4EvO1DOZlyfovFA', 'Administrator');
INSERT INTO Passwords (ID, User_Name, User_Password, User_Level) VALUES (2, 'Roro', '$argon2id$v=19$m=19456,t=2,p=1$pn63Yfyx5+l0ptzrPKSKaA$TySwUdxzz+Nu/vhaszN7KlIBlYXwXa0gcz8yn43g0x0', 'Edit Loan');
INSERT INTO Passwords (ID, User_Name, User_Password, User_Level) VALUES (3, 'Mary Jones', '$argon2id$v=19$m=19456,t=2,p=1$lWkgMcoFuq5AMFzqRaMiNQ$Y+wCivH1r8IElfsRwm1NQhJX+jb35AQpjqNrLK7WAbU', 'Edit Delete');
INSERT INTO Passwords (ID, User_Name, User_Password, User_Level) VALUES (4, 'Tom O''Brien', '$argon2id$v=19$m=19456,t=2,p=1$cURh6fmYSTacdifjBjFeVQ$t0tJ/sB4GCTSRGs9UDwKa/JWnOJHW87OHuRpMjF5Dls', 'Edit');
INSERT INTO Passwords (ID, User_Name, User_Password, User_Level) VALUES (5, '', '', '');
INSERT INTO Passwords (ID, User_Name, User_Password, User_Level) VALUES (6, '', '', '');
INSERT INTO Passwords (ID, User_Name, User_Password, User_Level) VALUES (7, '', '', '');
INSERT INTO Passwords (ID, User_Name, User_Password, User_Level) VALUES (8, '', '', '');
INSERT INTO Passwords (ID, User_Name, User_Password, User_Level) VALUES (9, '', '', '');
INSERT INTO Passwords (ID, User_Name, User_Password, User_Level) VALUES (10, '', '', '');
INSERT INTO Passwords (ID, User_Name, User_Password, User_Level) VALUES (11, '', '', '');
INSERT INTO Passwords (ID, User_Name, User_Password, User_Level) VALUES (12, '', '', '');
INSERT INTO Passwords (ID, User_Name, User_Password, User_Level) VALUES (13, '', '', '');
INSERT INTO Passwords (ID, User_Name, User_Password, User_Level) VALUES (14, '', '', '');
INSERT INTO Passwords (ID, User_Name, User_Password, User_Level) VALUES (15, '', '', '');
INSERT INTO User (User_Name, User_Address, User_Telephone, User_Fax, Type_of_Business) VALUES ('Northgate Process Engineering', '1 Riverside Park' || char(10) || 'Northgate' || char(10) || 'NG4 7PE', '01632 960 100', '01632 960 101', 'Process plant engineering');
