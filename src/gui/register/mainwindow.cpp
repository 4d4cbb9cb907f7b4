// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/register/mainwindow.h"
#include "data/db/backuprunner.h"
#include "gui/frame/help.h"
#include "gui/common/keyfilters.h"
#include "gui/common/accessibility.h"
#include "data/settings/messages.h"
#include "data/settings/runstate.h"
#include "gui/common/waitcursor.h"
#include "gui/common/widgetbinding.h"
#include "data/db/catalog.h"
#include "data/calendar/datecodec.h"
#include "data/register/copypaste.h"
#include "gui/register/copypasteoptions.h"
#include "gui/register/loanpage.h"
#include "gui/register/loanswindow.h"
#include "gui/common/widgetkit.h"
#include "gui/common/windowgeometry.h"
#include "gui/register/weblink.h"
#include "data/search/registersearch.h"
#include "gui/search/searchwindow.h"
#include "data/users/gates.h"
#include "data/history/history.h"
#include "gui/calendar/calendardialog.h"
#include "gui/users/signindialog.h"
#include "data/history/registerhistory.h"
#include "gui/history/historywindows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QProgressDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>
#include <utility>

using namespace WidgetKit;

namespace {

// White bold 11-point text on a transparent background lets the header band's own painting show
// through; the alignment passed in is always combined with vertical centring.
QLabel *headerText(const QString &name, const QString &text, QWidget *parent, Qt::Alignment align)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    QFont f = l->font();
    f.setPointSize(11);
    f.setBold(true);
    l->setFont(f);
    l->setAlignment(align | Qt::AlignVCenter);
    l->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    return l;
}

// The Details page, field by field: where each stands in the page's grid of
// three groups (label, field, button), and the pick list that fills it.
struct DetailsField {
    // The catalog name of the column; bindField also keys the field in m_fields by it,
    // lower-cased.
    const char *column;
    int row;
    int col;                  // the field's grid column; its label stands left of it
    // Number of grid columns the field covers.
    int colSpan = 1;
    int lines = 0;            // 0: one line; else a several-line field of so many lines
    // Object name of the pick button and its key in m_pickColumns; no pick button when null.
    const char *pickKey = nullptr;
    int pickCol = -1;         // default: right of the field
    bool underlined = false;  // the five columns every entry must have
    // False for WebSite and Revision, which share one two-line label built after the loop.
    bool ownLabel = true;
};

// The grid holds fields in columns 1, 4 and 7, their labels one column to the left (0, 3, 6), and
// buttons in 2, 5 and 8. Members are given in order, so {"Author", 2, 4, 1, 0, "Box_Text7"} is row
// 2, column 4, one column wide, one line, with a pick button at column 5.
const DetailsField kDetails[] = {
    {"Document_Title", 0, 1, 7, 0, nullptr, -1, true},
    {"Document_Type", 1, 1, 1, 0, "Box_Text16", -1, true},
    {"Document_File_Number", 1, 4, 1, 0, nullptr, -1, true},
    {"Database_Reference_Number", 1, 7, 1, 0, nullptr, -1, true},
    {"Document_Code_ISBN", 2, 1},
    {"Author", 2, 4, 1, 0, "Box_Text7"},
    {"WebSite", 2, 7, 1, 0, nullptr, -1, false, false},
    {"Issue_Edition", 3, 1},
    {"Date_Issue", 3, 4},
    {"Revision", 3, 7, 1, 0, nullptr, -1, false, false},
    {"Document_Criticality", 4, 1, 1, 0, "Box_Text17", -1, true},
    {"Location_Building", 4, 4, 1, 0, "Box_Text15"},
    {"Office_Department", 4, 7, 1, 0, "Box_Text18"},
    {"Work_Station_File", 5, 1, 1, 0, "Box_Text6"},
    {"Owner", 5, 4, 1, 0, "Box_Text19"},
    {"Job_Title", 5, 7, 1, 0, "Box_Text9"},
    {"Document_Description", 6, 1, 2, 4},
    {"Document_Contents_Summary", 6, 4, 5, 4},
    {"Reviewer", 7, 1, 1, 0, "Box_Text13"},
    {"Reviewer_Comments", 7, 4, 5, 3},
    {"Issuing_Authority", 8, 1, 1, 0, "Box_Text20"},
    {"Distribution", 9, 1, 1, 3, "Box_Text39"},
    {"Project_Applicability", 9, 4, 5, 3},
    {"KeyWords", 10, 1, 7, 0, "Box_Text10", 8},
};

// The result of column() is dereferenced without a check, so every column named in kDetails must
// be among the catalog's document columns.
QString labelOf(const char *column)
{
    return QString::fromLatin1(Catalog::documents().column(QString::fromLatin1(column))->label);
}

// A scroll area that asks for room for all of its page; the window takes
// what the screen gives and scrolls the rest.
class PageScroller : public QScrollArea {
public:
    // The page is resized with the visible area, and the area has no frame of its own.
    explicit PageScroller(QWidget *parent) : QScrollArea(parent)
    {
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
    }
    QSize sizeHint() const override
    {
        // The hint is the page's own hint plus the frame on each side, so the window can ask for
        // room for the whole page before any scrolling is needed.
        return widget() ? widget()->sizeHint() + QSize(2 * frameWidth(), 2 * frameWidth()) : QScrollArea::sizeHint();
    }
};

} // namespace

