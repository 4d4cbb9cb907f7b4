// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/common/widgetbinding.h"
#include "gui/common/keyfilters.h"
#include "data/db/bounddatasource.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace WidgetBinding {

namespace {

// Binds widgets to columns of a BoundDataSource through two functions per widget: a getter that
// turns its text into the value a save writes, and a setter that shows a stored value. Line and
// several-line setters call prepareFor first, which compares the text's length with the field's
// limit kept in a dynamic property. A longer text raises the field's own length limit to its size
// and marks the field; the next text that fits undoes both. The field's own tool tip is saved in a
// property the first time so it can be put back.
const char kLimit[] = "pelloryFieldLimit";
const char kOver[] = "pelloryOverLimit";
const char kToolTip[] = "pelloryToolTip";

QString textOf(const QVariant &v)
{
    // Null and invalid values both show as empty text.
    return v.isNull() || !v.isValid() ? QString() : v.toString();
}

// An emptied field is stored as empty text, as the columns' defaults are.
QVariant stored(const QString &text)
{
    // A null QString becomes a non-null empty string, so the value written is never a null
    // variant.
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

// Marks the field when the text it is about to show is longer than its
// column takes, and lets it hold the whole text.
void prepareFor(QWidget *w, qsizetype length)
{
    const int limit = fieldLimit(w);
    // A field without a limit (an absent property reads as 0) is left alone.
    if (limit <= 0)
        return;
    const bool over = length > limit;
    if (!w->property(kToolTip).isValid())
        w->setProperty(kToolTip, w->toolTip());
    // Limit 40 and a stored text of 55: the field takes 55, so nothing is cut when shown; a later
    // text of 30 brings it back to 40.
    const int room = over ? int(length) : limit;
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setMaxLength(room);
    else if (auto *filter = w->findChild<KeyFilters::PlainTextLimit *>())
        filter->setLimit(room);
    // Tool tip, description and style change only when the over state flips, so repeated long
    // texts don't save the note as the tool tip.
    if (over == w->property(kOver).toBool())
        return;
    w->setProperty(kOver, over);
    if (over) {
        const QString note = QStringLiteral("This text has %1 characters, more than the %2 this field takes. "
                                            "It is kept as it is unless you change it; a change must bring it "
                                            "within %2 characters.")
                                 .arg(length).arg(limit);
        w->setToolTip(note);
        w->setAccessibleDescription(note);
        w->setStyleSheet(QStringLiteral("background: #fff4d6; border: 1px solid #c07000;"));
    } else {
        w->setToolTip(w->property(kToolTip).toString());
        w->setAccessibleDescription(QString());
        w->setStyleSheet(QString());
    }
}

} // namespace

QString fieldText(const QWidget *w)
{
    if (auto *e = qobject_cast<const QLineEdit *>(w))
        return e->text();
    if (auto *t = qobject_cast<const QPlainTextEdit *>(w))
        return t->toPlainText();
    return {};
}

void setFieldText(QWidget *w, const QString &text)
{
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setText(text);
    else if (auto *t = qobject_cast<QPlainTextEdit *>(w))
        t->setPlainText(text);
}

void setFieldLimit(QWidget *w, int limit)
{
    w->setProperty(kLimit, limit);
    // Any widget keeps the limit as a property; only a line edit gets it as maximum length here,
    // and a limit of 0 or less leaves its length as it was.
    if (auto *e = qobject_cast<QLineEdit *>(w); e && limit > 0)
        e->setMaxLength(limit);
}

int fieldLimit(const QWidget *w)
{
    return w->property(kLimit).toInt();
}

bool isOverLimit(const QWidget *w)
{
    return w->property(kOver).toBool();
}

void bind(BoundDataSource &source, QLineEdit *w, const QString &column)
{
    source.bind(column, [w] { return stored(w->text()); }, [w](const QVariant &v) {
        const QString t = textOf(v);
        // prepareFor runs before setText because QLineEdit::setText cuts text longer than the
        // maximum length.
        prepareFor(w, t.size());
        w->setText(t);
    });
}

void bind(BoundDataSource &source, QPlainTextEdit *w, const QString &column)
{
    source.bind(column, [w] { return stored(w->toPlainText()); }, [w](const QVariant &v) {
        const QString t = textOf(v);
        prepareFor(w, t.size());
        w->setPlainText(t);
    });
}

void bind(BoundDataSource &source, QLabel *w, const QString &column)
{
    // A label shows its text without limit or marking.
    source.bind(column, [w] { return stored(w->text()); }, [w](const QVariant &v) { w->setText(textOf(v)); });
}

void bind(BoundDataSource &source, QComboBox *w, const QString &column)
{
    // setCurrentText sets the edit text of an editable box; a non-editable box only moves to an
    // item with that text.
    source.bind(column, [w] { return stored(w->currentText()); },
                [w](const QVariant &v) { w->setCurrentText(textOf(v)); });
}

} // namespace WidgetBinding
