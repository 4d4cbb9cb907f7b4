// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/reports/reportwindows.h"
#include "data/reports/engine/reportdocument.h"
#include "data/reports/engine/reporterror.h"
#include "gui/reports/reportwindow.h"

#include <QApplication>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QWindow>

namespace ReportPrinting {

// Gives null when the system has no default printer, so the caller can report that no printer is
// set up rather than fail later; a printer that is found is made at high resolution.
std::unique_ptr<QPrinter> defaultPrinter()
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return nullptr;
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

bool print(ReportDocument &doc, QPrinter &printer, const QString &title, const ReportOutput::Progress &progress)
{
    // Full-page mode with the document's own page layout puts the painter's origin at the paper's
    // corner, so the report's layout alone decides the margins.
    printer.setFullPage(true);
    printer.setPageLayout(doc.pageLayout());
    printer.setDocName(title);
    QPainter painter;
    // begin fails when the printer cannot be opened; this is turned into a ReportError naming the
    // printer, and nothing is painted.
    if (!painter.begin(&printer))
        throw ReportError(QStringLiteral("The printer %1 cannot be used.").arg(printer.printerName()));
    // The document is measured in ReportDocument::DotsPerInch, and this factor turns its units
    // into printer dots: a printer of 600 dots per inch and a document of 300 would give 2.
    const double scale = printer.resolution() / ReportDocument::DotsPerInch;
    // The lambda lets paintPages abort the printer's job, so a run cancelled through progress
    // sends no further pages; done is false in that case.
    const bool done = ReportOutput::paintPages(doc, printer, painter, scale, progress, [&] { printer.abort(); });
    // The painter is ended only while still active, since an aborted job may already have left it
    // inactive.
    if (painter.isActive())
        painter.end();
    // The printer's fault state is checked only for a run that painted every page; a cancelled run
    // returns false without this check.
    if (done && printer.printerState() == QPrinter::Error)
        throw ReportError(QStringLiteral("The printer %1 reported a fault; the report was not printed.")
                              .arg(printer.printerName()));
    return done;
}

} // namespace ReportPrinting

ReportWindow *ReportWindows::lastWindow() const
{
    // m_lastWindow is a QPointer, so this gives null once the window has been destroyed; the cast
    // recovers the ReportWindow type from the stored QObject.
    return qobject_cast<ReportWindow *>(m_lastWindow.data());
}

void ReportWindows::show(std::unique_ptr<ReportDocument> doc, const QString &title)
{
    // The window takes over the document, so the caller keeps no hold on it after this call.
    auto *window = new ReportWindow(std::move(doc), title);
    // While a modal window (the Print Supervisor) is open, the report window
    // belongs to it, so it can be used at once; it stays open after that
    // window closes.
    if (QWidget *modal = QApplication::activeModalWidget()) {
        // winId forces the native window to exist, so windowHandle is not null and the transient
        // parent can be set before the window is shown.
        window->winId();
        if (window->windowHandle() && modal->window()->windowHandle())
            window->windowHandle()->setTransientParent(modal->window()->windowHandle());
    }
    // Showing, raising and activating in this order brings the new window in front of others with
    // the keyboard focus.
    window->show();
    window->raise();
    window->activateWindow();
    // Remembered so lastWindow can reach the most recent screen run while its window stays open.
    m_lastWindow = window;
}

void ReportWindows::print(ReportDocument &doc, const QString &title)
{
    // A chooser given through setPrinterChooser takes the place of the system default; either way
    // a null printer stops the run before any layout is done.
    std::unique_ptr<QPrinter> printer = m_printerChooser ? m_printerChooser() : ReportPrinting::defaultPrinter();
    if (!printer)
        throw ReportError(QStringLiteral("No printer is set up on this computer, so the report cannot be printed. "
                                         "Set up a default printer in the system's printer settings, "
                                         "or show the report on the screen."));
    // Lay out first, then print, with one progress window and its Cancel.
    QProgressDialog progress(QStringLiteral("Preparing the pages of %1…").arg(title), QStringLiteral("Cancel"), 0,
                             qMax(1, doc.data().entryCount()), QApplication::activeWindow());
    progress.setWindowTitle(QStringLiteral("Printing"));
    progress.setWindowModality(Qt::ApplicationModal);
    // The progress window appears only if the work lasts longer than 300 ms, so short reports
    // print without it flashing up.
    progress.setMinimumDuration(300);
    // Neither closing nor resetting on reaching the maximum, so the same window survives the end
    // of layout and is reused for the printing stage.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    // Each pass lays out a slice and returns true once the whole document is laid out; between
    // slices the bar shows the entries done and events are processed so Cancel can be clicked. The
    // maximum of at least 1 keeps the range valid for a register with no entries.
    while (!doc.layoutSome(500)) {
        progress.setValue(doc.entriesLaidOut());
        QCoreApplication::processEvents();
        // Cancel during layout leaves before the printer is begun, so nothing at all is sent to
        // it.
        if (progress.wasCanceled())
            return;
    }
    progress.setLabelText(QStringLiteral("Printing %1 on %2…").arg(title, printer->printerName()));
    // The second stage counts pages instead of entries; the callback below may still change the
    // total as pages are painted.
    progress.setMaximum(doc.pageCount());
    progress.setValue(0);
    // The callback returns false once Cancel is pressed, which stops the painting; a ReportError
    // thrown by ReportPrinting::print passes on to this method's caller.
    ReportPrinting::print(doc, *printer, title, [&](int done, int total) {
        progress.setMaximum(total);
        progress.setValue(done);
        progress.setAccessibleName(QStringLiteral("Printing: page %1 of %2").arg(done).arg(total));
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
    });
}