// A null factory is replaced by a default WindowFactory. m_clock gives the current date and time
// to the backups.
MainWindow::MainWindow(RunState &state, Messages &messages, std::unique_ptr<WindowFactory> factory, QWidget *parent)
    : QMainWindow(parent), m_state(state), m_messages(messages),
      m_factory(factory ? std::move(factory) : std::make_unique<WindowFactory>()),
      m_session(state, messages), m_guard(messages, this, Title::manager()), m_backups(new BackupRunner(this)),
      m_clock([] { return QDateTime::currentDateTime(); })
{
    setObjectName(QStringLiteral("Collect"));
    setWindowTitle(QStringLiteral("Pellory"));
    m_session.setDialogParent(this);
    // After the guard reports a failure, the session recovers and the cursor goes back to a date
    // that kept the entry from being saved.
    m_guard.recover = [this] {
        m_session.recover();
        focusRefusedDate();
    };
    KeyFilters::guardAltKeys();
    Accessibility::install();
    // The history names the signed-in user (with sign-in off, the login).
    History::setUserSource([this] { return m_state.CurrentUser; });

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The header is built first: m_status and m_number must exist before they are bound or
    // registered further down.
    layout->addWidget(buildHeader());

    m_pages = new QStackedWidget(central);
    m_details = buildDetailsPage();
    // LoanPage binds its own fields; merging its map into m_fields lets lineEdit and field reach
    // them like the Details fields.
    m_loan = new LoanPage(&m_session.source(), m_pages);
    for (auto it = m_loan->fields().cbegin(); it != m_loan->fields().cend(); ++it)
        m_fields.insert(it.key(), it.value());
    // Details is page 0 and Loan page 1, matching the tab indices used by the tab bar.
    m_pages->addWidget(m_details);
    m_pages->addWidget(m_loan);
    // The page scrolls when the window is smaller than it (a small screen,
    // a large scale); otherwise its several-line fields take the room.
    auto *scroller = new PageScroller(central);
    scroller->setObjectName(QStringLiteral("PageScroller"));
    scroller->setAccessibleName(QStringLiteral("Entry pages"));
    scroller->setWidget(m_pages);
    layout->addWidget(scroller, 1);
    layout->addWidget(buildBottomBar());
    setCentralWidget(central);

    // The hidden marker: written by adding and by paste, shown nowhere.
    auto *marker = new QLineEdit(central);
    marker->setObjectName(QStringLiteral("Vorne"));
    marker->setVisible(false);
    marker->setFocusPolicy(Qt::NoFocus);
    KeyFilters::DiscardAllKeys::install(marker);
    // The marker is bound like any other field, so it is loaded and written with the entry.
    bindField(marker, Catalog::Col::marker());

    // The status is stored with the entry; the number is shown as read.
    bindField(m_status, Catalog::Col::onLoan());
    // The entry number is registered for field("id") lookups but not bound; rowArrived sets its
    // text.
    m_fields.insert(QStringLiteral("id"), m_number);

    // A loan whose return date comes before its loan date is pointed out
    // as soon as either date is typed.
    auto loanDatesEdited = std::make_shared<bool>(false);
    // One shared flag serves both dates: any typing sets it, and the next editingFinished of
    // either field clears it and checks them. Moving the focus through a field without typing
    // gives no warning. The flag is shared because the lambdas outlive the constructor.
    for (const char *column : {"On_Loan_To_Date", "On_Loan_To_Return_Date"}) {
        QLineEdit *e = lineEdit(QString::fromLatin1(column));
        connect(e, &QLineEdit::textEdited, this, [loanDatesEdited] { *loanDatesEdited = true; });
        connect(e, &QLineEdit::editingFinished, this, [this, loanDatesEdited] {
            // std::exchange clears the flag, so one edit gives at most one check.
            if (std::exchange(*loanDatesEdited, false))
                warnIfReturnBeforeLoan();
        });
    }
    // Alt+Down in a date field opens its calendar.
    openWithListKey(lineEdit(QStringLiteral("Date_Issue")), findChild<QToolButton *>(QStringLiteral("DATE1")));
    // The loan page's calendar buttons are found by their DateTarget keys.
    openWithListKey(lineEdit(QStringLiteral("On_Loan_To_Date")), m_loan->calendarButton(QStringLiteral("DATE2")));
    openWithListKey(lineEdit(QStringLiteral("On_Loan_To_Return_Date")),
                    m_loan->calendarButton(QStringLiteral("DATE3")));
    // Like the Details buttons, these calendar buttons are disabled by rowArrived while there is
    // no entry.
    for (const QString &key : {QStringLiteral("DATE2"), QStringLiteral("DATE3")})
        m_rowButtons << m_loan->calendarButton(key);
    connect(m_loan, &LoanPage::calendarRequested, this, &MainWindow::openCalendar);
    // A loan-page field joins m_editable only if it would show with the page, or has no parent.
    // The hidden date twins fail the first test, so rowArrived never makes them writable.
    for (QWidget *w : m_loan->fields()) {
        if (w->isVisibleTo(m_loan) || !w->parentWidget())
            m_editable << w;
    }

    buildMenus();
    // A replaceable member function that shows the sign-in; newRegister calls it before opening
    // the new register.
    signIn = [this] { return SignInDialog::signIn(m_state, m_messages, this); };
    // Menu shortcuts win over a field's own use of the same keys.
    for (QWidget *w : std::as_const(m_fields))
        KeyFilters::MenuShortcutsFirst::install(this, w);

    // The status in the header follows every change of the borrower's name, whether typed or
    // loaded with a row.
    connect(lineEdit(Catalog::Col::borrower()), &QLineEdit::textChanged, this, &MainWindow::updateLoanStatus);
    // Every row the data source loads runs rowArrived, which updates the number, the status and
    // the field locks.
    connect(&m_session.source(), &BoundDataSource::rowLoaded, this, &MainWindow::rowArrived);

    // The start state, before any register is open: Details tab, the status for an empty name, and
    // fields locked because there is no entry.
    setTabStyles(true);
    updateLoanStatus();
    rowArrived();
    // Opens where the user left it, else at the size its pages ask for; never
    // larger than the screen.
    WindowGeometry::manage(this);
}

// m_fields lists every field, those of the loan page included; each one's connections to the
// window are cut.
MainWindow::~MainWindow()
{
    // The focus leaving the fields as the window goes must not reach a
    // window half taken apart.
    for (QWidget *w : std::as_const(m_fields))
        disconnect(w, nullptr, this, nullptr);
    // History is given an empty user source, so it no longer reads this window's state.
    History::setUserSource({});
}

// Binds line edits, plain text edits and labels; a widget of any other type is only registered
// under the lower-cased column.
void MainWindow::bindField(QWidget *w, const QString &column)
{
    if (auto *e = qobject_cast<QLineEdit *>(w))
        WidgetBinding::bind(m_session.source(), e, column);
    else if (auto *t = qobject_cast<QPlainTextEdit *>(w))
        WidgetBinding::bind(m_session.source(), t, column);
    else if (auto *l = qobject_cast<QLabel *>(w))
        WidgetBinding::bind(m_session.source(), l, column);
    m_fields.insert(column.toLower(), w);
}

// Null when the column is not registered or its widget is not a line edit.
QLineEdit *MainWindow::lineEdit(const QString &column) const
{
    return qobject_cast<QLineEdit *>(field(column));
}

QPlainTextEdit *MainWindow::textEdit(const QString &column) const
{
    return qobject_cast<QPlainTextEdit *>(field(column));
}

// Null for a key not in m_pickColumns.
QWidget *MainWindow::pickTargetField(const QString &key) const
{
    const QString column = m_pickColumns.value(key);
    return column.isEmpty() ? nullptr : field(column);
}

QAction *MainWindow::action(const QString &menu, const QString &caption) const
{
    return menuAction(menuBar(), menu, caption);
}

