<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>ChannelController</name>
    <message>
        <source>磁盘已满或无法写入，录音已停止并保留已写部分；可写入后自动继续录音。</source>
        <translation>The records folder cannot be written (is the disk full?). Recording stopped; what was written is kept. Recording goes on by itself once writing works again.</translation>
    </message>
    <message>
        <source>录音文件夹又可以写入了，录音已自动继续。</source>
        <translation>The records folder can be written again; recording goes on.</translation>
    </message>
    <message>
        <source>写入流出错</source>
        <translation>Error writing the stream</translation>
    </message>
    <message>
        <source>保存数据到磁盘出错。</source>
        <translation>Error saving the data to disk.</translation>
    </message>
    <message>
        <source>无法压缩录音，已保存为 WAV 文件。</source>
        <translation>The recording could not be compressed; it was saved as a WAV file.</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>--%1 “%2”不是 %3 到 %4 之间的整数</source>
        <translation>--%1 &quot;%2&quot; is not a whole number from %3 to %4</translation>
    </message>
    <message>
        <source>从声音文件录音，如同声音来自声卡：WAV、
FLAC、Ogg、AIFF 以及 libsndfile 能读的其他格式；单声道或双声道，
任意采样率</source>
        <translation>record from a sound file as if it came from the sound card: WAV,
FLAC, Ogg, AIFF and what else libsndfile reads; one or two channels,
any rate</translation>
    </message>
    <message>
        <source>不用窗口从声卡录音，直到收到 SIGINT 或 SIGTERM</source>
        <translation>record from the sound card without a window until SIGINT or SIGTERM</translation>
    </message>
    <message>
        <source>录音设备：编号、制表符、名称</source>
        <translation>the capture devices: number, tab, name</translation>
    </message>
    <message>
        <source>本说明</source>
        <translation>this text</translation>
    </message>
    <message>
        <source>程序的版本</source>
        <translation>the program&apos;s version</translation>
    </message>
    <message>
        <source>录音和 database.dat 保存到 DIR（默认：用户的数据文件夹，
或者未安装的程序旁边
已有音频库的 records 文件夹）</source>
        <translation>recordings and database.dat go to DIR (default: the user&apos;s data
folder, or a records folder with a library beside a program that is
not installed)</translation>
    </message>
    <message>
        <source>文件第一个采样的时间（默认：文件的
修改时间减去其长度）</source>
        <translation>the time of the file&apos;s first sample (default: the file&apos;s
modification time minus its length)</translation>
    </message>
    <message>
        <source>--start “%1”不是“YYYY-MM-DD HH:MM:SS”形式的时间</source>
        <translation>--start &quot;%1&quot; is not a time of the form &quot;YYYY-MM-DD HH:MM:SS&quot;</translation>
    </message>
    <message>
        <source>按声卡的速度送出文件，而不是一次送完</source>
        <translation>deliver the file at the sound card&apos;s pace instead of at once</translation>
    </message>
    <message>
        <source>--list-devices 列出的录音设备编号（默认：已保存的设备）</source>
        <translation>the capture device&apos;s number from --list-devices (default: the stored one)</translation>
    </message>
    <message>
        <source>--device “%1”不是设备编号</source>
        <translation>--device &quot;%1&quot; is not a device number</translation>
    </message>
    <message>
        <source>同时以网页提供音频库（未指定时地址为
127.0.0.1；端口 0 取一个空闲端口），并打印其地址</source>
        <translation>also serve the library as a web page (address 127.0.0.1 unless
given; port 0 takes a free port) and print its address</translation>
    </message>
    <message>
        <source>--web “%1”不是 [ADDRESS:]PORT</source>
        <translation>--web &quot;%1&quot; is not [ADDRESS:]PORT</translation>
    </message>
    <message>
        <source>保留每次自动开始之前最多这么多秒的声音（0 到 10）
（默认：已保存的 PreRollMs）</source>
        <translation>keep up to this much sound (0 to 10) from before each automatic start
(default: the stored PreRollMs)</translation>
    </message>
    <message>
        <source>--pre-roll “%1”不是 0 到 10 之间的秒数</source>
        <translation>--pre-roll &quot;%1&quot; is not a number of seconds from 0 to 10</translation>
    </message>
    <message>
        <source>每保存一个录音后运行 PROGRAM（可带它自己的参数），
并附加：WAV 文件的路径、left/right/mono、开始时间（ISO 8601）、
以秒计的长度（默认：已保存的 OnRecording）</source>
        <translation>run PROGRAM (with its own arguments, if any) after each kept recording,
adding: the WAV file&apos;s path, left/right/mono, the start (ISO 8601),
the length in seconds (default: the stored OnRecording)</translation>
    </message>
    <message>
        <source>录音和录音文件每秒的采样数（默认：已保存的
SampleRate，否则为 8000）</source>
        <translation>samples a second of capture and recordings (default: the stored
SampleRate, else 8000)</translation>
    </message>
    <message>
        <source>每个采样的位数（默认：已保存的 SampleBits，否则为 8）</source>
        <translation>bits of each sample (default: the stored SampleBits, else 8)</translation>
    </message>
    <message>
        <source>iso：在任何区域设置下都把录音命名为 YYYYMMDD-HHMMSS.wav；locale：
由区域设置的日期和时间的数字组成（默认：已保存的
FileNames，否则为 locale）</source>
        <translation>iso: name recordings YYYYMMDD-HHMMSS.wav in every locale; locale: from
the digits of the locale&apos;s date and time (default: the stored
FileNames, else locale)</translation>
    </message>
    <message>
        <source>--file-names “%1”既不是 iso 也不是 locale</source>
        <translation>--file-names &quot;%1&quot; is neither iso nor locale</translation>
    </message>
    <message>
        <source>启动时隐藏在通知区域（桌面有通知区域时）
（会话的自动启动即如此）</source>
        <translation>start hidden in the notification area, where the desktop has one
(as the session&apos;s autostart does)</translation>
    </message>
    <message>
        <source>删除开始于 DAYS 天以前的录音，最旧的先删
