/*
 * Builds a report from the engine's held values and sends it to the screen or a printer. `prepare`
 * reads the layout, opens the register source in the layout's folder, selects and sorts entries
 * using today's date, and may add the organisation name; it turns database faults into
 * `ReportError`. `run` checks the destination before any work and then either prints or opens a
 * `ReportWindow`, which it watches through a guarded pointer. Printing goes to the printer from
 * the chooser or the system default. With a `QApplication`, layout and printing run behind one
 * progress dialog that can be cancelled in either phase.
 */
#include "reports/engine/reportengine.h"
#include "reports/engine/layout.h"
#include "reports/engine/registersource.h"
#include "reports/engine/reportdata.h"
#include "reports/engine/reportdocument.h"
#include "reports/engine/reportoutput.h"
#include "reports/engine/reportwindow.h"
#include "db/datafolder.h"
#include "db/paths.h"
#include "db/database.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QWindow>

ReportEngine::ReportEngine() = default;
ReportEngine::~ReportEngine() = default;

ReportWindow *ReportEngine::lastWindow() const
{
    // `m_lastWindow` is a `QPointer`, so this gives null once the window is destroyed, and the
    // cast gives null if the object is not a `ReportWindow`.
    return qobject_cast<ReportWindow *>(m_lastWindow.data());
}

void ReportEngine::setSortFields(int index, const QString &sortField)
{
    if (index != 0)
        throw ReportError(QStringLiteral("Only sort field 0 can be set, not sort field %1.").arg(index));
    m_sortField = sortField;
}

void ReportEngine::setAction(int action)
{
    if (action == 1)
        run();
}

void ReportEngine::clear()
{
    m_reportFileName.clear();
    m_selectionFormula.clear();
    m_windowTitle.clear();
    m_sortField.clear();
}

std::unique_ptr<ReportDocument> ReportEngine::prepare() const
{
    try {
        // Only `DbError` is converted here; a `ReportError` from the layout reader or the
        // selection passes through unchanged.
        return prepareDocument();
    } catch (const DbError &e) {
        // Any fault of the database reaches the caller as the engine's own.
        throw ReportError(e.message());
    }
}

std::unique_ptr<ReportDocument> ReportEngine::prepareDocument() const
{
    ReportLayout layout = LayoutReader::read(m_reportFileName);
    // The layout's data source and the user database lie beside it.
    const QString folder = QFileInfo(layout.fileName).absolutePath() + QLatin1Char('/');
    RegisterSource source(Paths::resolve(Paths::join(folder, layout.source)));
    // The date is read once and passed in, so the whole selection uses one fixed day.
    const QDate today = QDate::currentDate();
    ReportData data = ReportSelection::load(source, layout, m_selectionFormula, m_sortField, today);
    if (layout.showOrganisation)
        data.organisation = RegisterSource::organisationName(DataFolder(folder).path(Catalog::DatabaseId::Users));
    return std::make_unique<ReportDocument>(std::move(layout), std::move(data));
}

std::unique_ptr<QPrinter> ReportEngine::defaultPrinter()
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return nullptr;
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

void ReportEngine::run()
{
    // The destination is checked before `prepare`, so a bad value costs no file or database work.
    if (m_destination != Window && m_destination != Printer)
        throw ReportError(QStringLiteral("The destination %1 is unknown: 0 shows the report in a window, 1 prints it.")
                              .arg(m_destination));
    std::unique_ptr<ReportDocument> doc = prepare();
    if (m_destination == Printer) {
        printReport(*doc);
        return;
    }
    // Widgets need a `QApplication`, so a bare `QCoreApplication` ends here, after the document
    // was already prepared.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        throw ReportError(QStringLiteral("A report window needs the program's windows; write a PDF file instead."));
    QString title = m_windowTitle.isEmpty() ? doc->layout().title : m_windowTitle;
    // The document moves into the window, and the engine keeps only a guarded pointer, so the
    // window is not freed here.
    auto *window = new ReportWindow(std::move(doc), title);
    // While a modal window (the Print Supervisor) is open, the report window
    // belongs to it, so it can be used at once; it stays open after that
    // window closes.
    if (QWidget *modal = QApplication::activeModalWidget()) {
        // `winId` creates the native window, so `windowHandle` is non-null before the transient
        // parent is set.
        window->winId();
        if (window->windowHandle() && modal->window()->windowHandle())
            window->windowHandle()->setTransientParent(modal->window()->windowHandle());
    }
    window->show();
    window->raise();
    window->activateWindow();
    // This is assigned last, so a run that throws leaves `lastWindow` on any earlier window.
    m_lastWindow = window;
}

void ReportEngine::printReport(ReportDocument &doc)
{
    // A chooser set with `setPrinterChooser` replaces the system default, and it may also return
    // null.
    std::unique_ptr<QPrinter> printer = m_printerChooser ? m_printerChooser() : defaultPrinter();
    if (!printer)
        throw ReportError(QStringLiteral("No printer is set up on this computer, so the report cannot be printed. "
                                         "Set up a default printer in the system's printer settings, "
                                         "or show the report on the screen."));
    const QString title = m_windowTitle.isEmpty() ? doc.layout().title : m_windowTitle;
    // With no `QApplication`, no dialog can be shown, so the pages print without progress or
    // Cancel.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        ReportOutput::print(doc, *printer, title);
        return;
    }
    // Lay out first, then print, with one progress window and its Cancel.
    QProgressDialog progress(QStringLiteral("Preparing the pages of %1…").arg(title), QStringLiteral("Cancel"), 0,
                             qMax(1, doc.data().entryCount()), QApplication::activeWindow());
    progress.setWindowTitle(QStringLiteral("Printing"));
    progress.setWindowModality(Qt::ApplicationModal);
    // The dialog appears only if the work takes longer than 300 ms.
    progress.setMinimumDuration(300);
    // With auto-close and auto-reset off, reaching the maximum during layout does not hide or
    // reset the dialog that the print phase reuses.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    // Layout runs in bounded steps until `layoutSome` reports it is done; events are processed
    // between steps so the Cancel click is seen.
    while (!doc.layoutSome(500)) {
        progress.setValue(doc.entriesLaidOut());
        QCoreApplication::processEvents();
        if (progress.wasCanceled())
            return;
    }
    progress.setLabelText(QStringLiteral("Printing %1 on %2…").arg(title, printer->printerName()));
    progress.setMaximum(doc.pageCount());
    progress.setValue(0);
    // The callback takes the total from `ReportOutput`, which can differ from `pageCount`, and
    // returns false on Cancel so that no more pages are sent.
    ReportOutput::print(doc, *printer, title, [&](int done, int total) {
        progress.setMaximum(total);
        progress.setValue(done);
        progress.setAccessibleName(QStringLiteral("Printing: page %1 of %2").arg(done).arg(total));
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
    });
}
