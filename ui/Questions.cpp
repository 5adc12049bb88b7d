// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Questions.h"

#include <QMessageBox>

namespace {

class StandardQuestions : public Questions {
public:
    bool ask(QWidget* parent, const QString& title, const QString& text) override {
        return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    }
};

} // namespace

Questions& Questions::standard() {
    static StandardQuestions questions;
    return questions;
}