QWidget *MainWindow::buildHeader()
{
    auto *band = new HeaderBand(this);
    // openRegister later uses m_header as a HeaderBand, so it must keep pointing at this band.
    m_header = band;
    band->setObjectName(QStringLiteral("HeaderBand"));
    auto *row = new QGridLayout(band);
    row->setContentsMargins(12, 2, 12, 2);
    m_number = headerText(QStringLiteral("EntryNumber"), QString(), band, Qt::AlignLeft);
    // The word "Add" is a button: read as one, pressed by a screen reader,
    // and like the picture buttons no stop of the Tab key, since Ctrl+A
    // (named in its tool tip) runs it from anywhere in the window.
    auto *add = new QToolButton(band);
    add->setObjectName(QStringLiteral("AddButton"));
    add->setText(QStringLiteral("Add"));
    add->setAutoRaise(true);
    add->setFocusPolicy(Qt::NoFocus);
    add->setCursor(Qt::PointingHandCursor);
    add->setToolTip(QStringLiteral("Add an entry (Ctrl+A)"));
    add->setAccessibleName(QStringLiteral("Add"));
    add->setAccessibleDescription(QStringLiteral("Add an entry"));
    {
        QFont f = add->font();
        f.setPointSize(11);
        f.setBold(true);
        add->setFont(f);
    }
    // Styled like the header texts, with an underline on hover as the only sign that the word can
    // be clicked.
    add->setStyleSheet(QStringLiteral("QToolButton { color: white; background: transparent; border: none; padding: 0 6px; }"
                                      "QToolButton:hover { text-decoration: underline; }"));
    connect(add, &QToolButton::clicked, this, [this] { addEntry(); });
    m_status = headerText(QStringLiteral("LoanStatus"), QString(), band, Qt::AlignRight);
    row->addWidget(m_number, 0, 0);
    row->addWidget(add, 0, 1, Qt::AlignHCenter);
    row->addWidget(m_status, 0, 2);
    // Three equal stretches keep Add in the middle however long the number and the status are.
    row->setColumnStretch(0, 1);
    row->setColumnStretch(1, 1);
    row->setColumnStretch(2, 1);
    return band;
}

QWidget *MainWindow::buildDetailsPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("DetailsPage"));
    stylePage(page);
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setHorizontalSpacing(5);
    grid->setVerticalSpacing(5);

    // Each kDetails row becomes a field that is bound, made editable, placed in the grid, given
    // its label and, if it has a pick key, a pick button.
    for (const DetailsField &d : kDetails) {
        const QString column = QString::fromLatin1(d.column);
        const QString text = labelOf(d.column);
        QWidget *w = nullptr;
        // Several-line fields become text edits showing that many lines; all others are line
        // edits.
        if (d.lines > 0)
            w = textField(column, text, page, d.lines);
        else
            w = lineField(column, text, page);
        // Binding registers the field in m_fields, and the lookups by column further down depend
        // on that.
        bindField(w, column);
        m_editable << w;
        // What the underline tells a sighted user, the screen reader says.
        if (d.underlined)
            w->setAccessibleDescription(QStringLiteral("Required"));
        grid->addWidget(w, d.row, d.col, 1, d.colSpan);
        if (d.ownLabel) {
            // The label of a required column is underlined.
            QLabel *l = label(text, page, d.underlined);
            if (d.lines > 0) {
                // Labels of several-line fields sit at the top and may wrap, so they line up with
                // the first line of text.
                l->setAlignment(Qt::AlignRight | Qt::AlignTop);
                l->setWordWrap(true);
            }
            grid->addWidget(l, d.row, d.col - 1);
        }
        if (d.pickKey) {
            const QString key = QString::fromLatin1(d.pickKey);
            QToolButton *b = pictureButton(Picture::Pick, QStringLiteral("Pick %1 from the list").arg(text.simplified()), page);
            b->setObjectName(key);
            // A pick button goes to pickCol when one is given, else right after the columns the
            // field covers; it sits at the top so it lines up with the first line of a tall field.
            grid->addWidget(b, d.row, d.pickCol >= 0 ? d.pickCol : d.col + d.colSpan, Qt::AlignTop);
            // pickTargetField finds the field a pick list fills through this map.
            m_pickColumns.insert(key, column);
            m_rowButtons << b;
            connect(b, &QToolButton::clicked, this, [this, key] { pick(key); });
            // Alt+Down in the field presses its pick button, as it opens a date field's calendar.
            openWithListKey(w, b);
        }
    }

    // The title row's viewer.
    QToolButton *viewer = pictureButton(Picture::Viewer, QStringLiteral("View Document Information"), page);
    viewer->setObjectName(QStringLiteral("ViewerButton"));
    viewer->setToolTip(QStringLiteral("View Document Information (Ctrl+I)"));
    connect(viewer, &QToolButton::clicked, this,
            [this] { runWindow(WindowKind::Viewer, this); });
    // Column 8 of row 0, right of the title, which covers columns 1 to 7.
    grid->addWidget(viewer, 0, 8);

    // One label of two lines beside the web site and the revision.
    auto *webLabel = new QWidget(page);
    webLabel->setAccessibleName(QStringLiteral("Web Site      Revision"));
    auto *webLines = new QVBoxLayout(webLabel);
    webLines->setContentsMargins(0, 0, 0, 0);
    webLines->setSpacing(grid->verticalSpacing());
    webLines->addWidget(label(QStringLiteral("Web Site"), webLabel), 1);
    webLines->addWidget(label(QStringLiteral("Revision"), webLabel), 1);
    // The shared label fills column 6 over rows 2 and 3, the label column of WebSite and Revision,
    // which have no labels of their own.
    grid->addWidget(webLabel, 2, 6, 2, 1);
    lineEdit(QStringLiteral("WebSite"))
        ->setToolTip(QStringLiteral("Type the site without http:// in front, for example www.example.com"));
    QToolButton *web = pictureButton(Picture::Web, QStringLiteral("Go To Web Site"), page);
    web->setObjectName(QStringLiteral("WebButton"));
    web->setToolTip(QStringLiteral("Go To Web Site (Ctrl+B)"));
    connect(web, &QToolButton::clicked, this, [this] { goToWebSite(); });
    grid->addWidget(web, 2, 8);

    // The issue date: typed, or chosen with the calendar.
    lineEdit(QStringLiteral("Date_Issue"))->setToolTip(RegisterSession::typedDateHint());
    // A screen reader gives the same hint on the typed date format as the tooltip.
    lineEdit(QStringLiteral("Date_Issue"))->setAccessibleDescription(RegisterSession::typedDateHint());
    QToolButton *cal = pictureButton(Picture::Calendar, QStringLiteral("Calendar for Issued"), page);
    cal->setObjectName(QStringLiteral("DATE1"));
    connect(cal, &QToolButton::clicked, this, [this] { openCalendar(QStringLiteral("DATE1")); });
    // Row 3, column 5: right of the issue date at row 3, column 4.
    grid->addWidget(cal, 3, 5);
    // Disabled with the other row buttons when there is no entry.
    m_rowButtons << cal;

    // The comments stand as tall as the two rows beside them.
    grid->removeWidget(field(QStringLiteral("Reviewer_Comments")));
    // Placed again to cover rows 7 and 8, columns 4 to 8; row 8 has only Issuing_Authority in
    // column 1.
    grid->addWidget(field(QStringLiteral("Reviewer_Comments")), 7, 4, 2, 5);

    // The date's sortable twin: never shown, written only by the calendar.
    QLineEdit *twin = lineField(QStringLiteral("Date_Issue_"), QStringLiteral("Date_Issue_"), page);
    // Not added to m_editable, so rowArrived never makes the twin writable.
    twin->setVisible(false);
    twin->setFocusPolicy(Qt::NoFocus);
    KeyFilters::DiscardAllKeys::install(twin);
    // Bound under its own column, so the calendar's second form of the date is stored with the
    // entry.
    bindField(twin, QStringLiteral("Date_Issue_"));

    // Only the three field columns grow with the window, each at least 150 pixels wide; labels and
    // buttons keep their size.
    for (int c : {1, 4, 7}) {
        grid->setColumnStretch(c, 1);
        grid->setColumnMinimumWidth(c, 150);
    }
    // Height the window gains goes to the rows of several-line fields, in
    // proportion to the lines they show; the one-line rows keep theirs.
    grid->setRowStretch(6, 4);
    grid->setRowStretch(9, 3);
    return page;
}

