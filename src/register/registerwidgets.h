#pragma once
// Building blocks of the register windows: the field and label styles, the
// small picture buttons and their pictures (drawn here, so no picture files
// need to travel with the program).

#include <QIcon>
#include <QString>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class QWidget;

namespace RegisterWidgets {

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
// A several-line field with a vertical scroll bar and the column's limit.
QPlainTextEdit *textField(const QString &column, const QString &labelText, QWidget *parent,
                          int lines = 3);

} // namespace RegisterWidgets
