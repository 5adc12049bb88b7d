// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ProjectInfo.h"

#include <QDir>
#include <QFileInfo>

namespace corvane::project {

QString documentationDir(const QString& programDir) {
    const QDir dir(programDir);
    for (const QString& candidate :
         {dir.filePath(QStringLiteral("../../share/doc/corvane")), dir.path()}) {
        if (QFileInfo(QDir(candidate).filePath(QString::fromLatin1(kNoticesFile))).isFile()) {
            return QDir::cleanPath(QDir(candidate).absolutePath());
        }
    }
    return QString();
}

} // namespace corvane::project