QWidget *MainWindow::buildBottomBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("BottomBar"));
    stylePage(bar);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(6, 2, 6, 4);
    row->setSpacing(4);
    QToolButton *previous = pictureButton(Picture::Previous, QStringLiteral("Previous entry"), bar);
    QToolButton *next = pictureButton(Picture::Next, QStringLiteral("Next entry"), bar);
    previous->setToolTip(QStringLiteral("Previous entry (Ctrl+P)"));
    next->setToolTip(QStringLiteral("Next entry (Ctrl+N)"));
    previous->setObjectName(QStringLiteral("PreviousEntry"));
    next->setObjectName(QStringLiteral("NextEntry"));
    // Both arrows get the same 20 by 20 icons.
    previous->setIconSize(QSize(20, 20));
    next->setIconSize(QSize(20, 20));
    connect(previous, &QToolButton::clicked, this, &MainWindow::previousEntry);
    connect(next, &QToolButton::clicked, this, &MainWindow::nextEntry);

    // The page switch is a tab bar: Tab reaches it, the arrows and Ctrl+Tab
    // move between its pages, and a screen reader reads it as page tabs.
    m_pageTabs = new QTabBar(bar);
    m_pageTabs->setObjectName(QStringLiteral("PageTabs"));
    m_pageTabs->setAccessibleName(QStringLiteral("Pages"));
    // Tabs drawn below the line, as the rounded bottom corners in the style sheet expect.
    m_pageTabs->setShape(QTabBar::RoundedSouth);
    m_pageTabs->setDrawBase(false);
    m_pageTabs->setExpanding(false);
    m_pageTabs->setFocusPolicy(Qt::TabFocus);
    m_pageTabs->addTab(QStringLiteral("Details"));
    m_pageTabs->addTab(QStringLiteral("Loan"));
    m_pageTabs->setTabToolTip(0, QStringLiteral("Details (F2)"));
    m_pageTabs->setTabToolTip(1, QStringLiteral("Loan (F3)"));
    m_pageTabs->setStyleSheet(QStringLiteral(
        "QTabBar::tab { color: #d0d0d0; font-weight: normal; font-size: 9pt; min-width: 60px;"
        " border-bottom-left-radius: 8px; border-bottom-right-radius: 8px; padding: 3px 14px 4px 14px;"
        " margin-right: 2px; }"
        "QTabBar::tab:first { background: #8b0000; }"
        "QTabBar::tab:last { background: #6b6b00; }"
        "QTabBar::tab:selected { color: white; font-weight: bold; }"
        "QTabBar::tab:focus { text-decoration: underline; }"));
    // Changes made by setTabStyles are skipped through m_settingTab. Tab 1 goes through showLoan,
    // which the access check can refuse; the bar is then set back to Details.
    connect(m_pageTabs, &QTabBar::currentChanged, this, [this](int index) {
        if (m_settingTab)
            return;
        // A switch made on the focused tab bar leaves the focus there, so
        // the arrows go on moving between the pages.
        const bool onTabs = m_pageTabs->hasFocus();
        if (index == 0)
            showDetails();
        else if (!showLoan())
            setTabStyles(true);   // refused: the Details page stays
        // showDetails and showLoan move the focus into a field, so it is put back on the tab bar
        // when the switch was made there.
        if (onTabs)
            m_pageTabs->setFocus(Qt::TabFocusReason);
    });
    // Ctrl+Tab and Ctrl+Shift+Tab from anywhere in the window.
    for (const QKeySequence &key : {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
                                    QKeySequence(Qt::CTRL | Qt::Key_Backtab)}) {
        // Shift+Tab can arrive as Key_Backtab, so both forms of Ctrl+Shift+Tab are registered.
        auto *shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            // With two pages, forward and back do the same thing: switch to the other page.
            if (m_pages->currentWidget() == m_loan)
                showDetails();
            else
                showLoan();
        });
    }

    row->addWidget(previous);
    row->addSpacing(12);
    row->addWidget(m_pageTabs, 0, Qt::AlignTop);
    row->addStretch(1);
    row->addWidget(next);
    return bar;
}

void MainWindow::setTabStyles(bool details)
{
    // The bar follows the page shown, without running the switch again.
    const bool was = std::exchange(m_settingTab, true);
    // setCurrentIndex emits currentChanged, which returns at once while m_settingTab is true; the
    // old flag value is put back afterwards.
    m_pageTabs->setCurrentIndex(details ? 0 : 1);
    m_settingTab = was;
}

