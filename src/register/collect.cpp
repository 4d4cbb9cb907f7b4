/*
 * Builds and runs the register's main window: a header band with the entry number, an Add label
 * and the loan status; a stack of two pages (details and loan) whose fields are bound to columns
 * of a BoundDataSource; a bottom bar for stepping through entries and switching tabs; and the
 * menus. After construction, startUp runs the startup dialog and openRegister points the data
 * source at the register file, ordered by title. m_fields maps lower-case column names to widgets
 * from both pages; lookups, the shortcut filter and AddDoc all go through it. Each row load calls
 * rowArrived. Database work goes through guarded, which turns a DbError into a message. Losing
 * activation and closing both write the current entry.
 */
#include "register/collect.h"
#include "app/about.h"
#include "app/help.h"
#include "app/keyfilters.h"
#include "app/messages.h"
#include "app/runstate.h"
#include "app/startup.h"
#include "app/waitcursor.h"
#include "calendar/datecodec.h"
#include "calendar/frmcal.h"
#include "db/bounddatasource.h"
#include "register/adddoc.h"
#include "register/docviewer.h"
#include "register/documents.h"
#include "register/loanpage.h"
#include "register/objects/objectwindow.h"
#include "register/registerwidgets.h"
#include "register/weblink.h"
#include "setup/user.h"
#include "users/gates.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace RegisterWidgets;

namespace {

// Caption for every message box this window raises.
const QString kTitle = QStringLiteral("Pellory Manager");

// The band across the top: dark grey, with the header picture stretched
// over it when there is one.
class HeaderBand : public QWidget {
public:
    explicit HeaderBand(QWidget *parent) : QWidget(parent) {}
    // Repaints at once, so a picture set after the window is shown appears without waiting for
    // another paint.
    void setPicture(const QPixmap &p) { m_picture = p; update(); }

protected:
    // Fills with grey first, so with a null picture the band is still solid. The picture is
    // stretched to the band's whole rectangle, so its aspect ratio is not kept.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x40, 0x40, 0x40));
        if (!m_picture.isNull())
            p.drawPixmap(rect(), m_picture);
    }

private:
    QPixmap m_picture;
};

// The transparent background lets the band's own painting show behind the white bold text. The
// caller's horizontal alignment is always combined with vertical centring.
QLabel *headerText(const QString &text, QWidget *parent, Qt::Alignment align)
{
    auto *l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPointSize(11);
    f.setBold(true);
    l->setFont(f);
    l->setAlignment(align | Qt::AlignVCenter);
    l->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    return l;
}

} // namespace

