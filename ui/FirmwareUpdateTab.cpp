// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/FirmwareUpdateTab.h"

#include "ui/Console.h"
#include "ui/Questions.h"
#include "workers/BoardGuard.h"

#include <QBoxLayout>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

using corvane::BoardGuard;
using corvane::BoardUser;

FirmwareUpdateTab::FirmwareUpdateTab(QWidget* parent)
    : QWidget(parent), questions_(&Questions::standard()) {
    console = new Console(this);
    progressBar = new QProgressBar(this);
    updateButton = new QPushButton(tr("Update Firmware"), this);
    console->setObjectName(QStringLiteral("console"));
    progressBar->setObjectName(QStringLiteral("progressBar"));
    updateButton->setObjectName(QStringLiteral("updateButton"));
    // Return starts or stops nothing: in the main dialog a push button would
    // be its default button (the focused one, or the first) otherwise.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
    }

    buttonColumn = new QVBoxLayout;
    consoleColumn = new QVBoxLayout;
    progressRow = new QHBoxLayout;
    outerLayout = new QVBoxLayout;
    buttonColumn->addWidget(updateButton);
    consoleColumn->addWidget(console);
    progressRow->addWidget(progressBar);
    outerLayout->addLayout(buttonColumn);
    outerLayout->addLayout(consoleColumn);
    outerLayout->addLayout(progressRow);
    setLayout(outerLayout);

    connect(updateButton, &QPushButton::clicked, this, &FirmwareUpdateTab::push_update);

    // The worker lives as long as the program; it is reused for every update.
    worker = new UpdateThread();
    connect(worker, &UpdateThread::set_progress, this, &FirmwareUpdateTab::setProgress);
    connect(worker, &UpdateThread::error, this, &FirmwareUpdateTab::print_error);
    connect(worker, &UpdateThread::log, this, &FirmwareUpdateTab::info);
    worker->setConfirm(
        [this](UpdateThread::Question question, const QString& current, const QString& carried) {
            return confirm(question, current, carried);
        });

    progressBar->setMinimum(0);
    progressBar->setMaximum(1);
    progressBar->setValue(0);

#ifdef Q_OS_WIN
    // Only Windows has anti-virus software that holds the board's files.
    console->appendLine(tr("First turn off anti-virus software."));
    console->appendLine(tr("Next press \"Update Firmware\" to update firmware."));
#else
    console->appendLine(tr("Press \"Update Firmware\" to update firmware."));
#endif
    console->appendLine(tr("\r\n"));
}

void FirmwareUpdateTab::setQuestions(Questions* questions) {
    questions_ = questions != nullptr ? questions : &Questions::standard();
}

bool FirmwareUpdateTab::confirm(UpdateThread::Question question, const QString& current,
                                const QString& carried) {
    const QString text =
        question == UpdateThread::Question::Update
            ? tr("The device runs firmware %1.\nThis program carries firmware %2.\n\n"
                 "Update the device to %2 now? Do not unplug the device until the update "
                 "ends.")
                  .arg(current, carried)
            : tr("This program does not know firmware %1 to be older than %2: the update may "
                 "take the device back to an older firmware.\n\nInstall %2 anyway?")
                  .arg(current, carried);
    bool yes = false;
    const auto ask = [&] { yes = questions_->ask(this, tr("Update Firmware"), text); };
    if (QThread::currentThread() == thread()) {
        ask();
    } else {
        QMetaObject::invokeMethod(this, ask, Qt::BlockingQueuedConnection);
    }
    return yes;
}

void FirmwareUpdateTab::push_update() {
    if (!BoardGuard::tryAcquire(BoardUser::Firmware)) {
        info(tr("The device is busy with a cartridge operation, please wait until it ends."));
        return;
    }
    updateButton->setEnabled(false);
    // The verdict arrives just before the previous run returns; a start while
    // that thread still winds down would be ignored and leave the page locked.
    worker->wait();
    worker->start(QThread::NormalPriority);
    info(tr("Starting the firmware update, please wait..."));
}

void FirmwareUpdateTab::info(const QString& text) {
    console->appendLine(text);
}

void FirmwareUpdateTab::setEnabledButtons(bool stan) {
    updateButton->setEnabled(stan);
}

void FirmwareUpdateTab::setProgress(int ile, int max) {
    progressBar->setMinimum(0);
    progressBar->setMaximum(max);
    progressBar->setValue(ile);
}

void FirmwareUpdateTab::print_error(int err) {
    if (err == 0) {
        console->appendLine(tr(">Operation failure."));
    } else if (err == 1) {
        console->appendLine(tr(">Success!"));
    }
    console->appendRule();
    progressBar->setMinimum(0);
    progressBar->setMaximum(1);
    progressBar->setValue(0);
    updateButton->setEnabled(true);
    BoardGuard::release(BoardUser::Firmware);
}
