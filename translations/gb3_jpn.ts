<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP" sourcelanguage="en">
<context>
    <name>FamicomThread</name>
    <message>
        <source>Invalid transfer size: %1 bytes.</source>
        <translation>無効な転送サイズです：%1 バイト。</translation>
    </message>
    <message>
        <source>The save file does not end in a clock block: after the %1-byte save it holds %2 bytes, where the clock&apos;s block has %3. Nothing was written.</source>
        <translation>セーブファイルの末尾に時計ブロックがありません：%1 バイトのセーブの後に %2 バイトありますが、時計ブロックは %3 バイトです。何も書き込みませんでした。</translation>
    </message>
    <message>
        <source>Not enough memory for a transfer of %1 bytes.</source>
        <translation>%1 バイトの転送に必要なメモリが足りません。</translation>
    </message>
    <message>
        <source>Can not found device.</source>
        <translation>デバイスが見つかりません。</translation>
    </message>
    <message>
        <source>Initialize device error.</source>
        <translation>デバイスの初期化エラー。</translation>
    </message>
    <message>
        <source>File too large: %1 bytes; no cartridge holds more than %2 bytes.</source>
        <translation>ファイルが大きすぎます：%1 バイト。カートリッジの容量は最大 %2 バイトです。</translation>
    </message>
    <message>
        <source>Read file :</source>
        <translation>ファイル読み込み：</translation>
    </message>
    <message>
        <source>Open File error.</source>
        <translation>ファイルを開けません。</translation>
    </message>
    <message>
        <source>Read File error.</source>
        <translation>ファイル読み込みエラー。</translation>
    </message>
    <message>
        <source>Read </source>
        <translation>読み込み </translation>
    </message>
    <message>
        <source> Bytes</source>
        <translation> バイト</translation>
    </message>
    <message>
        <source>The device does not answer any more.</source>
        <translation>デバイスが応答しなくなりました。</translation>
    </message>
    <message>
        <source>Save file error.</source>
        <translation>ファイル保存エラー。</translation>
    </message>
</context>
<context>
    <name>FirmwareUpdateTab</name>
    <message>
        <source>Update Firmware</source>
        <translation>ファームウェア更新</translation>
    </message>
    <message>
        <source>First turn off anti-virus software.</source>
        <translation>まずウイルス対策ソフトを無効にしてください。</translation>
    </message>
    <message>
        <source>Next press &quot;Update Firmware&quot; to update firmware.</source>
        <translation>次に「ファームウェア更新」を押してファームウェアを更新してください。</translation>
    </message>
    <message>
        <source><byte value="xd"/>
</source>
        <translation><byte value="xd"/>
</translation>
    </message>
    <message>
        <source>The device is busy with a cartridge operation, please wait until it ends.</source>
        <translation>デバイスはカートリッジの処理中です。終わるまでお待ちください。</translation>
    </message>
    <message>
        <source>Starting update firmware , pelase wait...</source>
        <translation>ファームウェアの更新を開始します。しばらくお待ちください...</translation>
    </message>
    <message>
        <source>&gt;Operation failure.</source>
        <translation>&gt;操作に失敗しました。</translation>
    </message>
    <message>
        <source>&gt;Success!</source>
        <translation>&gt;成功しました！</translation>
    </message>
</context>
<context>
    <name>MainTab</name>
    <message>
        <source>Can not found dump device.</source>
        <translation>ダンプデバイスが見つかりません。</translation>
    </message>
    <message>
        <source>--Device information--</source>
        <translation>--デバイス情報--</translation>
    </message>
    <message>
        <source>Driver label: </source>
        <translation>ドライブラベル：</translation>
    </message>
    <message>
        <source>Device firmware: </source>
        <translation>デバイスファームウェア：</translation>
    </message>
    <message>
        <source><byte value="xd"/>
</source>
        <translation><byte value="xd"/>