void MainWindow::buildMenus()
{
    // Every command runs through the guard.
    auto add = [this](QMenu *menu, const QString &text, const QKeySequence &key, std::function<void()> slot) {
        QAction *a = menu->addAction(text);
        // An empty key sequence adds the command without a shortcut. A window context lets a
        // shortcut work from any widget of the window.
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WindowShortcut);
        }
        // The slot is moved into the connection, which keeps it for the life of the action.
        connect(a, &QAction::triggered, this, [slot = std::move(slot)] { slot(); });
        return a;
    };
    // Makes a command that opens a window of the given kind with the main window as its caller.
    auto window = [this](WindowKind kind) { return [this, kind] { runWindow(kind, this); }; };

    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    add(file, QStringLiteral("&Details Tab"), QKeySequence(Qt::Key_F2), [this] { showDetails(); });
    add(file, QStringLiteral("&Loan Tab"), QKeySequence(Qt::Key_F3), [this] { showLoan(); });
    file->addSeparator();
    // Objects opens only when the session has an entry to act on.
    add(file, QStringLiteral("&Objects (Pictures / Sounds etc.)"), QKeySequence(Qt::Key_F4), [this] {
        if (m_session.entryToActOn())
            runWindow(WindowKind::Objects, this);
    });
    add(file, QStringLiteral("&View Document Information"), QKeySequence(Qt::CTRL | Qt::Key_I),
        [this] { runWindow(WindowKind::Viewer, this); });
    add(file, QStringLiteral("Go To &Web Site"), QKeySequence(Qt::CTRL | Qt::Key_B), [this] { goToWebSite(); });
    file->addSeparator();
    add(file, QStringLiteral("&Print/View Reports"), QKeySequence(Qt::Key_F11),
        window(WindowKind::PrintSupervisor));
    file->addSeparator();
    add(file, QStringLiteral("&Import Entries..."), QKeySequence(), [this] { importEntries(); });
    file->addSeparator();
    add(file, QStringLiteral("&Exit Pellory"), QKeySequence(Qt::CTRL | Qt::Key_E), [this] { exitProgram(); });

    QMenu *controls = menuBar()->addMenu(QStringLiteral("&Controls"));
    add(controls, QStringLiteral("&Add entry"), QKeySequence(Qt::CTRL | Qt::Key_A), [this] { addEntry(); });
    controls->addSeparator();
    add(controls, QStringLiteral("&First entry"), QKeySequence(Qt::CTRL | Qt::Key_F), [this] { firstEntry(); });
    add(controls, QStringLiteral("&Last entry"), QKeySequence(Qt::CTRL | Qt::Key_L), [this] { lastEntry(); });
    add(controls, QStringLiteral("&Next entry"), QKeySequence(Qt::CTRL | Qt::Key_N), [this] { nextEntry(); });
    add(controls, QStringLiteral("&Previous entry"), QKeySequence(Qt::CTRL | Qt::Key_P), [this] { previousEntry(); });
    controls->addSeparator();
    add(controls, QStringLiteral("&Delete entry"), QKeySequence(Qt::CTRL | Qt::Key_D), [this] { deleteEntry(); });

    QMenu *edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    add(edit, QStringLiteral("&Options"), QKeySequence(), [this] { showCopyOptions(); });
    edit->addSeparator();
    add(edit, QStringLiteral("&Copy Entry"), QKeySequence(), [this] { copyEntry(); });
    edit->addSeparator();
    add(edit, QStringLiteral("&Paste Entry"), QKeySequence(), [this] { pasteEntry(); });
    edit->addSeparator();
    add(edit, QStringLiteral("&Revert Entry"), QKeySequence(Qt::CTRL | Qt::Key_R), [this] { revertEntry(); });

    QMenu *search = menuBar()->addMenu(QStringLiteral("&Search"));
    add(search, QStringLiteral("&Options"), QKeySequence(Qt::CTRL | Qt::Key_O), [this] { showSearch(); });
    search->addSeparator();
    add(search, QStringLiteral("&Previous Entry"), QKeySequence(Qt::Key_F8), [this] { findPrevious(); });
    add(search, QStringLiteral("&Next Entry"), QKeySequence(Qt::Key_F9), [this] { findNext(); });
    search->addSeparator();
    add(search, QStringLiteral("&Goto"), QKeySequence(Qt::CTRL | Qt::Key_G), [this] { gotoEntry(); });

    QMenu *tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    add(tools, QStringLiteral("&Setup"), QKeySequence(Qt::CTRL | Qt::Key_S), [this] { setup(); });
    add(tools, QStringLiteral("Ne&w Register..."), QKeySequence(), [this] { newRegister(); });
    tools->addSeparator();
    add(tools, QStringLiteral("&Number of Entries"), QKeySequence(), [this] { countEntries(); });
    tools->addSeparator();
    add(tools, QStringLiteral("&Change Entry Order"), QKeySequence(), [this] { changeOrder(); });
    add(tools, QStringLiteral("&Update Entry Order"), QKeySequence(Qt::CTRL | Qt::Key_U), [this] { updateOrder(); });
    tools->addSeparator();
    add(tools, QStringLiteral("&Back Up Now"), QKeySequence(), [this] { backUpNow(); });
    tools->addSeparator();
    // Ctrl+Shift+L, since Ctrl+L is already Last entry.
    add(tools, QStringLiteral("&Loans..."), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L), [this] { showLoans(); });
    tools->addSeparator();
    add(tools, QStringLiteral("Entry &History"), QKeySequence(Qt::CTRL | Qt::Key_H), [this] { entryHistory(); });
    add(tools, QStringLiteral("Chan&ges..."), QKeySequence(), [this] { showChanges(); });
    add(tools, QStringLiteral("Chec&k History"), QKeySequence(), [this] { checkHistory(); });
    add(tools, QStringLiteral("&Restore Deleted Entry..."), QKeySequence(), [this] { restoreEntry(); });

    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    add(help, QStringLiteral("&Contents ..."), QKeySequence(Qt::Key_F1), [this] { showHelpContents(); });
    help->addSeparator();
    add(help, QStringLiteral("&How to Use Help"), QKeySequence(), [this] { showHelpOnHelp(); });
    help->addSeparator();
    add(help, QStringLiteral("&About"), QKeySequence(), [this] { showAbout(); });
}

// The factory returns null for a window it does not make; the caller then gets false. A window
// that is made runs modally and is destroyed when exec returns.
bool MainWindow::runWindow(WindowKind kind, QWidget *caller, const QString &key)
{
    std::unique_ptr<QDialog> w = m_factory->create(kind, *this, caller, key);
    if (!w)
        return false;
    w->exec();
    return true;
}

// Made on first use and then kept, so the search conditions and copy options stay between
// openings. If the factory returned null, it is asked again next time.
QDialog *MainWindow::keptWindow(std::unique_ptr<QDialog> &kept, WindowKind kind)
{
    if (!kept)
        kept = m_factory->create(kind, *this, this);
    return kept.get();
}

void MainWindow::showSearch()
{
    if (!m_session.entryToActOn())
        return;
    if (QDialog *w = keptWindow(m_searchWindow, WindowKind::SearchOptions))
        w->exec();
}

void MainWindow::findAgain(bool forward)
{
    if (!m_session.entryToActOn())
        return;
    QDialog *w = keptWindow(m_searchWindow, WindowKind::SearchOptions);
    if (!w)
        return;
    const auto *searchWindow = qobject_cast<SearchWindow *>(w);
    // If the kept window is not a SearchWindow, the search runs with default conditions.
    const SearchConditions conditions = searchWindow ? searchWindow->conditions() : SearchConditions();
    RegisterSearch::Outcome outcome = RegisterSearch::Outcome::NotFound;
    // run returns false when the guard caught a failure; the search window then stays closed.
    const bool ran = m_guard.run([&] {
        WaitCursor wait;
        outcome = forward ? RegisterSearch::findNext(m_session, conditions, this)
                          : RegisterSearch::findPrevious(m_session, conditions, this);
    });
    // Conditions that cannot be searched with: the window, to change them.
    if (ran && outcome == RegisterSearch::Outcome::Refused)
        w->exec();
}