（0：从不；默认：已保存的 KeepDays）</source>
        <translation>remove recordings that started more than DAYS days ago, oldest first
(0: never; default: the stored KeepDays)</translation>
    </message>
    <message>
        <source>所有录音占用超过 GB
吉字节时删除最旧的录音（0：从不；默认：已保存的 KeepGB）</source>
        <translation>remove the oldest recordings while all of them take more than GB
gigabytes (0: never; default: the stored KeepGB)</translation>
    </message>
    <message>
        <source>录音文件夹所在磁盘的可用空间少于
MB 兆字节时删除最旧的录音（0：从不；默认：已保存的 MinFreeMB）</source>
        <translation>remove the oldest recordings while the records folder&apos;s disk has less
than MB megabytes free (0: never; default: the stored MinFreeMB)</translation>
    </message>
    <message>
        <source>1：有注释的录音从不删除（默认：已保存的
KeepCommented，否则为 1）</source>
        <translation>1: recordings with a comment are never removed (default: the stored
KeepCommented, else 1)</translation>
    </message>
    <message>
        <source>界面语言（默认：Language 设置，否则为
桌面的语言：任何中文区域设置为中文，其他为英文）</source>
        <translation>the interface language (default: the Language setting, else the
desktop&apos;s language: Chinese for any Chinese locale, otherwise English)</translation>
    </message>
    <message>
        <source>桌面程序</source>
        <translation>the desktop program</translation>
    </message>
    <message>
        <source>%1 或 %2</source>
        <translation>%1 or %2</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>意外的参数“%1”</source>
        <translation>unexpected argument &quot;%1&quot;</translation>
    </message>
    <message>
        <source>只能选择 %1 之一</source>
        <translation>choose one of %1</translation>
    </message>
    <message>
        <source>-%1 只用于桌面程序</source>
        <translation>-%1 goes with the desktop program</translation>
    </message>
    <message>
        <source>%1 只用于 %2</source>
        <translation>%1 goes with %2</translation>
    </message>
    <message>
        <source>%1 需要一个值</source>
        <translation>%1 needs a value</translation>
    </message>
    <message>
        <source>用法：</source>
        <translation>Usage:</translation>
    </message>
    <message>
        <source>选项：</source>
        <translation>Options:</translation>
    </message>
    <message>
        <source>（用于 %1）</source>
        <translation>(with %1)</translation>
    </message>
    <message>
        <source>阈值、关闭的声道和手动声道来自已保存的设置
（未保存时用默认值）。未知选项是一个错误（退出码 2）。</source>
        <translation>Thresholds, disabled and manual channels come from the stored settings
(defaults when none are stored). An unknown option is an error (exit code 2).</translation>
    </message>
    <message>
        <source>每个保存的录音变成的文件类型（默认：已保存的
RecordingFormat，否则为 wav）</source>
        <translation>the kind of file each kept recording becomes (default: the stored
RecordingFormat, else wav)</translation>
    </message>
    <message>
        <source>Opus 录音的比特率，6 到 256（默认：已保存的
OpusBitrate，否则为 16）</source>
        <translation>the bit rate of Opus recordings, 6 to 256 (default: the stored
OpusBitrate, else 16)</translation>
    </message>
    <message>
        <source>--format “%1”不是 wav、flac 或 opus</source>
        <translation>--format &quot;%1&quot; is not wav, flac or opus</translation>
    </message>
    <message>
        <source>--opus-bitrate “%1”不是 6 到 256 之间的整数</source>
        <translation>--opus-bitrate &quot;%1&quot; is not a whole number from 6 to 256</translation>
    </message>
</context>
<context>
    <name>DateTimeTexts</name>
    <message>
        <source>&apos;%1&apos; 是无效日期和时间</source>
        <translation>&apos;%1&apos; is not a valid date and time</translation>
    </message>
</context>
<context>
    <name>DesktopLoader</name>
    <message>
        <source>没有桌面会话（未设置 DISPLAY 和 WAYLAND_DISPLAY）。
不用窗口录音请使用：morrigalstane --headless</source>
        <translation>no desktop session (DISPLAY and WAYLAND_DISPLAY are not set).
To record without a window use: morrigalstane --headless</translation>
    </message>
    <message>
        <source>无法加载桌面程序：
%1</source>
        <translation>cannot load the desktop program:
%1</translation>
    </message>
    <message>
        <source>%1：没有桌面入口</source>
        <translation>%1: no desktop entry point</translation>
    </message>
</context>
<context>
    <name>DesktopMain</name>
    <message>
        <source>Morrigalstane 已经运行。</source>
        <translation>Morrigalstane is already running.</translation>
    </message>
    <message>
        <source>录音文件夹 %1 正被另一个 Morrigalstane 使用（进程 %2）。</source>
        <translation>The records folder %1 is in use by another Morrigalstane (process %2).</translation>
    </message>
    <message>
        <source>无法使用录音文件夹 %1：%2</source>
        <translation>Cannot use the records folder %1: %2</translation>
    </message>
