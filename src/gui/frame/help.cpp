// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/frame/help.h"
#include "gui/common/keyfilters.h"
#include "gui/common/windowgeometry.h"
#include "data/db/paths.h"
#include "data/db/resources.h"
#include "data/settings/runstate.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace Help {

QString contentsPage()
{
    return QStringLiteral("Document.html");
}

QString helpOnHelpPage()
{
    return QStringLiteral("DocumentHelp/usinghelp.html");
}

QUrl pageUrl(const RunState &state, const QString &page)
{
    // The whole help set is read from one place, so its links stay together.
    const QString contents = Paths::resolve(state.programFile(contentsPage()));
    // If there is no program folder, or no contents page in it, the built-in copy is used. The
    // same happens for a single page missing beside an existing contents page.
    if (!state.programDir.isEmpty() && QFileInfo(contents).isFile()) {
        const QString path = Paths::resolve(QFileInfo(contents).absolutePath() + QLatin1Char('/') + page);
        if (QFileInfo(path).isFile())
            return QUrl::fromLocalFile(path);
    }
    initPelloryResources();
    // For example, "DocumentHelp/usinghelp.html" becomes "qrc:/help/DocumentHelp/usinghelp.html".
    return QUrl(QStringLiteral("qrc:/help/") + page);
}

} // namespace Help

HelpWindow::HelpWindow(const RunState &state, QWidget *parent)
    : QWidget(parent, Qt::Window), m_state(state)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Pellory Help"));
    m_browser = new QTextBrowser(this);
    // Links the browser cannot show itself go to the desktop, while links between help pages load
    // in the browser.
    m_browser->setOpenExternalLinks(true);
    m_browser->setOpenLinks(true);

    auto *contents = new QPushButton(QStringLiteral("&Contents"), this);
    m_back = new QPushButton(QStringLiteral("&Back"), this);
    m_forward = new QPushButton(QStringLiteral("&Forward"), this);
    auto *close = new QPushButton(QStringLiteral("C&lose"), this);
    // Back and Forward start disabled; the backwardAvailable and forwardAvailable connections
    // below enable them once there is history.
    m_back->setEnabled(false);
    m_forward->setEnabled(false);
    connect(contents, &QPushButton::clicked, this, [this] { showPage(Help::contentsPage()); });
    connect(m_back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QPushButton::clicked, m_browser, &QTextBrowser::forward);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // Escape closes the window as its Close button does.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // With the window context, Escape fires only while this help window is active.
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    // The page takes the key for itself otherwise.
    KeyFilters::OnKey::install(m_browser->viewport(), QKeyCombination(Qt::Key_Escape), [this] { this->close(); });
    KeyFilters::OnKey::install(m_browser, QKeyCombination(Qt::Key_Escape), [this] { this->close(); });
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QPushButton::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QPushButton::setEnabled);
    // The title follows each page's own title, falling back to the default for a page without one.
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = m_browser->documentTitle();
        setWindowTitle(title.isEmpty() ? QStringLiteral("Pellory Help") : title);
    });

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(contents);
    buttons->addWidget(m_back);
    buttons->addWidget(m_forward);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    // A stretch of 1 gives the browser all the extra height.
    layout->addWidget(m_browser, 1);
    // Whole on the screen, as the user last left it.
    WindowGeometry::manage(this, QSize(720, 600), QStringLiteral("Help"));
}

void HelpWindow::showPage(const QString &page)
{
    // The page loads first; show, raise and activateWindow then bring forward a window that is
    // hidden, not yet shown or behind others.
    m_browser->setSource(Help::pageUrl(m_state, page));
    show();
    raise();
    activateWindow();
}
