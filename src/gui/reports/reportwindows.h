// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The report engine's screen and printer: report windows for runs to the
// screen, and printing with a progress window and its Cancel. The engine
// itself draws no window; the program's windows run it through a
// WindowedReportEngine.

#include "data/reports/engine/reportengine.h"
#include "data/reports/engine/reportoutput.h"

#include <QPointer>
#include <functional>
#include <memory>

class QPrinter;
class ReportDocument;
class ReportWindow;

namespace ReportPrinting {

// The system's default printer, or none.
std::unique_ptr<QPrinter> defaultPrinter();

// Lays out what is left and prints every page. Returns false when progress
// cancelled the job (nothing more is sent); throws ReportError when the
// printer fails.
bool print(ReportDocument &doc, QPrinter &printer, const QString &title,
           const ReportOutput::Progress &progress = {});

} // namespace ReportPrinting

class ReportWindows : public ReportPresenter {
public:
    // Where a run to the printer prints: by default the system's default
    // printer, or none. Tests and other callers may choose another.
    using PrinterChooser = std::function<std::unique_ptr<QPrinter>()>;
    void setPrinterChooser(PrinterChooser chooser) { m_printerChooser = std::move(chooser); }

    void show(std::unique_ptr<ReportDocument> doc, const QString &title) override;
    void print(ReportDocument &doc, const QString &title) override;

    // The window of the last run to the screen, while it is open.
    ReportWindow *lastWindow() const;

private:
    PrinterChooser m_printerChooser;
    QPointer<QObject> m_lastWindow;
};

// The engine with the program's windows as its presenter.
class WindowedReportEngine : public ReportEngine {
public:
    WindowedReportEngine() { setPresenter(&m_windows); }
    void setPrinterChooser(ReportWindows::PrinterChooser chooser) { m_windows.setPrinterChooser(std::move(chooser)); }
    ReportWindow *lastWindow() const { return m_windows.lastWindow(); }

private:
    ReportWindows m_windows;
};
