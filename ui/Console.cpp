// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Console.h"

#include "cart/Utf8.h"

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

void Console::appendParagraph(const QString& text, bool markup) {
    // As QTextEdit::append does, but with the kind of text said, not guessed.
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    if (!document()->isEmpty()) {
        cursor.insertBlock(cursor.blockFormat(), cursor.charFormat());
    } else {
        cursor.setCharFormat(cursor.charFormat());
    }
    const QTextCharFormat format = cursor.charFormat();
    if (markup) {
        cursor.insertHtml(text);
    } else {
        cursor.insertText(text);
    }
    cursor.setCharFormat(format);
    cursor.endEditBlock();
    QTextCursor end = textCursor();
    end.movePosition(QTextCursor::End);
    setTextCursor(end);
}

void Console::appendLine(const QString& text) {
    const std::string shown = corvane::printableLine(text.toStdString());
    appendParagraph(QString::fromStdString(shown), false);
}

void Console::appendMarkup(const QString& html) {
    appendParagraph(html, true);
}

void Console::appendRule() {
    appendMarkup(QString::fromLatin1(kRule));
}