// Order matters here: buildHeader creates m_number and m_status, which are bound and mapped below.
// The details and loan pages must fill m_fields before the Date_Issue, On_Loan_To_Date and
// On_Loan_To_Name lookups, and before the event filter is installed on every field. rowArrived and
// updateLoanStatus run last, once every widget they touch exists.
Collect::Collect(RunState &state, Messages &messages, QWidget *parent)
    : QMainWindow(parent), m_state(state), m_messages(messages),
      m_source(new BoundDataSource(this))
{
    setObjectName(QStringLiteral("Collect"));
    setWindowTitle(QStringLiteral("Pellory"));
    // Fixed size: no maximise box.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHeader());

    m_pages = new QStackedWidget(central);
    m_details = buildDetailsPage();
    m_loan = new LoanPage(m_source, m_pages);
    // Copies the loan page's column-to-widget map into m_fields, so lineEdit and field can find a
    // column on either page.
    for (auto it = m_loan->fields().cbegin(); it != m_loan->fields().cend(); ++it)
        m_fields.insert(it.key(), it.value());
    m_pages->addWidget(m_details);
    m_pages->addWidget(m_loan);
    layout->addWidget(m_pages, 1);
    layout->addWidget(buildBottomBar());
    setCentralWidget(central);
    // setup() runs this only when it is set and otherwise reports the window as not available.
    // openPickList gets the same check in pick().
    openSetup = [this] { openSetupWindow(m_state, m_messages, this); };

    // The hidden marker: written by adding and by paste, shown nowhere.
    auto *marker = new QLineEdit(central);
    // Its key below is lower case, like every other key in m_fields, while the bound column keeps
    // its mixed case.
    marker->setObjectName(QStringLiteral("Vorne"));
    marker->setVisible(false);
    marker->setFocusPolicy(Qt::NoFocus);
    KeyFilters::DiscardAllKeys::install(marker);
    m_source->bind(marker, QStringLiteral("Vorne"));
    m_fields.insert(QStringLiteral("vorne"), marker);

    // The status is stored with the entry; the number is shown as read.
    m_source->bind(m_status, QStringLiteral("On_Loan"));
    m_fields.insert(QStringLiteral("id"), m_number);
    m_fields.insert(QStringLiteral("on_loan"), m_status);

    // The Issued and Loaned Date fields take their dates from the calendar only.
    for (const char *column : {"Date_Issue", "On_Loan_To_Date"}) {
        QLineEdit *e = lineEdit(QString::fromLatin1(column));
        KeyFilters::DiscardAllKeys::install(e);
        KeyFilters::OnClick::install(e, [this] { dateFieldClicked(); });
    }
    // Registers the loan page's two calendar buttons, so calendarButton finds all three keys
    // (DATE1 is added on the details page) and rowArrived enables or disables them with the other
    // row buttons.
    for (const QString &key : {QStringLiteral("DATE2"), QStringLiteral("DATE3")}) {
        m_calendarButtons.insert(key, m_loan->calendarButton(key));
        m_rowButtons << m_loan->calendarButton(key);
    }
    // The loan page reports which calendar key it wants, and openCalendar stores it in DateTarget
    // before the dialog opens.
    connect(m_loan, &LoanPage::calendarRequested, this, &Collect::openCalendar);
    // Hidden loan fields that have a parent are left out of m_editable, so rowArrived does not
    // switch them between read-only and editable.
    for (QWidget *w : m_loan->fields()) {
        if (w->isVisibleTo(m_loan) || !w->parentWidget())
            m_editable << w;
    }

    // The filter loop below covers only widgets already in m_fields. A field added after this
    // point would not get the menu-shortcut priority.
    buildMenus();
    // Menu shortcuts win over a field's own use of the same keys.
    for (QWidget *w : m_fields)
        w->installEventFilter(this);

    // Keeps the header status in step with the borrower name as it is typed, not only when a row
    // loads.
    connect(lineEdit(QStringLiteral("On_Loan_To_Name")), &QLineEdit::textChanged,
            this, &Collect::updateLoanStatus);
    connect(m_source, &BoundDataSource::rowLoaded, this, &Collect::rowArrived);

    // Starts with the Details tab styled as active. With no register open yet, rowArrived finds no
    // row, so every field starts read-only.
    setTabStyles(true);
    updateLoanStatus();
    rowArrived();
    // Fixed size, taken from the laid-out contents whenever they are measured
    // (styles and fonts are only final once the window is shown).
    QMainWindow::layout()->setSizeConstraint(QLayout::SetFixedSize);
}

Collect::~Collect() = default;

// qobject_cast gives nullptr when the column maps to a widget of another type. Callers here
// dereference the result directly, so their columns must be line edits in m_fields.
QLineEdit *Collect::lineEdit(const QString &column) const
{
    return qobject_cast<QLineEdit *>(field(column));
}

// Same as lineEdit, for the multi-line fields. The viewer button relies on Document_Description
// and Document_Contents_Summary being QPlainTextEdit.
QPlainTextEdit *Collect::textEdit(const QString &column) const
{
    return qobject_cast<QPlainTextEdit *>(field(column));
}

QWidget *Collect::loanPage() const
{
    return m_loan;
}

bool Collect::loanPageShown() const
{
    // True only while the loan page is on top of the stack.
    return m_pages->currentWidget() == m_loan;
}

QToolButton *Collect::calendarButton(const QString &key) const
{
    // Keys are DATE1, DATE2 and DATE3. Any other key gives a null button.
    return m_calendarButtons.value(key);
}

// Goes through the column that the pickButton lambda recorded. For example, "Box_Text16" gives
// Document_Type's field. An unknown key gives an empty column and so nullptr.
QWidget *Collect::pickTargetField(const QString &key) const
{
    const QString column = m_pickColumns.value(key);
    return column.isEmpty() ? nullptr : field(column);
}

// Matches the texts exactly, ampersands included, for example action("&Controls", "&Add entry").
// Only one menu level is searched, and the first match wins. Returns nullptr when nothing matches.
QAction *Collect::action(const QString &menu, const QString &caption) const
{
    for (QAction *m : menuBar()->actions()) {
        if (m->text() != menu || !m->menu())
            continue;
        for (QAction *a : m->menu()->actions()) {
            if (a->text() == caption)
                return a;
        }
    }
    return nullptr;
}