</context>
<context>
    <name>Headless</name>
    <message>
        <source>左声道</source>
        <translation>left channel</translation>
    </message>
    <message>
        <source>右声道</source>
        <translation>right channel</translation>
    </message>
    <message>
        <source>单声道</source>
        <translation>one-channel</translation>
    </message>
    <message>
        <source>未保存%1从 %2 开始的录音：长 %3，短于最短长度 %4</source>
        <translation>not kept: the %1 recording started at %2 lasted %3, shorter than the minimum %4</translation>
    </message>
    <message>
        <source>%1 个录音短于 %2，未保存</source>
        <translation>%1 dropped as shorter than %2</translation>
    </message>
    <message>
        <source>%1 个录音保存在 %2</source>
        <comment>one</comment>
        <translation>%1 recording kept in %2</translation>
    </message>
    <message>
        <source>%1 个录音保存在 %2</source>
        <comment>many</comment>
        <translation>%1 recordings kept in %2</translation>
    </message>
    <message>
        <source>其中 %1 个未列入 %2（下次启动时列入）：%3</source>
        <translation>%1 of them not listed in %2 (the next start lists them): %3</translation>
    </message>
    <message>
        <source>注意：左声道设为手动录音，不会录制该声道</source>
        <translation>note: the left channel is set to manual recording; nothing is recorded on it</translation>
    </message>
    <message>
        <source>注意：右声道设为手动录音，不会录制该声道</source>
        <translation>note: the right channel is set to manual recording; nothing is recorded on it</translation>
    </message>
    <message>
        <source>无法从 %1 录音：%2</source>
        <translation>cannot record from %1: %2</translation>
    </message>
    <message>
        <source>已处理 %1 的%2声音；</source>
        <translation>processed %1 of %2 sound;</translation>
    </message>
    <message>
        <source>双声道</source>
        <translation>two-channel</translation>
    </message>
    <message>
        <source>没有录音设备</source>
        <translation>there is no capture device</translation>
    </message>
    <message>
        <source>无法从设备 %1（%2）录音：%3</source>
        <translation>cannot record from device %1 (%2): %3</translation>
    </message>
    <message>
        <source>声音服务器（PulseAudio 或 PipeWire）是否在运行？“morrigalstane --list-devices”列出录音设备，可用 --device N 选择其一。</source>
        <translation>Is a sound server (PulseAudio or PipeWire) running? &quot;morrigalstane --list-devices&quot; lists the capture devices; choose one with --device N.</translation>
    </message>
    <message>
        <source>正在从设备 %1（%2）%3录音，保存到 %4；按 Ctrl+C 停止</source>
        <translation>recording from device %1 (%2), %3, into %4; stop with Ctrl+C</translation>
    </message>
    <message>
        <source>无法使用设备 %1：共有 %2 个录音设备（见 --list-devices）</source>
        <comment>one</comment>
        <translation>device %1 cannot be used: there is %2 capture device (see --list-devices)</translation>
    </message>
    <message>
        <source>无法使用设备 %1：共有 %2 个录音设备（见 --list-devices）</source>
        <comment>many</comment>
        <translation>device %1 cannot be used: there are %2 capture devices (see --list-devices)</translation>
    </message>
    <message>
        <source>无法保存 %1：%2</source>
        <translation>cannot save %1: %2</translation>
    </message>
    <message>
        <source>音频库已满：%1 未列入</source>
        <translation>library full: %1 is not listed</translation>
    </message>
    <message>
        <source>音频库文件与其条目数不符；原文件已复制到 %1，然后被替换</source>
        <translation>the library file did not match its entry count; the original was copied to %1 before it was replaced</translation>
    </message>
    <message>
        <source>无法读取音频库文件；新条目保存在 %1</source>
        <translation>the library file could not be read; its new entries are saved in %1</translation>
    </message>
    <message>
        <source>恢复了 %1 个在 %2 中断的录音</source>
        <comment>one</comment>
        <translation>recovered %1 recording interrupted at %2</translation>
    </message>
    <message>
        <source>恢复了 %1 个在 %2 中断的录音</source>
        <comment>many</comment>
        <translation>recovered %1 recordings interrupted at %2</translation>
    </message>
    <message>
        <source>列入了 %1 个上次运行保存但未列入的录音</source>
        <comment>one</comment>
        <translation>listed %1 recording that an earlier run kept but did not list</translation>
    </message>
    <message>
        <source>列入了 %1 个上次运行保存但未列入的录音</source>
        <comment>many</comment>
        <translation>listed %1 recordings that an earlier run kept but did not list</translation>
    </message>
    <message>
        <source>无法恢复 %1</source>
        <translation>cannot recover %1</translation>
    </message>
    <message>
        <source>音频库已满，无法保留为分卷：%1</source>
        <translation>the library is full and cannot be kept as a volume: %1</translation>
    </message>
    <message>
        <source>音频库分卷已关闭：%1 个条目保存在 %2；开始新的音频库</source>
        <translation>library volume closed: %1 entries kept in %2; a new library starts</translation>
    </message>
    <message>
        <source>无法使用录音文件夹 %1：%2</source>
        <translation>cannot use the records folder %1: %2</translation>
    </message>
    <message>
        <source>录音文件夹 %1 正被另一个 morrigalstane 使用（进程 %2）</source>
        <translation>the records folder %1 is in use by another morrigalstane (process %2)</translation>
    </message>
    <message>
        <source>无法读取 %1：%2</source>
        <translation>cannot read %1: %2</translation>
    </message>
    <message>
        <source>录音后的命令：%1</source>
        <translation>command after recording: %1</translation>
    </message>
    <message>
        <source>保留规则：空间仍然不足，只剩下受保护（有注释）的录音；录音继续，直到磁盘写满</source>
        <translation>retention: space is still short and only protected (commented) recordings are left; recording goes on until the disk is full</translation>
    </message>
    <message>
        <source>保留规则：删除了 %1 个录音，释放 %2 MB（见 %3）</source>
        <comment>one</comment>
        <translation>retention: removed %1 recording, %2 MB freed (see %3)</translation>
    </message>
    <message>
        <source>保留规则：删除了 %1 个录音，释放 %2 MB（见 %3）</source>
        <comment>many</comment>
        <translation>retention: removed %1 recordings, %2 MB freed (see %3)</translation>
    </message>
    <message>
        <source>保留规则：%1</source>
        <translation>retention: %1</translation>
    </message>
    <message>
        <source>%1；作为其他声音文件：%2</source>
        <translation>%1; as another sound file: %2</translation>
    </message>
    <message>
        <source>%1；每 5 秒尝试再次打开设备 %2</source>
        <translation>%1; trying to open device %2 again every 5 s</translation>
    </message>
    <message>
        <source>警告：%1 的数据块比其文件头所写的短；处理现有的 %2 字节</source>
        <translation>warning: the data chunk of %1 is shorter than its header says; processing the %2 bytes present</translation>
    </message>
    <message>
        <source>无法将 %1 写入磁盘</source>
        <translation>cannot flush %1 to the disk</translation>
    </message>
    <message>
        <source>在 %2 的 %1 处停止</source>
        <translation>stopped after %1 of %2</translation>
    </message>
    <message>
        <source>没有这个文件</source>
        <translation>no such file</translation>
    </message>
