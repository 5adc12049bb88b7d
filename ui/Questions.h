// SPDX-License-Identifier: GPL-3.0-or-later
// The seam between the pages and the standard question box, so that tests can
// answer the questions. The default asks the user with the toolkit's box,
// Yes and No, No being the default button.
#pragma once

#include <QString>

class QWidget;

class Questions {
public:
    virtual ~Questions() = default;
    // True when the user answers Yes.
    virtual bool ask(QWidget* parent, const QString& title, const QString& text) = 0;

    // The toolkit's question box.
    static Questions& standard();
};