</translation>
    </message>
    <message>
        <source>Initialize device error.</source>
        <translation>デバイスの初期化エラー。</translation>
    </message>
    <message>
        <source>Read ROM error.</source>
        <translation>ROM 読み込みエラー。</translation>
    </message>
    <message>
        <source>--GB/GBC Cartridge information--</source>
        <translation>--GB/GBC カートリッジ情報--</translation>
    </message>
    <message>
        <source>Title: </source>
        <translation>タイトル：</translation>
    </message>
    <message>
        <source>Cart type: </source>
        <translation>カートリッジ種類：</translation>
    </message>
    <message>
        <source>ROM Size: </source>
        <translation>ROM サイズ：</translation>
    </message>
    <message>
        <source>KB</source>
        <translation>KB</translation>
    </message>
    <message>
        <source>RAM Size: </source>
        <translation>RAM サイズ：</translation>
    </message>
    <message>
        <source>Can not auto detect cartridge information.</source>
        <translation>カートリッジ情報を自動検出できません。</translation>
    </message>
    <message>
        <source>Maybe no insert cart or it&apos;s a black cart.</source>
        <translation>カートリッジが挿入されていないか、ブラックカートリッジの可能性があります。</translation>
    </message>
    <message>
        <source>Also try:</source>
        <translation>次もお試しください：</translation>
    </message>
    <message>
        <source> 1.Turn off anti-virus software.</source>
        <translation> 1.ウイルス対策ソフトを無効にする。</translation>
    </message>
    <message>
        <source> 2.Damaged or Dirty.</source>
        <translation> 2.カートリッジの破損や汚れを確認する。</translation>
    </message>
    <message>
        <source> 3.Switch correct volte on dump board.</source>
        <translation> 3.ダンプボードの電圧を正しく切り替える。</translation>
    </message>
    <message>
        <source> 4.Try again.</source>
        <translation> 4.もう一度試す。</translation>
    </message>
    <message>
        <source>Detect GBA cartridge, but can not detect detail.</source>
        <translation>GBA カートリッジを検出しましたが、詳細を識別できません。</translation>
    </message>
    <message>
        <source>--GBA Cartridge information--</source>
        <translation>--GBA カートリッジ情報--</translation>
    </message>
    <message>
        <source>Year: </source>
        <translation>発売年：</translation>
    </message>
    <message>
        <source>Publisher: </source>
        <translation>発売元：</translation>
    </message>
    <message>
        <source>B</source>
        <translation>B</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>情報</translation>
    </message>
    <message>
        <source>Dump</source>
        <translation>ダンプ</translation>
    </message>
    <message>
        <source>FLASH</source>
        <translation>ROM 書き込み</translation>
    </message>
    <message>
        <source>Read RAM</source>
        <translation>セーブ読み込み</translation>
    </message>
    <message>
        <source>Write RAM</source>
        <translation>セーブ書き込み</translation>
    </message>
    <message>
        <source>Show cartridge information!</source>
        <translation>カートリッジ情報を表示します！</translation>
    </message>
    <message>
        <source>Dump ROM from cartridge!</source>
        <translation>カートリッジから ROM をダンプします！</translation>
    </message>
    <message>
        <source>Flash ROM to a writeable cartridge!</source>
        <translation>書き込み可能なカートリッジに ROM を書き込みます！</translation>
    </message>
    <message>
        <source>Read SRAM from cartridge!</source>
        <translation>カートリッジから SRAM を読み込みます！</translation>
    </message>
    <message>
        <source>Write SRAM to cartridge!</source>
        <translation>カートリッジに SRAM を書き込みます！</translation>
    </message>
    <message>
        <source>Varon Driver Series for GB/GBC/GBA 3.0 started.</source>
        <translation>Varon Driver Series for GB/GBC/GBA 3.0 を起動しました。</translation>
    </message>
    <message>
        <source>Support all functions, need &lt;span style=&quot;color: #ffcc00;&quot;&gt;KRV_PCB02_FW303&lt;/span&gt; firmware.</source>
        <translation>すべての機能を使うには &lt;span style=&quot;color: #ffcc00;&quot;&gt;KRV_PCB02_FW303&lt;/span&gt; ファームウェアが必要です。</translation>
    </message>
    <message>
        <source>To dump GB/GBC cartridge,please switch power to 5V.</source>
        <translation>GB/GBC カートリッジをダンプするには、電源を 5V に切り替えてください。</translation>
    </message>
    <message>
        <source>To dump GBA cartridge,please switch power to 3.3V.</source>
        <translation>GBA カートリッジをダンプするには、電源を 3.3V に切り替えてください。</translation>
    </message>
    <message>
        <source>Part of homebrew GB/GBC flash cart need 3.3V power.</source>
        <translation>一部の自作 GB/GBC フラッシュカートリッジは 3.3V 電源が必要です。</translation>
    </message>
    <message>
        <source>&gt;Operation failure.</source>
        <translation>&gt;操作に失敗しました。</translation>
    </message>
    <message>
        <source>&gt;Success!</source>
        <translation>&gt;成功しました！</translation>
    </message>
    <message>
        <source>The device is busy with a firmware update, please wait until it ends.</source>
        <translation>デバイスはファームウェアを更新中です。終わるまでお待ちください。</translation>
    </message>
    <message>
        <source>Read ROM to...</source>
        <translation>ROM の保存先...</translation>
    </message>
    <message>
        <source>GB/GBC Rom (*.gb *.gbc)</source>
        <translation>GB/GBC ROM ファイル (*.gb *.gbc)</translation>
    </message>
    <message>
        <source>GBA Rom (*.gba)</source>
        <translation>GBA ROM ファイル (*.gba)</translation>
    </message>
    <message>
        <source>Reading data from ROM to file:</source>
        <translation>ROM のデータをファイルに読み込んでいます：</translation>
    </message>
    <message>
        <source>Read save to...</source>
        <translation>セーブの保存先...</translation>
    </message>
    <message>
        <source>GB/GBC save (*.sav)</source>
        <translation>GB/GBC セーブファイル (*.sav)</translation>
    </message>
    <message>
        <source>GBA save (*.sav)</source>
        <translation>GBA セーブファイル (*.sav)</translation>
    </message>
    <message>
        <source>Reading data from save to file:</source>
        <translation>セーブデータをファイルに読み込んでいます：</translation>
    </message>
    <message>
        <source>Get ROM File.</source>
        <translation>ROM ファイルを選択</translation>
    </message>
    <message>
        <source>GB/GBC ROM (*.gb *.gbc)</source>
        <translation>GB/GBC ROM ファイル (*.gb *.gbc)</translation>
    </message>
    <message>
        <source>GBA ROM (*.gba)</source>
        <translation>GBA ROM ファイル (*.gba)</translation>
    </message>
    <message>
        <source>Writing rom to cartridge from file:</source>
        <translation>ファイルから ROM をカートリッジに書き込んでいます：</translation>
    </message>
    <message>
        <source>Get Save File.</source>
        <translation>セーブファイルを選択</translation>
    </message>
    <message>
        <source>Writing save to cartridge from file:</source>
        <translation>ファイルからセーブをカートリッジに書き込んでいます：</translation>
    </message>
    <message>
        <source>/mapper/</source>
        <translation>/mapper/</translation>
    </message>
    <message>
        <source>gba.nut</source>
        <translation>gba.nut</translation>
    </message>
    <message>
        <source>Not exists script file :</source>
        <translation>スクリプトファイルがありません：</translation>
    </message>
    <message>
        <source>Flash chip is 16bit width</source>
        <translation>フラッシュチップは 16 ビット幅です</translation>
    </message>
    <message>
        <source>Flash chip size is :</source>
        <translation>フラッシュチップの容量：</translation>
    </message>
    <message>
        <source>Flash chip is 8bit width</source>
        <translation>フラッシュチップは 8 ビット幅です</translation>
    </message>
    <message>
        <source> (from the header)</source>
        <translation> （ヘッダーより）</translation>
    </message>
    <message>
        <source>Game code: </source>
        <translation>ゲームコード：</translation>
    </message>
    <message>
        <source>Maker: </source>
        <translation>メーカーコード：</translation>
    </message>
    <message>
        <source> (found on the cartridge bus)</source>
        <translation> （カートリッジバスで検出）</translation>
    </message>
    <message>
        <source>Save type: Dump finds it in the ROM.</source>
        <translation>セーブの種類：「ダンプ」の際に ROM から検出します。</translation>
    </message>
    <message>
        <source>The settings offer no ROM size this small: Dump copies more than the ROM holds.</source>
        <translation>設定にこれほど小さい ROM サイズはありません：「ダンプ」は ROM の内容より多く読み出します。</translation>
    </message>
    <message>
        <source>Save type from the ROM: none found.</source>
        <translation>ROM のセーブの種類：見つかりません。</translation>
    </message>
    <message>
        <source>Save type from the ROM: it names two different ones; choose one by hand.</source>
        <translation>ROM のセーブの種類：ROM に異なる 2 種類が記されています。手動で選んでください。</translation>
    </message>
    <message>
        <source>Save type from the ROM: </source>
        <translation>ROM のセーブの種類：</translation>
    </message>
    <message>
        <source>The ROM does not tell a 512 B EEPROM from an 8 KB one: 8 KB is set; choose 512 B for the smaller.</source>
        <translation>ROM からは 512 B と 8 KB の EEPROM を区別できません：8 KB に設定しました。小さい方なら 512 B を選んでください。</translation>
    </message>
    <message>
        <source>%1 MiB/s</source>
        <translation>%1 MiB/秒</translation>
    </message>
    <message>
        <source>%1 KiB/s</source>
        <translation>%1 KiB/秒</translation>
    </message>
    <message>
        <source>%1, %2 left</source>
        <translation>%1、残り %2</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Unknow operate!</source>
        <translation>不明な操作です！</translation>
    </message>
    <message>
        <source>dump core script error
