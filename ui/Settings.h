// SPDX-License-Identifier: GPL-3.0-or-later
// The cartridge settings panel: system, controller (GB/GBC) or ROM size
// (GBA), ROM size or save kind, save size, and the verify check box. Every
// choice comes from a fixed table (ui/SettingsTables.h); the panel keeps the
// chosen row's value, and the main page reads those values when it starts a
// transfer. The GB/GBC values and the GBA values are kept side by side;
// switching the system refills only the boxes and values of the system
// switched to.
#pragma once

#include <QGroupBox>
#include <QString>

#include <cstdint>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

class Settings : public QGroupBox {
    Q_OBJECT

public:
    explicit Settings(QWidget* parent = nullptr);

    // Used by the Info command to show a decoded cartridge: each finds the
    // first row with the value in the current system's table and selects it;
    // a value in no row changes nothing. setItem3Value looks only at the save
    // sizes offered: for the controller (GB/GBC) or the save kind (GBA).
    void setItem1Value(int value);
    void setItem2Value(int value);
    void setItem3Value(int value);
    // Switches the system from code: setSysType(type), then the system box
    // shows row `type`.
    void switchSystem(int type);

public slots:
    void setSysType(int type);
    void setItem2(int index);
    void setItem1(int index);
    void setItem3(int index);
    void setCheck(int index);
    int getSysType();
    int getMbcType();
    QString getMbcScript();
    int getGbRomSize();
    int getGbRamSize();
    int getGbaRamType();
    int getGbaRomSize();
    int getGbaRamSize();
    bool getCheckType();

private:
    void fillForSystem(int type);
    void fillGbRamSizes(int controller);
    void fillGbaRamSizes(int kind);

    QComboBox* sysBox;
    QComboBox* item1Box;
    QComboBox* item2Box;
    QComboBox* item3Box;
    QCheckBox* verifyBox;
    QLabel* sysLabel;
    QLabel* item1Label;
    QLabel* item2Label;
    QLabel* item3Label;
    int32_t sysType = 0;
    int32_t mbcType = 0;
    int32_t gbRomSize = 0;
    int32_t gbRamSize = 0;
    int32_t gbaRomSize = 0;
    int32_t gbaRamType = 0;
    int32_t gbaRamSize = 0;
    int32_t gbRamWindow = 0;
    int32_t gbRamCount = 0;
    int32_t gbaRamWindow = 0;
    bool checkType = false;
    QVBoxLayout* labelColumn;
    QVBoxLayout* boxColumn;
    QVBoxLayout* checkColumn;
    QHBoxLayout* pairRow;
    QVBoxLayout* outer;
};
