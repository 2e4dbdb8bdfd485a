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
    <name>DateTimeTexts</name>
    <message>
        <source>&apos;%1&apos; 是无效日期和时间</source>
        <translation>&apos;%1&apos; is not a valid date and time</translation>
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
        <translation>Thresholds (left)</translation>
    </message>
    <message>
        <source> 左声道 </source>
        <translation> Left channel </translation>
    </message>
    <message>
        <source>自动录音 (单声道)</source>
        <translation>Thresholds (mono)</translation>
    </message>
    <message>
        <source>自动录音 (右)</source>
        <translation>Thresholds (right)</translation>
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
</TS>