// Three columns with equal stretch keep the Add label centred whatever the width of the number and
// the status. m_header is kept so openRegister can hand the band its picture.
QWidget *Collect::buildHeader()
{
    auto *band = new HeaderBand(this);
    m_header = band;
    band->setObjectName(QStringLiteral("HeaderBand"));
    band->setFixedHeight(40);
    auto *row = new QGridLayout(band);
    row->setContentsMargins(12, 2, 12, 2);
    m_number = headerText(QString(), band, Qt::AlignLeft);
    m_number->setAccessibleName(QStringLiteral("Entry number"));
    m_add = headerText(QStringLiteral("Add"), band, Qt::AlignHCenter);
    m_add->setCursor(Qt::PointingHandCursor);
    m_add->setToolTip(QStringLiteral("Add an entry"));
    m_add->setAccessibleName(QStringLiteral("Add"));
    // The label acts as a button: a click opens the same dialog as Ctrl+A.
    KeyFilters::OnClick::install(m_add, [this] { addEntry(); });
    m_status = headerText(QString(), band, Qt::AlignRight);
    m_status->setAccessibleName(QStringLiteral("Loan status"));
    row->addWidget(m_number, 0, 0);
    row->addWidget(m_add, 0, 1);
    row->addWidget(m_status, 0, 2);
    row->setColumnStretch(0, 1);
    row->setColumnStretch(1, 1);
    row->setColumnStretch(2, 1);
    return band;
}

