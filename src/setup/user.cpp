/*
 * A modal window for the organisation's details and the network options. The details tab's fields
 * are bound to columns of the first row of table `User` through a `BoundDataSource`. The Set Up
 * tab holds the data folder, the browser program and the password switch, which are written to
 * three settings files in the program folder. Call `load` before `exec`, as `openSetupWindow`
 * does; `load` fills every field and disables the details when the table cannot be read. The
 * window closes only through `Save_User_Updates`, which saves the details, then the settings,
 * updates `RunState` and may ask for a restart.
 */
#include "setup/user.h"
#include "app/keyfilters.h"
#include "app/messages.h"
#include "app/runstate.h"
#include "app/settingsfile.h"
#include "app/waitcursor.h"
#include "db/bounddatasource.h"
#include "setup/markerpicker.h"
#include "users/passwordedit.h"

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

// This is the caption for every message this window shows.
const QString Tessaly = QStringLiteral("Tessaly");

QLabel *blueLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("color: #0000c0;"));
    return l;
}

QFrame *line(QWidget *parent)
{
    auto *f = new QFrame(parent);
    f->setFrameShape(QFrame::HLine);
    f->setFrameShadow(QFrame::Sunken);
    return f;
}

// Writes several settings files as one change: when one cannot be written,
// the ones already written get their old content back (or are removed if
// they did not exist), so the files never disagree.
bool writeAllSettings(const QList<QPair<QString, QStringList>> &files, QString *error)
{
    // Holds a snapshot of a settings file, taken before it is overwritten, for rolling it back.
    struct Old {
        QString path;
        bool existed;
        QByteArray content;
    };
    QList<Old> written;
    for (const auto &[path, items] : files) {
        Old old{path, QFileInfo::exists(path), {}};
        if (old.existed) {
            QFile f(path);
            if (f.open(QIODevice::ReadOnly))
                old.content = f.readAll();
        }
        QString why;
        // The failing file is not yet in `written`, so only earlier files are rolled back; for
        // example, if the second of three fails, only the first is restored.
        if (!SettingsFile::write(path, items, &why)) {
            *error = QStringLiteral("%1 cannot be written (%2).").arg(QDir::toNativeSeparators(path), why);
            for (const Old &o : written) {
                // A file that did not exist before is removed rather than restored.
                if (!o.existed) {
                    QFile::remove(o.path);
                    continue;
                }
                // `QSaveFile` replaces the file only on commit, so a restore that fails partway
                // leaves the file's current content in place.
                QSaveFile back(o.path);
                if (!back.open(QIODevice::WriteOnly) || back.write(o.content) != o.content.size()
                    || !back.commit())
                    *error += QStringLiteral(" %1 could not be put back as it was.")
                                  .arg(QDir::toNativeSeparators(o.path));
            }
            return false;
        }
        // A file is recorded only after it has been written successfully.
        written << old;
    }
    return true;
}

} // namespace

// `CustomizeWindowHint` with only the title hint gives a title bar without a close button.
USER::USER(RunState &state, Messages &messages, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_state(state), m_messages(messages), m_source(new BoundDataSource(this))
{
    setObjectName(QStringLiteral("USER"));
    setWindowTitle(QStringLiteral("User Information"));
    setModal(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xe0, 0xe0, 0xe0));
    setPalette(pal);
    setAutoFillBackground(true);

    auto *menuBar = new QMenuBar(this);
    QMenu *file = menuBar->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("&Close User Options"), QKeySequence(QStringLiteral("Ctrl+E")),
                    this, &USER::Save_User_Updates);

    m_tabs = new QTabWidget(this);
    m_tabs->addTab(buildDetailsPage(), QStringLiteral("Organisation / Project Name"));
    m_tabs->addTab(buildSetUpPage(), QStringLiteral("Set Up"));
    m_tabs->setCurrentIndex(0);

    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(menuBar);
    layout->addWidget(m_tabs);
    // The size is fixed after both tabs exist, so the hint covers the larger page and the window
    // cannot be resized.
    setFixedSize(sizeHint());

    // The browse slots call these members instead of opening file dialogs directly.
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

