// The firmware page ("Update"): one button, a log console and a progress bar,
// and the one firmware worker. While the main page's cartridge worker runs,
// the update is refused with a line of its own.
#pragma once

#include <QString>
#include <QWidget>

class Console;
class QHBoxLayout;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class UpdateThread;

class FirmwareUpdateTab : public QWidget {
    Q_OBJECT

public:
    explicit FirmwareUpdateTab(QWidget* parent = nullptr);

    Console* log() const { return console; }
    UpdateThread* updateWorker() const { return worker; }

public slots:
    void push_update();
    void info(const QString& text);
    void setEnabledButtons(bool stan);
    void setProgress(int ile, int max);
    void print_error(int err);

private:
    Console* console;
    QProgressBar* progressBar;
    QPushButton* updateButton;
    QVBoxLayout* buttonColumn;
    QVBoxLayout* consoleColumn;
    QHBoxLayout* progressRow;
    QVBoxLayout* outerLayout;
    UpdateThread* worker;
};