// Lays out a nine-column grid as three groups of label, field and button. Group g uses columns
// g*3, g*3+1 and g*3+2; for example, g=1 puts the label in column 3, the field in 4 and a pick
// button in 5. Each bound field is mapped under its lower-case column name and added to
// m_editable.
QWidget *Collect::buildDetailsPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("DetailsPage"));
    stylePage(page);
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setHorizontalSpacing(5);
    grid->setVerticalSpacing(5);

    auto bindLine = [&](const QString &column, const QString &text) {
        QLineEdit *e = lineField(column, text, page);
        m_source->bind(e, column);
        m_fields.insert(column.toLower(), e);
        m_editable << e;
        return e;
    };
    auto bindText = [&](const QString &column, const QString &text, int lines) {
        QPlainTextEdit *e = textField(column, text, page, lines);
        m_source->bind(e, column);
        m_fields.insert(column.toLower(), e);
        m_editable << e;
        return e;
    };
    // The button goes into m_rowButtons, so it is disabled whenever there is no row to write a
    // pick into. The captured key reaches pick and, through m_pickColumns, pickTargetField.
    auto pickButton = [&](const QString &key, const QString &column, int row, int col) {
        QToolButton *b = pictureButton(Picture::Pick, QStringLiteral("Pick from the list"), page);
        grid->addWidget(b, row, col);
        m_pickButtons.insert(key, b);
        m_pickColumns.insert(key, column);
        m_rowButtons << b;
        connect(b, &QToolButton::clicked, this, [this, key] { pick(key); });
    };
    // One label, field and optional pick button in column group g (0..2).
    auto cell = [&](const QString &text, const QString &column, int row, int g,
                    const QString &pickKey = QString(), bool underlined = false) {
        grid->addWidget(label(text, page, underlined), row, g * 3);
        QLineEdit *e = bindLine(column, text);
        grid->addWidget(e, row, g * 3 + 1);
        if (!pickKey.isEmpty())
            pickButton(pickKey, column, row, g * 3 + 2);
        return e;
    };
    // Labels beside multi-line fields sit at the top right and wrap. rows lets one label span
    // several grid rows.
    auto topLabel = [&](const QString &text, int row, int col, int rows = 1) {
        QLabel *l = label(text, page);
        l->setAlignment(Qt::AlignRight | Qt::AlignTop);
        l->setWordWrap(true);
        grid->addWidget(l, row, col, rows, 1);
        return l;
    };

    // Row 1: the title and the viewer.
    grid->addWidget(label(QStringLiteral("Document Title"), page, true), 0, 0);
    // The title spans columns 1 to 7, leaving column 8 for the viewer button.
    grid->addWidget(bindLine(QStringLiteral("Document_Title"), QStringLiteral("Document Title")), 0, 1, 1, 7);
    m_viewer = pictureButton(Picture::Viewer, QStringLiteral("View Document Information"), page);
    // The fields are read when the button is clicked, so the description and summary widgets
    // created later in this function exist by then.
    connect(m_viewer, &QToolButton::clicked, this, [this] {
        openDocViewer(this, lineEdit(QStringLiteral("Document_Title"))->text(),
                      textEdit(QStringLiteral("Document_Description"))->toPlainText(),
                      textEdit(QStringLiteral("Document_Contents_Summary"))->toPlainText());
    });
    grid->addWidget(m_viewer, 0, 8);

    // The underlined labels (title, type, file number, reference number and criticality) are the
    // five fields that AddDoc asks for.
    cell(QStringLiteral("Document Type"), QStringLiteral("Document_Type"), 1, 0, QStringLiteral("Box_Text16"), true);
    cell(QStringLiteral("Doc. File Number"), QStringLiteral("Document_File_Number"), 1, 1, {}, true);
    cell(QStringLiteral("Database Ref. Number"), QStringLiteral("Database_Reference_Number"), 1, 2, {}, true);

    cell(QStringLiteral("Document Code ISBN No"), QStringLiteral("Document_Code_ISBN"), 2, 0);
    cell(QStringLiteral("Author"), QStringLiteral("Author"), 2, 1, QStringLiteral("Box_Text7"));
    // One label of two lines beside the web site and the revision.
    auto *webLabel = new QWidget(page);
    // The two stacked labels are one widget, so its accessible name covers both lines.
    webLabel->setAccessibleName(QStringLiteral("Web Site      Revision"));
    auto *webLines = new QVBoxLayout(webLabel);
    webLines->setContentsMargins(0, 0, 0, 0);
    // Using the grid's own spacing lines the two labels up with rows 2 and 3 of the span.
    webLines->setSpacing(grid->verticalSpacing());
    webLines->addWidget(label(QStringLiteral("Web Site"), webLabel), 1);
    webLines->addWidget(label(QStringLiteral("Revision"), webLabel), 1);
    grid->addWidget(webLabel, 2, 6, 2, 1);
    QLineEdit *web = bindLine(QStringLiteral("WebSite"), QStringLiteral("Web Site"));
    web->setToolTip(QStringLiteral("Type the site without http:// in front, for example www.example.com"));
    grid->addWidget(web, 2, 7);
    m_web = pictureButton(Picture::Web, QStringLiteral("Go To Web Site"), page);
    connect(m_web, &QToolButton::clicked, this, [this] {
        WebLink::open(m_state, m_messages, this, lineEdit(QStringLiteral("WebSite"))->text());
    });
    grid->addWidget(m_web, 2, 8);

    cell(QStringLiteral("Issue/Edition"), QStringLiteral("Issue_Edition"), 3, 0);
    // The Issued field takes group 1's button slot, column 5, for its calendar button rather than
    // a pick button.
    QLineEdit *issued = cell(QStringLiteral("Issued"), QStringLiteral("Date_Issue"), 3, 1);
    issued->setToolTip(QStringLiteral("Use the calendar button to add or remove the date"));
    QToolButton *cal = pictureButton(Picture::Calendar, QStringLiteral("Calendar"), page);
    connect(cal, &QToolButton::clicked, this, [this] { openCalendar(QStringLiteral("DATE1")); });
    grid->addWidget(cal, 3, 5);
    m_calendarButtons.insert(QStringLiteral("DATE1"), cal);
    m_rowButtons << cal;
    // Revision sits in row 3, beside the second line of the Web Site / Revision label.
    grid->addWidget(bindLine(QStringLiteral("Revision"), QStringLiteral("Revision")), 3, 7);

    cell(QStringLiteral("Doc.  Criticality"), QStringLiteral("Document_Criticality"), 4, 0,
         QStringLiteral("Box_Text17"), true);
    cell(QStringLiteral("Location"), QStringLiteral("Location_Building"), 4, 1, QStringLiteral("Box_Text15"));
    cell(QStringLiteral("Office / Dept."), QStringLiteral("Office_Department"), 4, 2, QStringLiteral("Box_Text18"));

    cell(QStringLiteral("Work Station /File"), QStringLiteral("Work_Station_File"), 5, 0, QStringLiteral("Box_Text6"));
    cell(QStringLiteral("Owner"), QStringLiteral("Owner"), 5, 1, QStringLiteral("Box_Text19"));
    cell(QStringLiteral("Job Title"), QStringLiteral("Job_Title"), 5, 2, QStringLiteral("Box_Text9"));

    topLabel(QStringLiteral("Document Description"), 6, 0);
    grid->addWidget(bindText(QStringLiteral("Document_Description"), QStringLiteral("Document Description"), 4),
                    6, 1, 1, 2);
    topLabel(QStringLiteral("Document  Content Summary"), 6, 3);
    grid->addWidget(bindText(QStringLiteral("Document_Contents_Summary"), QStringLiteral("Document  Content Summary"), 4),
                    6, 4, 1, 5);

    cell(QStringLiteral("Reviewer"), QStringLiteral("Reviewer"), 7, 0, QStringLiteral("Box_Text13"));
    topLabel(QStringLiteral("Reviewers Comments"), 7, 3, 2);
    QPlainTextEdit *comments = bindText(QStringLiteral("Reviewer_Comments"), QStringLiteral("Reviewers Comments"), 3);
    // As tall as the two rows it stands beside.
    comments->setFixedHeight(2 * m_fields.value(QStringLiteral("document_title"))->sizeHint().height()
                             + grid->verticalSpacing());
    grid->addWidget(comments, 7, 4, 2, 5);
    cell(QStringLiteral("Issuing Authority"), QStringLiteral("Issuing_Authority"), 8, 0, QStringLiteral("Box_Text20"));

    topLabel(QStringLiteral("Distribution"), 9, 0);
    grid->addWidget(bindText(QStringLiteral("Distribution"), QStringLiteral("Distribution"), 3), 9, 1);
    pickButton(QStringLiteral("Box_Text39"), QStringLiteral("Distribution"), 9, 2);
    // A fixed size and top alignment stop this button from stretching to the height of the
    // three-line field beside it.
    m_pickButtons.value(QStringLiteral("Box_Text39"))->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // itemAtPosition(9, 2) is the layout item that pickButton has just added.
    grid->itemAtPosition(9, 2)->setAlignment(Qt::AlignTop);
    topLabel(QStringLiteral("Project Applicability"), 9, 3);
    grid->addWidget(bindText(QStringLiteral("Project_Applicability"), QStringLiteral("Project Applicability"), 3),
                    9, 4, 1, 5);

    grid->addWidget(label(QStringLiteral("Keywords"), page), 10, 0);
    grid->addWidget(bindLine(QStringLiteral("KeyWords"), QStringLiteral("Keywords")), 10, 1, 1, 7);
    pickButton(QStringLiteral("Box_Text10"), QStringLiteral("KeyWords"), 10, 8);

    // The date's sortable twin: never shown, written only by the calendar.
    QLineEdit *twin = lineField(QStringLiteral("Date_Issue_"), QStringLiteral("Date_Issue_"), page);
    twin->setVisible(false);
    twin->setFocusPolicy(Qt::NoFocus);
    KeyFilters::DiscardAllKeys::install(twin);
    m_source->bind(twin, QStringLiteral("Date_Issue_"));
    m_fields.insert(QStringLiteral("date_issue_"), twin);

    // Only the field columns of the three groups stretch, equally, each at least 150 pixels wide.
    // Label and button columns keep their natural width.
    for (int c : {1, 4, 7}) {
        grid->setColumnStretch(c, 1);
        grid->setColumnMinimumWidth(c, 150);
    }
    return page;
}

