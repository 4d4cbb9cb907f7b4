// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/lookup/picklistdialog.h"
#include "data/settings/messages.h"
#include "gui/common/placement.h"
#include "data/settings/runstate.h"
#include "gui/common/waitcursor.h"
#include "gui/lookup/lookupeditor.h"
#include "gui/common/keyfilters.h"
#include "gui/common/widgetkit.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace WidgetKit;

namespace {

// Gives the calling field's current text to LookupLists::transfer. Any widget other than a line
// edit or plain text edit reads as a null string.
QString fieldText(QWidget *w)
{
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *t = qobject_cast<QPlainTextEdit *>(w))
        return t->toPlainText();
    return QString();
}

// Any other widget type is left unchanged.
void setFieldText(QWidget *w, const QString &text)
{
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setText(text);
    else if (auto *t = qobject_cast<QPlainTextEdit *>(w))
        t->setPlainText(text);
}

// The keypad modifier is masked out, so keypad arrows count as step keys; any other modifier, e.g.
// Shift+Down, leaves the key to the list view's own handling. Which keys step is decided by
// KeyFilters::isListStepKey.
bool isNavigationKey(const QKeyEvent *e)
{
    return (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && KeyFilters::isListStepKey(e->key());
}

} // namespace

PickListView::PickListView(QWidget *parent) : QListView(parent)
{
    // One row at a time can be chosen, and rows cannot be edited in place.
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows are read as they come into view; all have one height.
    setUniformItemSizes(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

// Step keys are handled here so that the first press on an unselected list selects a row. After
// that, navigated is emitted only when the current row has really moved to a selected row: Down on
// the last row changes nothing and emits nothing.
void PickListView::keyPressEvent(QKeyEvent *e)
{
    if (!isNavigationKey(e)) {
        QListView::keyPressEvent(e);
        return;
    }
    if (!selectionModel()->hasSelection()) {
        // Nothing chosen yet: End lands on the last row, every other key on
        // the first.
        const int rows = model() ? model()->rowCount() : 0;
        // On an empty list the key is swallowed.
        if (rows == 0)
            return;
        const QModelIndex index = model()->index(e->key() == Qt::Key_End ? rows - 1 : 0, 0);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        scrollTo(index);
        emit navigated();
        return;
    }
    const QModelIndex before = currentIndex();
    QListView::keyPressEvent(e);
    const QModelIndex now = currentIndex();
    if (now.isValid() && now != before && selectionModel()->isSelected(now))
        emit navigated();
}

// key goes to m_list and names the list to show; m_field is the calling window's field the pick
// fills. The list is not opened here but in openList.
PickListDialog::PickListDialog(RunState &state, Messages &messages, const QString &key, QWidget *field,
                               QWidget *parent)
    : QDialog(parent), m_state(state), m_messages(messages), m_list(state, key), m_field(field),
      m_settle(new QTimer(this))
{
    setObjectName(QStringLiteral("ListD"));
    setWindowTitle(QStringLiteral("Data List"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    stylePage(this);

    // The heading starts from initialHeading and is replaced by the invocation's heading once the
    // list opens.
    m_heading = new QLabel(initialHeading(), this);
    m_heading->setObjectName(QStringLiteral("Heading"));
    QFont hf = m_heading->font();
    hf.setPointSize(11);
    hf.setBold(true);
    m_heading->setFont(hf);
    m_heading->setStyleSheet(QStringLiteral("color: #00009c;"));
    m_heading->setAccessibleName(initialHeading());

    auto *limitLabel = label(QStringLiteral("or Limit List to Items beginning With  :-"), this);
    limitLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_limit = new QLineEdit(this);
    m_limit->setObjectName(QStringLiteral("LimitText"));
    m_limit->setMaxLength(20);
    m_limit->setAccessibleName(QStringLiteral("Limit List to Items beginning With"));
    limitLabel->setBuddy(m_limit);

    m_auto = new QCheckBox(QStringLiteral("Auto Select"), this);
    m_auto->setObjectName(QStringLiteral("AutoSelect"));
    m_auto->setToolTip(QStringLiteral("Take the value at once when only one is left"));

    m_view = new PickListView(this);
    m_view->setObjectName(QStringLiteral("DataList"));
    m_view->setModel(m_list.model());
    QFont lf = m_view->font();
    lf.setPointSize(9);
    m_view->setFont(lf);
    const QFontMetrics fm(lf);
    // Sized like the editor's Data field plus 12 more pixels, and 16 lines high, e.g. a line
    // spacing of 15 pixels gives 15 × 16 + 8 = 248 pixels.
    m_view->setMinimumWidth(fm.averageCharWidth() * (LookupEditor::kWidestValue + 4) + 24);
    m_view->setFixedHeight(fm.lineSpacing() * 16 + 8);

    auto button = [this](Picture p, const QString &text, const QString &tip, const QString &name) {
        auto *b = new QPushButton(icon(p), text, this);
        b->setObjectName(name);
        b->setIconSize(QSize(20, 20));
        b->setToolTip(tip);
        b->setAccessibleDescription(tip);
        b->setMinimumWidth(110);
        b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 4px 8px; }"));
        return b;
    };
    m_ok = button(Picture::Ok, QStringLiteral("&Ok"), QStringLiteral("Transfer the selected item"),
                  QStringLiteral("OkButton"));
    m_edit = button(Picture::EditList, QStringLiteral("&Edit List"), QStringLiteral("Edit current list"),
                    QStringLiteral("EditListButton"));
    m_close = button(Picture::Close, QStringLiteral("&Close"), QStringLiteral("Close the data list window"),
                     QStringLiteral("CloseButton"));
    // As default button, Ok takes Return anywhere in the dialog except the limit field, whose
    // Return is filtered to takeFirst below.
    m_ok->setDefault(true);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(12, 10, 12, 12);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);
    grid->addWidget(m_heading, 0, 0, 1, 2);
    auto *limitRow = new QHBoxLayout;
    limitRow->addWidget(limitLabel);
    limitRow->addWidget(m_limit, 1);
    grid->addLayout(limitRow, 1, 0);
    grid->addWidget(m_auto, 2, 0, Qt::AlignLeft);
    grid->addWidget(m_view, 3, 0);
    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_edit);
    buttons->addWidget(m_close);
    buttons->addStretch(1);
    grid->addLayout(buttons, 3, 1);
    // The dialog's size is fixed to what the layout needs, so the user cannot resize it.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(m_limit, m_auto);
    setTabOrder(m_auto, m_view);
    setTabOrder(m_view, m_ok);
    setTabOrder(m_ok, m_edit);
    setTabOrder(m_edit, m_close);

    connect(m_limit, &QLineEdit::textChanged, this, &PickListDialog::limitChanged);
    connect(m_auto, &QCheckBox::clicked, this, &PickListDialog::autoSelectClicked);
    // A click on a row picks it at once.
    connect(m_view, &QAbstractItemView::clicked, this, &PickListDialog::choose);
    // The arrows only move the selection, so that the list can be read
    // through; Return (the Ok button's key) takes the row selected.
    connect(m_ok, &QPushButton::clicked, this, &PickListDialog::choose);
    connect(m_edit, &QPushButton::clicked, this, &PickListDialog::editList);
    connect(m_close, &QPushButton::clicked, this, &PickListDialog::reject);
    // Read failures of the model are reported through tellReadFailure, at most once per load.
    connect(m_list.model(), &LookupListModel::readFailed, this, &PickListDialog::tellReadFailure);

    // Fires once, SettleMs after the last key press that settling saw, and then takes the selected
    // row.
    m_settle->setSingleShot(true);
    m_settle->setInterval(SettleMs);
    connect(m_settle, &QTimer::timeout, this, &PickListDialog::choose);
    // Return in the limit field takes the first value of the narrowed list,
    // so that no other value passes through the field on the way to it.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter})
        KeyFilters::OnKey::install(m_limit, QKeyCombination(key), [this] { takeFirst(); });
}

// Row 0 is selected only when nothing is selected yet, so a row chosen with the arrows, e.g. row
// 3, is the one taken. On an empty list choose asks the user to select first.
void PickListDialog::takeFirst()
{
    if (!m_view->selectionModel()->hasSelection() && m_list.count() > 0)
        selectRow(0);
    choose();
}

PickListDialog::~PickListDialog() = default;

bool PickListDialog::openList()
{
    WaitCursor wait;
    {
        // The limit is cleared with its signals blocked, so that limitChanged does not narrow a
        // list that is not yet open.
        const QSignalBlocker quiet(m_limit);
        m_limit->clear();
    }
    // Auto Select is read from its settings file on each open. Setting it with setChecked does not
    // emit clicked, so the value read is not written back.
    m_auto->setChecked(LookupLists::readAutoSelect(m_state.settingsFile(LookupLists::autoSelectFileName())));
    QWidget *caller = parentWidget();
    try {
        // Messages before the dialog shows are parented to the calling window.
        m_list.open();
    } catch (const DbError &e) {
        restoreNormalCursor();
        m_messages.stop(QStringLiteral("The list of values cannot be shown. %1").arg(e.message()), Title::tessaly(),
                        caller);
        return false;
    }
    const LookupLists::Invocation &inv = m_list.invocation();
    // The field is checked only after the list has opened; without it the pick would have nowhere
    // to go.
    if (!m_field) {
        restoreNormalCursor();
        m_messages.stop(QStringLiteral("The list of values cannot be shown: the field it fills is not on this window."),
                        Title::tessaly(), caller);
        return false;
    }
    m_heading->setText(inv.headingText());
    m_heading->setAccessibleName(inv.headingText());
    m_view->setAccessibleName(QStringLiteral("List of ") + inv.headingText());
    m_limit->setFocus(Qt::OtherFocusReason);
    return true;
}

int PickListDialog::exec()
{
    if (!openList())
        return QDialog::Rejected;
    return QDialog::exec();
}

// The dialog is centred after the base class has shown it, each time it is shown.
void PickListDialog::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    centreOnScreen(this);
}