void MainWindow::findPrevious()
{
    findAgain(false);
}

void MainWindow::findNext()
{
    findAgain(true);
}

void MainWindow::gotoEntry()
{
    if (!m_session.entryToActOn())
        return;
    runWindow(WindowKind::Goto, this);
}

void MainWindow::changeOrder()
{
    runWindow(WindowKind::ChangeOrder, this);
}

void MainWindow::updateOrder()
{
    // The wait cursor lasts only while the guard runs the update.
    m_guard.run([this] {
        WaitCursor wait;
        m_session.updateOrder();
    });
}

void MainWindow::showCopyOptions()
{
    if (QDialog *w = keptWindow(m_copyOptions, WindowKind::CopyPasteOptions))
        w->exec();
}

void MainWindow::copyEntry()
{
    copyOrPaste(false);
}

void MainWindow::pasteEntry()
{
    copyOrPaste(true);
}

void MainWindow::copyOrPaste(bool paste)
{
    if (!m_session.entryToActOn())
        return;
    QDialog *w = keptWindow(m_copyOptions, WindowKind::CopyPasteOptions);
    if (!w)
        return;
    const auto *options = qobject_cast<CopyPasteOptions *>(w);
    // A kept window that is not CopyPasteOptions gives default sections.
    const CopyPaste::Sections sections = options ? options->sections() : CopyPaste::Sections();
    // Done is the default, so a copy or paste that fails inside the guard does not open the
    // options window.
    CopyPaste::Outcome outcome = CopyPaste::Outcome::Done;
    m_guard.run([&] {
        outcome = paste ? CopyPaste::paste(m_session, sections, this) : CopyPaste::copy(m_session, sections, this);
    });
    // With no section ticked, the options window opens to tick some.
    if (outcome == CopyPaste::Outcome::NoSections)
        w->exec();
}

void MainWindow::notAvailable(const QString &what, QWidget *parent)
{
    // The message is shown over the given parent when there is one, else over the main window.
    m_messages.inform(QStringLiteral("%1 is not available yet in this version of Pellory.").arg(what),
                      Title::manager(), parent ? parent : this);
}

void MainWindow::updateLoanStatus()
{
    const QString name = lineEdit(Catalog::Col::borrower())->text();
    // LoanStatus works out the text and whether the entry is on loan from the borrower's name
    // alone; on loan shows yellow, otherwise white.
    m_status->setText(LoanStatus::forName(name));
    m_status->setStyleSheet(LoanStatus::isOnLoan(name) ? QStringLiteral("color: yellow; background: transparent;")
                                                       : QStringLiteral("color: white; background: transparent;"));
    // The status is read out as "Loan status" followed by the text on screen.
    m_status->setAccessibleName(QStringLiteral("Loan status ") + m_status->text());
}

void MainWindow::rowArrived()
{
    updateLoanStatus();
    const bool haveRow = m_session.hasEntry();
    // An empty register shows "No entries yet"; otherwise the entry number, read out as "none"
    // when it has no text.
    if (m_session.isEmpty()) {
        m_number->setText(QStringLiteral("No entries yet"));
        m_number->setAccessibleName(m_number->text());
    } else {
        m_number->setText(m_session.entryNumber());
        m_number->setAccessibleName(m_number->text().isEmpty() ? QStringLiteral("Entry number none")
                                                               : QStringLiteral("Entry number ") + m_number->text());
    }
    // Without an entry there is nowhere to keep typed text: lock the fields
    // until an entry is added.
    for (QWidget *w : std::as_const(m_editable)) {
        if (auto *e = qobject_cast<QLineEdit *>(w))
            e->setReadOnly(!haveRow);
        else if (auto *t = qobject_cast<QPlainTextEdit *>(w))
            t->setReadOnly(!haveRow);
    }
    // Pick and calendar buttons follow the same rule as the fields: usable only with an entry.
    for (QWidget *b : std::as_const(m_rowButtons))
        b->setEnabled(haveRow);
}

// Puts the header picture in place, opens the session, then shows the user and the Details page.
// An error opening the register gives a stop message and returns false.
bool MainWindow::openRegister()
{
    // The header picture is decoration: without it the band stays plain.
    QPixmap picture(m_state.programFile(QStringLiteral("Binder32.bmp")));
    // A missing picture file gives a null pixmap.
    static_cast<HeaderBand *>(m_header)->setPicture(picture);
    WaitCursor wait;
    try {
        m_session.open();
    } catch (const DbError &e) {
        // The normal cursor comes back before the stop message, while the WaitCursor is still in
        // scope.
        restoreNormalCursor();
        m_messages.stop(QStringLiteral("The register cannot be opened. %1").arg(e.message()), Title::manager(), this);
        return false;
    }
    showUser();
    showDetails();
    return true;
}

void MainWindow::showUser()
{
    if (!m_user) {
        m_user = new QLabel(this);
        m_user->setObjectName(QStringLiteral("SignedInUser"));
        statusBar()->addPermanentWidget(m_user);
        statusBar()->setSizeGripEnabled(true);
    }
    // With nobody signed in the text is empty and the label is hidden.
    const QString text = m_state.CurrentUser.isEmpty()
                             ? QString()
                             : QStringLiteral("Signed in: %1 (%2)").arg(m_state.CurrentUser, m_state.CurrentLevel);
    m_user->setText(text);
    m_user->setAccessibleName(text);
    m_user->setVisible(!text.isEmpty());
}

bool MainWindow::saveEntry()
{
    // False when the guard caught a failure of the save; the callers that save first stop on it.
    return m_guard.run([this] { m_session.save(); });
}

// Takes any member of RegisterSession with no arguments, so one body serves first, last, next and
// previous.
void MainWindow::moveEntry(void (RegisterSession::*move)())
{
    if (!m_session.entryToActOn())
        return;
    WaitCursor wait;
    m_guard.run([this, move] { (m_session.*move)(); });
}

void MainWindow::firstEntry()
{
    moveEntry(&RegisterSession::first);
}

void MainWindow::lastEntry()
{
    moveEntry(&RegisterSession::last);
}

void MainWindow::nextEntry()
{
    moveEntry(&RegisterSession::next);
}

void MainWindow::previousEntry()
{
    moveEntry(&RegisterSession::previous);
}

void MainWindow::showDetails()
{
    m_pages->setCurrentWidget(m_details);
    setTabStyles(true);
    // The Details page always opens with the focus on the file number.
    lineEdit(QStringLiteral("Document_File_Number"))->setFocus(Qt::OtherFocusReason);
}

