// SPDX-License-Identifier: GPL-3.0-or-later
// A bare Qt dialog of a given size: the yardstick for the window program's
// start-up (bench_programs.py starts both under the same X server and times
// each until its window is mapped).
//
//   corvane-bench-bare-dialog WIDTH HEIGHT
#include <QApplication>
#include <QDialog>

#include <cstdlib>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int width = argc > 2 ? std::atoi(argv[1]) : 640;
    const int height = argc > 2 ? std::atoi(argv[2]) : 480;
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Bare dialog"));
    dialog.resize(width, height);
    dialog.show();
    return app.exec();
}