</context>
<context>
    <name>Library</name>
    <message>
        <source>接管了录音文件夹的占用标记 %1（进程 %2 已结束）</source>
        <translation>took over the records folder&apos;s claim %1 of process %2, which has ended</translation>
    </message>
    <message>
        <source>接管了录音文件夹的占用标记 %1（无法读取该标记）</source>
        <translation>took over the records folder&apos;s claim %1, which could not be read</translation>
    </message>
    <message>
        <source>无法写入占用标记文件</source>
        <translation>cannot write the lock file</translation>
    </message>
    <message>
        <source>没有录音文件夹</source>
        <translation>no records folder</translation>
    </message>
</context>
<context>
    <name>MessageBox</name>
    <message>
        <source>确认</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>信息</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>是(&amp;Y)</source>
        <translation>&amp;Yes</translation>
    </message>
    <message>
        <source>否(&amp;N)</source>
        <translation>&amp;No</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>OggOpusEncoder</name>
    <message>
        <source>无法加入 Ogg 数据包</source>
        <translation>cannot add an Ogg packet</translation>
    </message>
</context>
<context>
    <name>Pictures</name>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>音频库</source>
        <translation>Library</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
</context>
<context>
    <name>RecorderSettings</name>
    <message>
        <source>已保存的 %1“%2”不是 wav、flac 或 opus；录制 WAV 文件</source>
        <translation>the stored %1 &quot;%2&quot; is not wav, flac or opus; recording WAV files</translation>
    </message>
    <message>
        <source>已保存的 %1 %2 和 %3 %4 不是 8000、16000 或 48000 和 8 或 16；以 8000 Hz 8 位录音</source>
        <translation>the stored %1 %2 and %3 %4 are not 8000, 16000 or 48000 and 8 or 16; recording 8000 Hz 8-bit</translation>
    </message>
</context>
<context>
    <name>RecordingCommand</name>
    <message>
        <source>无法为 %2 启动 %1：%3</source>
        <translation>cannot start %1 for %2: %3</translation>
    </message>
    <message>
        <source>%1 处理 %2 时崩溃</source>
        <translation>%1 crashed for %2</translation>
    </message>
    <message>
        <source>%1 处理 %3 时以代码 %2 退出</source>
        <translation>%1 exited with code %2 for %3</translation>
    </message>
    <message>
        <source>退出时 %1 没有为 %2 个录音运行</source>
        <translation>%1 not run for %2 recording(s) at exit</translation>
    </message>
    <message>
        <source>退出时 %1 仍在运行，已被停止（%2）</source>
        <translation>%1 still ran at exit and was stopped (%2)</translation>
    </message>
</context>
<context>
    <name>RecordingEncoder</name>
    <message>
        <source>录音日志没有文件头</source>
        <translation>journal without its header</translation>
    </message>
    <message>
        <source>录音日志比其文件头所写的短</source>
        <translation>journal shorter than its header says</translation>
    </message>
</context>
<context>
    <name>RecordingFiles</name>
    <message>
        <source>没有空闲的文件名</source>
        <translation>no free file name</translation>
    </message>
</context>
<context>
    <name>RecordsController</name>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>无法打开文件 &quot;%1&quot;。%2</source>
        <translation>Cannot open the file &quot;%1&quot;. %2</translation>
    </message>
    <message>
        <source>无法创建文件 &quot;%1&quot;。%2</source>
        <translation>Cannot create the file &quot;%1&quot;. %2</translation>
    </message>
    <message>
        <source>删除%1 ?</source>
        <translation>Delete %1?</translation>
    </message>
    <message>
        <source>没有找到标记的音频文件！</source>
        <translation>No marked recordings found!</translation>
    </message>
    <message>
        <source>删除标记的音频文件 (%1)？</source>
        <translation>Delete the marked recordings (%1)?</translation>
    </message>
    <message>
        <source>无法删除 %1</source>
        <translation>Cannot delete %1</translation>
    </message>
</context>
<context>
    <name>RecordsFolder</name>
    <message>
        <source>无法创建或写入录音文件夹 %1</source>
        <translation>cannot create or write the records folder %1</translation>
    </message>
    <message>
        <source>（无已知文件夹）</source>
        <translation>(none known)</translation>
    </message>
    <message>
        <source> 或 </source>
        <translation> nor </translation>
    </message>
</context>
<context>
    <name>RecordsModel</name>
    <message>
        <source>文件</source>
        <translation>File</translation>
    </message>
    <message>
        <source>日期</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>声道</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>长度</source>
        <translation>Length</translation>
    </message>
    <message>
        <source>监听</source>
        <translation>Listened</translation>
    </message>
    <message>
        <source>标记</source>
        <translation>Mark</translation>
    </message>
    <message>
        <source>注释</source>
        <translation>Comment</translation>
    </message>
    <message>
        <source>左</source>
        <comment>channel</comment>
        <translation>Left</translation>
    </message>
    <message>
        <source>右</source>
        <comment>channel</comment>
        <translation>Right</translation>
    </message>
    <message>
        <source>单声</source>
        <comment>channel</comment>
        <translation>Mono</translation>
    </message>
    <message>
        <source>否</source>
        <comment>listened</comment>
        <translation>No</translation>
    </message>
    <message>
        <source>部分</source>
        <comment>listened</comment>
        <translation>Partly</translation>
    </message>
    <message>
        <source>是</source>
        <comment>listened</comment>
        <translation>Yes</translation>
    </message>
