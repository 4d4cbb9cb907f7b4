#pragma once
#include "gui/import/conversiondialog.h"

#include <QDialog>
#include <functional>

class QLineEdit;
class Messages;
struct RunState;

// The data path editor, shown at start-up when the data folder cannot be
// used. However it closes, the program ends after it.
class DataPathEditor : public QDialog {
    Q_OBJECT
public:
    DataPathEditor(RunState &state, Messages &messages, QWidget *parent = nullptr);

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
    RunState &m_state;
    Messages &m_messages;
    QLineEdit *m_path;
    bool m_warned = false;
};
