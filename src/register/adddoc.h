#pragma once
// The Add Entry dialog: asks for the five texts every entry must have,
// appends a new entry through the main window and writes them into it.

#include <QDialog>
#include <array>

class Collect;
class QLineEdit;
class QPushButton;
class QToolButton;

class AddDoc : public QDialog {
    Q_OBJECT
public:
    // The five fields, in the order their texts are remembered and written.
    enum FieldIndex { Title, Type, FileNumber, ReferenceNumber, Criticality };

    explicit AddDoc(Collect &collect);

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
    QToolButton *pickButton(const QString &key) const;

public slots:
    // Adds the entry and closes; with a field empty, says so and stays open.
    void addEntry();
    void remember();
    void recall();
    void pick(const QString &key);

protected:
    void showEvent(QShowEvent *e) override;

private:
    Collect &m_collect;
    std::array<QLineEdit *, 5> m_fields{};
    QPushButton *m_add;
    QPushButton *m_cancel;
    QToolButton *m_remember;
    QToolButton *m_recall;
    QToolButton *m_pickType;
    QToolButton *m_pickCriticality;
};
