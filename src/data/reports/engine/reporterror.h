// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one kind of error the report engine throws: every fault of a run (a
// missing layout, a bad formula, a field the register lacks, no printer)
// arrives as a ReportError with a message a person can read.

#include <QString>
#include <stdexcept>

class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// A formula or sort field that cannot be read or names an unknown field.
// offset() is where the fault lies, counted in characters from 0; the
// message counts from 1, as a person does.
class FormulaError : public ReportError {
public:
    FormulaError(const QString &what, const QString &text, qsizetype offset, const QString &fault)
        : ReportError(QStringLiteral("%1: at character %2: %3 (in \"%4\")")
                          .arg(what).arg(offset + 1).arg(fault, text.left(200))),
          m_offset(offset), m_fault(fault) {}
    qsizetype offset() const { return m_offset; }
    QString fault() const { return m_fault; }

private:
    qsizetype m_offset;
    QString m_fault;
};

// A layout file that cannot be used: "Line 30 of the report layout
// DocumentList.rpt: the register has no column "Colour"", or, for the file
// as a whole, "The report layout DocumentList.rpt: the file cannot be
// found in the folder /data/". line() counts from 1 (0: the whole file).
class LayoutError : public ReportError {
public:
    LayoutError(const QString &file, int line, const QString &fault)
        : ReportError(describe(file, line, fault)), m_file(file), m_line(line), m_fault(fault) {}
    QString file() const { return m_file; }
    int line() const { return m_line; }
    QString fault() const { return m_fault; }

private:
    static QString describe(const QString &file, int line, const QString &fault)
    {
        const QString name = file.mid(file.lastIndexOf(QLatin1Char('/')) + 1);
        if (line > 0)
            return QStringLiteral("Line %1 of the report layout %2: %3").arg(line).arg(name, fault);
        if (name.isEmpty())
            return fault.left(1).toUpper() + fault.mid(1);
        return QStringLiteral("The report layout %1: %2").arg(name, fault);
    }

    QString m_file;
    int m_line;
    QString m_fault;
};
