// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The setup window: the organisation's details, the data folder, the web
// browser program and the use-passwords switch.

#include <QDialog>
#include <QHash>
#include <functional>
#include <memory>

class OrganisationDetails;
class Messages;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;
class QPushButton;
struct RunState;

class SetupWindow : public QDialog {
    Q_OBJECT
public:
    SetupWindow(RunState &state, Messages &messages, QWidget *parent = nullptr);
    ~SetupWindow() override;

    // Fills the window: the switch, the organisation's details from the
    // first row of table User, the data folder and the browser program. A
    // part that cannot be read is reported and left empty; the rest of the
    // window still works.
    void load();

    // Replaceable file dialogs (tests pick without a window): the data
    // folder (found by its marker file) and the browser's program file.
    std::function<QString()> pickFolder;
    std::function<QString()> pickBrowser;

    QTabWidget *tabs() const { return m_tabs; }
    QLineEdit *detailField(const QString &column) const;
    QPlainTextEdit *addressField() const { return m_address; }
    QLineEdit *dataFolderField() const { return m_folder; }
    QLineEdit *browserField() const { return m_browser; }
    QComboBox *usePasswordsList() const { return m_usePasswords; }
    QToolButton *folderBrowseButton() const { return m_folderBrowse; }
    QToolButton *browserBrowseButton() const { return m_browserBrowse; }
    QPushButton *editPasswordsButton() const { return m_editPasswords; }
    OrganisationDetails &organisation() const { return *m_organisation; }

public slots:
    // Saves everything and closes the window.
    void saveUserUpdates();  // Save_User_Updates
    void browseDataFolder();
    void browseBrowser();
    void editPasswords();

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
    void reject() override;

private:
    QWidget *buildDetailsPage();
    QWidget *buildSetUpPage();
    void warnNetwork();
    bool saveDetails();
    bool saveSettings(bool *restartNeeded);
    bool saveRegisterSignIn(const QString &usePasswords);

    RunState &m_state;
    Messages &m_messages;
    std::unique_ptr<OrganisationDetails> m_organisation;
    QHash<QString, QWidget *> m_details;   // the details' fields by column
    QTabWidget *m_tabs = nullptr;
    QLineEdit *m_orgName = nullptr;
    QPlainTextEdit *m_address = nullptr;
    QLineEdit *m_telephone = nullptr;
    QLineEdit *m_fax = nullptr;
    QLineEdit *m_business = nullptr;
    QLineEdit *m_folder = nullptr;
    QLineEdit *m_browser = nullptr;
    QComboBox *m_usePasswords = nullptr;
    QToolButton *m_folderBrowse = nullptr;
    QToolButton *m_browserBrowse = nullptr;
    QPushButton *m_editPasswords = nullptr;
    bool m_detailsOpen = false;
    // The switch as the window opened with it; the register's own setting
    // changes only when the user picks another value.
    QString m_shownUsePasswords;
    QString m_registerUsePasswords;   // as last written to the register
    // The register could not keep the switch in this save (the user chose to go on).
    bool m_registerUnwritable = false;
};
