// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/register/objectcontainer.h"
#include "data/settings/messages.h"
#include "data/register/objectfiles.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QMimeDatabase>
#include <QStringDecoder>
#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryFile>
#include <QVBoxLayout>

using StoredObjects::StoredObject;

namespace {

// A page with a folded corner and the file's extension on a band coloured by
// its kind: the picture for a type when the desktop offers none of its own.
QPixmap drawnTypeIcon(const QString &mediaType, const QString &fileName, int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The page is 72% of the size wide and 92% high, centred across and 4% from the top, with a
    // 20% fold; at size 32 that gives w 23.04, h 29.44, x 4.48, y 1.28 and fold 6.4.
    const qreal w = size * 0.72, h = size * 0.92, x = (size - w) / 2, y = size * 0.04, fold = size * 0.2;
    QPainterPath page;
    // The outline runs clockwise from the top left and cuts off the top right corner by the fold,
    // leaving room for the folded flap.
    page.moveTo(x, y);
    page.lineTo(x + w - fold, y);
    page.lineTo(x + w, y + fold);
    page.lineTo(x + w, y + h);
    page.lineTo(x, y + h);
    page.closeSubpath();
    // The outline thickens with the size but never drops below one pixel: 96 gives 2, 32 gives 1.
    p.setPen(QPen(QColor(90, 90, 90), qMax(1.0, size / 48.0)));
    p.setBrush(Qt::white);
    p.drawPath(page);
    // These two lines draw the crease of the folded corner inside the cut.
    p.drawLine(QPointF(x + w - fold, y), QPointF(x + w - fold, y + fold));
    p.drawLine(QPointF(x + w - fold, y + fold), QPointF(x + w, y + fold));
    // Images, sounds and text each get their own band colour; every other media type, including an
    // empty one, falls to the blue.
    const QColor band = mediaType.startsWith(QLatin1String("image/")) ? QColor(40, 130, 60)
                        : mediaType.startsWith(QLatin1String("audio/")) ? QColor(120, 50, 150)
                        : mediaType.startsWith(QLatin1String("text/"))  ? QColor(100, 100, 100)
                                                                        : QColor(30, 80, 170);
    // The band sticks out 6% of the size past each side of the page and sits from 55% to 79% of
    // the page height.
    const QRectF bandRect(x - size * 0.06, y + h * 0.55, w + size * 0.12, h * 0.24);
    p.setPen(Qt::NoPen);
    p.setBrush(band);
    p.drawRect(bandRect);
    // Only the last suffix counts, cut to four letters: "photo.jpeg" shows JPEG and "data.tar.gz"
    // shows GZ, while a name with no suffix gets a plain band.
    const QString ext = QFileInfo(fileName).suffix().left(4).toUpper();
    if (!ext.isEmpty()) {
        QFont f = p.font();
        f.setBold(true);
        // The letters fill 62% of the band height but stay at least 6 pixels; at size 32 the band
        // is about 7 pixels high, so the floor of 6 applies.
        f.setPixelSize(qMax(6, int(bandRect.height() * 0.62)));
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(bandRect, Qt::AlignCenter, ext);
    }
    return pm;
}

// One line of text, shortened in the middle when it does not fit (a path
// keeps its start and its file name); the whole text is the tool tip.
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(QWidget *parent) : QLabel(parent) {}
    // A width hint of 20 keeps a long text from widening the layout; the height still comes from
    // QLabel.
    QSize minimumSizeHint() const override { return QSize(20, QLabel::minimumSizeHint().height()); }
    QSize sizeHint() const override { return QSize(20, QLabel::sizeHint().height()); }

protected:
    // QLabel's own drawing is replaced, so the text is elided to the current contents width on
    // every paint.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter,
                   fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width()));
    }
};

} // namespace

// A picture drawn as large as the space allows, never beyond its own size,
// keeping its proportions.
class PictureView : public QWidget {
public:
    // The view takes whatever room the layout gives, down to 120 by 90.
    explicit PictureView(QWidget *parent) : QWidget(parent)
    {
        setMinimumSize(120, 90);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    void setImage(const QImage &image)
    {
        m_image = image;
        update();
    }

protected:
    // The background is always filled, so clearing the image with a null one leaves an empty
    // Base-coloured area.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Base));
        if (m_image.isNull())
            return;
        // Only a picture larger than the view is scaled down: 800×600 in a 400×400 view becomes
        // 400×300, while 100×50 stays 100×50.
        QSize size = m_image.size();
        if (size.width() > width() || size.height() > height())
            size.scale(this->size(), Qt::KeepAspectRatio);
        // The drawn rectangle is centred in the view, leaving equal margins around whichever side
        // is left over.
        QRect target(QPoint(0, 0), size);
        target.moveCenter(rect().center());
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, m_image);
    }