// Previous and the two tabs sit on the left, and a stretch pushes Next to the far right.
QWidget *Collect::buildBottomBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("BottomBar"));
    stylePage(bar);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(6, 2, 6, 4);
    row->setSpacing(4);
    m_previous = pictureButton(Picture::Previous, QStringLiteral("Previous entry"), bar);
    m_next = pictureButton(Picture::Next, QStringLiteral("Next entry"), bar);
    m_previous->setIconSize(QSize(20, 20));
    m_next->setIconSize(QSize(20, 20));
    connect(m_previous, &QToolButton::clicked, this, &Collect::previousEntry);
    connect(m_next, &QToolButton::clicked, this, &Collect::nextEntry);

    auto tab = [&](const QString &text) {
        auto *l = new QLabel(text, bar);
        l->setAlignment(Qt::AlignCenter);
        l->setCursor(Qt::PointingHandCursor);
        l->setAccessibleName(text);
        QFont f = l->font();
        f.setPointSize(9);
        l->setFont(f);
        // Leaves room for the bold active style. A text 40 pixels wide gives a minimum of 40*2+24
        // = 104 pixels.
        l->setMinimumWidth(QFontMetrics(f).horizontalAdvance(text) * 2 + 24);
        return l;
    };
    m_detailsTab = tab(QStringLiteral("Details"));
    m_loanTab = tab(QStringLiteral("Loan"));
    KeyFilters::OnClick::install(m_detailsTab, [this] { showDetails(); });
    KeyFilters::OnClick::install(m_loanTab, [this] { showLoan(); });

    row->addWidget(m_previous);
    row->addSpacing(12);
    row->addWidget(m_detailsTab);
    row->addWidget(m_loanTab);
    row->addStretch(1);
    row->addWidget(m_next);
    return bar;
}

// Each tab keeps its own background colour in both states. Only the text colour and weight show
// which one is active: white and bold for the active tab, light grey and normal for the other.
void Collect::setTabStyles(bool details)
{
    auto style = [](QLabel *l, const char *ground, bool active) {
        l->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; font-weight: %3;"
                                        " border-bottom-left-radius: 8px; border-bottom-right-radius: 8px;"
                                        " padding: 3px 10px 4px 10px; }")
                             .arg(QLatin1String(ground), active ? QStringLiteral("white") : QStringLiteral("#d0d0d0"),
                                  active ? QStringLiteral("bold") : QStringLiteral("normal")));
    };
    style(m_detailsTab, "#8b0000", details);
    style(m_loanTab, "#6b6b00", !details);
}

