// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/reports/reportwindow.h"
#include "gui/common/windowgeometry.h"
#include "data/reports/engine/reportdocument.h"
#include "data/reports/engine/reportoutput.h"
#include "gui/reports/reportwindows.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QDir>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPaintEvent>
#include <cmath>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QProgressBar>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

// The page on the screen: the paper at the chosen zoom on a grey desk.
class ReportPageView : public QWidget {
public:
    // Shows a ReportDocument page by page at a chosen zoom. ReportPageView paints one page onto
    // white paper on a grey desk and fills every pixel itself. ReportWindow owns the document: the
    // constructor lays out the first page and shows it fitted to the width, then layoutSlice lays
    // out the rest in short slices on the event loop, updating the progress bar and page controls
    // until it emits layoutFinished. Last page, Print and Save as PDF first call finishLayout,
    // which completes the remainder under a cancellable progress window. Zoom lives in m_zoom and
    // m_fit; applyZoom turns it into the view's scale, and viewport resizes refit a fitted page.
    // Output uses the injected printer, file and message callbacks when set, else standard
    // dialogs.
    explicit ReportPageView(ReportDocument &doc, QWidget *parent) : QWidget(parent), m_doc(doc)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::NoFocus);
    }
    // Grey margin in pixels on each side of the paper; setScale adds it twice to each dimension.
    static constexpr int Desk = 16;

    void setPage(int page) { m_page = page; update(); }
    void setScale(double scale)
    {
        m_scale = scale;
        const QSizeF s = m_doc.pageSize() * scale;
        // Rounded up so the paper is never clipped: a page 1000 units wide at scale 0.5 gives 500
        // + 2 * 16 = 532 pixels.
        setFixedSize(int(std::ceil(s.width())) + 2 * Desk, int(std::ceil(s.height())) + 2 * Desk);
        update();
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        // With an opaque paint event nothing is drawn underneath, so the whole dirty area is
        // painted grey first.
        p.fillRect(event->rect(), QColor(128, 132, 140));
        const QRectF paper(Desk, Desk, m_doc.pageSize().width() * m_scale, m_doc.pageSize().height() * m_scale);
        // The shadow, offset 3 pixels, is drawn before the paper so only its right and bottom
        // strips remain visible.
        p.fillRect(paper.translated(3, 3), QColor(70, 70, 78));
        p.fillRect(paper, Qt::white);
        // A page number outside the laid-out pages, as before any page exists, shows blank paper.
        if (m_page < 0 || m_page >= m_doc.pageCount())
            return;
        p.setRenderHint(QPainter::Antialiasing);
        p.setClipRect(paper);
        p.translate(paper.topLeft());
        // Clipped to the paper, then moved and scaled so paintPage draws in the document's own
        // units.
        p.scale(m_scale, m_scale);
        m_doc.paintPage(p, m_page);
    }

private:
    ReportDocument &m_doc;
    int m_page = 0;
    double m_scale = 0.1;
};

namespace {
// Ascending order is needed: zoomIn scans up and zoomOut scans down for the next step. Combo items
// from index 2 carry these values as data.
const double zoomSteps[] = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};
}