</source>
        <translation>ダンプコアのスクリプトエラー
</translation>
    </message>
    <message>
        <source>Start dump rom...</source>
        <translation>ROM のダンプを開始...</translation>
    </message>
    <message>
        <source>Dump rom finish.</source>
        <translation>ROM のダンプが完了しました。</translation>
    </message>
    <message>
        <source>Start dump save...</source>
        <translation>セーブのダンプを開始...</translation>
    </message>
    <message>
        <source>Dump save finish.</source>
        <translation>セーブのダンプが完了しました。</translation>
    </message>
    <message>
        <source>Start write save...</source>
        <translation>セーブの書き込みを開始...</translation>
    </message>
    <message>
        <source>Write save finish.</source>
        <translation>セーブの書き込みが完了しました。</translation>
    </message>
    <message>
        <source>Start erase flash chip...</source>
        <translation>フラッシュチップの消去を開始...</translation>
    </message>
    <message>
        <source>Erase flash chip finish.</source>
        <translation>フラッシュチップの消去が完了しました。</translation>
    </message>
    <message>
        <source>Start flash ROM...</source>
        <translation>ROM の書き込みを開始...</translation>
    </message>
    <message>
        <source>Flash ROM finish.</source>
        <translation>ROM の書き込みが完了しました。</translation>
    </message>
    <message>
        <source>Erase status read failed: the device does not answer.</source>
        <translation>消去状態を読み取れません：デバイスが応答しません。</translation>
    </message>
    <message>
        <source>Erase command failed: the device does not answer.</source>
        <translation>消去コマンドに失敗しました：デバイスが応答しません。</translation>
    </message>
    <message>
        <source>The shared script is missing beside the cartridge script:</source>
        <translation>カートリッジスクリプトの隣に共通スクリプトがありません：</translation>
    </message>