USER::~USER() = default;

QWidget *USER::buildDetailsPage()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Each edit's object name is its column name, which `detailField` relies on to find the edit.
    auto addLine = [&](const QString &label, const QString &column, int limit) {
        auto *e = new QLineEdit(page);
        e->setMaxLength(limit);
        e->setObjectName(column);
        e->setAccessibleName(label);
        m_source->bind(e, column);
        form->addRow(blueLabel(label, page), e);
        return e;
    };
    m_orgName = addLine(QStringLiteral("Organisation Name"), QStringLiteral("User_Name"), 65);
    m_orgName->setMinimumWidth(420);
    m_address = new QPlainTextEdit(page);
    m_address->setObjectName(QStringLiteral("User_Address"));
    m_address->setAccessibleName(QStringLiteral("Address and Postcode"));
    m_address->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_address->setTabChangesFocus(true);
    m_address->setFixedHeight(96);
    // `QPlainTextEdit` has no maximum length, so a key filter caps the address at 250 characters.
    KeyFilters::PlainTextLimit::install(m_address, 250);
    m_source->bind(m_address, QStringLiteral("User_Address"));
    form->addRow(blueLabel(QStringLiteral("Address and Postcode"), page), m_address);
    m_telephone = addLine(QStringLiteral("Telephone"), QStringLiteral("User_Telephone"), 25);
    m_fax = addLine(QStringLiteral("Fax"), QStringLiteral("User_Fax"), 25);
    m_business = addLine(QStringLiteral("Type of Business"), QStringLiteral("Type_of_Business"), 40);
    return page;
}

QWidget *USER::buildSetUpPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *heading = new QLabel(QStringLiteral("Network "), page);
    heading->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));
    layout->addWidget(heading);
    layout->addWidget(line(page));

    auto *folderLabel = blueLabel(QStringLiteral("Path to Database / Reports"), page);
    m_folder = new QLineEdit(page);
    m_folder->setMaxLength(1000);
    m_folder->setAccessibleName(folderLabel->text());
    // The filter watches focus entering this field so that `warnNetwork` can fire.
    m_folder->installEventFilter(this);
    folderLabel->setBuddy(m_folder);
    m_folderBrowse = new QToolButton(page);
    m_folderBrowse->setText(QStringLiteral("..."));
    m_folderBrowse->setToolTip(QStringLiteral("Find Document.PDP"));
    m_folderBrowse->setAccessibleName(QStringLiteral("Browse for the data folder"));
    connect(m_folderBrowse, &QToolButton::clicked, this, &USER::browseDataFolder);
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(m_folderBrowse);
    layout->addWidget(folderLabel);
    layout->addLayout(folderRow);
    layout->addWidget(line(page));

    auto *browserLabel = blueLabel(QStringLiteral("Path To WWW Browser"), page);
    m_browser = new QLineEdit(page);
    m_browser->setMaxLength(200);
    m_browser->setAccessibleName(browserLabel->text());
    browserLabel->setBuddy(m_browser);
    m_browserBrowse = new QToolButton(page);
    m_browserBrowse->setText(QStringLiteral("..."));
    m_browserBrowse->setToolTip(QStringLiteral("Find the web browser's program"));
    m_browserBrowse->setAccessibleName(QStringLiteral("Browse for the web browser"));
    connect(m_browserBrowse, &QToolButton::clicked, this, &USER::browseBrowser);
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
    // Giving the placeholder the text colour makes a stored value that is neither Yes nor No look
    // like an ordinary choice.
    QPalette pal = m_usePasswords->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive})
        pal.setColor(group, QPalette::PlaceholderText, pal.color(group, QPalette::Text));
    m_usePasswords->setPalette(pal);
    KeyFilters::ChoiceByMouseOnly::install(m_usePasswords);
    m_editPasswords = new QPushButton(QStringLiteral("..."), page);
    m_editPasswords->setAccessibleName(QStringLiteral("Edit Passwords"));
    m_editPasswords->setToolTip(QStringLiteral("Edit Passwords"));
    // With auto-default off, Enter does not open the password editor.
    m_editPasswords->setAutoDefault(false);
    m_editPasswords->setFixedWidth(32);
    connect(m_editPasswords, &QPushButton::clicked, this, &USER::editPasswords);
    auto *editLabel = new QLabel(QStringLiteral("Edit Passwords"), page);
    auto *useRow = new QHBoxLayout;
    useRow->addWidget(useLabel);
    useRow->addWidget(m_usePasswords);
    useRow->addSpacing(24);
    useRow->addWidget(m_editPasswords);
    useRow->addWidget(editLabel);
    useRow->addStretch(1);
    layout->addLayout(useRow);
    layout->addStretch(1);
    return page;
}

