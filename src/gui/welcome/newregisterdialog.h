// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The New Register window: a data folder, the organisation's name and the
// Administrator's password, and a new register laid out there. Once it is
// made, the settings name it as the data folder with passwords in use, and
// the run is left to sign in and open it.

#include <QDialog>
#include <functional>

class Messages;
class QCheckBox;
class QLineEdit;
class QPushButton;
struct RunState;

class NewRegisterDialog : public QDialog {
    Q_OBJECT
public:
    NewRegisterDialog(RunState &state, Messages &messages, QWidget *parent = nullptr);

    // The folder offered: Pellory/Data in the home folder.
    static QString offeredFolder();

    QLineEdit *folderField() const { return m_folder; }
    QLineEdit *organisationField() const { return m_organisation; }
    QLineEdit *passwordField() const { return m_password; }
    QLineEdit *repeatField() const { return m_repeat; }
    QCheckBox *starterListsBox() const { return m_lists; }
    QPushButton *createButton() const { return m_create; }

    // Replaceable folder dialog (tests pick a folder without a window).
    std::function<QString()> pickFolder;

public slots:
    void browse();
    // Checks, makes the register and writes the settings; the window closes
    // once it is made, and stays open with a message otherwise.
    void createRegister();

protected:
    void showEvent(QShowEvent *e) override;

private:
    // Writes Document.dat and user.dat for the new register; false (told)
    // when the settings folder cannot be written.
    bool nameInSettings(const QString &folderText);

    RunState &m_state;
    Messages &m_messages;
    QLineEdit *m_folder;
    QLineEdit *m_organisation;
    QLineEdit *m_password;
    QLineEdit *m_repeat;
    QCheckBox *m_lists;
    QPushButton *m_create;
};
