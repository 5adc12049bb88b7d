// SPDX-License-Identifier: GPL-3.0-or-later
// Drives the window program's main dialog against a real board drive: clicks
// Info, then each command given, the file dialog answered with the file
// given; waits for each command's verdict and prints the main page's console
// as plain text.
//
//   corvane-window-drive OUTPUT_FILE        Info, then Dump into OUTPUT_FILE
//   corvane-window-drive STEP FILE...       Info, then the steps in order:
//       dump FILE, read-ram FILE, write-ram FILE: each must end in ">Success!"
//       (or its translation); cancel-dump FILE: Dump, Cancel once the
//       transfer has started; must not end in ">Success!".
// The translation beside the executable is loaded as by the program; with
// CORVANE_DRIVE_SHOT set, a picture of the dialog is saved there at the end.
// Exit status 0 when every step ended as it should.
#include "app/TabDialog.h"
#include "app/Translation.h"
#include "ui/FileDialogs.h"
#include "ui/MainTab.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QTranslator>

#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

namespace {

class AnswerDialogs final : public FileDialogs {
public:
    QString path;
    QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return path;
    }
    QString getOpenFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return path;
    }
};

void waitFor(const std::function<bool()>& done, qint64 ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("fusion"));
    // The arguments as Qt reads them (on Windows the wide command line: a
    // file name outside the ANSI code page survives).
    const QStringList args = QCoreApplication::arguments();
    argc = static_cast<int>(args.size());
    std::vector<std::pair<QString, QString>> steps;
    if (argc == 2) {
        steps.emplace_back(QStringLiteral("dump"), args[1]);
    } else {
        for (int i = 1; i + 1 < argc; i += 2) {
            steps.emplace_back(args[i], args[i + 1]);
        }
    }
    const QStringList known = {QStringLiteral("dump"), QStringLiteral("read-ram"),
                               QStringLiteral("write-ram"), QStringLiteral("cancel-dump")};
    bool usage = steps.empty() || (argc > 2 && argc % 2 == 0);
    for (const auto& step : steps) {
        usage = usage || !known.contains(step.first);
    }
    if (usage) {
        std::fprintf(stderr, "usage: corvane-window-drive OUTPUT_FILE\n"
                             "       corvane-window-drive {dump|read-ram|write-ram|cancel-dump} "
                             "FILE...\n");
        return 2;
    }
    QTranslator translator;
    QTranslator qtTranslator;
    if (loadTranslations(QCoreApplication::applicationDirPath(), translator, qtTranslator)) {
        QApplication::installTranslator(&qtTranslator);
        QApplication::installTranslator(&translator);
    }
    TabDialog dialog;
    dialog.show();
    auto* page = dialog.findChild<MainTab*>();
    auto* console = page ? page->findChild<QTextEdit*>(QStringLiteral("console")) : nullptr;
    auto* progress = page ? page->findChild<QProgressBar*>(QStringLiteral("progressBar")) : nullptr;
    auto button = [page](const char* name) {
        return page ? page->findChild<QPushButton*>(QString::fromLatin1(name)) : nullptr;
    };
    QPushButton* info = button("infoButton");
    QPushButton* dump = button("dumpButton");
    QPushButton* readRam = button("readRamButton");
    QPushButton* writeRam = button("writeRamButton");
    QPushButton* cancel = button("cancelButton");
    if (console == nullptr || progress == nullptr || info == nullptr || dump == nullptr ||
        readRam == nullptr || writeRam == nullptr || cancel == nullptr) {
        std::fprintf(stderr, "the main page is not as expected\n");
        return 2;
    }
    AnswerDialogs dialogs;
    page->setFileDialogs(&dialogs);
    QApplication::processEvents();
    // A command is over when the buttons are unlocked again.
    const auto finished = [&] {
        QElapsedTimer settle;
        settle.start();
        waitFor([&] { return dump->isEnabled() && settle.elapsed() >= 100; }, 300000);
    };

    info->click();
    finished();
    bool ok = true;
    for (const auto& [name, file] : steps) {
        const int before = console->toPlainText().size();
        dialogs.path = file;
        if (name == QLatin1String("read-ram")) {
            readRam->click();
        } else if (name == QLatin1String("write-ram")) {
            writeRam->click();
        } else {
            dump->click();
        }
        if (name == QLatin1String("cancel-dump")) {
            waitFor([&] { return progress->value() > progress->minimum() || dump->isEnabled(); },
                    60000);
            cancel->click();
        }
        finished();
        // The verdict in the language the page speaks.
        const bool success = console->toPlainText().mid(before).contains(MainTab::tr(">Success!"));
        ok = ok && success == (name != QLatin1String("cancel-dump"));
    }
    const QString shot = qEnvironmentVariable("CORVANE_DRIVE_SHOT");
    if (!shot.isEmpty() && !dialog.grab().save(shot)) {
        std::fprintf(stderr, "cannot save %s\n", shot.toLocal8Bit().constData());
        ok = false;
    }
    std::printf("%s\n", console->toPlainText().toUtf8().constData());
    return ok ? 0 : 1;
}
