// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The modes of what Pellory makes for a register: data folders, their
// databases, backups, working folders and converted folders are for the
// people who share the register (the owner and the folder's group), never
// for every user of the machine. New folders get 0770 and files 0660, less
// whatever the process's umask takes away; an office shares a register by
// giving its folder a group of its own.

#include <QString>
#include <QStringList>

class DataFolder;

namespace PrivateFiles {

// The modes to give, with the umask applied.
unsigned folderMode();
unsigned fileMode();

// Gives one folder or one file its private mode. False when it cannot be
// set (a file of someone else's); nothing is thrown.
bool protectFolder(const QString &path);
bool protectFile(const QString &path);
// The folder, its files and its subfolders, all the way down.
bool protectTree(const QString &path);

// The databases of a data folder on disk that every user of the machine may
// read and reach (every folder above them lets others in); empty for a
// register on a server.
QStringList readableByOthers(const DataFolder &folder);
// The command that makes those files private again.
QString mendCommand(const DataFolder &folder, const QStringList &files);

} // namespace PrivateFiles
