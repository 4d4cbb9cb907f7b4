// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The AboutWindow window: who publishes Pellory, with a small animated picture.

#include <QDialog>
#include <QPixmap>
#include <QTimer>

class QLabel;
class QPushButton;

class AboutWindow : public QDialog {
    Q_OBJECT
public:
    explicit AboutWindow(QWidget *parent = nullptr);

    QTimer *timer() { return &m_timer; }
    // Which of the two animation pictures shows (0 or 1).
    int frame() const { return m_frame; }
    QLabel *animation() const { return m_animation; }
    QPushButton *closeButton() const { return m_close; }

    static QString publisher() { return QStringLiteral("Quillmere Software"); }

private:
    void step();
    QTimer m_timer;
    int m_frame = 0;
    QPixmap m_frames[2];
    QLabel *m_animation;
    QPushButton *m_close;
};
