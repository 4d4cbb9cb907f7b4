// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/common/widgetbinding.h"
#include "gui/setup/setupwindow.h"
#include "gui/common/keyfilters.h"
#include "data/settings/messages.h"
#include "data/settings/runstate.h"
#include "data/settings/settingsfile.h"
#include "gui/common/waitcursor.h"
#include "data/db/catalog.h"
#include "data/settings/organisation.h"
#include "gui/common/markerpicker.h"
#include "gui/users/passwordeditor.h"
#include "data/users/signinrule.h"
#include "data/db/database.h"
#include "data/history/registerhistory.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Makes a label whose text is drawn in dark blue.
QLabel *blueLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("color: #0000c0;"));
    return l;
}

// Makes a sunken horizontal rule used to separate the Set Up page's groups.
QFrame *line(QWidget *parent)
{
    auto *f = new QFrame(parent);
    f->setFrameShape(QFrame::HLine);
    f->setFrameShadow(QFrame::Sunken);
    return f;
}

} // namespace

// The organisation details object is owned here and opened by load; the flags leave a title but no
// close box.
SetupWindow::SetupWindow(RunState &state, Messages &messages, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_state(state), m_messages(messages), m_organisation(std::make_unique<OrganisationDetails>())
{
    setObjectName(QStringLiteral("USER"));
    setWindowTitle(QStringLiteral("User Information"));
    setModal(true);
    // The window's background is filled with a light grey.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xe0, 0xe0, 0xe0));
    setPalette(pal);
    setAutoFillBackground(true);

    auto *menuBar = new QMenuBar(this);
    QMenu *file = menuBar->addMenu(QStringLiteral("&File"));
    // Ctrl+E runs the save; since reject does nothing, this save is the only way the window
    // closes.
    file->addAction(QStringLiteral("&Close User Options"), QKeySequence(QStringLiteral("Ctrl+E")),
                    this, &SetupWindow::saveUserUpdates);

    m_tabs = new QTabWidget(this);
    // The details tab comes first and is the one shown when the window opens.
    m_tabs->addTab(buildDetailsPage(), QStringLiteral("Organisation / Project Name"));
    m_tabs->addTab(buildSetUpPage(), QStringLiteral("Set Up"));
    m_tabs->setCurrentIndex(0);

    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(menuBar);
    layout->addWidget(m_tabs);
    // The size is fixed to the layout's hint once both pages are built.
    setFixedSize(sizeHint());

    // The default pickers can be replaced; the folder picker starts from the folder field's path,
    // and the browser picker opens in the folder of the current browser path, limited to .exe
    // files on Windows.
    pickFolder = [this] { return pickMarkerFolder(this, m_folder->text()); };
    pickBrowser = [this] {
#ifdef Q_OS_WIN
        const QString filter = QStringLiteral("Web Browser (*.exe)");
#else
        const QString filter = QStringLiteral("Web Browser (*)");
#endif
        return QFileDialog::getOpenFileName(this, QStringLiteral("Open"),
                                            QFileInfo(m_browser->text()).path(), filter);
    };
}

SetupWindow::~SetupWindow() = default;

QWidget *SetupWindow::buildDetailsPage()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Each line's maximum length comes from the catalog's limit for that column of table User; its
    // object name is the column name, which detailField matches, and m_details keyed by column is
    // what load and saveDetails walk.
    auto addLine = [&](const QString &label, const QString &column) {
        auto *e = new QLineEdit(page);
        e->setMaxLength(Catalog::limit(QStringLiteral("User"), column));
        e->setObjectName(column);
        e->setAccessibleName(label);
        m_details.insert(column, e);
        form->addRow(blueLabel(label, page), e);
        return e;
    };
    m_orgName = addLine(QStringLiteral("Organisation Name"), QStringLiteral("User_Name"));
    m_orgName->setMinimumWidth(420);
    // The address is a plain text edit, so its length is held to the catalog limit by
    // PlainTextLimit, and Tab moves focus on instead of typing a tab; it too is registered in
    // m_details.
    m_address = new QPlainTextEdit(page);
    m_address->setObjectName(QStringLiteral("User_Address"));
    m_address->setAccessibleName(QStringLiteral("Address and Postcode"));
    m_address->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_address->setTabChangesFocus(true);
    m_address->setFixedHeight(96);
    KeyFilters::PlainTextLimit::install(m_address, Catalog::limit(QStringLiteral("User"), QStringLiteral("User_Address")));
    m_details.insert(QStringLiteral("User_Address"), m_address);
    form->addRow(blueLabel(QStringLiteral("Address and Postcode"), page), m_address);
    m_telephone = addLine(QStringLiteral("Telephone"), QStringLiteral("User_Telephone"));
    m_fax = addLine(QStringLiteral("Fax"), QStringLiteral("User_Fax"));
    m_business = addLine(QStringLiteral("Type of Business"), QStringLiteral("Type_of_Business"));
    return page;
}

