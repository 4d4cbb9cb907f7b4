// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The object window (OLEForm): the object of one entry, with Add Object,
// Delete Object and Close. The object reaches the register only when the
// window closes.

#include "gui/register/objectcontainer.h"

#include <QDialog>
#include <memory>

class EntryObjectSource;
class Messages;
class QPushButton;
struct RunState;

class ObjectWindow : public QDialog {
    Q_OBJECT
public:
    // The source has already found the entry; the container shows its object.
    ObjectWindow(RunState &state, Messages &messages, std::unique_ptr<EntryObjectSource> source,
                 const std::optional<StoredObjects::StoredObject> &object, QWidget *parent = nullptr);
    ~ObjectWindow() override;

    ObjectContainer *container() const { return m_container; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *updateButton() const { return m_update; }
    QPushButton *closeButton() const { return m_close; }
    bool hasHeaderPicture() const { return m_hasPicture; }

public slots:
    void addObject();
    void deleteObject();
    // Close, the menu's Close, Escape and the close box all come here: the
    // object (or its absence) is stored, then the window closes.
    void reject() override;

protected:
    void changeEvent(QEvent *e) override;

private:
    RunState &m_state;
    Messages &m_messages;
    std::unique_ptr<EntryObjectSource> m_source;
    ObjectContainer *m_container;
    QPushButton *m_add;
    QPushButton *m_delete;
    QPushButton *m_update;
    QPushButton *m_close;
    bool m_hasPicture = false;
};

// The object window for the entry whose number the main window's header
// shows, ready to be shown modally over parent. An entry that cannot be
// found, a register that cannot be opened or an object that cannot be read
// is answered with the damaged-object message, and there is no window.
std::unique_ptr<ObjectWindow> objectWindowFor(RunState &state, Messages &messages, QWidget *parent,
                                              const QString &entryNumber);
