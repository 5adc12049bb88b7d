// SPDX-License-Identifier: GPL-3.0-or-later
// Program entry: the application with the Fusion style, at most one
// translation found beside the executable (with Qt's own of the same
// language), and the main window.
#include "app/TabDialog.h"
#include "app/Translation.h"
#include "workers/BoardGuard.h"

#include <QApplication>
#include <QTranslator>

#include <cstdlib>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("fusion"));

    QTranslator translator;
    QTranslator qtTranslator;
    if (loadTranslations(QCoreApplication::applicationDirPath(), translator, qtTranslator)) {
        QApplication::installTranslator(&qtTranslator);
        QApplication::installTranslator(&translator);
    }

    TabDialog dialog;
    dialog.show();
    const int rc = QApplication::exec();
    if (corvane::BoardGuard::holder() != corvane::BoardUser::None) {
        // The user closed the window while a worker still talks to the board:
        // end at once, without tearing down what that thread still uses.
        std::_Exit(rc);
    }
    return rc;
}