</context>
<context>
    <name>SafeWrite</name>
    <message>
        <source>%1：不是普通文件</source>
        <translation>%1: not a regular file</translation>
    </message>
    <message>
        <source>无法删除文件</source>
        <translation>cannot remove file</translation>
    </message>
    <message>
        <source>无法重命名文件</source>
        <translation>cannot rename file</translation>
    </message>
    <message>
        <source>无法创建文件</source>
        <translation>cannot create file</translation>
    </message>
    <message>
        <source>无法写入文件</source>
        <translation>cannot write file</translation>
    </message>
    <message>
        <source>无法创建一个文件</source>
        <translation>cannot create a file</translation>
    </message>
    <message>
        <source>无法写入一个文件</source>
        <translation>cannot write a file</translation>
    </message>
    <message>
        <source>符号链接</source>
        <translation>a symbolic link</translation>
    </message>
    <message>
        <source>不是普通文件</source>
        <translation>not a regular file</translation>
    </message>
</context>
<context>
    <name>ServiceReporter</name>
    <message>
        <source>设备丢失，每 5 秒重新打开；已保存 %1 个</source>
        <translation>device lost, reopening it every 5 s; %1 kept</translation>
    </message>
    <message>
        <source>正在监听</source>
        <translation>listening</translation>
    </message>
    <message>
        <source>正在录制左右声道</source>
        <translation>recording left and right</translation>
    </message>
    <message>
        <source>正在录制左声道</source>
        <translation>recording left</translation>
    </message>
    <message>
        <source>正在录音</source>
        <translation>recording</translation>
    </message>
    <message>
        <source>正在录制右声道</source>
        <translation>recording right</translation>
    </message>
    <message>
        <source>%1，已保存 %2 个</source>
        <translation>%1, %2 kept</translation>
    </message>
</context>
<context>
    <name>SettingsStore</name>
    <message>
        <source>设置 %1 的值 %2 超出范围，改用 %3</source>
        <translation>setting %1: %2 is out of range; %3 is used instead</translation>
    </message>
</context>
<context>
    <name>SetupHost</name>
    <message>
        <source>初始化录音设备失败！</source>
        <translation>Could not start the recording device!</translation>
    </message>
</context>
<context>
    <name>SingleInstance</name>
    <message>
        <source>没有运行时文件夹</source>
        <translation>no runtime folder</translation>
    </message>
    <message>
        <source>无法创建 %1</source>
        <translation>cannot create %1</translation>
    </message>
</context>
<context>
    <name>SoundFile</name>
    <message>
        <source>压缩格式标记 %1</source>
        <translation>compressed format tag %1</translation>
    </message>
    <message>
        <source>不支持的 PCM 格式：%1 位，%2 声道，%3 Hz</source>
        <translation>unsupported PCM format: %1 bits, %2 channels, %3 Hz</translation>
    </message>
    <message>
        <source>没有打开的文件</source>
        <translation>no file open</translation>
    </message>
    <message>
        <source>不支持的声道数 %1（需要 1 或 2）</source>
        <translation>unsupported channel count %1 (need 1 or 2)</translation>
    </message>
    <message>
        <source>没有采样率</source>
        <translation>no sample rate</translation>
    </message>
    <message>
        <source>无法将 %1 Hz 转换为 %2 Hz</source>
        <translation>cannot convert %1 Hz to %2 Hz</translation>
    </message>
    <message>
        <source>无法打开 %1：%2</source>
        <translation>cannot open %1: %2</translation>
    </message>
    <message>
        <source>不是 WAV 文件</source>
        <translation>not a WAV file</translation>
    </message>
    <message>
        <source>文件头不完整</source>
        <translation>truncated header</translation>
    </message>
    <message>
        <source>没有格式块</source>
        <translation>no format chunk</translation>
    </message>
    <message>
        <source>没有数据块</source>
        <translation>no data chunk</translation>
    </message>
    <message>
        <source>无法读取采样数据</source>
        <translation>cannot read the sample data</translation>
    </message>
    <message>
        <source>不支持的采样位数 %1 位（需要 8 或 16）</source>
        <translation>unsupported sample width %1 bits (need 8 or 16)</translation>
    </message>
    <message>
        <source>不支持的采样率 %1 Hz（需要 8000）</source>
        <translation>unsupported sample rate %1 Hz (need 8000)</translation>
    </message>
    <message>
        <source>块对齐不一致 %1</source>
        <translation>inconsistent block align %1</translation>
    </message>
</context>
<context>
    <name>SoundSettings</name>
    <message>
        <source>没有找到声音设置程序。
请安装 pavucontrol（PulseAudio 音量控制），
或者 alsamixer（alsa-utils）和一个终端程序。</source>
        <translation>No sound settings program was found.
Please install pavucontrol (PulseAudio Volume Control),
or alsamixer (alsa-utils) and a terminal program.</translation>
    </message>
