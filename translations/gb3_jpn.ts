<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1">
<context>
    <name>FamicomThread</name>
    <message>
        <source>Invalid transfer size: %1 bytes.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not enough memory for a transfer of %1 bytes.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Can not found device.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Initialize device error.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File too large: %1 bytes; no cartridge holds more than %2 bytes.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read file :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open File error.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read File error.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The device does not answer any more.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save file error.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FirmwareUpdateTab</name>
    <message>
        <source>Update Firmware</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>First turn off anti-virus software.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Next press &quot;Update Firmware&quot; to update firmware.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source><byte value="xd"/>
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The device is busy with a cartridge operation, please wait until it ends.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Starting update firmware , pelase wait...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&gt;Operation failure.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&gt;Success!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MainTab</name>
    <message>
        <source>Can not found dump device.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--Device information--</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Driver label: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device firmware: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source><byte value="xd"/>
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Initialize device error.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read ROM error.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--GB/GBC Cartridge information--</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Title: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cart type: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ROM Size: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>KB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RAM Size: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Can not auto detect cartridge information.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Maybe no insert cart or it&apos;s a black cart.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Also try:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> 1.Turn off anti-virus software.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> 2.Damaged or Dirty.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> 3.Switch correct volte on dump board.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> 4.Try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Detect GBA cartridge, but can not detect detail.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--GBA Cartridge information--</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Year: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Publisher: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>B</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Info</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dump</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FLASH</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read RAM</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Write RAM</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show cartridge information!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dump ROM from cartridge!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Flash ROM to a writeable cartridge!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read SRAM from cartridge!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Write SRAM to cartridge!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Varon Driver Series for GB/GBC/GBA 3.0 started.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Support all functions, need &lt;span style=&quot;color: #ffcc00;&quot;&gt;KRV_PCB02_FW303&lt;/span&gt; firmware.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>To dump GB/GBC cartridge,please switch power to 5V.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>To dump GBA cartridge,please switch power to 3.3V.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Part of homebrew GB/GBC flash cart need 3.3V power.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&gt;Operation failure.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&gt;Success!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The device is busy with a firmware update, please wait until it ends.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read ROM to...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GB/GBC Rom (*.gb *.gbc)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GBA Rom (*.gba)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reading data from ROM to file:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read save to...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GB/GBC save (*.sav)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GBA save (*.sav)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reading data from save to file:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Get ROM File.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GB/GBC ROM (*.gb *.gbc)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GBA ROM (*.gba)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Writing rom to cartridge from file:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Get Save File.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Writing save to cartridge from file:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>/mapper/</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>gba.nut</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not exists script file :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Flash chip is 16bit width</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Flash chip size is :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Flash chip is 8bit width</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Unknow operate!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>dump core script error
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start dump rom...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dump rom finish.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start dump save...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dump save finish.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start write save...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Write save finish.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start erase flash chip...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erase flash chip finish.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start flash ROM...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Flash ROM finish.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erase status read failed: the device does not answer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erase command failed: the device does not answer.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Settings</name>
    <message>
        <source>Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Verify the data after writing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SYS TYPE:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MBC TYPE:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ROM SIZE:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RAM SIZE:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RAM TYPE:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TabAbout</name>
    <message>
        <source>About</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Varon Cartridge Driver/Dumper</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>* Squirrel 3.1 stable 2003-2015
  Copyright (C) Alberto Demichelis

* Qt 5.7 2017
  Copyright (C) The Qt Company Ltd.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GB/GBC/GBA Cartridge Dumper</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Web site: &lt;a href=&quot;%1&quot;&gt;%1&lt;/a&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Email: &lt;a href=&quot;mailto:%1&quot;&gt;%1&lt;/a&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This program and device, called set, enables to:
- make game backups from owned cartridges and play them on PC,
- transfer game saves between cartridge and PC,
- test written by yourself games directly on console 
  (rewritable cartridge required).
</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TabDialog</name>
    <message>
        <source>Corvane 3.0 build - </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The device is still working. Closing now can leave the cartridge or the device half written. Close anyway?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UpdateThread</name>
    <message>
        <source>no reason given</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no transfer started</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>image length not allowed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>image data out of order</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>image incomplete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not a firmware image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>firmware name not allowed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>image length does not match</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>image checksum wrong</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>device busy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>error %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The firmware data in this program is damaged; nothing was sent.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Can not found device.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The device&apos;s answer is not understood; nothing was sent.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device firmware: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The firmware is up to date; nothing was sent.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The device does not support firmware update; nothing was sent.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The device is busy; try again later.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sending firmware %1...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Write to device error.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The device refused the firmware: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Installing firmware, do not unplug the device...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The device did not finish installing the firmware.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Firmware check failed, the device reports: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update firmware successful.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
