// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The report window: the pages of one report exactly as they print, with
// page navigation, zoom, fit to width, Print, Save as PDF and Export as CSV.
// Pages are laid out a slice at a time on the event loop, so the first page
// shows at once and a progress bar tells how far the rest has come. The
// window owns its report and deletes itself when closed.

#include <QMainWindow>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QPrinter;
class QProgressBar;
class QScrollArea;
class QSpinBox;
class ReportDocument;
class ReportPageView;

class ReportWindow : public QMainWindow {
    Q_OBJECT
public:
    ReportWindow(std::unique_ptr<ReportDocument> document, const QString &title, QWidget *parent = nullptr);
    ~ReportWindow() override;

    ReportDocument &document() { return *m_doc; }
    int currentPage() const { return m_page; }
    double zoom() const { return m_zoom; }

    // Where Print sends the report: by default the printer the user picks in
    // the print window. Returning none cancels.
    void setPrinterChooser(std::function<std::unique_ptr<QPrinter>()> chooser) { m_chooser = std::move(chooser); }
    // Where a fault is told: by default a message box.
    void setMessageHandler(std::function<void(const QString &)> handler) { m_message = std::move(handler); }
    // Where Save as PDF and Export as CSV write: by default the file the user
    // names in a file window. Returning empty text cancels.
    void setFileChooser(std::function<QString(const QString &caption, const QString &filter, const QString &suffix)> chooser)
    {
        m_fileChooser = std::move(chooser);
    }

public slots:
    void showPage(int page);
    void nextPage() { showPage(m_page + 1); }
    void previousPage() { showPage(m_page - 1); }
    void firstPage() { showPage(0); }
    void lastPage();
    void setZoom(double factor);
    void zoomIn();
    void zoomOut();
    void fitWidth();
    void fitPage();
    bool printReport();
    bool savePdf();
    bool exportCsv();
    // The file a save offers: the report's title (the file title when one
    // is set, else the window's) with the suffix, in the user's Documents
    // folder (the home folder when there is none).
    QString suggestedFile(const QString &suffix) const;
    void setFileTitle(const QString &title) { m_fileTitle = title; }

signals:
    void layoutFinished(int pages);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutSlice();
    void updateNavigation();
    void applyZoom();
    void tell(const QString &message);
    bool finishLayout();
    QString chooseFile(const QString &caption, const QString &filter, const QString &suffix);

    std::unique_ptr<ReportDocument> m_doc;
    QString m_title;
    QString m_fileTitle;
    int m_page = 0;
    double m_zoom = 1.0;
    enum class Fit { None, Width, Page } m_fit = Fit::Width;

    ReportPageView *m_view = nullptr;
    QScrollArea *m_scroll = nullptr;
    QSpinBox *m_pageBox = nullptr;
    QLabel *m_pageOf = nullptr;
    QComboBox *m_zoomBox = nullptr;
    QLabel *m_entries = nullptr;
    QProgressBar *m_progress = nullptr;
    QAction *m_first = nullptr, *m_prev = nullptr, *m_next = nullptr, *m_last = nullptr;

    std::function<std::unique_ptr<QPrinter>()> m_chooser;
    std::function<void(const QString &)> m_message;
    std::function<QString(const QString &, const QString &, const QString &)> m_fileChooser;
};
