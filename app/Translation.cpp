// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Translation.h"

#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

QString chooseTranslation(const QString& dir) {
    for (const char* name : {"/gb3_chs.qm", "/gb3_jpn.qm"}) {
        const QString path = dir + QString::fromLatin1(name);
        if (QFileInfo::exists(path)) {
            return path;
        }
    }
    return {};
}

QString chooseQtTranslation(const QString& chosen, const QString& dir) {
    const QString base = QFileInfo(chosen).fileName();
    const QString file = base == QLatin1String("gb3_chs.qm")   ? QStringLiteral("qtbase_zh_CN.qm")
                         : base == QLatin1String("gb3_jpn.qm") ? QStringLiteral("qtbase_ja.qm")
                                                               : QString();
    if (file.isEmpty()) {
        return {};
    }
    for (const QString& place : {dir, dir + QStringLiteral("/translations"),
                                 QLibraryInfo::location(QLibraryInfo::TranslationsPath)}) {
        const QString path = place + QLatin1Char('/') + file;
        if (QFileInfo::exists(path)) {
            return path;
        }
    }
    return {};
}

bool loadTranslations(const QString& dir, QTranslator& ours, QTranslator& qt) {
    const QString chosen = chooseTranslation(dir);
    if (chosen.isEmpty()) {
        return false;
    }
    // A file that does not load leaves the translator empty: English.
    const bool loaded = ours.load(chosen);
    Q_UNUSED(loaded)
    const QString qtFile = chooseQtTranslation(chosen, dir);
    if (!qtFile.isEmpty()) {
        const bool qtLoaded = qt.load(qtFile);
        Q_UNUSED(qtLoaded)
    }
    return true;
}
