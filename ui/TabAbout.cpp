// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/TabAbout.h"

#include "ui/ProjectInfo.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QLabel>

TabAbout::TabAbout(QWidget* parent) : QWidget(parent) {
    outerLayout = new QVBoxLayout(this);
    setWindowTitle(tr("About"));
    groupBox = new QGroupBox(tr("Varon Cartridge Driver/Dumper"), this);
    groupLayout = new QVBoxLayout(groupBox);

    creditsLabel = new QLabel(tr("* Squirrel 3.1 stable 2003-2015\n"
                                 "  Copyright (C) Alberto Demichelis\n"
                                 "\n"
                                 "* Qt 5.7 2017\n"
                                 "  Copyright (C) The Qt Company Ltd."),
                              this);
    titleLabel = new QLabel(tr("GB/GBC/GBA Cartridge Dumper"), this);
    // The rights notice is not translated.
    rightsLabel = new QLabel(QStringLiteral("Copyright (C) 2014-2018\n"
                                            "The Corvane developers"),
                             this);
    const QString web = QString::fromLatin1(corvane::project::kWebAddress);
    const QString mail = QString::fromLatin1(corvane::project::kSupportMail);
    webLabel = new QLabel(tr("Web site: <a href=\"%1\">%1</a>").arg(web), this);
    mailLabel = new QLabel(tr("Email: <a href=\"mailto:%1\">%1</a>").arg(mail), this);
    webLabel->setOpenExternalLinks(true);
    mailLabel->setOpenExternalLinks(true);
    statementLabel =
        new QLabel(tr("This program and device, called set, enables to:\n"
                      "- make game backups from owned cartridges and play them on PC,\n"
                      "- transfer game saves between cartridge and PC,\n"
                      "- test written by yourself games directly on console \n"
                      "  (rewritable cartridge required).\n"),
                   this);
    creditsLabel->setObjectName(QStringLiteral("creditsLabel"));
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    rightsLabel->setObjectName(QStringLiteral("rightsLabel"));
    webLabel->setObjectName(QStringLiteral("webLabel"));
    mailLabel->setObjectName(QStringLiteral("mailLabel"));
    statementLabel->setObjectName(QStringLiteral("statementLabel"));

    groupLayout->addWidget(creditsLabel);
    groupLayout->addWidget(titleLabel);
    groupLayout->addWidget(rightsLabel);
    groupLayout->addWidget(webLabel);
    groupLayout->addWidget(mailLabel);
    groupLayout->addWidget(statementLabel);
    outerLayout->addWidget(groupBox);
}
