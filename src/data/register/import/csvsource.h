#pragma once
// A CSV file as a source of entries: the first line names the columns, each
// further record is one entry. The text may be UTF-8 (with or without a
// byte-order mark), UTF-16 with its mark, or Windows-1252 (which covers
// Latin-1) when the bytes are not UTF-8; the separator is a comma, a
// semicolon or a tab, whichever the file's first records are made of (or
// the one a first line "sep=;" names). Values may be quoted, with doubled
// quotes, separators and line breaks inside.

#include "data/register/import/importsource.h"

namespace Import {

class CsvSource : public Source {
public:
    enum class Encoding { Utf8, Utf16, Windows1252 };

    // Reads the file. Throws DbError when it cannot be read.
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
        qsizetype pos = 0;
        qint64 line = 1;
    };
    // Reads one record at the cursor; false at the end of the text. Lines
    // that hold nothing are passed over.
    bool readRecord(Cursor &c, QChar separator, QStringList &fields, qint64 &firstLine, QString &fault) const;
    QChar findSeparator(const Cursor &start) const;

    QString m_path;
    QString m_text;
    Encoding m_encoding = Encoding::Utf8;
    QChar m_separator = QLatin1Char(',');
    QList<SourceColumn> m_columns;
    Cursor m_body;      // the first record after the header
    Cursor m_cursor;
};

} // namespace Import
