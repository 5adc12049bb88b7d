// SPDX-License-Identifier: GPL-3.0-or-later
// Drives the window program's main dialog against a real board drive: clicks
// Info, then Dump (the save dialog answered with the path given), waits for
// the verdict and prints the main page's console as plain text. Exit status 0
// when the dump ended with ">Success!".
//
//   corvane-window-drive OUTPUT_FILE
#include "app/TabDialog.h"
#include "ui/FileDialogs.h"
#include "ui/MainTab.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTextEdit>

#include <cstdio>

namespace {

class AnswerDialogs final : public FileDialogs {
public:
    explicit AnswerDialogs(QString path) : path_(std::move(path)) {}
    QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return path_;
    }
    QString getOpenFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return path_;
    }

private:
    QString path_;
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("fusion"));
    if (argc != 2) {
        std::fprintf(stderr, "usage: corvane-window-drive OUTPUT_FILE\n");
        return 2;
    }
    TabDialog dialog;
    dialog.show();
    auto* page = dialog.findChild<MainTab*>();
    auto* console = page ? page->findChild<QTextEdit*>(QStringLiteral("console")) : nullptr;
    auto* info = page ? page->findChild<QPushButton*>(QStringLiteral("infoButton")) : nullptr;
    auto* dump = page ? page->findChild<QPushButton*>(QStringLiteral("dumpButton")) : nullptr;
    if (console == nullptr || info == nullptr || dump == nullptr) {
        std::fprintf(stderr, "the main page is not as expected\n");
        return 2;
    }
    AnswerDialogs dialogs(QString::fromLocal8Bit(argv[1]));
    page->setFileDialogs(&dialogs);
    QApplication::processEvents();

    info->click();
    dump->click();
    QElapsedTimer clock;
    clock.start();
    // The dump is over when the buttons are unlocked again.
    while ((!dump->isEnabled() || clock.elapsed() < 100) && clock.elapsed() < 120000) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    const QString text = console->toPlainText();
    std::printf("%s\n", text.toLocal8Bit().constData());
    return text.contains(QStringLiteral(">Success!")) ? 0 : 1;
}
