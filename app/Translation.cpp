#include "app/Translation.h"

#include <QFileInfo>

QString chooseTranslation(const QString& dir) {
    for (const char* name : {"/gb3_chs.qm", "/gb3_jpn.qm"}) {
        const QString path = dir + QString::fromLatin1(name);
        if (QFileInfo::exists(path)) {
            return path;
        }
    }
    return {};
}