private:
    QImage m_image;
};

// Open hands files to m_opener, which by default is the desktop's handler for the URL.
ObjectContainer::ObjectContainer(Messages &messages, QWidget *parent)
    : QWidget(parent), m_messages(messages),
      m_opener([](const QUrl &url) { return QDesktopServices::openUrl(url); })
{
    setObjectName(QStringLiteral("ObjectContainer"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    m_stack->setFrameShape(QFrame::StyledPanel);
    m_stack->setFrameShadow(QFrame::Sunken);
    outer->addWidget(m_stack);

    // The empty page is a QLabel but is held as a plain widget, hence the casts that follow.
    m_emptyPage = new QLabel(QStringLiteral("This entry has no object.\n"
                                            "Use Add Object to attach a picture, a sound, another file or a note."),
                             m_stack);
    static_cast<QLabel *>(m_emptyPage)->setAlignment(Qt::AlignCenter);
    static_cast<QLabel *>(m_emptyPage)->setWordWrap(true);
    m_emptyPage->setAccessibleName(QStringLiteral("No object"));
    m_stack->addWidget(m_emptyPage);

    // The object page stacks a header (icon beside name, details and link), one body widget, the
    // notice and the button row.
    m_objectPage = new QWidget(m_stack);
    auto *page = new QVBoxLayout(m_objectPage);
    page->setContentsMargins(8, 8, 8, 8);
    auto *head = new QHBoxLayout;
    m_icon = new QLabel(m_objectPage);
    m_icon->setFixedSize(40, 40);
    m_icon->setAlignment(Qt::AlignCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_name = new QLabel(m_objectPage);
    QFont bold = m_name->font();
    bold.setBold(true);
    m_name->setFont(bold);
    m_name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_details = new QLabel(m_objectPage);
    m_link = new ElidedLabel(m_objectPage);
    texts->addWidget(m_name);
    texts->addWidget(m_details);
    texts->addWidget(m_link);
    // Long names and paths wrap where they can and are cut where they
    // cannot, rather than widening the window past the screen; the tool tip
    // and the accessible name keep them whole.
    for (QLabel *l : {m_name, m_details}) {
        l->setWordWrap(true);
        // An ignored horizontal policy lets the layout make these labels narrower than their text.
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    head->addWidget(m_icon, 0, Qt::AlignTop);
    head->addLayout(texts, 1);
    page->addLayout(head);

    // The picture, note and filler all stretch equally; show() makes at most one of them visible,
    // so the visible one takes the whole body.
    m_picture = new PictureView(m_objectPage);
    m_note = new QPlainTextEdit(m_objectPage);
    m_note->setReadOnly(true);
    m_note->setAccessibleName(QStringLiteral("Note"));
    m_filler = new QLabel(m_objectPage);
    m_filler->setAlignment(Qt::AlignCenter);
    // Ignored in both directions so the 96-pixel icon never sets a minimum size for the page.
    m_filler->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    page->addWidget(m_picture, 1);
    page->addWidget(m_note, 1);
    page->addWidget(m_filler, 1);

    // The notice is hidden whenever its text is empty (see setNotice) and show() empties it for
    // each new object.
    m_notice = new QLabel(m_objectPage);
    m_notice->setWordWrap(true);

    m_notice->setStyleSheet(QStringLiteral("QLabel { background: #fff8d8; color: #402000; padding: 4px; }"));
    page->addWidget(m_notice);

    auto *buttons = new QHBoxLayout;
    m_play = new QPushButton(QStringLiteral("&Play"), m_objectPage);
    m_stop = new QPushButton(QStringLiteral("&Stop"), m_objectPage);
    m_open = new QPushButton(QStringLiteral("&Open"), m_objectPage);
    m_open->setToolTip(QStringLiteral("Open the file with the program the desktop uses for its type"));
    buttons->addWidget(m_play);
    buttons->addWidget(m_stop);
    buttons->addStretch(1);
    buttons->addWidget(m_open);
    page->addLayout(buttons);
    connect(m_play, &QPushButton::clicked, this, &ObjectContainer::play);
    connect(m_stop, &QPushButton::clicked, this, &ObjectContainer::stopSound);
    connect(m_open, &QPushButton::clicked, this, &ObjectContainer::openObject);
    m_stack->addWidget(m_objectPage);

    // Starting from show(nullopt) sets m_view to Empty and the empty page before any getter or
    // button can be used.
    show(std::nullopt);
}

// Stops any playback and drops the temporary sound file before the widget goes away.
ObjectContainer::~ObjectContainer()
{
    releaseSound();
}

// load() shows an object as stored, so it is not modified; setObject() and clear() are the user's
// changes and mark it modified.
void ObjectContainer::load(const std::optional<StoredObject> &object)
{
    m_modified = false;
    show(object);
}

void ObjectContainer::setObject(const StoredObject &object)
{
    m_modified = true;
    show(object);
}

void ObjectContainer::clear()
{
    m_modified = true;
    show(std::nullopt);
}

QString ObjectContainer::nameText() const
{
    // m_name keeps the last object's text after clearing, so an empty view answers with an empty
    // string instead.
    return m_view == View::Empty ? QString() : m_name->text();
}

QString ObjectContainer::detailsText() const
{
    return m_view == View::Empty ? QString() : m_details->text();
}

QString ObjectContainer::noticeText() const
{
    return m_notice->isHidden() ? QString() : m_notice->text();
}

QSize ObjectContainer::pictureSize() const
{
    // The size is given only when the picture was decoded and shown; a failed image leaves the
    // view as File.
    return m_view == View::Picture ? m_image.size() : QSize();
}

void ObjectContainer::setNotice(const QString &text)
{
    m_notice->setText(text);
    m_notice->setAccessibleName(text);
    m_notice->setVisible(!text.isEmpty());
}

// The path counts only while it names an existing regular file; a missing path or a folder gives
// an empty string.
QString ObjectContainer::linkedFile() const
{
    if (!m_object || m_object->kind != StoredObject::Kind::Linked)
        return QString();
    const QFileInfo info(m_object->linkPath);
    return info.isFile() ? info.absoluteFilePath() : QString();
}

bool ObjectContainer::linkVanished() const
{
    // The disk is checked on every call, so a link can vanish or return between two calls.
    return m_object && m_object->kind == StoredObject::Kind::Linked && linkedFile().isEmpty();
}

void ObjectContainer::show(const std::optional<StoredObject> &object)
{
    // Sound is released first, since its temporary file and source belong to the object being
    // replaced.
    releaseSound();
    m_object = object;
    m_image = QImage();
    m_picture->setImage(QImage());
    m_note->clear();
    setNotice(QString());
    if (!object) {
        m_view = View::Empty;
        m_stack->setCurrentWidget(m_emptyPage);
        return;
    }
    m_stack->setCurrentWidget(m_objectPage);

    const StoredObject &o = *object;
    const bool linked = o.kind == StoredObject::Kind::Linked;
    // linkedFile() reads m_object, so m_object must be set above before this call.
    const QString linkTarget = linkedFile();
    QMimeDatabase mimes;
    const QMimeType mime = mimes.mimeTypeForName(o.mediaType);
    // The MIME description is used when the database knows the type, otherwise the raw media type
    // text.
    const QString typeText = mime.isValid() && !mime.comment().isEmpty() ? mime.comment() : o.mediaType;
    // -1 stands for an unknown size, which happens only for a link whose file is gone; it is shown
    // as "size unknown".
    qint64 size = -1;
    if (o.kind != StoredObject::Kind::Linked)
        size = o.content.size();
    else if (!linkTarget.isEmpty())
        size = QFileInfo(linkTarget).size();
    const QString sizeText = size >= 0 ? ObjectFiles::sizeText(size) : QStringLiteral("size unknown");

    if (o.kind == StoredObject::Kind::Note) {
        m_view = View::Note;
        m_name->setText(QStringLiteral("Note"));
        const QString text = o.noteText();
        m_note->setPlainText(text);
        m_details->setText(QStringLiteral("%1 characters").arg(text.size()));
    } else {
        m_name->setText(o.fileName.isEmpty() ? QStringLiteral("(no name)") : o.fileName);
        m_view = View::File;
        // A linked image is read straight from its file; stored content is read through a buffer
        // that lives until read() is done.
        if (o.mediaType.startsWith(QLatin1String("image/")) && (!linked || !linkTarget.isEmpty())) {
            QBuffer buffer;
            QImageReader reader;
            if (linked) {
                reader.setFileName(linkTarget);
            } else {
                buffer.setData(o.content);
                buffer.open(QIODevice::ReadOnly);
                reader.setDevice(&buffer);
            }
            // Auto-transform applies the orientation stored in the image, so rotated photos show
            // upright.
            reader.setAutoTransform(true);
            m_image = reader.read();
            // An image that fails to decode keeps the File view with its icon and an Open button.
            if (!m_image.isNull())
                m_view = View::Picture;
        } else if (o.mediaType.startsWith(QLatin1String("audio/"))) {
            m_view = View::Sound;
        } else if (mime.inherits(QStringLiteral("text/plain")) && (!linked || !linkTarget.isEmpty())) {
            // A text file is read as text, when it is one (valid UTF-8) and
            // not too long to show.
            constexpr qint64 kMostShown = 4 * 1024 * 1024;
            QByteArray bytes;
            if (linked) {
                QFile file(linkTarget);
                // A linked file over 4 MiB, or one that will not open, leaves bytes empty, so it
                // stays a File.
                if (file.size() <= kMostShown && file.open(QIODevice::ReadOnly))
                    bytes = file.readAll();
            } else if (o.content.size() <= kMostShown) {
                bytes = o.content;
            }
            QStringDecoder utf8(QStringDecoder::Utf8);
            const QString text = utf8.decode(bytes);
            // Empty bytes are accepted only for a file that is really empty: a 5 MiB text file has
            // size above zero and no bytes read, so it falls back to File.
            if (!utf8.hasError() && (!bytes.isEmpty() || size == 0)) {
                m_view = View::Text;
                m_note->setPlainText(text);
            }
        }
        if (m_view == View::Picture) {
            m_details->setText(QStringLiteral("%1 × %2 pixels, %3")
                                   .arg(m_image.width()).arg(m_image.height()).arg(sizeText));
            m_picture->setImage(m_image);
        } else {
            m_details->setText(QStringLiteral("%1, %2").arg(typeText, sizeText));
        }
    }
    // The link line appears only for linked objects; its tool tip keeps the whole path that the
    // label elides.
    m_link->setVisible(linked);
    m_link->setText(linked ? QStringLiteral("Linked to %1").arg(o.linkPath) : QString());
    m_link->setAccessibleName(m_link->text());
    m_link->setToolTip(m_link->text());
    m_name->setToolTip(m_name->text());

    // Notes have no file name, so "note.txt" gives a drawn icon a TXT band.
    const QString iconName = o.kind == StoredObject::Kind::Note ? QStringLiteral("note.txt") : o.fileName;
    // The theme icon for the exact type is tried first, then its generic one; when the theme has
    // neither, the page picture is drawn.
    const QIcon themed = QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName()));
    auto iconOf = [&](int size) {
        return themed.isNull() ? drawnTypeIcon(o.mediaType, iconName, size) : themed.pixmap(size, size);
    };
    // 32 pixels fits the fixed 40-pixel header slot; 96 fills the body for files and sounds.
    m_icon->setPixmap(iconOf(32));
    m_filler->setPixmap(iconOf(96));

    m_picture->setVisible(m_view == View::Picture);
    m_note->setVisible(m_view == View::Note || m_view == View::Text);
    m_note->setAccessibleName(m_view == View::Text ? QStringLiteral("Text of %1").arg(m_name->text())
                                                   : QStringLiteral("Note"));
    m_filler->setVisible(m_view == View::File || m_view == View::Sound);
    m_play->setVisible(m_view == View::Sound);
    m_stop->setVisible(m_view == View::Sound);
    // Open is hidden only for notes, matching openObject(), which ignores notes.
    m_open->setVisible(m_view != View::Note);

    const QString kindText = m_view == View::Picture ? QStringLiteral("Picture")
                             : m_view == View::Sound ? QStringLiteral("Sound")
                             : m_view == View::Note  ? QStringLiteral("Note")
                             : m_view == View::Text  ? QStringLiteral("Text file")
                                                     : QStringLiteral("File");
    // What a sighted user reads at a glance, a screen reader reads too.
    m_name->setAccessibleName(QStringLiteral("%1 %2").arg(kindText, m_name->text()));
    m_details->setAccessibleName(m_details->text());
    m_picture->setAccessibleName(m_view == View::Picture
                                     ? QStringLiteral("Picture %1, %2").arg(m_name->text(), m_details->text())
                                     : QString());
    m_objectPage->setAccessibleName(QStringLiteral("%1 %2, %3").arg(kindText, m_name->text(), m_details->text()));

    // Set after the resets above so it stays; prepareSound() returns early for a vanished link and
    // leaves it in place.
    if (linkVanished()) {
        setNotice(QStringLiteral("The linked file cannot be found. It may have been moved, renamed or deleted, "
                                 "or its drive may not be connected."));
    }
    // Sound is prepared last, since its notices must not be cleared by the resets above.
    if (m_view == View::Sound)
        prepareSound();
}

void ObjectContainer::prepareSound()
{
    // Both buttons start disabled; Play is enabled only once a usable player exists, and Stop
    // follows the playback state.
    m_stop->setEnabled(false);
    m_play->setEnabled(false);
    if (linkVanished())
        return;
    if (QMediaDevices::audioOutputs().isEmpty()) {
        setNotice(QStringLiteral("This computer has no sound output, so the sound cannot be played here. "
                                 "It stays stored with the entry; Open hands it to another program."));
        return;
    }
    // A player that reports itself unavailable is released at once, so m_player is null and play()
    // does nothing.
    m_player = new QMediaPlayer(this);
    if (!m_player->isAvailable()) {
        releaseSound();
        setNotice(QStringLiteral("Sounds cannot be played on this computer: no media support was found. "
                                 "The sound stays stored with the entry; Open hands it to another program."));
        return;
    }
    m_audio = new QAudioOutput(this);
    m_player->setAudioOutput(m_audio);
    // Stop is usable while the sound plays or is paused and greyed once it has stopped.
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState s) {
        m_stop->setEnabled(s != QMediaPlayer::StoppedState);
    });
    // Playback errors are shown in the notice rather than in a dialog.
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString &text) {
        setNotice(QStringLiteral("The sound cannot be played: %1").arg(text));
    });
    m_play->setEnabled(true);
}