QWidget *SetupWindow::buildSetUpPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *heading = new QLabel(QStringLiteral("Network "), page);
    heading->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));
    layout->addWidget(heading);
    layout->addWidget(line(page));

    auto *folderLabel = blueLabel(QStringLiteral("Path to Database / Reports"), page);
    m_folder = new QLineEdit(page);
    // The folder path field holds at most 1000 characters.
    m_folder->setMaxLength(1000);
    m_folder->setAccessibleName(folderLabel->text());
    // The filter lets eventFilter warn about network options when the user enters this field.
    m_folder->installEventFilter(this);
    folderLabel->setBuddy(m_folder);
    m_folderBrowse = new QToolButton(page);
    m_folderBrowse->setText(QStringLiteral("..."));
    m_folderBrowse->setToolTip(QStringLiteral("Find Document.PDP"));
    m_folderBrowse->setAccessibleName(QStringLiteral("Browse for the data folder"));
    connect(m_folderBrowse, &QToolButton::clicked, this, &SetupWindow::browseDataFolder);
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(m_folderBrowse);
    layout->addWidget(folderLabel);
    layout->addLayout(folderRow);
    layout->addWidget(line(page));

    auto *browserLabel = blueLabel(QStringLiteral("Path To WWW Browser"), page);
    m_browser = new QLineEdit(page);
    // The browser path field holds at most 200 characters.
    m_browser->setMaxLength(200);
    m_browser->setAccessibleName(browserLabel->text());
    browserLabel->setBuddy(m_browser);
    m_browserBrowse = new QToolButton(page);
    m_browserBrowse->setText(QStringLiteral("..."));
    m_browserBrowse->setToolTip(QStringLiteral("Find the web browser's program"));
    m_browserBrowse->setAccessibleName(QStringLiteral("Browse for the web browser"));
    connect(m_browserBrowse, &QToolButton::clicked, this, &SetupWindow::browseBrowser);
    auto *browserRow = new QHBoxLayout;
    browserRow->addWidget(m_browser, 1);
    browserRow->addWidget(m_browserBrowse);
    layout->addWidget(browserLabel);
    layout->addLayout(browserRow);
    layout->addWidget(line(page));

    auto *useLabel = blueLabel(QStringLiteral("Use Passwords"), page);
    m_usePasswords = new QComboBox(page);
    m_usePasswords->setAccessibleName(useLabel->text());
    m_usePasswords->setMinimumWidth(80);
    // The placeholder is drawn in the normal text colour, so a stored value that is neither Yes
    // nor No, shown as placeholder with no item chosen, looks like a real value.
    QPalette pal = m_usePasswords->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive})
        pal.setColor(group, QPalette::PlaceholderText, pal.color(group, QPalette::Text));
    m_usePasswords->setPalette(pal);
    KeyFilters::ChoiceByMouseOnly::install(m_usePasswords);
    m_editPasswords = new QPushButton(QStringLiteral("..."), page);
    m_editPasswords->setAccessibleName(QStringLiteral("Edit Passwords"));
    m_editPasswords->setToolTip(QStringLiteral("Edit Passwords"));
    // Not auto-default, so Enter with focus on it does not open the password editor.
    m_editPasswords->setAutoDefault(false);
    m_editPasswords->setFixedWidth(32);
    connect(m_editPasswords, &QPushButton::clicked, this, &SetupWindow::editPasswords);
    auto *editLabel = new QLabel(QStringLiteral("Edit Passwords"), page);
    auto *useRow = new QHBoxLayout;
    useRow->addWidget(useLabel);
    useRow->addWidget(m_usePasswords);
    useRow->addSpacing(24);
    useRow->addWidget(m_editPasswords);
    useRow->addWidget(editLabel);
    useRow->addStretch(1);
    layout->addLayout(useRow);
    auto *where = new QLabel(QStringLiteral("Use Passwords is kept with the register itself: \"Yes\" asks everyone "
                                            "who opens it to sign in, on every workstation, whatever that "
                                            "workstation's own settings say. With \"No\", only a workstation "
                                            "set to \"Yes\" asks."),
                             page);
    where->setObjectName(QStringLiteral("usePasswordsNote"));
    where->setWordWrap(true);
    layout->addWidget(where);
    layout->addStretch(1);
    return page;
}

