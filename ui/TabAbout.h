// SPDX-License-Identifier: GPL-3.0-or-later
// The About page: the product title, the libraries the program is built on,
// the rights notice, the web and mail links and what the program is for.
#pragma once

#include <QWidget>

class QGroupBox;
class QLabel;
class QVBoxLayout;

class TabAbout : public QWidget {
    Q_OBJECT

public:
    explicit TabAbout(QWidget* parent = nullptr);

private:
    QVBoxLayout* outerLayout;
    QGroupBox* groupBox;
    QVBoxLayout* groupLayout;
    QLabel* creditsLabel;
    QLabel* titleLabel;
    QLabel* rightsLabel;
    QLabel* webLabel;
    QLabel* mailLabel;
    QLabel* statementLabel;
};
