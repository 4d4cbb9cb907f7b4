// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The password editor: the fifteen entries of the roster in a grid, written
// back all together by Update.

#include "data/users/roster.h"

#include <QDialog>
#include <QList>

class Messages;
class QComboBox;
class QLineEdit;
struct RunState;

class PasswordEditor : public QDialog {
    Q_OBJECT
public:
    PasswordEditor(RunState &state, Messages &messages, QWidget *parent = nullptr);

    // Fills the grid from the roster. When the roster cannot be read, says
    // so and returns false (the window is then not shown).
    bool loadRoster();  // Load_Data
    // Fills the level lists of entries 2 to 15.
    void fillLevelLists();  // Fill_Combos
    // Writes the grid back; says so and returns false when that fails, in
    // which case nothing has been written.
    bool saveRoster();  // Save_Data

    // Opens the editor modally over the parent (after loading it).
    static void edit(RunState &state, Messages &messages, QWidget *parent = nullptr);

    // Entry n of the grid, counted from 1.
    QLineEdit *numberField(int n) const { return m_rows.at(n - 1).number; }
    QLineEdit *nameField(int n) const { return m_rows.at(n - 1).name; }
    QLineEdit *passwordField(int n) const { return m_rows.at(n - 1).password; }
    QComboBox *levelList(int n) const { return m_rows.at(n - 1).level; }
    // The level entry n will be saved with.
    QString levelOf(int n) const;

    // Placeholder texts of a password field that shows nothing typed.
    static QString keptHint();
    static QString noPasswordHint();

public slots:
    void updatePasswords();
    void cancel();

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    struct Row {
        QLineEdit *number = nullptr;
        QLineEdit *name = nullptr;
        QLineEdit *password = nullptr;
        QComboBox *level = nullptr;
    };
    void buildWindow();
    void placeNearTopLeft();

    RunState &m_state;
    Messages &m_messages;
    QList<Row> m_rows;
    QList<Roster::Entry> m_entries;
};
