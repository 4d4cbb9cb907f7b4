// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Running the definition on screen: the checks before anything is saved,
// the save, the values handed to the report engine, the run, and the
// clearing of those values afterwards, whether the run worked or not.
//
// The engine is reached through ReportTarget, so that the sequence needs no
// window and tests can see each value as it stood when the run began.

#include "data/reports/selectionformula.h"

#include <QString>
#include <functional>

class DataFolder;

class Messages;
class QObject;
class ReportStore;
struct RunState;

// What the print sequence needs of the report engine. Every call may throw
// (std::exception); setAction(1) runs the report with the values held then.
class ReportTarget {
public:
    virtual ~ReportTarget() = default;
    virtual void setReportFileName(const QString &path) = 0;
    virtual void setSelectionFormula(const QString &formula) = 0;
    virtual void setSortFields(int index, const QString &sortField) = 0;
    virtual void setDestination(int destination) = 0;
    virtual void setWindowTitle(const QString &title) = 0;
    // The title the report's pages are headed with: the definition's own.
    virtual void setReportTitle(const QString &title) = 0;
    virtual void setAction(int action) = 0;
};

// A definition's texts by column: as the Print Supervisor shows them, or as
// they are stored.
using DefinitionTexts = std::function<QString(const QString &column)>;

// The values a run of a definition hands the report engine.
struct ReportRunValues {
    QString reportFile;         // the data folder, "\" and the "Report" field
    QString selectionFormula;
    QString sortField;
    int destination = 1;        // 0 for "Screen" exactly, else 1
    QString windowTitle;        // the "Report" field and " Report"
    QString reportTitle;        // the "Report Title" field
};

class PrintSequence {
public:
    enum class Outcome {
        Run,       // the engine produced the report
        Refused,   // a check failed before anything was saved; the user was told
        Failed,    // saving or the engine failed; the user was told why, the values cleared
        Dropped,   // the save gave the definition up (deleted elsewhere); nothing run
    };

    PrintSequence(RunState &state, Messages &messages, ReportStore &store);

    void setDialogParent(QObject *w) { m_parent = w; }
    // Called just before the run starts, so that a report window opened by
    // the engine is used with the normal pointer (and before any message).
    std::function<void()> normalPointer;

    Outcome run(ReportTarget &target);

    // The engine's (or the database's) own words for the last failure.
    QString lastError() const { return m_lastError; }
    const SelectionFormula &formula() const { return m_formula; }

    // The texts of the fields the formula is built from, as shown now.
    static CriteriaTexts criteriaTexts(const ReportStore &store);
    static CriteriaTexts criteriaTexts(const DefinitionTexts &text);
    // Why a definition is not run, as the text after the user's name
    // (" - Enter Search String in Top Box First"), or empty text when it may
    // be run.
    static QString refusal(const CriteriaTexts &shown);
    // The values a run of a definition hands the engine, the formula's
    // working values left in formula. Throws std::exception for a report
    // file the definition may not name.
    static ReportRunValues values(SelectionFormula &formula, const DefinitionTexts &text, const QString &dataPath);
    // The layout file a definition runs: the data folder, "\" and its
    // "Report" field.
    static QString reportFilePath(const QString &dataPath, const QString &reportType);

    static QString topBoxFirstText() { return QStringLiteral(" - Enter Search String in Top Box First"); }
    static QString errorText() { return QStringLiteral(" - Error Printing Report - Please try Again"); }

private:
    void tell(const QString &suffix);
    static void clear(ReportTarget &target);
    static void clearAfterFailure(ReportTarget &target);

    RunState &m_state;
    Messages &m_messages;
    ReportStore &m_store;
    QObject *m_parent = nullptr;
    SelectionFormula m_formula;
    QString m_lastError;
};
