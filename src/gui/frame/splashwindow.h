// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDialog>
#include <QTimer>

// The splash window: a picture, centred, without a title bar, shown while
// the program starts. Its one timer fires once after the given delay.
class SplashWindow : public QDialog {
    Q_OBJECT
public:
    explicit SplashWindow(const QString &programDir, int delayMs = 3000, QWidget *parent = nullptr);
    QTimer *timer() { return &m_timer; }

signals:
    void timerFired();

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    QTimer m_timer;
};
