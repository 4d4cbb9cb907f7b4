// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/welcome/newregisterdialog.h"
#include "data/db/catalog.h"
#include "data/db/dberror.h"
#include "data/register/newregister.h"
#include "data/settings/messages.h"
#include "data/settings/runstate.h"
#include "data/settings/settingsfile.h"
#include "data/users/roster.h"
#include "gui/common/placement.h"
#include "gui/common/waitcursor.h"
#include "gui/common/widgetkit.h"
#include "gui/users/passwordkeys.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace WidgetKit;

NewRegisterDialog::NewRegisterDialog(RunState &state, Messages &messages, QWidget *parent)
    : QDialog(parent), m_state(state), m_messages(messages)
{
    setObjectName(QStringLiteral("NewRegister"));
    setWindowTitle(QStringLiteral("New Register"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    stylePage(this);

    auto field = [this](const QString &name, int limit) {
        auto *e = new QLineEdit(this);
        e->setAccessibleName(name);
        if (limit > 0)
            e->setMaxLength(limit);
        return e;
    };
    m_folder = field(QStringLiteral("Data folder"), 3000);
    m_folder->setText(QDir::toNativeSeparators(offeredFolder()));
    m_folder->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 48);
    m_organisation = field(QStringLiteral("Organisation"), Catalog::limit(QStringLiteral("User"), QStringLiteral("User_Name")));
    // No length cut here: a password that is too long is refused with a
    // message when the register is made, never shortened in silence.
    m_password = field(QStringLiteral("Administrator password"), 0);
    m_repeat = field(QStringLiteral("Repeat password"), 0);
    for (QLineEdit *e : {m_password, m_repeat}) {
        e->setEchoMode(QLineEdit::Password);
        e->setValidator(PasswordKeys::validator(e));
    }

    auto *browseButton = new QToolButton(this);
    browseButton->setText(QStringLiteral("..."));
    browseButton->setToolTip(QStringLiteral("Choose the folder"));
    browseButton->setAccessibleName(QStringLiteral("Choose the data folder"));
    connect(browseButton, &QToolButton::clicked, this, &NewRegisterDialog::browse);

    m_lists = new QCheckBox(QStringLiteral("Fill the pick &lists with common values"), this);
    m_lists->setChecked(true);
    m_lists->setToolTip(QStringLiteral("Document types, criticalities, departments, job titles and keywords "
                                       "that most offices use; without it the pick lists start empty"));

    auto *note = new QLabel(QStringLiteral("The register starts with one user, Administrator, who signs in with "
                                           "this password: every character you type counts (letters of any script, "
                                           "digits, punctuation and spaces), at most %1 characters. "
                                           "Add the others under Tools, Setup, Edit Passwords.")
                                .arg(Roster::passwordLimit()),
                            this);
    note->setWordWrap(true);

    m_create = new QPushButton(QStringLiteral("Create"), this);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_create->setDefault(true);
    connect(m_create, &QPushButton::clicked, this, &NewRegisterDialog::createRegister);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(12, 12, 12, 10);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    const QList<QPair<QString, QLineEdit *>> rows = {{QStringLiteral("&Data folder"), m_folder},
                                                     {QStringLiteral("&Organisation"), m_organisation},
                                                     {QStringLiteral("Administrator &password"), m_password},
                                                     {QStringLiteral("&Repeat password"), m_repeat}};
    for (int r = 0; r < rows.size(); ++r) {
        QLabel *l = label(rows[r].first, this);
        l->setBuddy(rows[r].second);
        grid->addWidget(l, r, 0);
        grid->addWidget(rows[r].second, r, 1);
    }
    grid->addWidget(browseButton, 0, 2);
    grid->addWidget(m_lists, 4, 1, 1, 2);
    grid->addWidget(note, 5, 1, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_create);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 6, 0, 1, 3);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    const QList<QWidget *> order = {m_folder, browseButton, m_organisation, m_password, m_repeat, m_lists, m_create, cancel};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    pickFolder = [this] {
        return QFileDialog::getExistingDirectory(this, QStringLiteral("Choose the Data Folder"),
                                                 NewRegister::absoluteFolder(m_folder->text()));
    };
}

QString NewRegisterDialog::offeredFolder()
{
    return QDir::homePath() + QStringLiteral("/Pellory/Data");
}

void NewRegisterDialog::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    centreOnScreen(this);
    m_organisation->setFocus(Qt::OtherFocusReason);
}

void NewRegisterDialog::browse()
{
    const QString folder = pickFolder();
    if (!folder.isEmpty())
        m_folder->setText(QDir::toNativeSeparators(folder));
}

void NewRegisterDialog::createRegister()
{
    using Field = NewRegister::Problem::Field;
    const NewRegister::Details details{m_folder->text(), m_organisation->text().trimmed(), m_password->text(),
                                       m_lists->isChecked()};
    NewRegister::Problem why;
    if (!m_password->text().isEmpty() && m_password->text() != m_repeat->text())
        why = {Field::Password, QStringLiteral("The two passwords differ. Type the same password in both fields.")};
    else
        why = NewRegister::problem(details);
    // Without a settings folder to write, the register could not be named
    // as the data folder afterwards.
    const QString settings = m_state.settingsFolder();
    if (!why && !QFileInfo(settings).isWritable())
        why = {Field::Folder, QStringLiteral("The settings folder %1 cannot be written, so Pellory could not "
                                             "open a new register from it. Make it writable and try again.")
                                  .arg(QDir::toNativeSeparators(settings))};
    if (why) {
        m_messages.inform(why.text, Title::manager(), this);
        QLineEdit *at = why.field == Field::Password       ? m_password
                        : why.field == Field::Organisation ? m_organisation
                                                           : m_folder;
        at->setFocus(Qt::OtherFocusReason);
        at->selectAll();
        return;
    }

    const QString folderText = NewRegister::folderText(details.folder);
    {
        WaitCursor wait;
        try {
            NewRegister::create(details);
        } catch (const DbError &e) {
            restoreNormalCursor();
            m_messages.inform(QStringLiteral("The new register could not be made: %1\n\nNothing was left behind.")
                                  .arg(e.message()),
                              Title::manager(), this);
            return;
        }
    }
    nameInSettings(folderText);
    m_state.DataPath = folderText;
    m_state.UsePasswords = QStringLiteral("Yes");
    // Whoever works on the new register signs in first.
    m_state.CurrentLevel.clear();
    m_state.CurrentUser.clear();
    accept();
}

bool NewRegisterDialog::nameInSettings(const QString &folderText)
{
    QString error;
    // Both settings files go through one writeAll call: Document.dat gets the folder text as its
    // only item, and user.dat gets the run state's UserDatFirstItem followed by "Yes". On failure,
    // writeAll fills error, and the message below quotes it.
    if (SettingsFile::writeAll({{m_state.settingsFile(QStringLiteral("Document.dat")), {folderText}},
                                {m_state.settingsFile(QStringLiteral("user.dat")),
                                 {m_state.UserDatFirstItem, QStringLiteral("Yes")}}},
                               &error))
        return true;
    m_messages.inform(QStringLiteral("The new register is ready in %1, but the settings folder %2 cannot be "
                                     "written (%3): the next start will not find it. Name it under Tools, Setup "
                                     "once the folder can be written.")
                          .arg(QDir::toNativeSeparators(folderText), QDir::toNativeSeparators(m_state.settingsFolder()),
                               error),
                      Title::manager(), this);
    return false;
}
