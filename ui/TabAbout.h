// SPDX-License-Identifier: GPL-3.0-or-later
// The About page: the product title, the libraries the program is built on,
// the rights notice, the licence, a link to the installed documentation and
// what the program is for.
#pragma once

#include <QString>
#include <QWidget>

class QGroupBox;
class QLabel;
class QVBoxLayout;

class TabAbout : public QWidget {
    Q_OBJECT

public:
    // programDir: the program's folder, where the documentation is looked
    // for (empty: the running program's).
    explicit TabAbout(QWidget* parent = nullptr, const QString& programDir = QString());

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
