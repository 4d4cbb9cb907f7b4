// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A CSV file as a source of entries: the first line names the columns, each
// further record is one entry. The text may be UTF-8 (with or without a
// byte-order mark), UTF-16 with its mark, or Windows-1252 (which covers
// Latin-1) when the bytes are not UTF-8; the separator is a comma, a
// semicolon or a tab, whichever the file's first records are made of (or
// the one a first line "sep=;" names). Values may be quoted, with doubled
// quotes, separators and line breaks inside.

#include "data/register/import/importsource.h"

#include <QFile>
#include <QStringDecoder>
#include <optional>

namespace Import {

class CsvSource : public Source {
public:
    enum class Encoding { Utf8, Utf16, Windows1252 };

    // Opens the file and reads its first line. Throws DbError when it cannot
    // be read. The records are read as they are asked for, a piece of the
    // file at a time, so that a file of any size takes little memory.
    explicit CsvSource(const QString &path);

    QString name() const override;
    QString rowWord() const override { return QStringLiteral("line"); }
    QList<SourceColumn> columns() const override { return m_columns; }
    void rewind() override;
    bool next(SourceRow &row) override;
    double progress() const override;

    Encoding encoding() const { return m_encoding; }
    QChar separator() const { return m_separator; }
    // "UTF-8", "UTF-16", "Windows-1252 (Latin-1)".
    static QString encodingName(Encoding e);
    // "comma", "semicolon", "tab".
    static QString separatorName(QChar c);

    // The text of a file's bytes, and which encoding they were found to be in.
    static QString decode(const QByteArray &bytes, Encoding *found = nullptr);

private:
    struct Cursor {
        qsizetype pos = 0;   // in the text read so far and not yet passed
        qint64 line = 1;
    };
    enum class Read { Record, End };
    // Reads one record at the cursor, reading more of the file while the
    // record is not whole; End at the end of the text. Lines that hold
    // nothing are passed over.
    Read readRecord(Cursor &c, QChar separator, QStringList &fields, qint64 &firstLine, QString &fault);
    QChar findSeparator(Cursor start);
    // Reads the next piece of the file into the text; false at its end.
    bool readMore();
    // Starts reading from the beginning of the file, up to the first record
    // after the header; returns the header's values.
    QStringList start();

    QString m_path;
    QFile m_file;
    qint64 m_size = 0;
    QString m_text;            // decoded text from the cursor on
    bool m_atEnd = false;      // the whole file is in m_text
    Encoding m_encoding = Encoding::Utf8;
    std::optional<QStringDecoder> m_decoder;   // for UTF-8 and UTF-16
    bool m_firstPiece = true;
    QChar m_separator = QLatin1Char(',');
    QList<SourceColumn> m_columns;
    Cursor m_cursor;
};

} // namespace Import
