// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The viewer (DocViewer): an entry's title, description and contents summary
// in three larger boxes for reading. The boxes take no keys; a box that gets
// the focus hands it straight on to Ok.

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

class DocViewer : public QDialog {
    Q_OBJECT
public:
    DocViewer(const QString &title, const QString &description, const QString &summary,
              QWidget *parent = nullptr);

    QPlainTextEdit *titleBox() const { return m_title; }
    QPlainTextEdit *descriptionBox() const { return m_description; }
    QPlainTextEdit *summaryBox() const { return m_summary; }
    QPushButton *okButton() const { return m_ok; }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    QPlainTextEdit *m_title;
    QPlainTextEdit *m_description;
    QPlainTextEdit *m_summary;
    QPushButton *m_ok;
};

// Shows the viewer modally with the texts as the main window holds them now
// (unsaved edits included), and discards it when it closes.

