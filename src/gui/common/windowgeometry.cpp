// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/common/windowgeometry.h"

#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QWidget>
#include <QWindow>

namespace WindowGeometry {

namespace {

QString &store()
{
    static QString path;
    return path;
}

QString settingsKey(const QString &key)
{
    return QStringLiteral("Windows/") + key;
}

// The window frame's margins: the window system's once the window has been
// shown with a frame, else room for a usual title bar and border, so that a
// window placed before it is first shown is not cut at the bottom.
QMargins frameMargins(const QWidget *w)
{
    if (const QWindow *handle = w->windowHandle()) {
        const QMargins m = handle->frameMargins();
        if (!m.isNull() || handle->isExposed())
            return m;
    }
    if (w->windowFlags() & Qt::FramelessWindowHint)
        return {};
    return {4, 30, 4, 4};
}

QRect availableArea(const QWidget *w)
{
    QScreen *s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect();
}

class Manager : public QObject {
public:
    Manager(QWidget *w, QSize preferred, QString key, bool remember)
        : QObject(w), m_window(w), m_preferred(preferred), m_key(std::move(key)), m_remember(remember),
          m_placed(!remember) // a window only kept on the screen keeps its own size and place
    {
        w->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (watched == m_window && !e->spontaneous()) {
            if (e->type() == QEvent::Show) {
                if (!m_placed)
                    place();
                fitToScreen(m_window);
            } else if (e->type() == QEvent::Hide && m_placed && m_remember) {
                remember();
            }
        }
        return QObject::eventFilter(watched, e);
    }

private:
    QString key() const { return m_key.isEmpty() ? m_window->objectName() : m_key; }

    void place()
    {
        m_placed = true;
        if (m_remember && !store().isEmpty() && !key().isEmpty()) {
            const QSettings settings(store(), QSettings::IniFormat);
            const QByteArray saved = settings.value(settingsKey(key())).toByteArray();
            if (!saved.isEmpty() && m_window->restoreGeometry(saved))
                return;
        }
        // Its own size hint, not the size a first showing gives a window
        // (no more than two thirds of the screen).
        const QSize want = m_preferred.isValid() ? m_preferred : m_window->sizeHint();
        if (want.isValid())
            m_window->resize(want.expandedTo(m_window->minimumSize()));
        // A dialog centres itself over the window it belongs to; any other
        // window opens in the middle of the screen.
        if (!qobject_cast<QDialog *>(m_window) && !m_window->testAttribute(Qt::WA_Moved)) {
            const QRect area = availableArea(m_window);
            const QMargins m = frameMargins(m_window);
            QRect frame(QPoint(), m_window->size().grownBy(m));
            frame.moveCenter(area.center());
            m_window->move(fitInto(frame, area).topLeft());
        }
    }

    void remember() const
    {
        if (store().isEmpty() || key().isEmpty())
            return;
        QSettings settings(store(), QSettings::IniFormat);
        settings.setValue(settingsKey(key()), m_window->saveGeometry());
    }

    QWidget *m_window;
    QSize m_preferred;
    QString m_key;
    bool m_remember;
    bool m_placed;
};

} // namespace

void setStoreFile(const QString &path)
{
    store() = path;
}

QString storeFile()
{
    return store();
}

QRect fitInto(const QRect &frame, const QRect &available)
{
    if (!available.isValid())
        return frame;
    QRect r(frame.topLeft(), frame.size().boundedTo(available.size()));
    if (r.right() > available.right())
        r.moveRight(available.right());
    if (r.bottom() > available.bottom())
        r.moveBottom(available.bottom());
    if (r.left() < available.left())
        r.moveLeft(available.left());
    if (r.top() < available.top())
        r.moveTop(available.top());
    return r;
}

void fitToScreen(QWidget *w)
{
    if (!w->isWindow() || w->isMaximized() || w->isFullScreen())
        return;
    const QRect area = availableArea(w);
    if (!area.isValid())
        return;
    const QMargins m = frameMargins(w);
    const QRect frame(w->pos(), w->size().grownBy(m));
    const QRect fitted = fitInto(frame, area);
    if (fitted.size() != frame.size())
        w->resize(fitted.size().shrunkBy(m));
    if (fitted.topLeft() != frame.topLeft())
        w->move(fitted.topLeft());
}

void manage(QWidget *w, QSize preferred, const QString &key)
{
    new Manager(w, preferred, key, true);
}

void keepOnScreen(QWidget *w)
{
    new Manager(w, QSize(), QString(), false);
}

} // namespace WindowGeometry