ReportWindow::ReportWindow(std::unique_ptr<ReportDocument> document, const QString &title, QWidget *parent)
    : QMainWindow(parent), m_doc(std::move(document)), m_title(title)
{
    setObjectName(QStringLiteral("ReportWindow"));
    // Closing deletes the window and, with it, the document it owns.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    setAccessibleName(title);

    m_scroll = new QScrollArea(this);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setFocusPolicy(Qt::StrongFocus);
    m_view = new ReportPageView(*m_doc, m_scroll);
    m_view->setAccessibleName(QStringLiteral("Report page"));
    m_scroll->setWidget(m_view);
    // Resizes of the viewport reach eventFilter, which refits a fitted page.
    m_scroll->viewport()->installEventFilter(this);
    setCentralWidget(m_scroll);

    QToolBar *bar = addToolBar(QStringLiteral("Report"));
    bar->setObjectName(QStringLiteral("ReportToolBar"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // An empty key sequence leaves the action without a shortcut; slot may be a member function or
    // a lambda.
    auto action = [&](const QString &text, const QString &tip, QKeySequence key, auto slot) {
        QAction *a = bar->addAction(text);
        a->setToolTip(tip);
        if (!key.isEmpty())
            a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    action(QStringLiteral("&Print…"), QStringLiteral("Print the report"), QKeySequence::Print, [this] { printReport(); })
        ->setObjectName(QStringLiteral("PrintAction"));
    action(QStringLiteral("Save as P&DF…"), QStringLiteral("Save the report as a PDF file"), QKeySequence::Save,
           [this] { savePdf(); })->setObjectName(QStringLiteral("PdfAction"));
    action(QStringLiteral("E&xport CSV…"), QStringLiteral("Export the report's entries as a CSV file"),
           QKeySequence(Qt::CTRL | Qt::Key_E), [this] { exportCsv(); })->setObjectName(QStringLiteral("CsvAction"));
    bar->addSeparator();
    m_first = action(QStringLiteral("|<"), QStringLiteral("First page"), QKeySequence(Qt::CTRL | Qt::Key_Home),
                     &ReportWindow::firstPage);
    m_prev = action(QStringLiteral("<"), QStringLiteral("Previous page"), QKeySequence(Qt::Key_PageUp),
                    &ReportWindow::previousPage);
    m_first->setObjectName(QStringLiteral("FirstPageAction"));
    m_prev->setObjectName(QStringLiteral("PreviousPageAction"));
    m_first->setText(QStringLiteral("First"));
    m_prev->setText(QStringLiteral("Previous"));
    auto *pageLabel = new QLabel(QStringLiteral(" Page "), bar);
    bar->addWidget(pageLabel);
    m_pageBox = new QSpinBox(bar);
    m_pageBox->setObjectName(QStringLiteral("PageNumber"));
    m_pageBox->setRange(1, 1);
    // Without keyboard tracking, typed digits go to showPage only on Enter or when focus leaves,
    // not on each key. The box is 1-based, pages 0-based.
    m_pageBox->setKeyboardTracking(false);
    m_pageBox->setMinimumWidth(70);
    pageLabel->setBuddy(m_pageBox);
    bar->addWidget(m_pageBox);
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int v) { showPage(v - 1); });
    m_pageOf = new QLabel(bar);
    m_pageOf->setObjectName(QStringLiteral("PageCount"));
    m_pageOf->setMinimumWidth(90);
    bar->addWidget(m_pageOf);
    m_next = action(QStringLiteral("Next"), QStringLiteral("Next page"), QKeySequence(Qt::Key_PageDown),
                    &ReportWindow::nextPage);
    m_last = action(QStringLiteral("Last"), QStringLiteral("Last page"), QKeySequence(Qt::CTRL | Qt::Key_End),
                    &ReportWindow::lastPage);
    m_next->setObjectName(QStringLiteral("NextPageAction"));
    m_last->setObjectName(QStringLiteral("LastPageAction"));
    bar->addSeparator();
    action(QStringLiteral("−"), QStringLiteral("Zoom out"), QKeySequence::ZoomOut, &ReportWindow::zoomOut)
        ->setObjectName(QStringLiteral("ZoomOutAction"));
    m_zoomBox = new QComboBox(bar);
    m_zoomBox->setObjectName(QStringLiteral("Zoom"));
    m_zoomBox->setAccessibleName(QStringLiteral("Zoom"));
    m_zoomBox->addItem(QStringLiteral("Fit width"));
    m_zoomBox->addItem(QStringLiteral("Whole page"));
    for (double z : zoomSteps)
        m_zoomBox->addItem(QStringLiteral("%1%").arg(qRound(z * 100)), z);
    bar->addWidget(m_zoomBox);
    // activated fires only on user choice, so the setCurrentIndex calls in applyZoom do not loop
    // back here. Index 0 fits width, 1 fits the page, the rest apply the item's stored step.
    connect(m_zoomBox, &QComboBox::activated, this, [this](int i) {
        if (i == 0)
            fitWidth();
        else if (i == 1)
            fitPage();
        else
            setZoom(m_zoomBox->itemData(i).toDouble());
    });
    action(QStringLiteral("+"), QStringLiteral("Zoom in"), QKeySequence::ZoomIn, &ReportWindow::zoomIn)
        ->setObjectName(QStringLiteral("ZoomInAction"));
    bar->addSeparator();
    action(QStringLiteral("&Close"), QStringLiteral("Close the report window"), QKeySequence(Qt::CTRL | Qt::Key_W),
           &QWidget::close)->setObjectName(QStringLiteral("CloseAction"));

    m_entries = new QLabel(m_doc->entryCountText(), this);
    m_entries->setObjectName(QStringLiteral("EntryCount"));
    m_entries->setAccessibleName(m_doc->entryCountText());
    statusBar()->addWidget(m_entries);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("LayoutProgress"));
    // At least 1, so a report with no entries still gets a valid range.
    m_progress->setRange(0, qMax(1, m_doc->data().entryCount()));
    m_progress->setMaximumWidth(260);
    m_progress->setFormat(QStringLiteral("Laying out pages: %p%"));
    statusBar()->addPermanentWidget(m_progress);

    // Roomy enough for a page at a readable size, within the screen; then
    // as the user last left it.
    const QRect avail = (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                          : QRect(0, 0, 1280, 1024));
    // Nine tenths of the screen, capped at 980 by 1100: an available 1920 by 1040 gives 980 by
    // 936.
    const QSize roomy(qMin(avail.width() * 9 / 10, 980), qMin(avail.height() * 9 / 10, 1100));
    resize(roomy);
    WindowGeometry::manage(this, roomy, QStringLiteral("ReportWindow"));

    // The first page now, so it is there when the window appears; the rest
    // follows on the event loop.
    m_doc->layoutFirstPage();
    // The first page is laid out before fitWidth and showPage so there is a page to show; the
    // single-shot timer leaves the rest to the event loop once the window is up.
    m_progress->setValue(m_doc->entriesLaidOut());
    fitWidth();
    showPage(0);
    QTimer::singleShot(0, this, &ReportWindow::layoutSlice);
}

