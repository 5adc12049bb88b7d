// Which translation the program installs: chosen by file presence alone in
// the executable's directory, the Chinese file before the Japanese one.
#pragma once

#include <QString>

// Full path of the translation file to load from dir, or an empty string
// when neither "gb3_chs.qm" nor "gb3_jpn.qm" lies there.
QString chooseTranslation(const QString& dir);
