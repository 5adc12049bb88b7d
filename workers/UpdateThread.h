// The firmware update worker: runs the firmware update (the Qt-free
// corvane::FirmwareUpdateRun, which says what a run does) on a thread of its
// own and reports only through its three signals. Every run ends with exactly
// one error(verdict) signal (0 failure, 1 success), right after
// set_progress(1, 1); the run's fixed messages are translated in the context
// "UpdateThread".
#pragma once

#include "ops/FirmwareUpdateRun.h"

#include <QString>
#include <QThread>

class UpdateThread : public QThread, public corvane::FirmwareUpdateRun {
    Q_OBJECT

public:
    explicit UpdateThread(QObject* parent = nullptr);

    // The thread body. start() runs it on the worker's thread; tests may call
    // it directly.
    void run() override;

signals:
    void log(QString);
    void set_progress(int ile, int max);
    void error(int err);

protected:
    // corvane::FirmwareUpdateRun
    void logText(const std::string& utf8) override;
    void progress(int32_t ile, int32_t max) override;
    void verdict(int err) override;
    std::string text(const char* sourceText) const override;
};
