// Program entry: the application with the Fusion style, at most one
// translation found beside the executable, and the main window.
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
    const QString file = chooseTranslation(QCoreApplication::applicationDirPath());
    if (!file.isEmpty()) {
        // A file that does not load leaves the translator empty: English.
        const bool loaded = translator.load(file);
        Q_UNUSED(loaded)
        QApplication::installTranslator(&translator);
    }

    TabDialog dialog;
    dialog.show();
    const int rc = QApplication::exec();
    if (corvane::BoardGuard::holder() != corvane::BoardUser::None) {
        // The user closed the window while a worker still talks to the board:
        // end at once, without tearing down what that thread still uses.
        std::quick_exit(rc);
    }
    return rc;
}