ReportWindow::~ReportWindow() = default;

void ReportWindow::layoutSlice()
{
    // The columns sized from every entry may differ from those the first
    // page was shown with: the page is shown again with them.
    if (m_doc->settleColumns()) {
        m_doc->layoutFirstPage();
        m_view->update();
    }
    QElapsedTimer t;
    t.start();
    // Each slice spends about 40 ms in calls of 200 entries, then yields so the window stays
    // responsive; a complete document makes no calls.
    while (!m_doc->isComplete() && t.elapsed() < 40)
        m_doc->layoutSome(200);
    m_progress->setValue(m_doc->entriesLaidOut());
    m_progress->setAccessibleName(m_doc->isComplete() ? QStringLiteral("Pages laid out")
                                                      : QStringLiteral("Laying out pages: %1 of %2 entries")
                                                            .arg(m_doc->entriesLaidOut()).arg(m_doc->data().entryCount()));
    updateNavigation();
    if (m_doc->isComplete()) {
        m_progress->hide();
        m_view->update();
        emit layoutFinished(m_doc->pageCount());
        return;
    }
    // Another slice on the next turn of the event loop, until layout completes.
    QTimer::singleShot(0, this, &ReportWindow::layoutSlice);
}

void ReportWindow::updateNavigation()
{
    const int pages = m_doc->pageCount();
    // Without the blocker, setting the range or value would emit valueChanged and run showPage,
    // which calls this method again.
    const QSignalBlocker block(m_pageBox);
    m_pageBox->setRange(1, qMax(1, pages));
    m_pageBox->setValue(m_page + 1);
    const QString of = m_doc->isComplete() ? QStringLiteral("of %1").arg(pages)
                                           : QStringLiteral("of %1 so far").arg(pages);
    m_pageOf->setText(of);
    const QString where = m_doc->pageNumberText(m_page);
    m_pageBox->setAccessibleName(where);
    m_pageOf->setAccessibleName(where);
    m_view->setAccessibleDescription(where);
    m_first->setEnabled(m_page > 0);
    m_prev->setEnabled(m_page > 0);
    m_next->setEnabled(m_page + 1 < pages);
    // Last stays enabled while layout is unfinished, because lastPage completes the layout before
    // jumping.
    m_last->setEnabled(m_page + 1 < pages || !m_doc->isComplete());
}

void ReportWindow::showPage(int page)
{
    // Before moving past the first page the columns are settled, so later pages use the same
    // columns as the first.
    if (page > 0 && m_doc->settleColumns()) {
        m_doc->layoutFirstPage();
        m_view->update();
    }
    // Clamped to the laid-out pages: with 5 pages a request for page 7 shows page 4 (the fifth),
    // and with none it shows 0.
    page = qBound(0, page, qMax(0, m_doc->pageCount() - 1));
    m_page = page;
    m_view->setPage(page);
    // Each new page opens at its top.
    m_scroll->verticalScrollBar()->setValue(0);
    updateNavigation();
}

