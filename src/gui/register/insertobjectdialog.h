// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Asks what the entry's new object is: a file to embed (its bytes are
// stored), a file to link (only its path is stored) or a new short note.
// The dialog only collects the choice; the object window makes the object.

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QLabel;

class InsertObjectDialog : public QDialog {
    Q_OBJECT
public:
    enum class Choice { Embed, Link, Note };

    explicit InsertObjectDialog(QWidget *parent = nullptr);

    Choice choice() const;
    QString filePath() const;
    QString noteText() const;

    QRadioButton *embedOption() const { return m_embed; }
    QRadioButton *linkOption() const { return m_link; }
    QRadioButton *noteOption() const { return m_note; }
    QLineEdit *pathField() const { return m_path; }
    QPlainTextEdit *noteField() const { return m_text; }
    QPushButton *okButton() const { return m_ok; }

private:
    void browse();
    void update();

    QRadioButton *m_embed;
    QRadioButton *m_link;
    QRadioButton *m_note;
    QLineEdit *m_path;
    QPushButton *m_browse;
    QLabel *m_pathLabel;
    QLabel *m_limit;
    QPlainTextEdit *m_text;
    QLabel *m_textLabel;
    QPushButton *m_ok;
};