// The player is stopped before deletion; resetting m_soundFile removes the temporary copy, which
// QTemporaryFile deletes by default.
void ObjectContainer::releaseSound()
{
    if (m_player) {
        m_player->stop();
        delete m_player;
        m_player = nullptr;
    }
    delete m_audio;
    m_audio = nullptr;
    m_soundFile.reset();
}

void ObjectContainer::play()
{
    if (m_view != View::Sound || !m_player || !m_object)
        return;
    // The source is set only on the first Play; later Plays restart or resume the same source
    // without copying again.
    if (m_player->source().isEmpty()) {
        QUrl source;
        if (m_object->kind == StoredObject::Kind::Linked) {
            const QString path = linkedFile();
            if (path.isEmpty())
                return;
            source = QUrl::fromLocalFile(path);
        } else {
            // The suffix of the sanitised name is kept so the media backend can tell the format
            // from the extension; the Xs are replaced with a unique part.
            const QString suffix = QFileInfo(ObjectFiles::safeFileName(m_object->fileName)).suffix();
            m_soundFile = std::make_unique<QTemporaryFile>(
                QDir::tempPath() + QStringLiteral("/pellory-sound-XXXXXX") + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix));
            // The whole content must be written and flushed before the player opens the file; a
            // short write is treated as a failure.
            if (!m_soundFile->open() || m_soundFile->write(m_object->content) != m_object->content.size()
                || !m_soundFile->flush()) {
                setNotice(QStringLiteral("The sound cannot be played: %1").arg(m_soundFile->errorString()));
                m_soundFile.reset();
                return;
            }
            // The temporary file stays in m_soundFile until releaseSound(), so it exists for as
            // long as the player may read it.
            source = QUrl::fromLocalFile(m_soundFile->fileName());
        }
        m_player->setSource(source);
    }
    m_player->play();
}

