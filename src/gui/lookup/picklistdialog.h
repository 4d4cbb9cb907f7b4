// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pick list window: the values of one lookup table, narrowed to those
// beginning with typed text; a click on a value (or moving to it with a
// navigation key) writes it into the calling window's field and closes.
// Created for each opening and discarded when it closes.
//
// Auto Select picks the one value left as soon as typing leaves one; the
// window then takes every key typed after it and closes once typing has
// paused, so that keys meant for the limit field never reach the calling
// window.

#include "data/lookup/picklist.h"

#include <QDialog>
#include <QListView>
#include <QPointer>

class Messages;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
struct RunState;

// The list: a click on a row, or a move of the selection with Up, Down,
// Page Up, Page Down, Home or End, tells the window (navigated). Selecting
// a row from the program tells nothing.
class PickListView : public QListView {
    Q_OBJECT
public:
    explicit PickListView(QWidget *parent = nullptr);

signals:
    void navigated();

protected:
    void keyPressEvent(QKeyEvent *e) override;
};

class PickListDialog : public QDialog {
    Q_OBJECT
public:
    // key: the calling button's key (PickTarget), which names the list;
    // field: the calling window's field it fills (a QLineEdit or a
    // QPlainTextEdit), or nullptr when the caller has none for the key.
    PickListDialog(RunState &state, Messages &messages, const QString &key, QWidget *field,
                   QWidget *parent = nullptr);
    ~PickListDialog() override;

    // The opening steps: the limit field emptied, Auto Select as auto.dat
    // says, the whole list for the key. False when the list cannot be
    // shown (the user has been told; nothing was changed).
    bool openList();
    // Opens the list, then shows the window modally; closes at once when
    // the list cannot be shown.
    int exec() override;

    PickList &pickList() { return m_list; }
    QLabel *heading() const { return m_heading; }
    QLineEdit *limitField() const { return m_limit; }
    QCheckBox *autoSelectBox() const { return m_auto; }
    PickListView *list() const { return m_view; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *editButton() const { return m_edit; }
    QPushButton *closeButton() const { return m_close; }

    // The value of the selected row; empty when none is selected.
    QString selectedValue() const;
    // The value chosen (written into the field, or refused by its length
    // limit); empty when the window closed without a choice.
    QString chosenValue() const { return m_chosen; }
    // How long typing must pause after an automatic pick before the window
    // closes.
    static constexpr int SettleMs = 400;
    // An automatic pick waits for typing to pause.
    bool isSettling() const { return m_settling; }
    // Selects a row as the program does, telling nothing.
    void selectRow(int row);

    static QString initialHeading() { return QStringLiteral("Select required item from the List"); }

public slots:
    // "&Ok", a click on a row: transfers the selected value.
    void choose();
    // Return in the limit field: the selected row, else the first one.
    void takeFirst();
    // "&Edit List": the editor on the list as loaded, then the list again.
    void editList();

public slots:
    // Leaving without a choice; an automatic pick still waiting is dropped.
    void reject() override;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void limitChanged(const QString &text);
    void autoSelectClicked(bool on);
    void transfer(const QString &value);
    void tellReadFailure(const QString &message);
    // The automatic pick: keys are taken until typing pauses, then the
    // selected value is chosen.
    void settle();
    void stopSettling();

    RunState &m_state;
    Messages &m_messages;
    PickList m_list;
    QPointer<QWidget> m_field;
    QString m_chosen;
    bool m_done = false;      // a value went to the field: nothing more happens
    bool m_settling = false;
    bool m_toldReadFailure = false;
    QTimer *m_settle;
    QLabel *m_heading;
    QLineEdit *m_limit;
    QCheckBox *m_auto;
    PickListView *m_view;
    QPushButton *m_ok;
    QPushButton *m_edit;
    QPushButton *m_close;
};