// Gives a null string when no row is selected; otherwise the list's value for the first selected
// row.
QString PickListDialog::selectedValue() const
{
    const QModelIndexList rows = m_view->selectionModel()->selectedRows();
    return rows.isEmpty() ? QString() : m_list.value(rows.first().row());
}

void PickListDialog::selectRow(int row)
{
    const QModelIndex index = m_list.model()->index(row, 0);
    m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_view->scrollTo(index);
}

// Ignored once a value has been taken, and while settling. On a database error the user is told
// and nothing else changes. A successful narrowing resets m_toldReadFailure, so a failure of the
// new list is reported again. With Auto Select on, typing e.g. "Lon" that leaves one value selects
// it and waits for typing to pause rather than taking it at once.
void PickListDialog::limitChanged(const QString &text)
{
    if (m_done || m_settling)
        return;
    try {
        m_list.setLimit(text);
    } catch (const DbError &e) {
        m_messages.inform(QStringLiteral("The list cannot be limited to this text. %1").arg(e.message()),
                          Title::tessaly(), this);
        return;
    }
    m_toldReadFailure = false;
    if (!text.isEmpty() && m_list.count() == 1 && m_auto->isChecked()) {
        selectRow(0);
        settle();
    }
}

void PickListDialog::settle()
{
    // The user is still typing the limit text: the keys that follow the
    // pick would otherwise land in whatever field of the calling window
    // gets the focus back. This window takes them until typing pauses.
    m_settling = true;
    m_limit->setReadOnly(true);
    // The filter is installed on the application, so every widget's events pass through
    // eventFilter while settling.
    qApp->installEventFilter(this);
    m_settle->start();
}

