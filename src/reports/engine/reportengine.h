#pragma once
// The report engine as the program drives it: a handful of values (the
// layout file, a selection formula, sort field 0, the destination and the
// window title), then run. A run either produces the report — a report window
// on the screen, which the engine owns and the caller does not wait for, or
// the pages on the default printer — or throws ReportError, leaving nothing
// open. After a run the caller clears the values; an open report window is
// not touched by that.

#include "reports/engine/reporterror.h"

#include <QDate>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QPrinter;
class ReportDocument;
class ReportWindow;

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

    // Setting the action 1 runs the report now (any other value does
    // nothing). Throws ReportError.
    void setAction(int action);
    // Produces the report with the values held now. Throws ReportError.
    void run();
    // Empties the layout file, formula, window title and sort field 0.
    void clear();

    // Reads the layout and the register and selects and sorts the entries,
    // with the values held now; the pages are not laid out yet. For the
    // command line and for tests. Throws ReportError.
    std::unique_ptr<ReportDocument> prepare() const;

    // Where destination 1 prints: by default the system's default printer,
    // or none. Tests and other callers may choose another.
    using PrinterChooser = std::function<std::unique_ptr<QPrinter>()>;
    void setPrinterChooser(PrinterChooser chooser) { m_printerChooser = std::move(chooser); }
    static std::unique_ptr<QPrinter> defaultPrinter();

    // The window of the last run to the screen, while it is open.
    ReportWindow *lastWindow() const;

private:
    std::unique_ptr<ReportDocument> prepareDocument() const;
    void printReport(ReportDocument &doc);

    QString m_reportFileName;
    QString m_selectionFormula;
    QString m_sortField;
    int m_destination = Window;
    QString m_windowTitle;
    PrinterChooser m_printerChooser;
    QPointer<QObject> m_lastWindow;
};
