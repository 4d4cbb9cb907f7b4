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

class Messages;
class QWidget;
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
    virtual void setAction(int action) = 0;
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

    void setDialogParent(QWidget *w) { m_parent = w; }
    // Called just before the run starts, so that a report window opened by
    // the engine is used with the normal pointer (and before any message).
    std::function<void()> normalPointer;

    Outcome run(ReportTarget &target);

    // The engine's (or the database's) own words for the last failure.
    QString lastError() const { return m_lastError; }
    const SelectionFormula &formula() const { return m_formula; }

    // The texts of the fields the formula is built from, as shown now.
    static CriteriaTexts criteriaTexts(const ReportStore &store);

    static QString topBoxFirstText() { return QStringLiteral(" - Enter Search String in Top Box First"); }
    static QString errorText() { return QStringLiteral(" - Error Printing Report - Please try Again"); }

    // The procedures of the run, each handing the engine one value.
    void sendReportFile(ReportTarget &target) const;  // Set_Report_Dos_Name
    void sendDestination(ReportTarget &target) const;  // Set_Destination

private:
    void tell(const QString &suffix);
    static void clear(ReportTarget &target);
    static void clearAfterFailure(ReportTarget &target);

    RunState &m_state;
    Messages &m_messages;
    ReportStore &m_store;
    QWidget *m_parent = nullptr;
    SelectionFormula m_formula;
    QString m_lastError;
};