QLineEdit *USER::detailField(const QString &column) const
{
    // The match ignores case and covers only the four line edits, so `User_Address` and unknown
    // columns give null.
    for (QLineEdit *e : {m_orgName, m_telephone, m_fax, m_business}) {
        if (e->objectName().compare(column, Qt::CaseInsensitive) == 0)
            return e;
    }
    return nullptr;
}

void USER::load()
{
    // 1. The switch: "Yes" or "No", shown as it is even if it is neither.
    m_usePasswords->clear();
    m_usePasswords->addItems({QStringLiteral("Yes"), QStringLiteral("No")});
    // A value not in the list gives index -1, so no item is current and the placeholder shows it;
    // `saveSettings` then keeps the stored value.
    m_usePasswords->setCurrentIndex(m_usePasswords->findText(m_state.UsePasswords));
    m_usePasswords->setPlaceholderText(m_state.UsePasswords);

    // 2. The organisation's details: the first row of table User.
    m_source->setDatabaseName(m_state.dataFile(QStringLiteral("User.MDB")));
    m_source->setRecordSource(RecordSource::ofTable(QStringLiteral("User")));
    QString problem;
    try {
        m_source->refresh();
        m_source->moveFirst();
        // An empty table is treated as a failure, just like a database error.
        if (m_source->recordCount() == 0)
            problem = QStringLiteral("the table User holds no row");
    } catch (const DbError &e) {
        problem = e.message();
    }
    // When this is false, the detail fields are disabled and `saveDetails` skips the details.
    m_detailsOpen = problem.isEmpty();
    for (QWidget *w : std::initializer_list<QWidget *>{m_orgName, m_address, m_telephone, m_fax, m_business})
        w->setEnabled(m_detailsOpen);
    if (!m_detailsOpen) {
        m_source->close();
        m_messages.inform(QStringLiteral("The organisation details cannot be shown or changed: %1. "
                                         "The network options can still be set.")
                              .arg(problem),
                          Tessaly, this);
    }

    // 3. The data folder.
    m_folder->setText(m_state.DataPath);

    // 4. The browser program.
    const QString webb = m_state.programFile(QStringLiteral("WebB.dat"));
    // If the read fails, the field starts empty, and on closing `WebB.dat` is rewritten from
    // whatever the field then holds.
    if (const auto items = SettingsFile::read(webb, 1)) {
        m_browser->setText(items->at(0));
    } else {
        m_browser->clear();
        m_messages.inform(QStringLiteral("The browser setting %1 cannot be read, so Path To WWW Browser "
                                         "starts empty. It is written when this window closes.")
                              .arg(QDir::toNativeSeparators(webb)),
                          Tessaly, this);
    }
    // Each load starts on the details tab.
    m_tabs->setCurrentIndex(0);
}

void USER::warnNetwork()
{
    m_messages.stop(QStringLiteral("Warning - Changing Network options can effect the running of the application"),
                    Tessaly, this);
}

bool USER::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == m_folder && e->type() == QEvent::FocusIn) {
        // Focus coming back when a window over this one closes (the warning
        // itself among them) is not the user entering the field.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(e)->reason();
        // Mouse clicks and Tab warn. Without this check, focus returning after the warning box
        // closes would show the warning again.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            warnNetwork();
    }
    return QDialog::eventFilter(watched, e);
}