bool ReportWindow::finishLayout()
{
    if (m_doc->isComplete())
        return true;
    QProgressDialog progress(QStringLiteral("Laying out the pages…"), QStringLiteral("Cancel"), 0,
                             m_doc->data().entryCount(), this);
    progress.setWindowModality(Qt::WindowModal);
    // A layout that ends within 300 ms shows no progress window.
    progress.setMinimumDuration(300);
    // layoutSome returns true once everything is laid out; processEvents keeps the Cancel button
    // live.
    while (!m_doc->layoutSome(500)) {
        progress.setValue(m_doc->entriesLaidOut());
        QCoreApplication::processEvents();
        if (progress.wasCanceled())
            return false;
    }
    updateNavigation();
    return true;
}

void ReportWindow::lastPage()
{
    if (finishLayout())
        showPage(m_doc->pageCount() - 1);
}

void ReportWindow::applyZoom()
{
    // A logical DPI of zero or below falls back to 96.
    const double dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    // At zoom 1.0 a page width of DotsPerInch units becomes dpi screen pixels, so the zoom scales
    // against the screen's inch.
    m_view->setScale(m_zoom * dpi / ReportDocument::DotsPerInch);
    // Fitted modes select their named combo entries; a free zoom selects the step matching m_zoom.
    const int index = m_fit == Fit::Width ? 0 : m_fit == Fit::Page ? 1 : -1;
    if (index >= 0) {
        m_zoomBox->setCurrentIndex(index);
    } else {
        int found = m_zoomBox->findData(m_zoom);
        if (found < 0) {
            m_zoomBox->setItemText(0, QStringLiteral("Fit width"));
            found = 0;
        }
        m_zoomBox->setCurrentIndex(found);
    }
    m_zoomBox->setAccessibleName(QStringLiteral("Zoom %1%").arg(qRound(m_zoom * 100)));
}

void ReportWindow::setZoom(double factor)
{
    m_fit = Fit::None;
    // Any factor is held between 10% and 400%.
    m_zoom = qBound(0.1, factor, 4.0);
    applyZoom();
}

void ReportWindow::zoomIn()
{
    // The first step more than 0.001 above the current zoom: from a fitted 0.83 it goes to 1.0; at
    // 4.0 nothing changes.
    for (double z : zoomSteps)
        if (z > m_zoom + 0.001) {
            setZoom(z);
            return;
        }
}

void ReportWindow::zoomOut()
{
    // Scans downward for the first step below the current zoom: from 0.83 it goes to 0.75; below
    // 0.25 nothing changes.
    for (int i = int(std::size(zoomSteps)) - 1; i >= 0; --i)
        if (zoomSteps[i] < m_zoom - 0.001) {
            setZoom(zoomSteps[i]);
            return;
        }
}

void ReportWindow::fitWidth()
{
    const double dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    // Viewport width less both desks and 4 pixels: a 900-pixel viewport leaves 864 pixels, divided
    // by the page's width at zoom 1.0.
    const double avail = m_scroll->viewport()->width() - 2 * ReportPageView::Desk - 4;
    m_zoom = qBound(0.1, avail / (m_doc->pageSize().width() * dpi / ReportDocument::DotsPerInch), 4.0);
    m_fit = Fit::Width;
    applyZoom();
}

void ReportWindow::fitPage()
{
    const double dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    const double scaleW = (m_scroll->viewport()->width() - 2 * ReportPageView::Desk - 4)
                          / (m_doc->pageSize().width() * dpi / ReportDocument::DotsPerInch);
    const double scaleH = (m_scroll->viewport()->height() - 2 * ReportPageView::Desk - 4)
                          / (m_doc->pageSize().height() * dpi / ReportDocument::DotsPerInch);
    // The smaller ratio, so both width and height fit; held between 10% and 400%.
    m_zoom = qBound(0.1, qMin(scaleW, scaleH), 4.0);
    m_fit = Fit::Page;
    applyZoom();
}