</context>
<context>
    <name>TAudio</name>
    <message>
        <source>没有足够内存分配 Wave 格式</source>
        <translation>Not enough memory for the wave format</translation>
    </message>
    <message>
        <source>没有足够内存分配 Wave 标题</source>
        <translation>Not enough memory for the wave headers</translation>
    </message>
    <message>
        <source>没有足够内存分配 Wave 缓冲</source>
        <translation>Not enough memory for the wave buffers</translation>
    </message>
    <message>
        <source>不能打开录音输入设备：</source>
        <translation>Cannot open the recording input device:</translation>
    </message>
    <message>
        <source>错误准备录音首标：</source>
        <translation>Error preparing a recording header:</translation>
    </message>
    <message>
        <source>错误增加下一个输入缓冲</source>
        <translation>Error adding the next input buffer</translation>
    </message>
    <message>
        <source>启动 wave 录音出错：</source>
        <translation>Error starting wave recording:</translation>
    </message>
    <message>
        <source>错误增加输入缓冲</source>
        <translation>Error adding an input buffer</translation>
    </message>
    <message>
        <source>录音机已经关闭</source>
        <translation>The recorder is already closed</translation>
    </message>
    <message>
        <source>出错在 waveInReset</source>
        <translation>Error in waveInReset</translation>
    </message>
    <message>
        <source>出错在 waveInUnprepareHeader</source>
        <translation>Error in waveInUnprepareHeader</translation>
    </message>
    <message>
        <source>错误关闭输入设备</source>
        <translation>Error closing the input device</translation>
    </message>
    <message>
        <source>录音设备已断开：</source>
        <translation>The recording device was disconnected:</translation>
    </message>
    <message>
        <source>播放器已经关闭</source>
        <translation>The player is already closed</translation>
    </message>
    <message>
        <source>操作成功。</source>
        <translation>The operation succeeded.</translation>
    </message>
    <message>
        <source>未指明的错误。</source>
        <translation>Unspecified error.</translation>
    </message>
    <message>
        <source>设备号超出范围。</source>
        <translation>The device number is out of range.</translation>
    </message>
    <message>
        <source>设备已被占用。</source>
        <translation>The device is already in use.</translation>
    </message>
    <message>
        <source>设备句柄无效。</source>
        <translation>Invalid device handle.</translation>
    </message>
    <message>
        <source>没有安装驱动程序。</source>
        <translation>No driver is installed.</translation>
    </message>
    <message>
        <source>内存不足。</source>
        <translation>Out of memory.</translation>
    </message>
    <message>
        <source>标志无效。</source>
        <translation>Invalid flag.</translation>
    </message>
    <message>
        <source>参数无效。</source>
        <translation>Invalid parameter.</translation>
    </message>
    <message>
        <source>设备不支持此录音格式。</source>
        <translation>The device does not support this recording format.</translation>
    </message>
    <message>
        <source>设备仍在工作。</source>
        <translation>The device is still busy.</translation>
    </message>
    <message>
        <source>缓冲没有准备好。</source>
        <translation>The buffer is not prepared.</translation>
    </message>
    <message>
        <source>设备已断开。</source>
        <translation>The device was disconnected.</translation>
    </message>
    <message>
        <source>%1 录音溢出：约 %2 毫秒的声音丢失（累计 %3 次）</source>
        <translation>%1 capture overrun: about %2 ms of sound lost (%3 so far)</translation>
    </message>
</context>
<context>
    <name>TfmAbout</name>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>网址</source>
        <translation>Web site</translation>
    </message>
    <message>
        <source>发邮件</source>
        <translation>Send e-mail</translation>
    </message>
    <message>
        <source>我们欢迎任何意见和建议！</source>
        <translation>Comments and suggestions welcome!</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source> 1.0 版</source>
        <translation> v1.0</translation>
    </message>
</context>
<context>
    <name>TfmDevices</name>
    <message>
        <source>音频设备</source>
        <translation>Audio device</translation>
    </message>
    <message>
        <source>选择音频设备：</source>
        <translation>Choose the audio device:</translation>
    </message>
    <message>
        <source>选择</source>
        <translation>Select</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>TfmFilter</name>
    <message>
        <source>过滤器</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>当前过滤器：</source>
        <translation>Current filter:</translation>
    </message>
    <message>
        <source>日期</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>从</source>
        <translation>from</translation>
    </message>
    <message>
        <source>到</source>
        <translation>to</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>声道</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>左</source>
        <translation>Left</translation>
    </message>
    <message>
        <source>右</source>
        <translation>Right</translation>
    </message>
    <message>
        <source>注释</source>
        <translation>Comment</translation>
    </message>
    <message>
        <source>起始为：</source>
        <translation>Starts with:</translation>
    </message>
    <message>
        <source>监听</source>
        <translation>Listened</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
    </message>
    <message>
        <source>部分</source>
        <translation>Partly</translation>
    </message>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>全部禁用</source>
        <translation>Clear all</translation>
    </message>
    <message>
        <source>应用过滤器</source>
        <translation>Apply filter</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>TfmMain</name>
    <message>
        <source>无法更改登录时启动：%1</source>
        <translation>Cannot change starting at login: %1</translation>
    </message>
    <message>
        <source>载入</source>
        <translation>Loading</translation>
    </message>
    <message>
        <source>左
声道</source>
        <translation>Left
channel</translation>
    </message>
    <message>
        <source>声音级别</source>
        <translation>Sound level</translation>
    </message>
    <message>
        <source>右
声道</source>
        <translation>Right
channel</translation>
    </message>
    <message>
        <source> 录音模式 </source>
        <translation> Recording mode </translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>如果声音级别达到指定值（在设置窗口）自动启动录音</source>
        <translation>Recording starts by itself when the sound level reaches the value set in the settings window</translation>
    </message>
    <message>
        <source>手动</source>
        <translation>Manual</translation>
    </message>
    <message>
        <source>当点击开始按钮时启动录音</source>
        <translation>Recording starts when you click the start button</translation>
    </message>
    <message>
        <source>监听</source>
        <translation>Listen</translation>
    </message>
    <message>
        <source>立即播放麦克风输入</source>
        <translation>Play the microphone input as it comes in</translation>
    </message>
    <message>
        <source>关闭声道</source>
        <translation>Disable</translation>
    </message>
    <message>
        <source>将不录制该声道声音</source>
        <translation>This channel is not recorded</translation>
    </message>
    <message>
        <source>左声道录音时间</source>
        <translation>Left channel recording time</translation>
    </message>
    <message>
        <source>右声道录音时间</source>
        <translation>Right channel recording time</translation>
    </message>
    <message>
        <source>全部的录制保存在这里</source>
        <translation>All recordings are kept here</translation>
    </message>
    <message>
        <source>常规程序设置</source>
        <translation>General program settings</translation>
    </message>
    <message>
        <source>关于窗口</source>
        <translation>About this program</translation>
    </message>
    <message>
        <source>没找到音频设备</source>
        <translation>No audio device found</translation>
    </message>
    <message>
        <source>没有选择音频设备</source>
        <translation>No audio device selected</translation>
    </message>
    <message>
        <source>首次使用 Morrigalstane
你要使用双声道录音？
（如果你不确定，请按否）</source>
        <translation>First use of Morrigalstane
