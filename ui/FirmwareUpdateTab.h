// SPDX-License-Identifier: GPL-3.0-or-later
// The firmware page ("Update"): one button, a log console and a progress bar,
// and the one firmware worker. While the main page's cartridge worker runs,
// the update is refused with a line of its own. The worker's questions (go
// ahead, and take the board back to an older firmware) are asked here.
#pragma once

#include "workers/UpdateThread.h"

#include <QString>
#include <QWidget>

class Console;
class QHBoxLayout;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class Questions;

class FirmwareUpdateTab : public QWidget {
    Q_OBJECT

public:
    explicit FirmwareUpdateTab(QWidget* parent = nullptr);

    Console* log() const { return console; }
    UpdateThread* updateWorker() const { return worker; }
    // Seam for tests: the question box (nullptr: the standard one).
    void setQuestions(Questions* questions);

public slots:
    void push_update();
    void info(const QString& text);
    void setEnabledButtons(bool stan);
    void setProgress(int ile, int max);
    void print_error(int err);

private:
    // Asks one of the worker's questions on the GUI thread, called from the
    // worker's thread, which waits for the answer.
    bool confirm(UpdateThread::Question question, const QString& current, const QString& carried);

    Console* console;
    QProgressBar* progressBar;
    QPushButton* updateButton;
    QVBoxLayout* buttonColumn;
    QVBoxLayout* consoleColumn;
    QHBoxLayout* progressRow;
    QVBoxLayout* outerLayout;
    UpdateThread* worker;

    Questions* questions_;
};
