// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Building blocks of the register windows: the field and label styles, the
// small picture buttons and their pictures (drawn here, so no picture files
// need to travel with the program).

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QWidget>

class QAction;
class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QMenuBar;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QWidget;

namespace WidgetKit {

// The band across the top of the register's windows: dark grey, with the
// header picture (Binder32.bmp) stretched over it when there is one.
class HeaderBand : public QWidget {
public:
    explicit HeaderBand(QWidget *parent = nullptr);
    void setPicture(const QPixmap &p);
    bool hasPicture() const { return !m_picture.isNull(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QPixmap m_picture;
};

// A menu command by its menu's and its own caption (with their "&").
QAction *menuAction(const QMenuBar *bar, const QString &menu, const QString &caption);

enum class Picture { Previous, Next, Pick, Calendar, Viewer, Web, Remember, Recall,
                     First, Last, Ok, EditList, Close, Add, Delete };

QIcon icon(Picture p);
// A small flat button showing a picture, with a tool tip.
QToolButton *pictureButton(Picture p, const QString &toolTip, QWidget *parent);

// Light grey ground, regular 8-point type for everything on the page.
void stylePage(QWidget *page);
// A blue label; underlined for the columns every entry must have.
QLabel *label(const QString &text, QWidget *parent, bool underlined = false);
// A one-line field with the column's limit; its accessible name is its label.
QLineEdit *lineField(const QString &column, const QString &labelText, QWidget *parent);
// The desktop's key for opening a field's list (or calendar): Alt+Down.
QKeyCombination listKey();
// Alt+Down in field clicks button (the field's pick or calendar button,
// which may take no focus itself); the button's tool tip and both
// accessible descriptions say so.
void openWithListKey(QWidget *field, QAbstractButton *button);

// A several-line text box that asks for room for so many lines of its font
// and takes any more room its window has, giving it back down to two lines.
QPlainTextEdit *growingTextEdit(QWidget *parent, int lines);
// A several-line field with a vertical scroll bar and the column's limit;
// it asks for room for so many lines and grows with its window.
QPlainTextEdit *textField(const QString &column, const QString &labelText, QWidget *parent,
                          int lines = 3);
// "&Ok" (the default button) and "&Cancel" at the right of a row of their own.
QHBoxLayout *okCancelRow(QWidget *parent, QPushButton *&ok, QPushButton *&cancel);

} // namespace WidgetKit
