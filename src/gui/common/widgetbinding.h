// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Binds the usual widgets to columns of a bound data source: the widget
// shows the column's text and its text is what a save writes.

class BoundDataSource;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QString;
class QWidget;

namespace WidgetBinding {

// A field may carry the longest text its column takes (fieldLimit). A
// stored text longer than that (written by another program or an older
// version) is shown whole, never cut: the field is marked, its tool tip
// says so, and it keeps the text unless the user changes it.
void setFieldLimit(QWidget *w, int limit);
int fieldLimit(const QWidget *w);
bool isOverLimit(const QWidget *w);

// The text of a one-line or several-line field, and setting it.
QString fieldText(const QWidget *w);
void setFieldText(QWidget *w, const QString &text);

void bind(BoundDataSource &source, QLineEdit *w, const QString &column);
void bind(BoundDataSource &source, QPlainTextEdit *w, const QString &column);
void bind(BoundDataSource &source, QLabel *w, const QString &column);
void bind(BoundDataSource &source, QComboBox *w, const QString &column);

} // namespace WidgetBinding
