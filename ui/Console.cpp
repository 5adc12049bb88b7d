// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Console.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QTextCursor>

Console::Console(QWidget* parent) : QTextEdit(parent) {
    setMinimumWidth(400);
    setReadOnly(true);
    QPalette p = palette();
    const QColor base(112, 146, 190);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Base, base);
    }
    setPalette(p);
    QFont font(QStringLiteral("Courier"), 9);
    // Where no "Courier" is installed, fall back to a fixed-pitch face.
    font.setStyleHint(QFont::TypeWriter);
    setFont(font);
}

void Console::appendLine(const QString& text) {
    append(text);
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End);
    setTextCursor(cursor);
}

void Console::appendRule() {
    appendLine(QString::fromLatin1(kRule));
}
