// SPDX-License-Identifier: GPL-3.0-or-later
// The window's backup worker: identifies the cartridge in the slot and backs
// it up (corvane::backup, Qt-free) on a thread of its own, reporting through
// its signals. Every run ends with exactly one finished(ok) signal; result()
// then holds what the backup did.
#pragma once

#include "ops/Backup.h"

#include <QString>
#include <QThread>

#include <atomic>

class BackupThread : public QThread, public corvane::backup::Sink {
    Q_OBJECT

public:
    explicit BackupThread(QObject* parent = nullptr);
    ~BackupThread() override;

    // The collection's folder, the folder of the cartridge scripts and the
    // catalogue (empty: none).
    QString root;
    QString mapperDir;
    std::string cataloguePath;
    std::string programVersion;

    const corvane::backup::Result& result() const { return result_; }

    void run() override;

    // corvane::backup::Sink
    void line(const std::string& text) override;
    void progress(int32_t done, int32_t total) override;
    std::string text(const char* sourceText) const override;
    bool cancelled() const override { return cancel_.load() != 0; }

signals:
    void log(QString);
    void set_progress(int done, int total);
    void finishedBackup(bool ok);

public slots:
    void canceled();

private:
    corvane::backup::Result result_;
    std::atomic<int> cancel_{0};
};