QLineEdit *SetupWindow::detailField(const QString &column) const
{
    // Only the four line edits are searched, by object name without regard to case; the address,
    // not being a line edit, and any unknown column give null.
    for (QLineEdit *e : {m_orgName, m_telephone, m_fax, m_business}) {
        if (e->objectName().compare(column, Qt::CaseInsensitive) == 0)
            return e;
    }
    return nullptr;
}

void SetupWindow::load()
{
    // 1. The switch: "Yes" or "No", shown as it is even if it is neither;
    // "Yes" whenever the register requires a sign-in.
    m_shownUsePasswords = m_state.UsePasswords;
    try {
        if (SignInRule::registerRequires(m_state.dataFolder()))
            m_shownUsePasswords = QStringLiteral("Yes");
    } catch (const DbError &) {
        // The organisation's details below report the unreadable file.
    }
    // m_registerUsePasswords records what the register is taken to hold, so saveRegisterSignIn
    // writes the register only when the choice differs from it.
    m_registerUsePasswords = m_shownUsePasswords;
    m_usePasswords->clear();
    m_usePasswords->addItems({QStringLiteral("Yes"), QStringLiteral("No")});
    // findText gives -1 for a value that is neither Yes nor No, leaving no item chosen; the
    // placeholder then shows the value as stored.
    m_usePasswords->setCurrentIndex(m_usePasswords->findText(m_shownUsePasswords));
    m_usePasswords->setPlaceholderText(m_shownUsePasswords);

    // 2. The organisation's details: the first row of table User.
    QString problem;
    try {
        m_organisation->open(m_state.dataFolder());
        // Each widget in m_details gets the value of its column from the organisation's first User
        // row.
        for (auto it = m_details.cbegin(); it != m_details.cend(); ++it)
            WidgetBinding::setFieldText(it.value(), m_organisation->value(it.key()));
    } catch (const DbError &e) {
        problem = e.message();
    }
    // The detail fields are enabled only when they could be read, and saveDetails skips them
    // otherwise, so unread values are never written back.
    m_detailsOpen = problem.isEmpty();
    for (QWidget *w : std::initializer_list<QWidget *>{m_orgName, m_address, m_telephone, m_fax, m_business})
        w->setEnabled(m_detailsOpen);
    if (!m_detailsOpen) {
        m_messages.inform(QStringLiteral("The organisation details cannot be shown or changed: %1. "
                                         "The network options can still be set.")
                              .arg(problem),
                          Title::tessaly(), this);
    }

    // 3. The data folder.
    m_folder->setText(m_state.DataPath);

    // 4. The browser program.
    const QString webb = m_state.settingsFile(QStringLiteral("WebB.dat"));
    // The first item of WebB.dat is the browser path; when the file cannot be read the field
    // starts empty, and the file is still written at close.
    if (const auto items = SettingsFile::read(webb, 1)) {
        m_browser->setText(items->at(0));
    } else {
        m_browser->clear();
        m_messages.inform(QStringLiteral("The browser setting %1 cannot be read, so Path To WWW Browser "
                                         "starts empty. It is written when this window closes.")
                              .arg(QDir::toNativeSeparators(webb)),
                          Title::tessaly(), this);
    }
    // Each load opens on the details tab.
    m_tabs->setCurrentIndex(0);
}

