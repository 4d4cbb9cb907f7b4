// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The report engine as the program drives it: a handful of values (the
// layout file, a selection formula, sort field 0, the destination and the
// window title), then run. A run either produces the report — a report window
// on the screen, which the caller does not wait for, or the pages on a
// printer — or throws ReportError, leaving nothing open. After a run the
// caller clears the values; an open report window is not touched by that.
//
// The engine itself draws no window and knows no printer: both are the
// presenter's, which the program's windows give it. Without a presenter (the
// command line, a service) a report is prepared and written to a file.

#include "data/reports/engine/reportdocument.h"
#include "data/reports/engine/reporterror.h"

#include <QDate>
#include <QString>
#include <memory>


// Where a run's report goes on the screen and on paper.
class ReportPresenter {
public:
    virtual ~ReportPresenter() = default;
    // Shows the report in a window of its own, titled title, which stays
    // open after the run.
    virtual void show(std::unique_ptr<ReportDocument> doc, const QString &title) = 0;
    // Prints the report on the printer of the run. Throws ReportError when
    // there is none or it fails; a print the user cancels is no fault.
    virtual void print(ReportDocument &doc, const QString &title) = 0;
};

class ReportEngine {
public:
    enum Destination { Window = 0, Printer = 1 };

    ReportEngine();
    ~ReportEngine();
    ReportEngine(const ReportEngine &) = delete;
    ReportEngine &operator=(const ReportEngine &) = delete;

    // Full path of the layout file; empty text clears it.
    void setReportFileName(const QString &path) { m_reportFileName = path; }
    QString reportFileName() const { return m_reportFileName; }
    // Selection formula in the engine's formula language; empty selects all.
    void setSelectionFormula(const QString &formula) { m_selectionFormula = formula; }
    QString selectionFormula() const { return m_selectionFormula; }
    // Sort field `index` (only 0 is kept): "+{Documents.Column}" or
    // "-{Documents.Column}"; empty text clears it. Throws ReportError for
    // another index.
    void setSortFields(int index, const QString &sortField);
    QString sortFields(int index) const { return index == 0 ? m_sortField : QString(); }
    // 0: a report window; 1: the default printer.
    void setDestination(int destination) { m_destination = destination; }
    int destination() const { return m_destination; }
    void setWindowTitle(const QString &title) { m_windowTitle = title; }
    QString windowTitle() const { return m_windowTitle; }
    // The title the report's pages are headed with (a report definition's
    // own); empty text: the layout's title.
    void setReportTitle(const QString &title) { m_reportTitle = title; }
    QString reportTitle() const { return m_reportTitle; }
    // Who prints: the signed-in user, named in every page's footer; empty
    // when nobody signed in. Kept by clear().
    void setPrintedBy(const QString &name) { m_printedBy = name; }
    QString printedBy() const { return m_printedBy; }

    // Setting the action 1 runs the report now (any other value does
    // nothing). Throws ReportError.
    void setAction(int action);
    // Produces the report with the values held now. Throws ReportError.
    void run();
    // Empties the layout file, formula, window title, report title and sort
    // field 0.
    void clear();

    // Reads the layout and the register and selects and sorts the entries,
    // with the values held now; the pages are not laid out yet. For the
    // command line and for tests. Throws ReportError.
    std::unique_ptr<ReportDocument> prepare(ReportDocument::Sizing sizing = ReportDocument::Sizing::Whole) const;

    // Where destinations 0 and 1 go; not owned. Without one, a run to the
    // screen or the printer throws ReportError.
    void setPresenter(ReportPresenter *presenter) { m_presenter = presenter; }
    ReportPresenter *presenter() const { return m_presenter; }

private:
    std::unique_ptr<ReportDocument> prepareDocument(ReportDocument::Sizing sizing) const;

    QString m_reportFileName;
    QString m_selectionFormula;
    QString m_sortField;
    int m_destination = Window;
    QString m_windowTitle;
    QString m_reportTitle;
    QString m_printedBy;
    ReportPresenter *m_presenter = nullptr;
};
