// SPDX-License-Identifier: GPL-3.0-or-later
#include "workers/FamicomThread.h"

#include <QCoreApplication>

FamicomThread::FamicomThread(QObject* parent) : QThread(parent) {}

FamicomThread::~FamicomThread() {
    cancelFlag = 1;
    wait();
}

void FamicomThread::run() {
    userFile = fileName.toUtf8().toStdString();
    scriptFilePath = scriptPath.toUtf8().toStdString();
    execute();
}

void FamicomThread::logText(const std::string& utf8) {
    emit log(QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size())));
}

void FamicomThread::logMessage(const char* sourceText) {
    emit log(QCoreApplication::translate("QObject", sourceText));
}

void FamicomThread::showProgress(int32_t done, int32_t total) {
    emit set_progress(done, total);
}

void FamicomThread::canceled() {
    cancelFlag = 1;
}

std::string FamicomThread::text(const char* sourceText) const {
    return QCoreApplication::translate("FamicomThread", sourceText).toUtf8().toStdString();
}

// The window reads a dump twice when the settings' verify box is ticked.
std::string FamicomThread::readTwiceHint() const {
    const QString box = QCoreApplication::translate("Settings", "Verify the data after writing");
    return QCoreApplication::translate("FamicomThread", "tick \"%1\"")
        .arg(box)
        .toUtf8()
        .toStdString();
}

void FamicomThread::verdict(int err) {
    emit error(err);
}