// Safe to call when not settling. choose and reject both call it, so any way the pick ends removes
// the application filter.
void PickListDialog::stopSettling()
{
    if (!m_settling)
        return;
    m_settling = false;
    m_settle->stop();
    qApp->removeEventFilter(this);
}

// While settling, each key press restarts the timer and is dropped, so the pick happens only
// SettleMs after the last key. Accepting ShortcutOverride stops the key from running a shortcut,
// and the KeyPress that follows is then dropped as well.
bool PickListDialog::eventFilter(QObject *watched, QEvent *e)
{
    if (m_settling) {
        switch (e->type()) {
        case QEvent::KeyPress:
            m_settle->start();   // still typing: wait on
            return true;
        case QEvent::ShortcutOverride:
            e->accept();         // and no shortcut either
            return true;
        case QEvent::KeyRelease:
        case QEvent::InputMethod:
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, e);
}

// The Close button, Escape and the close box all stop settling before the dialog closes.
void PickListDialog::reject()
{
    stopSettling();
    QDialog::reject();
}

// m_done stops a second transfer, e.g. when the settle timer fires after Ok has already taken a
// value. With nothing selected the user is told, and the dialog stays open.
void PickListDialog::choose()
{
    stopSettling();
    if (m_done)
        return;
    const QString value = selectedValue();
    if (value.isEmpty()) {
        m_messages.inform(userText(m_state, QStringLiteral(" - Select item from the List first")), Title::tessaly(),
                          this);
        return;
    }
    transfer(value);
}

// m_done is set first, so no later event transfers again. LookupLists::transfer decides from the
// field's current text and the value what the field becomes; when it refuses, the field is left
// unchanged and the invocation's limit message is shown. The dialog is accepted in either case.
void PickListDialog::transfer(const QString &value)
{
    m_done = true;
    m_chosen = value;
    const LookupLists::Invocation &inv = m_list.invocation();
    const LookupLists::Transfer t = LookupLists::transfer(inv, fieldText(m_field), value);
    if (t.accepted)
        setFieldText(m_field, t.text);
    else
        m_messages.inform(userText(m_state, QString::fromLatin1(inv.limitSuffix)), Title::tessaly(), this);
    accept();
}

// clicked comes only from the user, so only the user's change is written. A write that fails is
// told, and the box keeps its new state for this session.
void PickListDialog::autoSelectClicked(bool on)
{
    const QString path = m_state.settingsFile(LookupLists::autoSelectFileName());
    QString why;
    if (!LookupLists::writeAutoSelect(path, on, &why))
        m_messages.inform(QStringLiteral("The Auto Select setting cannot be kept for the next time: %1 cannot be "
                                         "written (%2).")
                              .arg(QDir::toNativeSeparators(path), why),
                          Title::tessaly(), this);
}

// Refused once a value is taken or while settling. The editor lives on the stack, modal over this
// dialog, and is destroyed on return. When it opened, the list is read again with the current
// limit so the edits show, and a read failure can be told again.
void PickListDialog::editList()
{
    if (m_done || m_settling)
        return;
    LookupEditor editor(m_state, m_messages, m_list.source(), windowTitle(), this);
    editor.exec();
    if (!editor.wasOpened())
        return;
    WaitCursor wait;
    try {
        m_list.setLimit(m_limit->text());
    } catch (const DbError &e) {
        restoreNormalCursor();
        m_messages.inform(QStringLiteral("The list cannot be shown again. %1").arg(e.message()), Title::tessaly(),
                          this);
    }
    m_toldReadFailure = false;
}

// Tells the user at most once until limitChanged or editList reset m_toldReadFailure, and never
// after a value has been taken.
void PickListDialog::tellReadFailure(const QString &message)
{
    if (m_toldReadFailure || m_done)
        return;
    m_toldReadFailure = true;
    m_messages.inform(QStringLiteral("Some values of the list cannot be read. %1").arg(message), Title::tessaly(), this);
}
