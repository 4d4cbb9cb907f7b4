// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The help window: the program's HTML help file, read from the program
// folder (where the build puts it), or from the copy built into the program
// when the folder has none.

#include <QUrl>
#include <QWidget>

class QTextBrowser;
class QPushButton;
struct RunState;

namespace Help {
// Pages, relative to the help file's folder.
QString contentsPage();     // "Document.html"
QString helpOnHelpPage();   // the page on using the help window
// Where a page is read from: the program folder's copy when the help file
// lies there (any letter case), else the built-in copy.
QUrl pageUrl(const RunState &state, const QString &page);
} // namespace Help

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(const RunState &state, QWidget *parent = nullptr);

    // Shows a page (relative name) and brings the window to the front.
    void showPage(const QString &page);
    QTextBrowser *browser() const { return m_browser; }

private:
    const RunState &m_state;
    QTextBrowser *m_browser;
    QPushButton *m_back;
    QPushButton *m_forward;
};