Do you want to record two channels?
(If you are not sure, press No)</translation>
    </message>
    <message>
        <source>没有找到麦克风线路，无法监听</source>
        <translation>No microphone line found: listening is not possible</translation>
    </message>
    <message>
        <source>单声道
声道</source>
        <translation>Mono
channel</translation>
    </message>
    <message>
        <source>录音时间</source>
        <translation>Recording time</translation>
    </message>
    <message>
        <source>显示</source>
        <translation>Show</translation>
    </message>
    <message>
        <source>音频库</source>
        <translation>Audio library</translation>
    </message>
    <message>
        <source>访问网站</source>
        <translation>Visit web site</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>无法创建文件夹 %1
%2
在此文件夹可用之前不会录音。</source>
        <translation>Cannot create the folder %1
%2
Nothing is recorded until this folder can be used.</translation>
    </message>
    <message>
        <source>无法读取音频库文件，新的记录保存在 %1。原文件未被改动。</source>
        <translation>The library file cannot be read; new entries are saved in %1. The original file is left as it is.</translation>
    </message>
    <message>
        <source>音频库文件的大小与其记录数不符；替换前已将原文件复制为 %1。</source>
        <translation>The library file&apos;s size does not match its entry count; the original was copied to %1 before it is replaced.</translation>
    </message>
    <message>
        <source>音频库已满（%1 条记录），已完整保存为 %2；新的录音列在新的音频库中。</source>
        <translation>The library is full (%1 entries) and was kept whole as %2; new recordings are listed in a new library.</translation>
    </message>
    <message>
        <source>音频库已满，无法另存为分卷：%1
新的录音暂未列入音频库。</source>
        <translation>The library is full and could not be kept as a volume: %1
New recordings are not listed yet.</translation>
    </message>
    <message>
        <source>只剩下受保护（有注释）的录音，磁盘空间仍然不足；录音将继续，直到磁盘写满。</source>
        <translation>Only protected (commented) recordings are left and space is still short; recording goes on until the disk is full.</translation>
    </message>
    <message>
        <source>无法保存设置到 %1。</source>
        <translation>Cannot save the settings to %1.</translation>
    </message>
    <message>
        <source>已恢复 %1 个在 %2 中断的录音。</source>
        <translation>Recovered %1 recordings interrupted at %2.</translation>
    </message>
    <message>
        <source>已将 %1 个未列入音频库的录音加入音频库。</source>
        <translation>Added %1 recordings that were missing from the library.</translation>
    </message>
    <message>
        <source>录音后的命令无法启动：
%1</source>
        <translation>The command run after each recording could not be started:
%1</translation>
    </message>
    <message>
        <source>录音后的命令出错：
%1</source>
        <translation>The command run after each recording failed:
%1</translation>
    </message>
    <message>
        <source>太短，未保存</source>
        <translation>Too short, not kept</translation>
    </message>
    <message>
        <source>录音长 %1，短于最短长度 %2，所以没有保存。可在设置的门限中降低“如小于此值则不保存录音”。</source>
        <translation>The recording lasted %1, shorter than the minimum %2, so it was not kept. Lower &quot;Discard if shorter than&quot; in the thresholds of the settings.</translation>
    </message>
    <message>
        <source>设备 %1（%2）：%3
声音服务器（PulseAudio 或 PipeWire）是否在运行？可在设置中选择其他设备；“morrigalstane --list-devices”列出程序看到的录音设备。</source>
        <translation>Device %1 (%2): %3
Is a sound server (PulseAudio or PipeWire) running? Choose another device in Settings; &quot;morrigalstane --list-devices&quot; lists the capture devices the program sees.</translation>
    </message>
    <message>
        <source>没有录音输入</source>
        <translation>Nothing is being captured</translation>
    </message>
    <message>
        <source>混音器 %1 出错（代码 %2）：找不到麦克风线路，监听不可用。
声音服务器（PulseAudio 或 PipeWire）是否在运行？</source>
        <translation>Mixer %1 failed (code %2): the microphone line cannot be found, so listening is not available.
Is a sound server (PulseAudio or PipeWire) running?</translation>
    </message>
    <message>
        <source>保留规则：删除了 %1 个录音，释放 %2 MB</source>
        <translation>retention: removed %1 recordings, %2 MB freed</translation>
    </message>
    <message>
        <source>录音后的命令：%1</source>
        <translation>command after recording: %1</translation>
    </message>
</context>
<context>
    <name>TfmPorog</name>
    <message>
        <source>自动录音</source>
        <translation>Automatic recording</translation>
    </message>
    <message>
        <source>当声音级别高于此值时开始录音：</source>
        <translation>Start recording when the level is above this value:</translation>
    </message>
    <message>
        <source>当声音级别低于此值时停止录音：</source>
        <translation>Stop recording when the level is below this value:</translation>
    </message>
    <message>
        <source>延迟开始：</source>
        <translation>Stop delay:</translation>
    </message>
    <message>
        <source>秒</source>
        <translation>s</translation>
    </message>
    <message>
        <source>如小于此值则
不保存录音：</source>
        <translation>Discard if
shorter than:</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>当声音级别高于此值时开始录音</source>
        <translation>Start recording when the sound level is above this value</translation>
    </message>
    <message>
        <source>当声音级别低于此值时停止录音</source>
        <translation>Stop recording when the sound level is below this value</translation>
    </message>
    <message>
        <source>如果声音级别降低，停止录音前等待的总秒数。</source>
        <translation>How many seconds the sound level must stay low before the recording stops.</translation>
    </message>
