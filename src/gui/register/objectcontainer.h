// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shows the object an entry carries: a picture scaled to fit with its size,
// a sound with Play and Stop, a note's text, or any other file as its icon,
// name and size with Open. It holds the object until the window that owns
// it stores it.

#include "data/register/storedobject.h"

#include <QImage>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class Messages;
class QLabel;
class QMediaPlayer;
class QAudioOutput;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTemporaryFile;
class PictureView;

class ObjectContainer : public QWidget {
    Q_OBJECT
public:
    // Hands a file to the desktop's program for its type; false when none took it.
    using Opener = std::function<bool(const QUrl &)>;
    enum class View { Empty, Picture, Sound, Note, File, Text };

    explicit ObjectContainer(Messages &messages, QWidget *parent = nullptr);
    ~ObjectContainer() override;

    void setOpener(Opener opener) { m_opener = std::move(opener); }

    // Shows the object as it is stored (nothing: no object); not a change.
    void load(const std::optional<StoredObjects::StoredObject> &object);
    // Takes a new object in place of the one shown.
    void setObject(const StoredObjects::StoredObject &object);
    // Leaves the container without an object.
    void clear();

    const std::optional<StoredObjects::StoredObject> &object() const { return m_object; }
    bool isModified() const { return m_modified; }

    View view() const { return m_view; }
    // The shown texts: the name, the size line and any notice.
    QString nameText() const;
    QString detailsText() const;
    QString noticeText() const;
    QSize pictureSize() const;
    QPushButton *openButton() const { return m_open; }
    QPushButton *playButton() const { return m_play; }
    QPushButton *stopButton() const { return m_stop; }

public slots:
    void openObject();
    void play();
    void stopSound();

private:
    void show(const std::optional<StoredObjects::StoredObject> &object);
    void setNotice(const QString &text);
    void prepareSound();
    void releaseSound();
    QString linkedFile() const;     // the linked path when it still exists
    bool linkVanished() const;

    Messages &m_messages;
    Opener m_opener;
    std::optional<StoredObjects::StoredObject> m_object;
    bool m_modified = false;
    View m_view = View::Empty;
    QImage m_image;

    QStackedWidget *m_stack = nullptr;
    QWidget *m_emptyPage = nullptr;
    QWidget *m_objectPage = nullptr;
    QLabel *m_icon = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_details = nullptr;
    QLabel *m_link = nullptr;
    PictureView *m_picture = nullptr;
    QPlainTextEdit *m_note = nullptr;
    QLabel *m_filler = nullptr;
    QLabel *m_notice = nullptr;
    QPushButton *m_play = nullptr;
    QPushButton *m_stop = nullptr;
    QPushButton *m_open = nullptr;

    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_audio = nullptr;
    std::unique_ptr<QTemporaryFile> m_soundFile;
};