void ObjectContainer::stopSound()
{
    if (m_player)
        m_player->stop();
}

// A linked object opens its own file; stored content is copied to a temporary file first, and
// every failure is told to the user.
void ObjectContainer::openObject()
{
    if (!m_object || m_object->kind == StoredObject::Kind::Note)
        return;
    QString path;
    if (m_object->kind == StoredObject::Kind::Linked) {
        path = linkedFile();
        if (path.isEmpty()) {
            m_messages.inform(QStringLiteral("The linked file %1 cannot be found, so it cannot be opened. "
                                             "It may have been moved, renamed or deleted.")
                                  .arg(m_object->linkPath),
                              Title::manager(), this);
            return;
        }
    } else {
        QString error;
        path = ObjectFiles::temporaryCopy(m_object->fileName, m_object->content, &error);
        if (path.isEmpty()) {
            m_messages.inform(QStringLiteral("A copy of %1 could not be made for opening: %2")
                                  .arg(m_object->fileName, error),
                              Title::manager(), this);
            return;
        }
    }
    // A missing opener and a refusal give the same message, which names only the file, not its
    // temporary folder.
    if (!m_opener || !m_opener(QUrl::fromLocalFile(path))) {
        m_messages.inform(QStringLiteral("No program could be found to open %1.").arg(QFileInfo(path).fileName()),
                          Title::manager(), this);
    }
}
