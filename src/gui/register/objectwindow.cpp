// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/register/objectwindow.h"
#include "gui/common/widgetkit.h"
#include "data/settings/messages.h"
#include "gui/common/placement.h"
#include "data/settings/runstate.h"
#include "gui/common/waitcursor.h"
#include "data/db/dberror.h"
#include "data/register/entryobjectsource.h"
#include "gui/register/insertobjectdialog.h"
#include "data/register/objectfiles.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLocale>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using StoredObjects::StoredObject;

namespace {

// Every failure in objectWindowFor shows this message, with a known reason added after a blank
// line.
const QString kDamaged = QStringLiteral("Error - Object File has been damaged or is corrupted");

} // namespace

// Builds the menu, header band, container and button row. The stored object is only shown here;
// the register is written only in reject.
ObjectWindow::ObjectWindow(RunState &state, Messages &messages, std::unique_ptr<EntryObjectSource> source,
                           const std::optional<StoredObject> &object, QWidget *parent)
    : QDialog(parent), m_state(state), m_messages(messages), m_source(std::move(source))
{
    setObjectName(QStringLiteral("OLEForm"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setSizeGripEnabled(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *menus = new QMenuBar(this);
    QMenu *file = menus->addMenu(QStringLiteral("&File"));
    QAction *closeAction = file->addAction(QStringLiteral("&Close"));
    closeAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    closeAction->setShortcutContext(Qt::WindowShortcut);
    // The action is also added to the dialog itself, so with its WindowShortcut context Ctrl+E
    // works anywhere in this window. It ends in reject, so the menu's Close stores the object just
    // as the Close button does.
    addAction(closeAction);
    connect(closeAction, &QAction::triggered, this, &ObjectWindow::reject);
    layout->setMenuBar(menus);

    // Decoration only: without the picture the band stays plain.
    const QPixmap picture(m_state.programFile(QStringLiteral("Binder32.bmp")));
    // hasHeaderPicture reports this, whether Binder32.bmp could be loaded.
    m_hasPicture = !picture.isNull();
    auto *header = new WidgetKit::HeaderBand(this);
    header->setPicture(picture);
    header->setObjectName(QStringLiteral("HeaderBand"));
    layout->addWidget(header);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(10, 10, 10, 10);
    body->setSpacing(8);
    m_container = new ObjectContainer(messages, this);
    // load does not count as a change, so closing a window the user never touched writes nothing
    // back to the entry.
    m_container->load(object);
    body->addWidget(m_container, 1);

    auto *buttons = new QHBoxLayout;
    m_add = new QPushButton(QStringLiteral("&Add Object"), this);
    m_delete = new QPushButton(QStringLiteral("&Delete Object"), this);
    m_update = new QPushButton(QStringLiteral("&Update"), this);
    m_close = new QPushButton(QStringLiteral("&Close"), this);
    // With auto-default off, no button turns into the default when it gets focus, so Return does
    // not press Add, Delete, Update or Close.
    for (QPushButton *b : {m_add, m_delete, m_update, m_close}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    // The stretch goes in at index 3, between Update and Close, so Close stands apart at the right
    // edge.
    buttons->insertStretch(3, 1);
    body->addLayout(buttons);
    layout->addLayout(body, 1);

    connect(m_add, &QPushButton::clicked, this, &ObjectWindow::addObject);
    connect(m_delete, &QPushButton::clicked, this, &ObjectWindow::deleteObject);
    // Update has no action of its own: the object is stored when the window closes.
    connect(m_close, &QPushButton::clicked, this, &ObjectWindow::reject);

    setMinimumSize(520, 420);
    resize(640, 540);
}

ObjectWindow::~ObjectWindow() = default;

// Cancel leaves the container as it was. A note is built straight from the dialog's text. Only
// Embed and Link read the file.
void ObjectWindow::addObject()
{
    InsertObjectDialog dialog(this);
    centreOnScreen(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (dialog.choice() == InsertObjectDialog::Choice::Note) {
        m_container->setObject(StoredObjects::note(dialog.noteText()));
        return;
    }
    ObjectFiles::Result made;
    {
        // The wait cursor lives only for this block, so it is gone before any message below is
        // shown.
        WaitCursor wait;
        // Note has already returned, so any choice but Embed links the file.
        made = dialog.choice() == InsertObjectDialog::Choice::Embed ? ObjectFiles::embed(dialog.filePath())
                                                                    : ObjectFiles::link(dialog.filePath());
    }
    // A failed insert leaves the object that was there.
    switch (made.failure) {
    case ObjectFiles::Failure::None:
        m_container->setObject(made.object);
        break;
    case ObjectFiles::Failure::NotValid:
        m_messages.inform(QStringLiteral("OLE Object/File is not Valid"), QStringLiteral("Mistrane"), this);
        break;
    // The file's size is shown with one decimal and the limit with none, both in IEC units (for
    // example "1.5 MiB").
    case ObjectFiles::Failure::TooLarge: {
        const QLocale locale;
        m_messages.inform(
            QStringLiteral("The file %1 is too large to embed: it holds %2, and an entry's object may hold "
                           "at most %3. Nothing has been stored. Link to the file instead, or choose a smaller one.")
                .arg(dialog.filePath(),
                     locale.formattedDataSize(made.size, 1, QLocale::DataSizeIecFormat),
                     locale.formattedDataSize(StoredObjects::kMaxFileBytes, 0, QLocale::DataSizeIecFormat)),
            QStringLiteral("Mistrane"), this);
        break;
    }
    }
}

// Only the container is emptied. The entry keeps its object until reject stores the absence.
void ObjectWindow::deleteObject()
{
    m_container->clear();
}

// Nothing is written unless the container is modified. A cleared container stores an empty value.
// If storing throws a DbError, the user is asked whether to close anyway; answering no returns
// with the window still open and the change still held.
void ObjectWindow::reject()
{
    if (m_container->isModified()) {
        WaitCursor wait;
        try {
            std::optional<QByteArray> value;
            if (m_container->object())
                value = StoredObjects::encode(*m_container->object());
            m_source->store(value);
        } catch (const DbError &e) {
            restoreNormalCursor();
            if (!m_messages.confirm(QStringLiteral("The object could not be stored with the entry. %1\n\n"
                                                   "Close this window without storing the object?")
                                        .arg(e.message()),
                                    Title::manager(), this))
                return;
        }
    }
    QDialog::reject();
}

// Each time this window becomes the active one, the normal cursor is put back.
void ObjectWindow::changeEvent(QEvent *e)
{
    QDialog::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        restoreNormalCursor();
}

// found becomes true in two cases only: the entry's stored value decodes, or the entry exists with
// no stored value. Every other path leaves found false, shows kDamaged and returns no window.
std::unique_ptr<ObjectWindow> objectWindowFor(RunState &state, Messages &messages, QWidget *parent,
                                              const QString &entryNumber)
{
    WaitCursor wait;
    std::unique_ptr<EntryObjectSource> source;
    std::optional<StoredObject> object;
    bool found = false;
    QString reason;
    try {
        source = std::make_unique<EntryObjectSource>(state);
        if (source->find(entryNumber)) {
            // An entry with no stored value opens with an empty container.
            if (const std::optional<QByteArray> bytes = source->storedValue()) {
                StoredObjects::DecodeResult decoded = StoredObjects::decode(*bytes);
                if (decoded.ok()) {
                    object = std::move(decoded.object);
                    found = true;
                } else if (decoded.error == StoredObjects::DecodeError::NewerVersion
                           || decoded.error == StoredObjects::DecodeError::UnknownKind) {
                    reason = QStringLiteral("The object was stored by a later version of Pellory; "
                                            "it is kept as it is.");
                }
            } else {
                found = true;
            }
        }
    } catch (const DbError &e) {
        // A DbError from making the source or finding the entry supplies the reason.
        reason = e.message();
    }
    restoreNormalCursor();
    if (!found) {
        // With no reason the message is kDamaged alone; otherwise it is kDamaged, a blank line,
        // then the reason.
        messages.inform(reason.isEmpty() ? kDamaged : kDamaged + QStringLiteral("\n\n") + reason, Title::manager(), parent);
        return nullptr;
    }
    // The window takes the source, which has already found the entry; reject stores through it.
    auto window = std::make_unique<ObjectWindow>(state, messages, std::move(source), object, parent);
    window->setWindowTitle(QStringLiteral("[ Object for :- ") + entryNumber + QStringLiteral(" ]"));
    centreOnScreen(window.get());
    return window;
}
