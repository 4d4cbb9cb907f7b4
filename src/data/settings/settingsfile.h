// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QList>
#include <QPair>
#include <QStringList>
#include <optional>

// The one-line settings files beside the program: double-quoted items
// separated by commas and ended by CR LF.
namespace SettingsFile {

// Reads the first `count` items. Quoted items end at the closing quote and
// lose their quotes; unquoted items end at the next comma or line end, with
// leading blanks skipped. Returns nothing when the file cannot be read or
// holds fewer than `count` items.
std::optional<QStringList> read(const QString &path, int count);

// Parses the items of a text the same way (exposed for tests).
std::optional<QStringList> parse(const QByteArray &content, int count);

// Replaces the file with one line of the items. Writes through a temporary
// file and a rename, so a failed write leaves the old file whole.
bool write(const QString &path, const QStringList &items, QString *error = nullptr);

QByteArray format(const QStringList &items);

// Writes several settings files as one change: all of them, or none (the
// ones written before a failure are put back as they were).
bool writeAll(const QList<QPair<QString, QStringList>> &files, QString *error);

} // namespace SettingsFile
