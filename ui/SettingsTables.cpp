// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/SettingsTables.h"

const SettingsTable<2> SysTypeTable = {{
    {0, 0, "GB/GBC", ""},
    {1, 1, "GBA", ""},
}};

const SettingsTable<13> MbcTable = {{
    {0, 0, "NONE", "gb_mbc0.nut"},
    {1, 1, "MBC1", "gb_mbc1.nut"},
    {2, 2, "MBC2", "gb_mbc2.nut"},
    {3, 3, "MBC3", "gb_mbc3.nut"},
    {4, 4, "MBC5", "gb_mbc5.nut"},
    {5, 5, "MBC7", "gb_mbc7.nut"},
    {6, 6, "TAMA5", "gb_tama5.nut"},
    {7, 7, "HuC-1", "gb_huc1.nut"},
    {8, 8, "HuC-3", "gb_huc3.nut"},
    {9, 9, "MBC30", "gb_mbc30.nut"},
    {10, 10, "MMM01", "gb_mmm01.nut"},
    {11, 11, "Camera", "gb_camera.nut"},
    {12, 12, "MBC1M", "gb_mbc1m.nut"},
}};

const SettingsTable<9> GbRomSizeTable = {{
    {0, 32768, "256 Kbit", ""},
    {1, 65536, "512 Kbit", ""},
    {2, 131072, "1 Mbit", ""},
    {3, 262144, "2 Mbit", ""},
    {4, 524288, "4 Mbit", ""},
    {5, 1048576, "8 Mbit", ""},
    {6, 2097152, "16 Mbit", ""},
    {7, 4194304, "32 Mbit", ""},
    {8, 8388608, "64 Mbit", ""},
}};

// The first three are the save memories of MBC2, MBC7 and TAMA5, offered
// only with those controllers; the others are external RAM.
const SettingsTable<7> GbRamSizeTable = {{
    {0, 32, "32 B", ""},
    {1, 256, "256 B", ""},
    {2, 512, "512 B", ""},
    {3, 8192, "8 K", ""},
    {4, 32768, "32 K", ""},
    {5, 65536, "64 K", ""},
    {6, 131072, "128 K", ""},
}};

const SettingsTable<7> GbaRomSizeTable = {{
    {0, 1048576, "8 Mb", ""},
    {1, 2097152, "16 Mb", ""},
    {2, 4194304, "32 Mb", ""},
    {3, 8388608, "64 Mb", ""},
    {4, 16777216, "128 Mb", ""},
    {5, 33554432, "256 Mb", ""},
    {6, 67108864, "512 Mb", ""},
}};

const SettingsTable<5> GbaRamSizeTable = {{
    {0, 512, "512 B", ""},
    {1, 8192, "8 K", ""},
    {2, 32768, "32 K", ""},
    {3, 65536, "64 K", ""},
    {4, 131072, "128 K", ""},
}};

const SettingsTable<3> GbaRamTypeTable = {{
    {0, 0, "SRAM", ""},
    {1, 1, "FLASH", ""},
    {2, 2, "EEP", ""},
}};
