#pragma once
// Binds the usual widgets to columns of a bound data source: the widget
// shows the column's text and its text is what a save writes.

class BoundDataSource;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QString;

namespace WidgetBinding {

void bind(BoundDataSource &source, QLineEdit *w, const QString &column);
void bind(BoundDataSource &source, QPlainTextEdit *w, const QString &column);
void bind(BoundDataSource &source, QLabel *w, const QString &column);
void bind(BoundDataSource &source, QComboBox *w, const QString &column);

} // namespace WidgetBinding
