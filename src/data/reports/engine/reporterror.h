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

// A layout file that is not well formed. line() counts from 1.
class LayoutError : public ReportError {
public:
    LayoutError(const QString &file, int line, const QString &fault)
        : ReportError(line > 0 ? QStringLiteral("%1: line %2: %3").arg(file).arg(line).arg(fault)
                               : QStringLiteral("%1: %2").arg(file, fault)),
          m_line(line), m_fault(fault) {}
    int line() const { return m_line; }
    QString fault() const { return m_fault; }

private:
    int m_line;
    QString m_fault;
};