</context>
<context>
    <name>Settings</name>
    <message>
        <source>Settings</source>
        <translation>設定</translation>
    </message>
    <message>
        <source>Verify the data after writing</source>
        <translation>書き込み後にデータを検証する</translation>
    </message>
    <message>
        <source>SYS TYPE:</source>
        <translation>システム：</translation>
    </message>
    <message>
        <source>MBC TYPE:</source>
        <translation>MBC タイプ：</translation>
    </message>
    <message>
        <source>ROM SIZE:</source>
        <translation>ROM サイズ：</translation>
    </message>
    <message>
        <source>RAM SIZE:</source>
        <translation>RAM サイズ：</translation>
    </message>
    <message>
        <source>RAM TYPE:</source>
        <translation>RAM タイプ：</translation>
    </message>
</context>
<context>
    <name>TabAbout</name>
    <message>
        <source>About</source>
        <translation>バージョン情報</translation>
    </message>
    <message>
        <source>Varon Cartridge Driver/Dumper</source>
        <translation>Varon カートリッジ ドライバ/ダンパー</translation>
    </message>
    <message>
        <source>* Squirrel 3.1 stable 2003-2015
  Copyright (C) Alberto Demichelis

* Qt 5.7 2017
  Copyright (C) The Qt Company Ltd.</source>
        <translation>* Squirrel 3.1 stable 2003-2015
  Copyright (C) Alberto Demichelis

* Qt 5.7 2017
  Copyright (C) The Qt Company Ltd.</translation>
    </message>
    <message>
        <source>GB/GBC/GBA Cartridge Dumper</source>
        <translation>GB/GBC/GBA カートリッジダンパー</translation>
    </message>
    <message>
        <source>Web site: &lt;a href=&quot;%1&quot;&gt;%1&lt;/a&gt;</source>
        <translation>ウェブサイト：&lt;a href=&quot;%1&quot;&gt;%1&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Email: &lt;a href=&quot;mailto:%1&quot;&gt;%1&lt;/a&gt;</source>
        <translation>メール：&lt;a href=&quot;mailto:%1&quot;&gt;%1&lt;/a&gt;</translation>
    </message>
    <message>
        <source>This program and device, called set, enables to:
