// SPDX-License-Identifier: GPL-3.0-or-later
// The log view of a page: a read-only rich-text area to which the page appends
// one line at a time, following the newest line.
#pragma once

#include <QString>
#include <QTextEdit>

class Console : public QTextEdit {
public:
    explicit Console(QWidget* parent = nullptr);

    // Appends text as a new paragraph of plain text and moves the caret, and
    // with it the view, to the end. What the text holds is shown as it is,
    // never taken as markup (a title or a file name may hold "<"), and
    // control characters and characters that reorder the line are shown as
    // U+FFFD (line breaks at its start or end only space the report).
    void appendLine(const QString& text);
    // The same for one of the program's own lines written in markup.
    void appendMarkup(const QString& html);
    // The separator that ends a command's report: a rule and an empty line.
    void appendRule();

    static constexpr const char* kRule = "<hr><br>";

private:
    void appendParagraph(const QString& text, bool markup);
};