bool ReportWindow::eventFilter(QObject *watched, QEvent *event)
{
    // A fitted page follows the size of the space it is shown in.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize) {
        // Only fitted modes follow resizes; setZoom sets Fit::None, so a chosen step stays put.
        if (m_fit == Fit::Width)
            fitWidth();
        else if (m_fit == Fit::Page)
            fitPage();
    }
    return QMainWindow::eventFilter(watched, event);
}

void ReportWindow::tell(const QString &message)
{
    // An injected handler takes the message instead of a warning box.
    if (m_message)
        m_message(message);
    else
        QMessageBox::warning(this, windowTitle(), message);
}

QString ReportWindow::chooseFile(const QString &caption, const QString &filter, const QString &suffix)
{
    // An injected chooser replaces the dialog entirely.
    if (m_fileChooser)
        return m_fileChooser(caption, filter, suffix);
    QFileDialog dialog(this, caption, suggestedFile(suffix), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets the suffix.
    dialog.setDefaultSuffix(suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

QString ReportWindow::suggestedFile(const QString &suffix) const
{
    // In the user's Documents folder, named after the report; characters a
    // file name cannot hold become dashes.
    QString base = (m_fileTitle.trimmed().isEmpty() ? m_title : m_fileTitle).simplified();
    // Slashes, backslashes, colons, * ? " < > | and control characters each become a dash; after
    // simplified, "Sales 3/4:  East" becomes "Sales 3-4- East".
    static const QRegularExpression unfit(QStringLiteral("[/\\\\:*?\"<>|\\x00-\\x1f]"));
    base.replace(unfit, QStringLiteral("-"));
    // An empty or dot-leading name gets "Report" in front, so ".x" becomes "Report.x".
    if (base.isEmpty() || base.startsWith(QLatin1Char('.')))
        base.prepend(QStringLiteral("Report"));
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return QDir(folder).filePath(base + QLatin1Char('.') + suffix);
}

bool ReportWindow::printReport()
{
    std::unique_ptr<QPrinter> printer;
    // An injected chooser skips the print dialog; a null printer it returns cancels printing.
    if (m_chooser) {
        printer = m_chooser();
    } else {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        QPrintDialog dialog(printer.get(), this);
        dialog.setWindowTitle(QStringLiteral("Print %1").arg(m_title));
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
    // Layout is completed before printing so every page exists; a cancel there prints nothing.
    if (!printer || !finishLayout())
        return false;
    QProgressDialog progress(QStringLiteral("Printing…"), QStringLiteral("Cancel"), 0, m_doc->pageCount(), this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    try {
        return ReportPrinting::print(*m_doc, *printer, m_title, [&](int done, int total) {
            progress.setMaximum(total);
            progress.setValue(done);
            QCoreApplication::processEvents();
            // Pumps events at each page so Cancel can be pressed; returning false tells
            // ReportPrinting::print to stop.
            return !progress.wasCanceled();
        });
    } catch (const ReportError &e) {
        tell(e.message());
        return false;
    }
}

bool ReportWindow::savePdf()
{
    const QString path = chooseFile(QStringLiteral("Save the report as PDF"), QStringLiteral("PDF files (*.pdf)"),
                                    QStringLiteral("pdf"));
    if (path.isEmpty() || !finishLayout())
        return false;
    QProgressDialog progress(QStringLiteral("Writing %1…").arg(path), QStringLiteral("Cancel"), 0,
                             m_doc->pageCount(), this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    bool cancelled = false;
    try {
        ReportOutput::writePdf(*m_doc, path, m_title, [&](int done, int total) {
            progress.setMaximum(total);
            progress.setValue(done);
            // Events are pumped only at every 20th page, but the cancel state is read at each
            // call.
            if (done % 20 == 0)
                QCoreApplication::processEvents();
            cancelled = progress.wasCanceled();
            return !cancelled;
        });
    } catch (const ReportError &e) {
        tell(e.message());
        return false;
    }
    // A cancelled write reports false even though writePdf returned normally.
    return !cancelled;
}

bool ReportWindow::exportCsv()
{
    const QString path = chooseFile(QStringLiteral("Export the report as CSV"), QStringLiteral("CSV files (*.csv)"),
                                    QStringLiteral("csv"));
    if (path.isEmpty())
        return false;
    try {
        // Unlike Print and Save as PDF, no finishLayout runs before writing the CSV.
        ReportOutput::writeCsv(*m_doc, path);
    } catch (const ReportError &e) {
        tell(e.message());
        return false;
    }
    return true;
}