</context>
<context>
    <name>TfmRecords</name>
    <message>
        <source>当前音频库</source>
        <translation>Current library</translation>
    </message>
    <message>
        <source>%1 – %2</source>
        <translation>%1 – %2</translation>
    </message>
    <message>
        <source>无法打开文件 &quot;%1&quot;。%2</source>
        <translation>Cannot open the file &quot;%1&quot;. %2</translation>
    </message>
    <message>
        <source>音频库</source>
        <translation>Audio library</translation>
    </message>
    <message>
        <source>注释</source>
        <translation>Comment</translation>
    </message>
    <message>
        <source>标记</source>
        <translation>Mark</translation>
    </message>
    <message>
        <source>删除标记的文件</source>
        <translation>Delete the marked files</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>输出</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>过滤器</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>播放</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>查找：</source>
        <translation>Find:</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>输出为 wav 文件...</source>
        <translation>Export as a WAV file...</translation>
    </message>
    <message>
        <source>wav 文件 (*.wav)</source>
        <translation>WAV files (*.wav)</translation>
    </message>
    <message>
        <source>输出为 %1 文件...</source>
        <translation>Export as a %1 file...</translation>
    </message>
    <message>
        <source>%1 文件 (*.%1)</source>
        <translation>%1 files (*.%1)</translation>
    </message>
    <message>
        <source>筛选：%1 / %2</source>
        <translation>Filter: %1 / %2</translation>
    </message>
</context>
<context>
    <name>TfmSetup</name>
    <message>
        <source> 自动删除旧录音 </source>
        <translation> Remove old recordings </translation>
    </message>
    <message>
        <source>关</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>保留天数</source>
        <translation>Keep days</translation>
    </message>
    <message>
        <source>全部录音最多（GB）</source>
        <translation>All recordings at most (GB)</translation>
    </message>
    <message>
        <source>磁盘至少留空（MB）</source>
        <translation>Keep free on the disk (MB)</translation>
    </message>
    <message>
        <source>保留有注释的录音</source>
        <translation>Keep recordings with a comment</translation>
    </message>
    <message>
        <source>删除开始时间早于这么多天的录音（0：不删除）</source>
        <translation>Remove recordings that started more than this many days ago (0: never)</translation>
    </message>
    <message>
        <source>全部录音超过这么多 GB 时删除最旧的录音（0：不删除）</source>
        <translation>Remove the oldest recordings while all of them take more than this many GB (0: never)</translation>
    </message>
    <message>
        <source>磁盘空闲空间少于这么多 MB 时删除最旧的录音（0：不删除）</source>
        <translation>Remove the oldest recordings while the disk has less than this many MB free (0: never)</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source> 录音 </source>
        <translation> Recording </translation>
    </message>
    <message>
        <source>1 声道。单声道</source>
        <translation>Mono (1 ch.)</translation>
    </message>
    <message>
        <source>2 声道。立体声</source>
        <translation>Stereo (2 ch.)</translation>
    </message>
    <message>
        <source>麦克风设置</source>
        <translation>Sound settings</translation>
    </message>
    <message>
        <source>选择音频设备</source>
        <translation>Choose device</translation>
    </message>
    <message>
        <source> 自动录音设置 </source>
        <translation> Thresholds </translation>
    </message>
    <message>
        <source>左</source>
        <translation>Left…</translation>
    </message>
    <message>
        <source>右</source>
        <translation>Right…</translation>
    </message>
    <message>
        <source>重置为默认</source>
        <translation>Reset all</translation>
    </message>
    <message>
        <source>应用</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>单声</source>
        <translation>Mono…</translation>
    </message>
    <message>
        <source>自动录音 (左)</source>
        <translation>Auto (left)</translation>
    </message>
    <message>
        <source> 左声道 </source>
        <translation> Left channel </translation>
    </message>
    <message>
        <source>自动录音 (单声道)</source>
        <translation>Auto (mono)</translation>
    </message>
    <message>
        <source>自动录音 (右)</source>
        <translation>Auto (right)</translation>
    </message>
    <message>
        <source> 右声道 </source>
        <translation> Right channel </translation>
    </message>
    <message>
        <source>预录（秒）</source>
        <translation>Pre-roll (s)</translation>
    </message>
    <message>
        <source>登录时启动（隐藏在通知区域）</source>
        <translation>Start at login (in the tray)</translation>
    </message>
    <message>
        <source>自动录音时保留开始前的这段声音</source>
        <translation>Sound kept from just before an automatic recording starts</translation>
    </message>
    <message>
        <source>格式</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>Opus 码率</source>
        <translation>Opus kbit/s</translation>
    </message>
    <message>
        <source>新录音保存为此格式</source>
        <translation>The kind of file new recordings are saved as</translation>
    </message>
    <message>
        <source>Opus 录音的码率（kbit/s）</source>
        <translation>Bit rate of Opus recordings (kbit/s)</translation>
    </message>
    <message>
        <source>采样率</source>
        <translation>Rate</translation>
    </message>
    <message>
        <source>采样位数</source>
        <translation>Sample bits</translation>
    </message>
    <message>
        <source>每秒采样数；设备不支持时由程序转换</source>
        <translation>Samples a second of capture and new recordings; converted by the program where the device does not offer it</translation>
    </message>
    <message>
        <source>每个采样的位数：16 位声音更清楚，文件大一倍</source>
        <translation>Bits of each sample: 16 bits sound clearer and make files twice as large</translation>
    </message>
</context>
<context>
    <name>WaveInDeviceNames</name>
    <message>
        <source>未知设备 %1</source>
        <translation>Unknown device %1</translation>
    </message>
    <message>
        <source>默认录音设备 (default)</source>
        <translation>Default input (ALSA default)</translation>
    </message>
</context>
<context>
    <name>WebAccess</name>
    <message>
        <source>web：无法在 %1 上监听：%2</source>
        <translation>web: cannot listen on %1: %2</translation>
    </message>
    <message>
        <source>此版本没有网页</source>
        <translation>this build has no web page</translation>
    </message>
    <message>
        <source>web：无法加载网页模块：</source>
        <translation>web: cannot load the web page&apos;s module:</translation>
    </message>
    <message>
        <source>web：“%1”不是 [ADDRESS:]PORT</source>
        <translation>web: &quot;%1&quot; is not [ADDRESS:]PORT</translation>
    </message>
</context>
</TS>
