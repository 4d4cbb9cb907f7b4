// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Windows that fit the screen they open on, and the windows that may be
// resized opening where the user left them.
//
// A managed window opens with the size and place it had when it was last
// closed (remembered per user in an ini file of the user's settings folder),
// or at the size it asks for; either way never larger than the screen's
// free area and never partly off it, so that at a large scale or on a small
// screen every part of it can still be reached.

#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

namespace WindowGeometry {

// The file the sizes and places are kept in; empty text (the default):
// nothing is remembered, and windows only fit the screen.
void setStoreFile(const QString &path);
QString storeFile();

// The frame rectangle that fits into available: no larger than it, and
// moved inside it as little as it must be.
QRect fitInto(const QRect &frame, const QRect &available);

// Fits w, frame included, into the free area of its screen.
void fitToScreen(QWidget *w);

// From now on w opens with its remembered size and place, under the name
// key (its object name when empty), else at preferred (its size hint when
// not valid), and fits its screen; it is remembered when it is hidden.
void manage(QWidget *w, QSize preferred = QSize(), const QString &key = QString());

// Only keeps w whole on its screen whenever it is shown; nothing is
// remembered.
void keepOnScreen(QWidget *w);

} // namespace WindowGeometry
