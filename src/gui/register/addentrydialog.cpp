// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/register/addentrydialog.h"
#include "gui/common/placement.h"
#include "data/settings/messages.h"
#include "data/settings/runstate.h"
#include "gui/common/waitcursor.h"
#include "data/db/catalog.h"
#include "data/register/registersession.h"
#include "gui/common/widgetkit.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace WidgetKit;

namespace {
// The five labels in FieldIndex order; each also becomes its field's accessible name.
const char *const kLabels[5] = {"Document Title", "Document Type", "Doc. File Number",
                                "Database Ref. Number", "Criticality"};
// The dialog takes shorter file numbers than the Details page does.
const int kLimits[5] = {-1, -1, 20, -1, -1};
} // namespace

// Takes the index-th name from RegisterSession::addColumns(), so that list is read in FieldIndex
// order. The same index picks the field's object name, its catalog length limit and the place of
// its text in addEntry.
QString AddEntryDialog::column(int index)
{
    return RegisterSession::addColumns().at(index);
}

// m_guard reports through the session's messages with this dialog as parent and the manager title;
// addEntry runs the session call through it.
AddEntryDialog::AddEntryDialog(RegisterSession &session, PickListOpener openPickList, QWidget *parent)
    : QDialog(parent), m_session(session), m_openPickList(std::move(openPickList)),
      m_guard(session.messages(), this, Title::manager())
{
    setObjectName(QStringLiteral("AddDoc"));
    setWindowTitle(QStringLiteral("Add Entry"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    stylePage(this);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(12, 12, 12, 10);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    for (int i = 0; i < 5; ++i) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("Add_") + column(i));
        // A positive kLimits entry wins over the catalog. For example, FileNumber gets 20, while
        // Title (-1) gets Catalog::limit for its column in the documents table.
        e->setMaxLength(kLimits[i] > 0 ? kLimits[i] : Catalog::limit(Catalog::documentsTable(), column(i)));
        e->setAccessibleName(QString::fromLatin1(kLabels[i]));
        m_fields[size_t(i)] = e;
    }
    m_pickType = pictureButton(Picture::Pick, QStringLiteral("Pick Document Type from the list"), this);
    // These object names are the same keys that pick() passes on and pickTargetField maps back to
    // a field, so the three must stay in step.
    m_pickType->setObjectName(QStringLiteral("Add_Text4"));
    m_pickCriticality = pictureButton(Picture::Pick, QStringLiteral("Pick Criticality from the list"), this);
    m_pickCriticality->setObjectName(QStringLiteral("Add_Text1"));
    connect(m_pickType, &QToolButton::clicked, this, [this] { pick(QStringLiteral("Add_Text4")); });
    connect(m_pickCriticality, &QToolButton::clicked, this, [this] { pick(QStringLiteral("Add_Text1")); });
    openWithListKey(m_fields[Type], m_pickType);
    openWithListKey(m_fields[Criticality], m_pickCriticality);

    // Columns: label, field, pick button, gap, label, field, pick button.
    grid->addWidget(label(QString::fromLatin1(kLabels[Title]), this), 0, 0);
    // The title field spans columns 1 to 6, the full width of the grid.
    grid->addWidget(m_fields[Title], 0, 1, 1, 6);
    grid->addWidget(label(QString::fromLatin1(kLabels[Type]), this), 1, 0);
    grid->addWidget(m_fields[Type], 1, 1);
    grid->addWidget(m_pickType, 1, 2);
    grid->addWidget(label(QString::fromLatin1(kLabels[FileNumber]), this), 1, 4);
    grid->addWidget(m_fields[FileNumber], 1, 5);
    grid->addWidget(label(QString::fromLatin1(kLabels[ReferenceNumber]), this), 2, 0);
    grid->addWidget(m_fields[ReferenceNumber], 2, 1);
    grid->addWidget(label(QString::fromLatin1(kLabels[Criticality]), this), 2, 4);
    grid->addWidget(m_fields[Criticality], 2, 5);
    grid->addWidget(m_pickCriticality, 2, 6);
    // Column 3 is the empty gap between the left and right halves.
    grid->setColumnMinimumWidth(3, 10);
    grid->setColumnMinimumWidth(1, 150);
    grid->setColumnMinimumWidth(5, 150);

    m_remember = pictureButton(Picture::Remember, QStringLiteral("Remember these texts"), this);
    m_recall = pictureButton(Picture::Recall, QStringLiteral("Recall the remembered texts"), this);
    // No key runs these two: unlike the other picture buttons, Tab stops on
    // them and Space presses them.
    for (QToolButton *b : {m_remember, m_recall}) {
        b->setIconSize(QSize(20, 20));
        b->setFocusPolicy(Qt::StrongFocus);
    }
    connect(m_remember, &QToolButton::clicked, this, &AddEntryDialog::remember);
    connect(m_recall, &QToolButton::clicked, this, &AddEntryDialog::recall);
    m_add = new QPushButton(QStringLiteral("&Add"), this);
    m_cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    // As the default button, Add is pressed by Return in any field.
    m_add->setDefault(true);
    connect(m_add, &QPushButton::clicked, this, &AddEntryDialog::addEntry);
    connect(m_cancel, &QPushButton::clicked, this, &AddEntryDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_remember);
    buttons->addWidget(m_recall);
    buttons->addStretch(1);
    buttons->addWidget(m_add);
    buttons->addWidget(m_cancel);
    // The button row fills row 3 across all seven columns.
    grid->addLayout(buttons, 3, 0, 1, 7);
    // The dialog takes exactly the layout's size and cannot be resized.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    // The dialog starts in its first field.
    m_fields[Title]->setFocus();
}

