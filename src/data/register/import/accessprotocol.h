// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the Access reader (a program of its own, pellory-access-reader) and
// the program that runs it say to each other: frames of a length (four
// bytes) and a QDataStream payload that begins with one letter.
//
//   pellory-access-reader tables FILE
//     'F' format ("Jet 3", "Jet 4", "Access 2007" ...)
//     'T' table: name, rows, columns          (one frame for each table)
//     'E'
//   pellory-access-reader rows FILE TABLE
//     'C' rows, columns
//     'R' values                              (one frame for each row)
//     'E' rows read
//   'X' message, in place of the rest, when the file cannot be read.
//
// Columns travel as pairs of name and kind (ValueKind); values as QVariants:
// QString, bool, QDate, QByteArray, or null.

#include "data/register/import/importsource.h"

#include <QByteArray>
#include <QDataStream>
#include <QList>

namespace Import {

// Columns travel as their name and kind.
QDataStream &operator<<(QDataStream &s, const SourceColumn &c);
QDataStream &operator>>(QDataStream &s, SourceColumn &c);

} // namespace Import

namespace Import::AccessProtocol {

constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_4;
// No frame is larger: the largest object the register takes, with room
// to spare.
constexpr quint32 kMostFrameBytes = 256u * 1024 * 1024;

enum Tag : char {
    Format = 'F',
    Table = 'T',
    Columns = 'C',
    Row = 'R',
    End = 'E',
    Failure = 'X',
};

// A frame as it goes down the pipe: the payload's length, then the payload.
QByteArray frame(const QByteArray &payload);
// Reads the whole frame that begins at offset in buffer and moves offset
// past it; false while it is not all there yet. A length beyond
// kMostFrameBytes throws DbError.
bool takeFrame(const QByteArray &buffer, qsizetype &offset, QByteArray &payload);

} // namespace Import::AccessProtocol
