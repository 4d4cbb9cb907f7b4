// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/lookup/lookupeditor.h"
#include "gui/common/keyfilters.h"
#include "gui/common/windowgeometry.h"
#include "data/settings/messages.h"
#include "gui/common/placement.h"
#include "data/settings/runstate.h"
#include "gui/common/waitcursor.h"
#include "data/db/catalog.h"
#include "gui/common/widgetkit.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

using namespace WidgetKit;

// Builds the text under the Data field from the longest value allowed, e.g. 50 gives "50 (Maximum
// Characters Allowed)"; the constructor reuses the same text as the label's accessible name and as
// the Data field's accessible description.
QString LookupEditor::limitText(int maxLength)
{
    return QString::number(maxLength) + QStringLiteral(" (Maximum Characters Allowed)");
}

// Builds the menus, tool bar and fields, and binds the fields to the session's data source, but
// opens no entries: openEntries or exec does that, and until then the fields follow whatever
// rowArrived finds.
LookupEditor::LookupEditor(RunState &state, Messages &messages, const RecordSource &source,
                           const QString &pickListTitle, QWidget *parent)
    : QDialog(parent), m_state(state), m_messages(messages), m_session(state, messages),
      m_guard(messages, this, Title::manager()), m_source(source)
{
    setObjectName(QStringLiteral("EDITOR"));
    setWindowTitle(pickListTitle + QStringLiteral(" Editor"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint
                   | Qt::CustomizeWindowHint);
    stylePage(this);
    m_session.setDialogParent(this);
    // The guard is given its lead text and the session's recover here, before any command runs
    // through it.
    m_guard.leadText = QStringLiteral("The list could not be updated.");
    m_guard.recover = [this] { m_session.recover(); };

    // Menus.
    m_menuBar = new QMenuBar(this);
    // Each menu command gets a shortcut that works anywhere in the editor window. The tool bar
    // loop below finds these actions again through findChildren, so they must exist before it
    // runs.
    auto add = [this](QMenu *menu, const QString &text, const QKeySequence &key, void (LookupEditor::*slot)()) {
        QAction *a = menu->addAction(text);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    QMenu *file = m_menuBar->addMenu(QStringLiteral("&File"));
    add(file, QStringLiteral("&Close"), QKeySequence(Qt::CTRL | Qt::Key_E), &LookupEditor::closeEditor);
    QMenu *controls = m_menuBar->addMenu(QStringLiteral("&Controls"));
    add(controls, QStringLiteral("&Add a Entry"), QKeySequence(Qt::CTRL | Qt::Key_A), &LookupEditor::addEntry);
    controls->addSeparator();
    add(controls, QStringLiteral("&First Entry"), QKeySequence(Qt::CTRL | Qt::Key_F), &LookupEditor::firstEntry);
    add(controls, QStringLiteral("&Previous Entry"), QKeySequence(Qt::CTRL | Qt::Key_P), &LookupEditor::previousEntry);
    add(controls, QStringLiteral("&Next Entry"), QKeySequence(Qt::CTRL | Qt::Key_N), &LookupEditor::nextEntry);
    add(controls, QStringLiteral("&Last Entry"), QKeySequence(Qt::CTRL | Qt::Key_L), &LookupEditor::lastEntry);
    controls->addSeparator();
    add(controls, QStringLiteral("&Delete Entry"), QKeySequence(Qt::CTRL | Qt::Key_D), &LookupEditor::deleteEntry);

    // The tool bar: Close alone at the left, then the entry commands.
    auto *toolBar = new QFrame(this);
    toolBar->setObjectName(QStringLiteral("ToolBar"));
    toolBar->setFrameShape(QFrame::StyledPanel);
    toolBar->setFrameShadow(QFrame::Raised);
    auto *tools = new QHBoxLayout(toolBar);
    tools->setContentsMargins(4, 3, 4, 3);
    tools->setSpacing(2);
    struct Tool {
        Picture picture;
        const char *name;
        const char *tip;
        void (LookupEditor::*slot)();
    };
    // The order here is the order of m_tools and so of toolButtons(). Each tip must equal its menu
    // caption without the "&" for the loop to find the button's shortcut.
    const Tool kTools[] = {
        {Picture::Close, "CloseTool", "Close", &LookupEditor::closeEditor},
        {Picture::Add, "AddTool", "Add a Entry", &LookupEditor::addEntry},
        {Picture::First, "FirstTool", "First Entry", &LookupEditor::firstEntry},
        {Picture::Previous, "PreviousTool", "Previous Entry", &LookupEditor::previousEntry},
        {Picture::Next, "NextTool", "Next Entry", &LookupEditor::nextEntry},
        {Picture::Last, "LastTool", "Last Entry", &LookupEditor::lastEntry},
        {Picture::Delete, "DeleteTool", "Delete Entry", &LookupEditor::deleteEntry},
    };
    for (const Tool &t : kTools) {
        QToolButton *b = pictureButton(t.picture, QString::fromLatin1(t.tip), toolBar);
        b->setObjectName(QString::fromLatin1(t.name));
        // Like every picture button it takes no focus: its menu command's
        // key runs it, and the screen reader is told which.
        for (QAction *a : findChildren<QAction *>()) {
            // The "&" is stripped before comparing, e.g. "&Next Entry" becomes "Next Entry", which
            // equals that tip; the button is then described as Ctrl+N in the platform's own
            // notation.
            if (QString(a->text()).remove(QLatin1Char('&')) == QLatin1String(t.tip) && !a->shortcut().isEmpty())
                b->setAccessibleDescription(a->shortcut().toString(QKeySequence::NativeText));
        }
        b->setIconSize(QSize(22, 22));
        connect(b, &QToolButton::clicked, this, t.slot);
        tools->addWidget(b);
        // m_tools is empty only for the first button, Close, so the 18-pixel gap falls between
        // Close and the entry commands.
        if (m_tools.isEmpty())
            tools->addSpacing(18);
        m_tools << b;
    }
    // The stretch keeps the buttons packed at the left.
    tools->addStretch(1);

    // The entry's fields.
    const QString table = m_source.table;
    auto *dataLabel = label(QStringLiteral("Data"), this);
    dataLabel->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    m_data = new QLineEdit(this);
    m_data->setObjectName(QStringLiteral("Data"));
    // A PickMaxLength of zero or below still lets one character be typed.
    m_data->setMaxLength(std::max(m_state.PickMaxLength, 1));
    m_data->setAccessibleName(QStringLiteral("Data"));
    dataLabel->setBuddy(m_data);
    QFont ff = m_data->font();
    ff.setPointSize(9);
    m_data->setFont(ff);
    // Room for the widest value plus four characters, e.g. an average character width of 7 pixels
    // gives 7 × 44 + 12 = 320 pixels.
    m_data->setMinimumWidth(QFontMetrics(ff).averageCharWidth() * (kWidestValue + 4) + 12);

    m_limitLabel = new QLabel(limitText(m_state.PickMaxLength), this);
    m_limitLabel->setObjectName(QStringLiteral("LimitLabel"));
    m_limitLabel->setStyleSheet(QStringLiteral("color: #808080;"));
    m_limitLabel->setAccessibleName(m_limitLabel->text());
    m_data->setAccessibleDescription(m_limitLabel->text());

    auto *notesLabel = label(QStringLiteral("Description / Notes for Entry"), this);
    notesLabel->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    m_notes = WidgetKit::growingTextEdit(this, 6);
    m_notes->setObjectName(QStringLiteral("Description"));
    m_notes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_notes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_notes->setTabChangesFocus(true);
    m_notes->setAccessibleName(QStringLiteral("Description / Notes for Entry"));
    m_notes->setFont(ff);
    // When the catalog gives no positive limit for the description column, the notes are held to
    // 250 characters.
    const int notesLimit = Catalog::limit(table, Catalog::Col::description());
    KeyFilters::PlainTextLimit::install(m_notes, notesLimit > 0 ? notesLimit : 250);
    notesLabel->setBuddy(m_notes);

    // The marker: "Add" on every entry made here, shown nowhere.
    m_marker = new QLineEdit(this);
    m_marker->setObjectName(QStringLiteral("Vorne"));
    m_marker->setVisible(false);
    m_marker->setFocusPolicy(Qt::NoFocus);

    // An empty field is stored as empty text, as the tables hold it, not as
    // no value at all.
    auto text = [](const QString &t) { return QVariant(t.isNull() ? QString(QLatin1String("")) : t); };
    // A null value is shown as an empty field, and text above stores an empty field as empty text,
    // so a null description that is loaded and saved comes back as empty text.
    auto show = [](const QVariant &v) { return v.isNull() ? QString() : v.toString(); };
    // Each bind pairs a getter that reads the widget with a setter that fills it from a value, for
    // Data, Description and the hidden marker.
    BoundDataSource &bound = m_session.source();
    bound.bind(Catalog::Col::data(), [this, text] { return text(m_data->text()); },
                [this, show](const QVariant &v) { m_data->setText(show(v)); });
    bound.bind(Catalog::Col::description(), [this, text] { return text(m_notes->toPlainText()); },
                [this, show](const QVariant &v) { m_notes->setPlainText(show(v)); });
    bound.bind(Catalog::Col::marker(), [this, text] { return text(m_marker->text()); },
                [this, show](const QVariant &v) { m_marker->setText(show(v)); });
    // Every loaded row passes through rowArrived, so the fields' read-only state follows each
    // change of entry.
    connect(&m_session.source(), &BoundDataSource::rowLoaded, this, &LookupEditor::rowArrived);

    // Menu shortcuts win over the fields' own use of the same keys.
    KeyFilters::MenuShortcutsFirst::install(this, m_data);
    KeyFilters::MenuShortcutsFirst::install(this, m_notes);

    auto *form = new QVBoxLayout;
    form->setContentsMargins(12, 8, 12, 12);
    form->setSpacing(2);
    form->addWidget(dataLabel);
    form->addWidget(m_data);
    form->addWidget(m_limitLabel);
    form->addSpacing(10);
    form->addWidget(notesLabel);
    form->addWidget(m_notes, 1);

    // The menu bar sits above the tool bar. The form takes all extra height, and within the form
    // only the notes grow.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(m_menuBar);
    layout->addWidget(toolBar);
    layout->addLayout(form, 1);
    // The fields' read-only state is set from the session before any entry has been opened.
    rowArrived();
    // The notes take the room of a larger window; size and place are the
    // user's.
    WindowGeometry::manage(this);
}

LookupEditor::~LookupEditor() = default;

// Finds the action by the menu's caption and its own caption, both with their "&".
QAction *LookupEditor::action(const QString &menu, const QString &caption) const
{
    return WidgetKit::menuAction(m_menuBar, menu, caption);
}

// The wait cursor covers the open, but the normal cursor is restored before the message. The
// message is parented to the pick list because the editor is not yet shown. On failure m_opened
// stays false, and the pick list then skips its reload.
bool LookupEditor::openEntries()
{
    WaitCursor wait;
    try {
        m_session.open(m_source);
    } catch (const DbError &e) {
        restoreNormalCursor();
        m_messages.stop(QStringLiteral("The list cannot be edited. %1").arg(e.message()), Title::manager(),
                        parentWidget());
        return false;
    }
    m_opened = true;
    rowArrived();
    // Focus goes to Data only after a successful open, so typing starts in the value.
    m_data->setFocus(Qt::OtherFocusReason);
    return true;
}

// The editor is centred only once its entries have opened; a failed open returns Rejected without
// ever showing it.
int LookupEditor::exec()
{
    if (!openEntries())
        return QDialog::Rejected;
    centreOnScreen(this);
    return QDialog::exec();
}

// Called on every rowLoaded, once at construction and again after a successful open.
void LookupEditor::rowArrived()
{
    // Without an entry there is nowhere to keep typed text: the fields are
    // locked until one is added.
    const bool haveRow = m_session.hasEntry();
    m_data->setReadOnly(!haveRow);
    m_notes->setReadOnly(!haveRow);
}

// The wait cursor stays for the whole command, including any message the guard shows.
void LookupEditor::run(const std::function<void()> &work)
{
    WaitCursor wait;
    m_guard.run(work);
}

// The menu's Close, the Close button, the close box and Escape all end in reject, so they share
// the same save path.
void LookupEditor::closeEditor()
{
    reject();
}

// closed is what the guard returns for the session's close. The wait cursor sits in its own block
// so it is gone before the dialog closes. When the close fails, the base reject is skipped and the
// editor stays open with its edits.
void LookupEditor::reject()
{
    bool closed = false;
    {
        WaitCursor wait;
        closed = m_guard.run([this] { m_session.close(); });
    }
    if (closed)
        QDialog::reject();
}

// added is captured by reference and set inside the guarded command; focus moves to Data only when
// the session reports an entry added.
void LookupEditor::addEntry()
{
    bool added = false;
    run([&] { added = m_session.add(); });
    if (added)
        m_data->setFocus(Qt::OtherFocusReason);
}

void LookupEditor::firstEntry()
{
    run([this] { m_session.first(); });
}

void LookupEditor::previousEntry()
{
    run([this] { m_session.previous(); });
}

void LookupEditor::nextEntry()
{
    run([this] { m_session.next(); });
}

void LookupEditor::lastEntry()
{
    run([this] { m_session.last(); });
}

// Unlike the moves, delete runs through the guard without a wait cursor.
void LookupEditor::deleteEntry()
{
    m_guard.run([this] { m_session.deleteEntry(); });
}
