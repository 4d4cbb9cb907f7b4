// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Add Entry dialog: asks for the five texts every entry must have,
// appends a new entry through the main window and writes them into it.

#include "gui/common/commandguard.h"

#include <QDialog>
#include <array>
#include <functional>

class RegisterSession;
class QLineEdit;
class QPushButton;
class QToolButton;

class AddEntryDialog : public QDialog {
    Q_OBJECT
public:
    // The five fields, in the order their texts are remembered and written.
    enum FieldIndex { Title, Type, FileNumber, ReferenceNumber, Criticality };

    // openPickList opens the pick list over this dialog for a pick
    // button's key (PickTarget).
    using PickListOpener = std::function<void(QWidget *caller, const QString &key)>;
    AddEntryDialog(RegisterSession &session, PickListOpener openPickList, QWidget *parent = nullptr);

    QLineEdit *field(int index) const { return m_fields[size_t(index)]; }
    // The main window column each field fills.
    static QString column(int index);
    // The dialog field a pick list fills for a PickTarget key ("Add_Text4",
    // "Add_Text1"), or nullptr.
    QLineEdit *pickTargetField(const QString &key) const;

    QPushButton *addButton() const { return m_add; }
    QPushButton *cancelButton() const { return m_cancel; }
    QToolButton *rememberButton() const { return m_remember; }
    QToolButton *recallButton() const { return m_recall; }

public slots:
    // Adds the entry and closes; with a field empty, says so and stays open.
    void addEntry();
    void remember();
    void recall();
    void pick(const QString &key);

protected:
    void showEvent(QShowEvent *e) override;

private:
    RegisterSession &m_session;
    PickListOpener m_openPickList;
    CommandGuard m_guard;
    std::array<QLineEdit *, 5> m_fields{};
    QPushButton *m_add;
    QPushButton *m_cancel;
    QToolButton *m_remember;
    QToolButton *m_recall;
    QToolButton *m_pickType;
    QToolButton *m_pickCriticality;
};
