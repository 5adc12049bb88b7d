// SPDX-License-Identifier: GPL-3.0-or-later
// The log view of a page: a read-only rich-text area to which the page appends
// one line at a time, following the newest line.
#pragma once

#include <QString>
#include <QTextEdit>

class Console : public QTextEdit {
public:
    explicit Console(QWidget* parent = nullptr);

    // Appends text as a new paragraph (rich text when it looks like markup,
    // plain text otherwise) and moves the caret, and with it the view, to the
    // end.
    void appendLine(const QString& text);
    // The separator that ends a command's report: a rule and an empty line.
    void appendRule();

    static constexpr const char* kRule = "<hr><br>";
};