bool MainWindow::showLoan()
{
    // Refused by the access check, the page does not change and false is returned, so the tab bar
    // can be set back.
    if (!Gates::pass(m_state, m_messages, Gates::Command::LoanTab, this))
        return false;
    m_pages->setCurrentWidget(m_loan);
    setTabStyles(false);
    m_loan->nameField()->setFocus(Qt::OtherFocusReason);
    return true;
}

void MainWindow::countEntries()
{
    WaitCursor wait;
    m_guard.run([this] { m_session.countEntries(); });
}

void MainWindow::addEntry()
{
    runWindow(WindowKind::AddEntry, this);
}

void MainWindow::importEntries()
{
    if (Gates::pass(m_state, m_messages, Gates::Command::Import, this))
        runWindow(WindowKind::Import, this);
}

void MainWindow::deleteEntry()
{
    m_guard.run([this] {
        WaitCursor wait;
        m_session.deleteEntry();
    });
}

void MainWindow::entryHistory()
{
    // The entry is saved first; a failed save or a lost entry stops here.
    if (!m_session.entryToActOn() || !saveEntry() || !m_session.hasEntry())
        return;
    const qint64 entry = m_session.entryNumber().toLongLong();
    if (entry <= 0)
        return;   // a new entry: nothing recorded yet
    std::unique_ptr<EntryHistoryDialog> w;
    // The dialog reads the history when it is built, so it is built inside the guard; a failure
    // leaves w null and nothing opens.
    m_guard.run([&] {
        w = std::make_unique<EntryHistoryDialog>(m_state.dataFolder(), entry,
                                                 m_session.field(Catalog::Col::title()).toString(), this);
    });
    if (w)
        w->exec();
}

void MainWindow::showChanges()
{
    if (!saveEntry())
        return;
    ChangesDialog w(m_state.dataFolder(), m_messages, this);
    w.exec();
}

void MainWindow::checkHistory()
{
    // Both the access check and the save must succeed before the history is checked.
    if (!Gates::pass(m_state, m_messages, Gates::Command::History, this) || !saveEntry())
        return;
    m_guard.run([this] {
        WaitCursor wait;
        const QList<RegisterHistory::Checked> checked = RegisterHistory::check(m_state.dataFolder());
        // The wait cursor is dropped before the result is shown, though the WaitCursor is still in
        // scope.
        restoreNormalCursor();
        m_messages.inform(RegisterHistory::describe(checked), QStringLiteral("Check History"), this);
    });
}

void MainWindow::restoreEntry()
{
    if (!Gates::pass(m_state, m_messages, Gates::Command::History, this) || !saveEntry())
        return;
    RestoreEntryDialog w(m_state.dataFolder(), m_messages, this);
    w.exec();
    // An id above zero means an entry was restored.
    if (w.restored() > 0) {
        // The entry takes its place in the order and is shown.
        m_guard.run([&] {
            m_session.updateOrder();
            m_session.source().moveToBookmark(w.restored());
        });
    }
}

void MainWindow::showLoans()
{
    // Saving first puts edits of the entry on screen into the loans that the window reads.
    if (!Gates::pass(m_state, m_messages, Gates::Command::LoanTab, this) || !saveEntry())
        return;
    LoansWindow w(m_state, m_messages, this);
    // Nothing happens after Close, or after an accept with no entry above zero.
    if (w.exec() != QDialog::Accepted || w.chosenEntry() <= 0)
        return;
    // The entry chosen there is shown.
    m_guard.run([&] { m_session.source().moveToBookmark(w.chosenEntry()); });
}

void MainWindow::setup()
{
    if (!Gates::pass(m_state, m_messages, Gates::Command::Setup, this))
        return;
    runWindow(WindowKind::Setup, this);
}

void MainWindow::newRegister()
{
    if (!Gates::pass(m_state, m_messages, Gates::Command::NewRegister, this) || !saveEntry())
        return;
    std::unique_ptr<QDialog> w = m_factory->create(WindowKind::NewRegister, *this, this);
    if (!w || w->exec() != QDialog::Accepted)
        return;
    // The settings now name the new register, with passwords in use: it is
    // opened as at a start, after the sign-in.
    if (!signIn()) {
        // If the sign-in after creating the new register does not succeed, the program ends.
        endProgram();
        return;
    }
    openRegister();
}

void MainWindow::pick(const QString &key)
{
    openPickList(this, key);
}

void MainWindow::openPickList(QWidget *caller, const QString &key)
{
    runWindow(WindowKind::PickList, caller, key);
}

// Runs the calendar for a date key and writes its result, in both forms, into the pair of fields
// the key names.
void MainWindow::openCalendar(const QString &key)
{
    std::unique_ptr<QDialog> w = m_factory->create(WindowKind::Calendar, *this, this, key);
    if (!w)
        return;
    auto *calendar = qobject_cast<CalendarDialog *>(w.get());
    // It opens on the date the field holds.
    if (calendar && dateTargetColumns(key).isValid())
        calendar->startOn(lineEdit(dateTargetColumns(key).display)->text());
    w->exec();
    // The date chosen goes into the pair of fields the key names, in both forms.
    if (!calendar || calendar->choice() == CalendarDialog::Choice::None)
        return;
    // A choice other than Date writes a null QDate.
    m_session.writeDate(key, calendar->choice() == CalendarDialog::Choice::Date ? calendar->chosenDate() : QDate());
    // The loan-date check follows only when a date was chosen for DATE2 or DATE3.
    if (calendar->choice() == CalendarDialog::Choice::Date
        && (key == QLatin1String("DATE2") || key == QLatin1String("DATE3")))
        warnIfReturnBeforeLoan();
}

void MainWindow::goToWebSite()
{
    WebLink::open(m_state, m_messages, this, lineEdit(QStringLiteral("WebSite"))->text());
}

void MainWindow::revertEntry()
{
    // Needs an open source with a row on it; otherwise nothing happens.
    BoundDataSource &source = m_session.source();
    if (!source.isOpen() || !source.hasRow())
        return;
    // A new entry has no saved state to return to, so the user is told and nothing changes.
    if (source.isAdding()) {
        m_messages.inform(userText(m_state, QStringLiteral(" - This entry has not been saved yet: there is nothing "
                                                           "to go back to")),
                          Title::manager(), this);
        return;
    }
    // The fields show the entry as it was last saved; nothing is written.
    m_guard.run([&source] { source.reload(); });
}

// Silent unless both loan dates parse. The warning comes only when the return date is strictly
// earlier; the same day for both is accepted.
void MainWindow::warnIfReturnBeforeLoan()
{
    int d = 0, m = 0, y = 0;
    if (!DateCodec::parseTyped(lineEdit(QStringLiteral("On_Loan_To_Date"))->text(), d, m, y))
        return;
    const QDate loaned(y, m, d);
    if (!DateCodec::parseTyped(lineEdit(QStringLiteral("On_Loan_To_Return_Date"))->text(), d, m, y))
        return;
    const QDate due(y, m, d);
    if (due < loaned)
        m_messages.inform(userText(m_state, QStringLiteral(" - The Return Date %1 is before the Loaned Date %2: "
                                                           "please check the two dates")
                                                .arg(DateCodec::display(due.day(), due.month(), due.year()),
                                                     DateCodec::display(loaned.day(), loaned.month(), loaned.year()))),
                          Title::manager(), this);
}