void SetupWindow::warnNetwork()
{
    m_messages.stop(QStringLiteral("Warning - Changing Network options can effect the running of the application"),
                    Title::tessaly(), this);
}

bool SetupWindow::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == m_folder && e->type() == QEvent::FocusIn) {
        // Focus coming back when a window over this one closes (the warning
        // itself among them) is not the user entering the field.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(e)->reason();
        // Any other reason for focus, a click or Tab, warns before the user edits the path; the
        // event is always passed on.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            warnNetwork();
    }
    return QDialog::eventFilter(watched, e);
}

void SetupWindow::browseDataFolder()
{
    // The warning comes before the picker opens, whether or not a folder is then chosen.
    warnNetwork();
    const QString folder = pickFolder();
    // An empty result means nothing was picked, and the field keeps its text.
    if (!folder.isEmpty())
        m_folder->setText(folder);
}

void SetupWindow::browseBrowser()
{
    const QString program = pickBrowser();
    if (!program.isEmpty())
        m_browser->setText(QDir::toNativeSeparators(program));
}

void SetupWindow::editPasswords()
{
    PasswordEditor::edit(m_state, m_messages, this);
}

bool SetupWindow::saveDetails()
{
    // Details that could not be opened count as saved, so the save goes on to the settings.
    if (!m_detailsOpen)
        return true;
    try {
        // All fields are set first and saved in one step; on a DbError, OK returns false so the
        // window stays for another try, and Cancel returns true so the save goes on without them.
        for (auto it = m_details.cbegin(); it != m_details.cend(); ++it)
            m_organisation->setValue(it.key(), WidgetBinding::fieldText(it.value()));
        m_organisation->save();
        return true;
    } catch (const DbError &e) {
        restoreNormalCursor();
        return !m_messages.confirm(QStringLiteral("The organisation details could not be saved: %1\n\n"
                                                  "Choose OK to try again, or Cancel to go on without "
                                                  "saving them.")
                                       .arg(e.message()),
                                   Title::tessaly(), this);
    }
}

bool SetupWindow::saveRegisterSignIn(const QString &usePasswords)
{
    // Nothing is written to the register when the choice matches what it is taken to hold.
    if (usePasswords == m_registerUsePasswords)
        return true;
    try {
        // Only "Yes" turns the register's sign-in on; any other value turns it off.
        SignInRule::setRegisterRequires(m_state.dataFolder(), usePasswords == QLatin1String("Yes"));
        // Recorded after success, so a retry after a later failure does not write the register
        // again.
        m_registerUsePasswords = usePasswords;
        return true;
    } catch (const DbError &e) {
        restoreNormalCursor();
        // This stays set for the life of the window and stops the history step in saveSettings. OK
        // on the question returns false to stay and retry; Cancel goes on with the register
        // unchanged.
        m_registerUnwritable = true;
        return !m_messages.confirm(QStringLiteral("Use Passwords could not be saved with the register: %1\n\n"
                                                  "Choose OK to try again, or Cancel to go on without "
                                                  "changing it.")
                                       .arg(e.message()),
                                   Title::tessaly(), this);
    }
}

