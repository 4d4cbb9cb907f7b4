// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "gui/import/conversiondialog.h"

#include <QDialog>
#include <functional>

class QLineEdit;
class Messages;
struct RunState;

// The data path editor, shown at start-up when the data folder cannot be
// used. However it closes, the program ends after it.
//
// At a first start it names an existing data folder instead: it opens
// without the warning about the network path, takes only a folder that
// holds a register, and the start goes on with it; Cancel goes back.
class DataPathEditor : public QDialog {
    Q_OBJECT
public:
    enum class Purpose { Repair, FirstStart };

    DataPathEditor(RunState &state, Messages &messages, QWidget *parent = nullptr,
                   Purpose purpose = Purpose::Repair);

    QLineEdit *pathField() const { return m_path; }
    // Replaceable file dialog (tests pick a file without a window).
    std::function<QString()> pickFolder;
    // How a picked folder of the older program's databases is read (its
    // Access files, unless a test gives its own).
    ConversionDialog::Databases olderDatabases;

public slots:
    void browse();
    void ok();
    void saveAndClose();
    void cancel();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void save(const QString &restartSuffix);
    void saveFirstFolder(const QString &file);
    RunState &m_state;
    Messages &m_messages;
    QLineEdit *m_path;
    Purpose m_purpose;
    bool m_warned = false;
};
