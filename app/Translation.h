// SPDX-License-Identifier: GPL-3.0-or-later
// Which translation the program installs: chosen by file presence alone in
// the executable's directory, the Chinese file before the Japanese one; and
// Qt's own translation of the same language beside it, so the standard
// buttons (the Yes and No of a question) speak it too.
#pragma once

#include <QString>

class QTranslator;

// Full path of the translation file to load from dir, or an empty string
// when neither "gb3_chs.qm" nor "gb3_jpn.qm" lies there.
QString chooseTranslation(const QString& dir);

// Qt's translation for the chosen file ("qtbase_zh_CN.qm" with "gb3_chs.qm",
// "qtbase_ja.qm" with "gb3_jpn.qm"): the first found beside the executable,
// in the "translations" folder beside it, or in Qt's own translations
// directory. Empty when there is none or nothing was chosen.
QString chooseQtTranslation(const QString& chosen, const QString& dir);

// Loads the program's translation from dir into ours and Qt's that goes with
// it into qt. False when no translation lies in dir (then neither is
// loaded). A file that does not load leaves its translator empty.
bool loadTranslations(const QString& dir, QTranslator& ours, QTranslator& qt);