bool SetupWindow::saveSettings(bool *restartNeeded)
{
    *restartNeeded = false;
    // A switch left as shown keeps this workstation's own value in user.dat.
    const QString picked = m_usePasswords->currentIndex() >= 0 ? m_usePasswords->currentText() : m_shownUsePasswords;
    // Example: this workstation says No and the register requires sign-in, so Yes is shown;
    // leaving Yes keeps No in user.dat, while choosing No writes No there and turns the register's
    // rule off, since No differs from the register's Yes.
    const QString usePasswords = picked == m_shownUsePasswords ? m_state.UsePasswords : picked;
    // The register is written before the settings files; a failure the user wants to retry stops
    // the save here.
    if (!saveRegisterSignIn(picked))
        return false;
    const bool folderChanged = m_folder->text() != m_state.DataPath;
    const QString dataPath = folderChanged ? m_folder->text() : m_state.DataPath;
    QString error;
    // The three settings files are written as one set, user.dat keeping its first item and taking
    // the workstation's Use Passwords value.
    const bool written = SettingsFile::writeAll(
        {{m_state.settingsFile(QStringLiteral("user.dat")), {m_state.UserDatFirstItem, usePasswords}},
         {m_state.settingsFile(QStringLiteral("WebB.dat")), {m_browser->text()}},
         {m_state.settingsFile(QStringLiteral("Document.dat")), {dataPath}}},
        &error);
    if (!written) {
        restoreNormalCursor();
        // OK: stay and try again; Cancel: close, the files as they were.
        return !m_messages.confirm(QStringLiteral("The settings could not be saved: %1\n"
                                                  "The settings files have been left as they were.\n\n"
                                                  "Choose OK to try again, or Cancel to close without "
                                                  "saving them.")
                                       .arg(error),
                                   Title::tessaly(), this);
    }
    // Sign-in turned on or off, and the register left for another, go into
    // the register's history (after the files: they cannot share its
    // transaction; a register that cannot record it is told of, the
    // settings stay as written). A register already found unwritable above
    // has been told of once.
    if (!m_registerUnwritable) {
        try {
            // Old values come from m_state, which still holds them until the assignments below.
            RegisterHistory::settingChanged(m_state.dataFolder(), QStringLiteral("UsePasswords"), m_state.UsePasswords,
                                            usePasswords);
            RegisterHistory::settingChanged(m_state.dataFolder(), QStringLiteral("DataPath"), m_state.DataPath, dataPath);
        } catch (const DbError &e) {
            restoreNormalCursor();
            m_messages.inform(QStringLiteral("The settings were saved, but the register's history could not record "
                                             "them: %1")
                                  .arg(e.message()),
                              Title::tessaly(), this);
        }
    }
    // The run state takes the new values only after the files are written, and a restart is asked
    // for only when the data folder changed.
    m_state.UsePasswords = usePasswords;
    m_state.DataPath = dataPath;
    *restartNeeded = folderChanged;
    return true;
}

void SetupWindow::saveUserUpdates()
{
    // Everything recorded during this save falls within a Setup scope that ends when the method
    // returns.
    const History::Scope recordedAs(QStringLiteral("Setup"));
    // Every failure path below restores the normal cursor before its message.
    WaitCursor wait;
    // The details are saved before the settings; a details failure the user wants to retry stops
    // before any settings file is written.
    if (!saveDetails())
        return;
    bool restartNeeded = false;
    if (!saveSettings(&restartNeeded))
        return;
    // The normal cursor comes back before the restart message and the close.
    restoreNormalCursor();
    if (restartNeeded)
        m_messages.stop(userText(m_state, QStringLiteral(" - You must restart after changing Network options")),
                        Title::tessaly(), this);
    accept();
}

void SetupWindow::reject()
{
    // No close box and no Escape: the window closes only by Close User
    // Options, which saves.
}
