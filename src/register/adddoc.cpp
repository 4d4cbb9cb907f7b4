#include "register/adddoc.h"
#include "app/placement.h"
#include "app/messages.h"
#include "app/runstate.h"
#include "app/waitcursor.h"
#include "db/bounddatasource.h"
#include "register/collect.h"
#include "register/registerwidgets.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace RegisterWidgets;

namespace {
const char *const kColumns[5] = {"Document_Title", "Document_Type", "Document_File_Number",
                                 "Database_Reference_Number", "Document_Criticality"};
const char *const kLabels[5] = {"Document Title", "Document Type", "Doc. File Number",
                                "Database Ref. Number", "Criticality"};
const int kLimits[5] = {150, 20, 20, 20, 20};
} // namespace

QString AddDoc::column(int index)
{
    return QString::fromLatin1(kColumns[index]);
}

AddDoc::AddDoc(Collect &collect) : QDialog(&collect), m_collect(collect)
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
        e->setMaxLength(kLimits[i]);
        e->setAccessibleName(QString::fromLatin1(kLabels[i]));
        m_fields[size_t(i)] = e;
    }
    m_pickType = pictureButton(Picture::Pick, QStringLiteral("Pick from the list"), this);
    m_pickCriticality = pictureButton(Picture::Pick, QStringLiteral("Pick from the list"), this);
    connect(m_pickType, &QToolButton::clicked, this, [this] { pick(QStringLiteral("Add_Text4")); });
    connect(m_pickCriticality, &QToolButton::clicked, this, [this] { pick(QStringLiteral("Add_Text1")); });

    // Columns: label, field, pick button, gap, label, field, pick button.
    grid->addWidget(label(QString::fromLatin1(kLabels[Title]), this), 0, 0);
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
    grid->setColumnMinimumWidth(3, 10);
    grid->setColumnMinimumWidth(1, 150);
    grid->setColumnMinimumWidth(5, 150);

    m_remember = pictureButton(Picture::Remember, QStringLiteral("Remember these texts"), this);
    m_recall = pictureButton(Picture::Recall, QStringLiteral("Recall the remembered texts"), this);
    for (QToolButton *b : {m_remember, m_recall})
        b->setIconSize(QSize(20, 20));
    connect(m_remember, &QToolButton::clicked, this, &AddDoc::remember);
    connect(m_recall, &QToolButton::clicked, this, &AddDoc::recall);
    m_add = new QPushButton(QStringLiteral("&Add"), this);
    m_cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    m_add->setDefault(true);
    connect(m_add, &QPushButton::clicked, this, &AddDoc::addEntry);
    connect(m_cancel, &QPushButton::clicked, this, &AddDoc::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_remember);
    buttons->addWidget(m_recall);
    buttons->addStretch(1);
    buttons->addWidget(m_add);
    buttons->addWidget(m_cancel);
    grid->addLayout(buttons, 3, 0, 1, 7);
    grid->setSizeConstraint(QLayout::SetFixedSize);
}

void AddDoc::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    centreOnScreen(this);
}

QLineEdit *AddDoc::pickTargetField(const QString &key) const
{
    if (key == QLatin1String("Add_Text4"))
        return m_fields[Type];
    if (key == QLatin1String("Add_Text1"))
        return m_fields[Criticality];
    return nullptr;
}

QToolButton *AddDoc::pickButton(const QString &key) const
{
    if (key == QLatin1String("Add_Text4"))
        return m_pickType;
    if (key == QLatin1String("Add_Text1"))
        return m_pickCriticality;
    return nullptr;
}

void AddDoc::pick(const QString &key)
{
    m_collect.state().PickTarget = key;
    if (m_collect.openPickList)
        m_collect.openPickList(this);
    else
        m_collect.notAvailable(QStringLiteral("The pick list"), this);
}

void AddDoc::remember()
{
    for (int i = 0; i < 5; ++i)
        m_collect.state().AddMemory[size_t(i)] = m_fields[size_t(i)]->text();
}

void AddDoc::recall()
{
    for (int i = 0; i < 5; ++i)
        m_fields[size_t(i)]->setText(m_collect.state().AddMemory[size_t(i)]);
}

void AddDoc::addEntry()
{
    for (QLineEdit *e : m_fields) {
        if (e->text().isEmpty()) {
            m_collect.messages().inform(userText(m_collect.state(), QStringLiteral(" - Fill in all fields first")),
                                        QStringLiteral("Pellory Manager"), this);
            e->setFocus();
            return;
        }
    }
    BoundDataSource *source = m_collect.dataSource();
    WaitCursor wait;
    bool started = false;
    const bool ok = m_collect.guarded([&] {
        source->moveLast();
        source->addNew();
        started = true;
        m_collect.lineEdit(QStringLiteral("Vorne"))->setText(QStringLiteral("Vorne"));
        source->moveLast();
    });
    if (!ok) {
        // Nothing was added: drop the half-made entry, show a real one again
        // and keep the dialog open with the texts.
        if (started) {
            source->cancelAdd();
            m_collect.guarded([&] { source->moveLast(); });
        }
        return;
    }
    for (int i = 0; i < 5; ++i)
        m_collect.lineEdit(column(i))->setText(m_fields[size_t(i)]->text());
    accept();
}