void USER::browseDataFolder()
{
    // The warning comes before the picker, even if the picker is then cancelled.
    warnNetwork();
    const QString folder = pickFolder();
    // A cancelled picker returns empty text and leaves the field unchanged.
    if (!folder.isEmpty())
        m_folder->setText(folder);
}

void USER::browseBrowser()
{
    const QString program = pickBrowser();
    if (!program.isEmpty())
        m_browser->setText(QDir::toNativeSeparators(program));
}

void USER::editPasswords()
{
    Password_Edit::edit(m_state, m_messages, this);
}

bool USER::saveDetails()
{
    // Details that could not be loaded are not saved, and closing goes on.
    if (!m_detailsOpen)
        return true;
    try {
        m_source->saveBoundFields();
        m_source->moveFirst();
        return true;
    } catch (const DbError &e) {
        // The wait cursor is cleared so it does not hang over the question.
        restoreNormalCursor();
        // OK makes this return false, which keeps the window open for another try; Cancel returns
        // true, and closing goes on without the details.
        return !m_messages.confirm(QStringLiteral("The organisation details could not be saved: %1\n\n"
                                                  "Choose OK to try again, or Cancel to go on without "
                                                  "saving them.")
                                       .arg(e.message()),
                                   Tessaly, this);
    }
}

bool USER::saveSettings(bool *restartNeeded)
{
    *restartNeeded = false;
    // While the placeholder shows (index -1), the stored value is written back unchanged, even if
    // it is neither Yes nor No.
    const QString usePasswords = m_usePasswords->currentIndex() >= 0 ? m_usePasswords->currentText()
                                                                      : m_state.UsePasswords;
    // The text is compared exactly, so a change only in case or separators still counts as a
    // change and asks for a restart.
    const bool folderChanged = m_folder->text() != m_state.DataPath;
    const QString dataPath = folderChanged ? m_folder->text() : m_state.DataPath;
    QString error;
    // All three files are written as one change; `user.dat` keeps its first item from the state
    // and takes the switch as its second.
    const bool written = writeAllSettings(
        {{m_state.programFile(QStringLiteral("user.dat")), {m_state.UserDatFirstItem, usePasswords}},
         {m_state.programFile(QStringLiteral("WebB.dat")), {m_browser->text()}},
         {m_state.programFile(QStringLiteral("Document.dat")), {dataPath}}},
        &error);
    if (!written) {
        restoreNormalCursor();
        // OK: stay and try again; Cancel: close, the files as they were.
        return !m_messages.confirm(QStringLiteral("The settings could not be saved: %1\n"
                                                  "The settings files have been left as they were.\n\n"
                                                  "Choose OK to try again, or Cancel to close without "
                                                  "saving them.")
                                       .arg(error),
                                   Tessaly, this);
    }
    // `RunState` changes only after all three files have been written.
    m_state.UsePasswords = usePasswords;
    m_state.DataPath = dataPath;
    *restartNeeded = folderChanged;
    return true;
}

void USER::Save_User_Updates()
{
    // The wait cursor covers both saves; each message box is preceded by `restoreNormalCursor`.
    WaitCursor wait;
    // A false result means the user chose to retry, so the window stays open with its edits.
    if (!saveDetails())
        return;
    bool restartNeeded = false;
    if (!saveSettings(&restartNeeded))
        return;
    restoreNormalCursor();
    if (restartNeeded)
        m_messages.stop(userText(m_state, QStringLiteral(" - You must restart after changing Network options")),
                        Tessaly, this);
    // The window is accepted only after both saves have succeeded or been given up.
    accept();
}

// With an empty `reject`, Escape and close requests leave the window open.
void USER::reject()
{
    // No close box and no Escape: the window closes only by Close User
    // Options, which saves.
}

void openSetupWindow(RunState &state, Messages &messages, QWidget *parent)
{
    // The window lives on the stack, and `exec` blocks until `Save_User_Updates` accepts it.
    USER window(state, messages, parent);
    window.load();
    window.exec();
}
