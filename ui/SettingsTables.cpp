#include "ui/SettingsTables.h"

const SettingsTable<2> SysTypeTable = {{
    {0, 0, "GB/GBC", ""},
    {1, 1, "GBA", ""},
}};

const SettingsTable<7> MbcTable = {{
    {0, 0, "NONE", "gb_mbc0.nut"},
    {1, 1, "MBC1", "gb_mbc1.nut"},
    {2, 2, "MBC2", "gb_mbc2.nut"},
    {3, 3, "MBC3", "gb_mbc3.nut"},
    {4, 4, "MBC5", "gb_mbc5.nut"},
    {5, 5, "MBC7", "gb_mbc7.nut"},
    {6, 6, "TAMA5", "gb_tama5.nut"},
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

const SettingsTable<4> GbRamSizeTable = {{
    {0, 8192, "8 K", ""},
    {1, 32768, "32 K", ""},
    {2, 65536, "64 K", ""},
    {3, 131072, "128 K", ""},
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
