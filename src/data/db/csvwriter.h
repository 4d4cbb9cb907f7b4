// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one way this program writes CSV files (the reports' export, the rows
// an import skipped): RFC 4180 records of UTF-8 text after a byte-order
// mark, so that spreadsheets read it as such, lines ended by CR LF, fields
// quoted where they hold a comma, a quote or a line break, and every text
// that a spreadsheet would run as a formula guarded.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace Csv {

// A text as a CSV file holds it so that a spreadsheet cannot run it as a
// formula: one that begins with =, +, -, @, a tab or a carriage return gets
// a leading apostrophe (which spreadsheets show as text); any other is left
// as it is.
QString guardFormula(const QString &text);

// One field, quoted where needed; the text is written as it is given.
QByteArray field(const QString &text);

// Writes a CSV file's bytes into a file through a new file renamed over it
// once whole. Returns the failure's text, or an empty text.
QString saveFile(const QString &path, const QByteArray &bytes);

// Builds a file's bytes: the byte-order mark, then records.
class Writer {
public:
    Writer();
    // One record; each text goes through guardFormula unless it is one of
    // the program's own numbers (given in plain).
    void add(const QStringList &texts, const QList<bool> &plain = {});
    const QByteArray &bytes() const { return m_bytes; }
    // Writes the bytes into a file (see saveFile).
    QString save(const QString &path) const { return saveFile(path, m_bytes); }

private:
    QByteArray m_bytes;
};

} // namespace Csv
