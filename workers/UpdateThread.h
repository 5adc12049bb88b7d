// The firmware update worker: brings the board to the firmware the program
// carries (workers/FirmwareRecord.h) over the board's update channel, on a
// thread of its own, and reports only through its three signals.
//
// A run checks the carried image, finds the board, and stops without sending
// anything when the board already runs the carried firmware, when its
// identity block does not read as a firmware name, or when the board does not
// answer the channel's status query with a status block. Otherwise it sends
// the image with progress, has the board install it, waits for the install to
// end and reads the firmware name back: only when that is the carried name
// does it report "Update firmware successful.". Every run ends with exactly
// one error(verdict) signal (0 failure, 1 success), right after
// set_progress(1, 1).
#pragma once

#include <QString>
#include <QThread>

class UpdateThread : public QThread {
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

private:
    // The reason a board gives for refusing an image (fwupdate::FwError).
    static QString errorText(int code);
    void finish(int verdict);
};
