/*
 * Ties widgets to a BoundDataSource by handing it two lambdas per column. One reads the widget's
 * current text as a QVariant, and the other shows a column value in the widget. Each lambda keeps
 * the raw widget pointer, so the widget must outlive the source's use of the binding.
 */
#include "app/widgetbinding.h"
#include "db/bounddatasource.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace WidgetBinding {

namespace {
// A null or invalid value shows as empty text.
QString textOf(const QVariant &v)
{
    return v.isNull() || !v.isValid() ? QString() : v.toString();
}
} // namespace

void bind(BoundDataSource &source, QLineEdit *w, const QString &column)
{
    source.bind(column, [w] { return QVariant(w->text()); }, [w](const QVariant &v) { w->setText(textOf(v)); });
}

void bind(BoundDataSource &source, QPlainTextEdit *w, const QString &column)
{
    source.bind(column, [w] { return QVariant(w->toPlainText()); },
                [w](const QVariant &v) { w->setPlainText(textOf(v)); });
}

void bind(BoundDataSource &source, QLabel *w, const QString &column)
{
    source.bind(column, [w] { return QVariant(w->text()); }, [w](const QVariant &v) { w->setText(textOf(v)); });
}

void bind(BoundDataSource &source, QComboBox *w, const QString &column)
{
    source.bind(column, [w] { return QVariant(w->currentText()); },
                [w](const QVariant &v) { w->setCurrentText(textOf(v)); });
}

} // namespace WidgetBinding