void AddEntryDialog::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Centring comes after the base showEvent, when the dialog has its final size.
    centreOnScreen(this);
}

QLineEdit *AddEntryDialog::pickTargetField(const QString &key) const
{
    // This is the inverse of the keys wired in the constructor. Any other key gives nullptr, and
    // the pick list then has no field to fill.
    if (key == QLatin1String("Add_Text4"))
        return m_fields[Type];
    if (key == QLatin1String("Add_Text1"))
        return m_fields[Criticality];
    return nullptr;
}

void AddEntryDialog::pick(const QString &key)
{
    // With no opener given, the pick buttons do nothing.
    if (m_openPickList)
        m_openPickList(this, key);
}

void AddEntryDialog::remember()
{
    // The texts go into the session's state, not the dialog, so Recall in any later dialog on the
    // same session finds them.
    for (int i = 0; i < 5; ++i)
        m_session.state().AddMemory[size_t(i)] = m_fields[size_t(i)]->text();
}

void AddEntryDialog::recall()
{
    // Recall overwrites all five fields, including with whatever empty texts AddMemory holds.
    for (int i = 0; i < 5; ++i)
        m_fields[size_t(i)]->setText(m_session.state().AddMemory[size_t(i)]);
}

void AddEntryDialog::addEntry()
{
    // The first empty field in FieldIndex order takes the focus. A field holding only spaces
    // counts as filled, because the text is not trimmed.
    for (QLineEdit *e : m_fields) {
        if (e->text().isEmpty()) {
            m_session.messages().inform(userText(m_session.state(), QStringLiteral(" - Fill in all fields first")),
                                        Title::manager(), this);
            e->setFocus();
            return;
        }
    }
    // The texts are passed in FieldIndex order, matching column().
    QStringList texts;
    for (QLineEdit *e : m_fields)
        texts << e->text();
    // The busy cursor stays for the rest of this scope, covering the add.
    WaitCursor wait;
    // On failure nothing is added, and the dialog stays open with the texts.
    if (m_guard.run([&] { m_session.addEntry(texts); }))
        accept();
}