// add sets a shortcut only for a non-empty key. It records that key in m_shortcuts for eventFilter
// and connects any callable. later(what) builds a callable that only reports the feature as not
// available.
void Collect::buildMenus()
{
    auto add = [this](QMenu *menu, const QString &text, const QKeySequence &key, auto slot) {
        QAction *a = menu->addAction(text);
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WindowShortcut);
            m_shortcuts << key;
        }
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    auto later = [this](const QString &what) { return [this, what] { notAvailable(what); }; };

    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    add(file, QStringLiteral("&Details Tab"), QKeySequence(Qt::Key_F2), [this] { showDetails(); });
    add(file, QStringLiteral("&Loan Tab"), QKeySequence(Qt::Key_F3), [this] { showLoan(); });
    file->addSeparator();
    add(file, QStringLiteral("&Objects (Pictures / Sounds etc.)"), QKeySequence(Qt::Key_F4),
        [this] { openObjectWindow(m_state, m_messages, this, m_number->text()); });
    file->addSeparator();
    add(file, QStringLiteral("&Print/View Reports"), QKeySequence(Qt::Key_F11),
        later(QStringLiteral("Printing and viewing reports")));
    file->addSeparator();
    // Ctrl+A, Ctrl+D, Ctrl+E and similar keys also have meanings inside line edits. This is why
    // every key is recorded for eventFilter.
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
    add(edit, QStringLiteral("&Options"), QKeySequence(), later(QStringLiteral("Copy and paste of entries")));
    edit->addSeparator();
    add(edit, QStringLiteral("&Copy Entry"), QKeySequence(), later(QStringLiteral("Copy and paste of entries")));
    edit->addSeparator();
    add(edit, QStringLiteral("&Paste Entry"), QKeySequence(), later(QStringLiteral("Copy and paste of entries")));

    QMenu *search = menuBar()->addMenu(QStringLiteral("&Search"));
    add(search, QStringLiteral("&Options"), QKeySequence(Qt::CTRL | Qt::Key_O), later(QStringLiteral("Search")));
    search->addSeparator();
    add(search, QStringLiteral("&Previous Entry"), QKeySequence(Qt::Key_F8), later(QStringLiteral("Search")));
    add(search, QStringLiteral("&Next Entry"), QKeySequence(Qt::Key_F9), later(QStringLiteral("Search")));
    search->addSeparator();
    add(search, QStringLiteral("&Goto"), QKeySequence(Qt::CTRL | Qt::Key_G), later(QStringLiteral("Goto")));

    QMenu *tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    add(tools, QStringLiteral("&Setup"), QKeySequence(Qt::CTRL | Qt::Key_S), [this] { setup(); });
    tools->addSeparator();
    add(tools, QStringLiteral("&Number of Entries"), QKeySequence(), [this] { countEntries(); });
    tools->addSeparator();
    add(tools, QStringLiteral("&Change Entry Order"), QKeySequence(), later(QStringLiteral("Changing the entry order")));
    add(tools, QStringLiteral("&Update Entry Order"), QKeySequence(Qt::CTRL | Qt::Key_U),
        later(QStringLiteral("Updating the entry order")));

    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    add(help, QStringLiteral("&Contents ..."), QKeySequence(Qt::Key_F1), [this] { showHelpContents(); });
    help->addSeparator();
    add(help, QStringLiteral("&How to Use Help"), QKeySequence(), [this] { showHelpOnHelp(); });
    help->addSeparator();
    add(help, QStringLiteral("&About"), QKeySequence(), [this] { showAbout(); });
}