- make game backups from owned cartridges and play them on PC,
- transfer game saves between cartridge and PC,
- test written by yourself games directly on console 
  (rewritable cartridge required).
</source>
        <translation>本プログラムとデバイス（セット）でできること：
- 所有するカートリッジからゲームをバックアップし、PC で遊ぶ
- カートリッジと PC の間でセーブデータを転送する
- 自作ゲームを実機で直接テストする
  （書き換え可能なカートリッジが必要）
</translation>
    </message>
</context>
<context>
    <name>TabDialog</name>
    <message>
        <source>Corvane 3.0 build - </source>
        <translation>Corvane 3.0 ビルド - </translation>
    </message>
    <message>
        <source>GB</source>
        <translation>GB</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>更新</translation>
    </message>
    <message>
        <source>About</source>
        <translation>バージョン情報</translation>
    </message>
    <message>
        <source>The device is still working. Closing now can leave the cartridge or the device half written. Close anyway?</source>
        <translation>デバイスはまだ動作中です。今閉じると、カートリッジやデバイスへの書き込みが途中で終わる可能性があります。それでも閉じますか？</translation>
    </message>
</context>
<context>
    <name>UpdateThread</name>
    <message>
        <source>no reason given</source>
        <translation>理由の通知なし</translation>
    </message>
    <message>
        <source>no transfer started</source>
        <translation>転送が開始されていません</translation>
    </message>
    <message>
        <source>image length not allowed</source>
        <translation>イメージの長さが不正です</translation>
    </message>
    <message>
        <source>image data out of order</source>
        <translation>イメージデータの順序が不正です</translation>
    </message>
    <message>
        <source>image incomplete</source>
        <translation>イメージが不完全です</translation>
    </message>
    <message>
        <source>not a firmware image</source>
        <translation>ファームウェアイメージではありません</translation>
    </message>
    <message>
        <source>firmware name not allowed</source>
        <translation>ファームウェア名が不正です</translation>
    </message>
    <message>
        <source>image length does not match</source>
        <translation>イメージの長さが一致しません</translation>
    </message>
    <message>
        <source>image checksum wrong</source>
        <translation>イメージのチェックサムが不正です</translation>
    </message>
    <message>
        <source>device busy</source>
        <translation>デバイスがビジー状態です</translation>
    </message>
    <message>
        <source>error %1</source>
        <translation>エラー %1</translation>
    </message>
    <message>
        <source>The firmware data in this program is damaged; nothing was sent.</source>
        <translation>このプログラム内のファームウェアデータが破損しています。何も送信していません。</translation>
    </message>
    <message>
        <source>Can not found device.</source>
        <translation>デバイスが見つかりません。</translation>
    </message>
    <message>
        <source>The device&apos;s answer is not understood; nothing was sent.</source>
        <translation>デバイスの応答を解釈できません。何も送信していません。</translation>
    </message>
    <message>
        <source>Device firmware: </source>
        <translation>デバイスファームウェア：</translation>
    </message>
    <message>
        <source>The firmware is up to date; nothing was sent.</source>
        <translation>ファームウェアは最新です。何も送信していません。</translation>
    </message>
    <message>
        <source>The device does not support firmware update; nothing was sent.</source>
        <translation>デバイスはファームウェア更新に対応していません。何も送信していません。</translation>
    </message>
    <message>
        <source>The device is busy; try again later.</source>
        <translation>デバイスがビジー状態です。しばらくしてから再試行してください。</translation>
    </message>
    <message>
        <source>Sending firmware %1...</source>
        <translation>ファームウェア %1 を送信しています...</translation>
    </message>
    <message>
        <source>Write to device error.</source>
        <translation>デバイスへの書き込みエラー。</translation>
    </message>
    <message>
        <source>The device refused the firmware: %1</source>
        <translation>デバイスがファームウェアを拒否しました：%1</translation>
    </message>
    <message>
        <source>Installing firmware, do not unplug the device...</source>
        <translation>ファームウェアをインストールしています。デバイスを取り外さないでください...</translation>
    </message>
    <message>
        <source>The device did not finish installing the firmware.</source>
        <translation>デバイスがファームウェアのインストールを完了しませんでした。</translation>
    </message>
    <message>
        <source>Firmware check failed, the device reports: </source>
        <translation>ファームウェアの確認に失敗しました。デバイスの報告：</translation>
    </message>
    <message>
        <source>Update firmware successful.</source>
        <translation>ファームウェアの更新に成功しました。</translation>
    </message>
</context>
</TS>
