#include "workers/UpdateThread.h"

#include <QCoreApplication>

UpdateThread::UpdateThread(QObject* parent) : QThread(parent) {}

void UpdateThread::run() {
    execute();
}

void UpdateThread::logText(const std::string& utf8) {
    emit log(QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size())));
}

void UpdateThread::progress(int32_t ile, int32_t max) {
    emit set_progress(ile, max);
}

void UpdateThread::verdict(int err) {
    emit error(err);
}

std::string UpdateThread::text(const char* sourceText) const {
    return QCoreApplication::translate("UpdateThread", sourceText).toUtf8().toStdString();
}