// Qt sends ShortcutOverride to the focused widget before any shortcut fires. A line edit accepts
// it for keys such as Ctrl+A, which would otherwise keep the menu action from triggering. The
// lookup compares the whole combination, modifiers included, so F2 and Ctrl+F2 are different keys.
bool Collect::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::ShortcutOverride) {
        auto *k = static_cast<QKeyEvent *>(e);
        const QKeySequence pressed(k->keyCombination());
        if (m_shortcuts.contains(pressed)) {
            // Let the menu command have the key, not the field.
            e->ignore();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

// The message box is parented to the given widget, so it can appear over a dialog. Without a
// parent it uses this window.
void Collect::notAvailable(const QString &what, QWidget *parent)
{
    m_messages.inform(QStringLiteral("%1 is not available yet in this version of Pellory.").arg(what),
                      kTitle, parent ? parent : this);
}

// The text comes from LoanStatus for the borrower's name. An entry on loan shows yellow, otherwise
// white.
void Collect::updateLoanStatus()
{
    const QString name = lineEdit(QStringLiteral("On_Loan_To_Name"))->text();
    m_status->setText(LoanStatus::forName(name));
    m_status->setStyleSheet(LoanStatus::isOnLoan(name)
                                ? QStringLiteral("color: yellow; background: transparent;")
                                : QStringLiteral("color: white; background: transparent;"));
}

// While adding, haveRow is true even if the recordset has no current row, so the new entry can be
// typed into. The number stays empty until the row has an ID. For example, an empty register gives
// no current row: every field becomes read-only and every row button is disabled.
void Collect::rowArrived()
{
    updateLoanStatus();
    RecordSet *rs = m_source->recordset();
    const bool adding = m_source->isAdding();
    const bool haveRow = adding || (rs && rs->hasCurrent());
    m_number->setText(haveRow && !adding ? rs->value(QStringLiteral("ID")) : QString());
    // Without an entry there is nowhere to keep typed text: lock the fields
    // until an entry is added.
    for (QWidget *w : m_editable) {
        if (auto *e = qobject_cast<QLineEdit *>(w))
            e->setReadOnly(!haveRow);
        else if (auto *t = qobject_cast<QPlainTextEdit *>(w))
            t->setReadOnly(!haveRow);
    }
    for (QWidget *b : m_rowButtons)
        b->setEnabled(haveRow);
}

// m_ended records that the startup dialog ended the program, even though nothing has been closed
// yet.
bool Collect::startUp()
{
    Startup startup(m_state, m_messages, this);
    if (startup.run() == Startup::Result::EndProgram) {
        m_ended = true;
        return false;
    }
    return openRegister();
}

// The WaitCursor is still alive when an error is reported, so the cursor is restored by hand
// before the stop message. OrderField is set only after the title-ordered query opens, so it
// matches the order actually in use.
bool Collect::openRegister()
{
    // The header picture is decoration: without it the band stays plain.
    QPixmap picture(m_state.programFile(QStringLiteral("Binder32.bmp")));
    m_hasPicture = !picture.isNull();
    static_cast<HeaderBand *>(m_header)->setPicture(picture);
    WaitCursor wait;
    m_source->setDatabaseName(m_state.dataFile(QString::fromLatin1(Documents::registerFile())));
    try {
        m_source->setRecordSource(Documents::titleOrderQuery());
        m_source->refresh();
        m_source->moveFirst();
    } catch (const DbError &e) {
        restoreNormalCursor();
        m_messages.stop(QStringLiteral("The register cannot be opened. %1").arg(e.message()), kTitle, this);
        return false;
    }
    m_state.OrderField = QStringLiteral("Document_Title");
    showDetails();
    return true;
}

// Only DbError is caught, and any other exception passes through. The cursor is restored first
// because callers hold a WaitCursor until they return.
bool Collect::guarded(const std::function<void()> &work)
{
    try {
        work();
        return true;
    } catch (const DbError &e) {
        restoreNormalCursor();
        m_messages.inform(QStringLiteral("The register could not be updated. %1").arg(e.message()), kTitle, this);
        return false;
    }
}

bool Collect::saveEntry()
{
    return guarded([this] { m_source->saveBoundFields(); });
}

void Collect::firstEntry()
{
    WaitCursor wait;
    guarded([this] { m_source->moveFirst(); });
}

void Collect::lastEntry()
{
    WaitCursor wait;
    guarded([this] { m_source->moveLast(); });
}

// Moving past the last row sets eof, so the step is undone to keep a real entry current before the
// message appears.
void Collect::nextEntry()
{
    WaitCursor wait;
    guarded([this] {
        m_source->moveNext();
        if (m_source->eof()) {
            m_source->movePrevious();
            restoreNormalCursor();
            m_messages.inform(QStringLiteral("No Further Entries"), kTitle, this);
        }
    });
}

// Mirrors nextEntry: stepping back from the first row sets bof, so it steps forward again.
void Collect::previousEntry()
{
    WaitCursor wait;
    guarded([this] {
        m_source->movePrevious();
        if (m_source->bof()) {
            m_source->moveNext();
            restoreNormalCursor();
            m_messages.inform(QStringLiteral("No Previous Entries"), kTitle, this);
        }
    });
}

// The Details tab has no gate, and focus goes to the file number field each time.
void Collect::showDetails()
{
    m_pages->setCurrentWidget(m_details);
    setTabStyles(true);
    lineEdit(QStringLiteral("Document_File_Number"))->setFocus(Qt::OtherFocusReason);
}

// Returns false without changing the page when the gate refuses. Otherwise focus moves to the
// borrower's name.
bool Collect::showLoan()
{
    if (!Gates::pass(m_state, m_messages, Gates::Command::LoanTab, this))
        return false;
    m_pages->setCurrentWidget(m_loan);
    setTabStyles(false);
    m_loan->nameField()->setFocus(Qt::OtherFocusReason);
    return true;
}

// The count is read after moving to the last entry. Afterwards the window returns to the first
// entry rather than to the one being viewed. If moving to the last entry fails, no count is shown.
void Collect::countEntries()
{
    WaitCursor wait;
    if (!guarded([this] { m_source->moveLast(); }))
        return;
    restoreNormalCursor();
    m_messages.inform(QStringLiteral("Number of entries  ") + QString::number(m_source->recordCount()),
                      kTitle, this);
    guarded([this] { m_source->moveFirst(); });
}

void Collect::addEntry()
{
    // Modal: AddDoc works through this window's fields and returns only when it closes.
    AddDoc dialog(*this);
    dialog.exec();
}

// The gate, the one-entry limit and the confirmation all come before any change. Edits are saved
// before the delete, and the first entry is saved again after moving to it.
void Collect::deleteEntry()
{
    if (!Gates::pass(m_state, m_messages, Gates::Command::DeleteEntry, this))
        return;
    if (m_source->recordCount() <= 1) {
        m_messages.inform(QStringLiteral("Last record cannot be deleted - change details"), kTitle, this);
        return;
    }
    if (!m_messages.confirm(QStringLiteral("Delete current entry"), kTitle, this))
        return;
    WaitCursor wait;
    guarded([this] {
        m_source->saveBoundFields();
        m_source->deleteCurrent();
        m_source->moveFirst();
        m_source->saveBoundFields();
    });
    // Whatever happened, show a real entry again.
    if (!m_source->recordset() || !m_source->recordset()->hasCurrent())
        guarded([this] { m_source->moveFirst(); });
}

void Collect::setup()
{
    if (!Gates::pass(m_state, m_messages, Gates::Command::Setup, this))
        return;
    if (openSetup)
        openSetup();
    else
        notAvailable(QStringLiteral("The setup window"));
}

void Collect::pick(const QString &key)
{
    // PickTarget, stored in the shared state, tells the pick list which key, and so which column
    // through pickTargetField, to fill.
    m_state.PickTarget = key;
    if (openPickList)
        openPickList(this);
    else
        notAvailable(QStringLiteral("The pick list"));
}

void Collect::openCalendar(const QString &key)
{
    // DateTarget tells the calendar which date to set. The lookup passed in lets it write straight
    // into this window's line edits by column name.
    m_state.DateTarget = key;
    frmcal dialog(m_state, [this](const QString &column) { return lineEdit(column); }, this);
    dialog.exec();
}

void Collect::dateFieldClicked()
{
    m_messages.inform(QStringLiteral("Use The Calendar button oposite to add or remove dates."), kTitle, this);
}

void Collect::showHelpPage(const QString &page)
{
    // One help window is created on first use and reused for every later page.
    if (!m_help)
        m_help = new HelpWindow(m_state, this);
    m_help->showPage(page);
}

void Collect::showHelpContents()
{
    showHelpPage(Help::contentsPage());
}

void Collect::showHelpOnHelp()
{
    showHelpPage(Help::helpOnHelpPage());
}

void Collect::showAbout()
{
    About about(this);
    about.exec();
}

// m_closing is set before close(), so closeEvent accepts at once and changeEvent skips the save
// that deactivation would cause. ended is emitted only after the window and any help window are
// closed.
void Collect::endProgram()
{
    m_ended = true;
    m_closing = true;
    if (m_help)
        m_help->close();
    close();
    emit ended();
}

// Each step can stop the exit: a refusal, a failed save or a failed move to the first entry leaves
// the window open.
void Collect::exitProgram()
{
    if (!m_messages.confirm(QStringLiteral("Exit Pellory"), kTitle, this))
        return;
    if (!saveEntry())
        return;
    if (!guarded([this] { m_source->moveFirst(); }))
        return;
    endProgram();
}

// While the program is not ending, losing activation saves the current entry, for example when a
// modal dialog or another window takes focus. Regaining activation only restores the normal
// cursor.
void Collect::changeEvent(QEvent *e)
{
    QMainWindow::changeEvent(e);
    if (e->type() != QEvent::ActivationChange || m_closing)
        return;
    if (isActiveWindow())
        restoreNormalCursor();
    else
        saveEntry();
}

// When endProgram started the close, the event is accepted as it is. A close from the title bar
// first moves to the first entry and stays open if that fails.
void Collect::closeEvent(QCloseEvent *e)
{
    if (m_closing) {
        e->accept();
        return;
    }
    // The close box: leave for the first entry (which saves the edits) and end.
    if (!guarded([this] { m_source->moveFirst(); })) {
        e->ignore();
        return;
    }
    e->accept();
    endProgram();
}