void MainWindow::focusRefusedDate()
{
    // After a date that is no date has kept the entry from being saved, the
    // cursor goes back into that field.
    for (const QString &key : RegisterSession::typedDateKeys()) {
        QLineEdit *e = lineEdit(dateTargetColumns(key).display);
        int d = 0, m = 0, y = 0;
        // Empty fields and dates that parse are skipped; only a date that does not parse is a
        // candidate.
        if (!e || e->text().trimmed().isEmpty() || DateCodec::parseTyped(e->text(), d, m, y))
            continue;
        // A field on the page not shown is skipped, so the focus never goes to a hidden field.
        if (m_loan->isAncestorOf(e) ? !m_loan->isVisible() : !m_details->isVisible())
            continue;
        e->setFocus(Qt::OtherFocusReason);
        e->selectAll();
        return;
    }
}

void MainWindow::showHelpPage(const QString &page)
{
    // Made on first use and kept, so later calls show another page in the same window.
    if (!m_help) {
        m_help = new HelpWindow(m_state, this);
        m_help->setObjectName(QStringLiteral("Help"));
    }
    m_help->showPage(page);
}

void MainWindow::showHelpContents()
{
    showHelpPage(Help::contentsPage());
}

void MainWindow::showHelpOnHelp()
{
    showHelpPage(Help::helpOnHelpPage());
}

void MainWindow::showAbout()
{
    runWindow(WindowKind::About, this);
}

// Starts a backup when one is due and none is running. The handler is connected once per start,
// reports a backup that does not match what was written, and on a failure that was not cancelled
// tries again after BackupRetryMs.
void MainWindow::backUpIfDue()
{
    // The folder is taken once and captured by value, so the handler's messages name the folder
    // this run backed up.
    const DataFolder folder = m_state.dataFolder();
    if (m_backups->isRunning() || !Backup::isDue(folder, m_clock()))
        return;
    connect(m_backups, &BackupRunner::finished, this, [this, folder](const Backup::Result &r) {
        if (!r.newestMismatches.isEmpty())
            m_messages.inform(QStringLiteral("The backup of %1 no longer matches what was written, so it cannot be "
                                             "trusted for a restore; an older backup in %2 may be.\n\n%3")
                                  .arg(r.newestChecked, QDir::toNativeSeparators(Backup::root(folder)),
                                       r.newestMismatches.join(QLatin1Char('\n'))),
                              Title::manager(), this);
        // Mismatches are reported even for a backup that succeeded; only a failure that was not
        // cancelled goes on to the retry.
        if (r.ok() || r.cancelled)
            return;
        m_messages.inform(QStringLiteral("The daily backup of the data folder did not succeed; nothing of it was kept. "
                                         "It will be tried again in an hour.\n\n")
                              + r.problems.join(QLatin1Char('\n')),
                          Title::manager(), this);
        // The retry calls this method again, so it checks again whether a backup is due and
        // whether one is running.
        QTimer::singleShot(BackupRetryMs, this, &MainWindow::backUpIfDue);
    }, Qt::SingleShotConnection);
    m_backups->start(folder, m_clock());
}

void MainWindow::backUpNow()
{
    if (!Gates::pass(m_state, m_messages, Gates::Command::BackUp, this))
        return;
    // Edits of the entry on screen go into the backup.
    if (!saveEntry())
        return;
    // A range of 0 to 0 shows a busy bar instead of a percentage; auto-close and auto-reset are
    // off, so only close() ends it.
    QProgressDialog progress(QStringLiteral("Backing up the data folder ..."), QStringLiteral("&Cancel"), 0, 0, this);
    progress.setObjectName(QStringLiteral("BackupProgress"));
    progress.setWindowTitle(Title::manager());
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    connect(&progress, &QProgressDialog::canceled, m_backups, &BackupRunner::cancel);
    progress.show();
    m_backups->wait();   // a backup already under way finishes first
    // The second wait blocks until this backup is over; lastResult then belongs to it.
    m_backups->start(m_state.dataFolder(), m_clock());
    m_backups->wait();
    progress.close();
    const Backup::Result &r = m_backups->lastResult();
    if (r.cancelled)
        m_messages.inform(QStringLiteral("The backup was cancelled; nothing of it was kept."), Title::manager(), this);
    else if (r.ok())
        m_messages.inform(QStringLiteral("The data folder has been backed up into %1.")
                              .arg(QDir::toNativeSeparators(r.folder)),
                          Title::manager(), this);
    else
        m_messages.inform(QStringLiteral("The backup of the data folder did not succeed; nothing of it was kept.\n\n")
                              + r.problems.join(QLatin1Char('\n')),
                          Title::manager(), this);
}

void MainWindow::endProgram()
{
    // Set first, so closeEvent accepts without asking and a change of activation no longer saves.
    m_closing = true;
    // A backup under way is abandoned: the run does not wait for it.
    m_backups->cancel();
    if (m_help)
        m_help->close();
    close();
    // ended is emitted after close() has run.
    emit ended();
}

namespace {
// Asked by runOrAsk in exitProgram and in closeEvent.
const QString kExitUnsaved = QStringLiteral("Exit Pellory without saving the changes to this entry?");
}

void MainWindow::exitProgram()
{
    // The session may refuse the exit; nothing is left then.
    if (!m_session.confirmExit())
        return;
    // The program ends when leaving succeeds, or when the user agrees to go without saving.
    if (m_guard.runOrAsk([this] { m_session.leave(); }, kExitUnsaved))
        endProgram();
}

void MainWindow::changeEvent(QEvent *e)
{
    QMainWindow::changeEvent(e);
    // Only changes of activation count, and none while the program is closing.
    if (e->type() != QEvent::ActivationChange || m_closing)
        return;
    if (isActiveWindow())
        restoreNormalCursor();
    else if (!m_guard.isReporting())
        saveEntry();   // a failure's own message box must not save again
}

void MainWindow::closeEvent(QCloseEvent *e)
{
    // A close started by endProgram goes through without asking again.
    if (m_closing) {
        e->accept();
        return;
    }
    // The close box: leave for the first entry (which saves the edits) and end.
    if (!m_guard.runOrAsk([this] { m_session.leave(); }, kExitUnsaved)) {
        // Ignored when the user does not agree to go without saving, so the window stays open.
        e->ignore();
        return;
    }
    e->accept();
    endProgram();
}
