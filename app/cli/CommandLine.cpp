/*
 * Turns the program's arguments into a CommandLine value and builds its usage text, both from one
 * static table of Option rows. A row either selects a mode or carries a bit set of the modes it
 * may go with, plus a Store callback that writes its value into a CommandLine field and returns an
 * error text or an empty string. parse declares every row and Qt's own arguments with
 * QCommandLineParser, then makes three passes: it settles the mode, refuses Qt's arguments outside
 * the desktop program, and stores each option that is set after checking its mode and its value.
 * Every problem comes back as a CommandLine in Mode::Invalid with its error text, never as an
 * exception.
 */
#include "app/cli/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "app/settings/SettingKeys.h"
#include "recording/RecordingFormat.h"
#include "web/ListenText.h"

namespace {

using Mode = CommandLine::Mode;

// Where an option may appear.
enum Modes : unsigned {
    // The bits are ORed together in Option::modes; for example kInput | kHeadless is 6, and
    // modeBit(Mode::Headless) & 6 is non-zero.
    kDesktop = 1u << 0,
    kInput = 1u << 1,
    kHeadless = 1u << 2,
    kListDevices = 1u << 3,
};

// Help, Version and Invalid map to 0, so with --help or --version any non-mode option fails the
// mode check in parse and is refused.
unsigned modeBit(Mode m) {
    switch (m) {
        case Mode::Desktop:
            return kDesktop;
        case Mode::Input:
            return kInput;
        case Mode::Headless:
            return kHeadless;
        case Mode::ListDevices:
            return kListDevices;
        default:
            return 0;
    }
}

// Stores an option's value (an empty string for a switch); returns what is
// wrong with it, or an empty string.
using Store = std::function<QString(CommandLine&, const QString&)>;

// A row with `selects` set is a mode option, and its `modes` is not read; every other row is
// checked against `modes` in parse.
struct Option {
    QStringList names;            // the first is the long name
    QString valueName;            // empty: a switch
    const char* help;             // a text of the "CommandLine" context
    std::optional<Mode> selects;  // a mode option
    unsigned modes = 0;           // the modes it goes with (not for mode options)
    Store store;
};

// Help texts with their line breaks, each one source text.
// clang-format off
const char* const kInputHelp = QT_TRANSLATE_NOOP("CommandLine", "从声音文件录音，如同声音来自声卡：WAV、\nFLAC、Ogg、AIFF 以及 libsndfile 能读的其他格式；单声道或双声道，\n任意采样率");
const char* const kRecordsHelp = QT_TRANSLATE_NOOP("CommandLine", "录音和 database.dat 保存到 DIR（默认：用户的数据文件夹，\n或者未安装的程序旁边\n已有音频库的 records 文件夹）");
const char* const kStartHelp = QT_TRANSLATE_NOOP("CommandLine", "文件第一个采样的时间（默认：文件的\n修改时间减去其长度）");
const char* const kWebHelp = QT_TRANSLATE_NOOP("CommandLine", "同时以网页提供音频库（未指定时地址为\n127.0.0.1；端口 0 取一个空闲端口），并打印其地址");
const char* const kPreRollHelp = QT_TRANSLATE_NOOP("CommandLine", "保留每次自动开始之前最多这么多秒的声音（0 到 10）\n（默认：已保存的 PreRollMs）");
const char* const kOnRecordingHelp = QT_TRANSLATE_NOOP("CommandLine", "每保存一个录音后运行 PROGRAM（可带它自己的参数），\n并附加：WAV 文件的路径、left/right/mono、开始时间（ISO 8601）、\n以秒计的长度（默认：已保存的 OnRecording）");
const char* const kFileNamesHelp = QT_TRANSLATE_NOOP("CommandLine", "iso：在任何区域设置下都把录音命名为 YYYYMMDD-HHMMSS.wav；locale：\n由区域设置的日期和时间的数字组成（默认：已保存的\nFileNames，否则为 locale）");
const char* const kSampleRateHelp = QT_TRANSLATE_NOOP("CommandLine", "录音和录音文件每秒的采样数（默认：已保存的\nSampleRate，否则为 8000）");
const char* const kSampleBitsHelp = QT_TRANSLATE_NOOP("CommandLine", "每个采样的位数（默认：已保存的 SampleBits，否则为 8）");
const char* const kMinimizedHelp = QT_TRANSLATE_NOOP("CommandLine", "启动时隐藏在通知区域（桌面有通知区域时）\n（会话的自动启动即如此）");
const char* const kKeepDaysHelp = QT_TRANSLATE_NOOP("CommandLine", "删除开始于 DAYS 天以前的录音，最旧的先删\n（0：从不；默认：已保存的 KeepDays）");
const char* const kKeepGbHelp = QT_TRANSLATE_NOOP("CommandLine", "所有录音占用超过 GB\n吉字节时删除最旧的录音（0：从不；默认：已保存的 KeepGB）");
const char* const kMinFreeHelp = QT_TRANSLATE_NOOP("CommandLine", "录音文件夹所在磁盘的可用空间少于\nMB 兆字节时删除最旧的录音（0：从不；默认：已保存的 MinFreeMB）");
const char* const kKeepCommentedHelp = QT_TRANSLATE_NOOP("CommandLine", "1：有注释的录音从不删除（默认：已保存的\nKeepCommented，否则为 1）");
const char* const kLanguageHelp = QT_TRANSLATE_NOOP("CommandLine", "界面语言（默认：Language 设置，否则为\n桌面的语言：任何中文区域设置为中文，其他为英文）");
const char* const kClosingNote = QT_TRANSLATE_NOOP("CommandLine", "阈值、关闭的声道和手动声道来自已保存的设置\n（未保存时用默认值）。未知选项是一个错误（退出码 2）。");
const char* const kFormatHelp = QT_TRANSLATE_NOOP("CommandLine", "每个保存的录音变成的文件类型（默认：已保存的\nRecordingFormat，否则为 wav）");
const char* const kOpusBitrateHelp = QT_TRANSLATE_NOOP("CommandLine", "Opus 录音的比特率，6 到 256（默认：已保存的\nOpusBitrate，否则为 16）");
// clang-format on

QString said(const char* text) {
    // Translation happens only when this is called, so the table keeps source texts and usage
    // shows whatever translation is installed at the time it runs.
    return QCoreApplication::translate("CommandLine", text);
}

// The Store of switches and mode options that keep nothing; it never reports a problem.
QString none(CommandLine&, const QString&) {
    return {};
}

// A whole number from the range of its setting's key.
Store wholeNumber(std::optional<int> CommandLine::*field, const settings::Key& key,
                  const char* option) {
    // The field is written even when the value is refused, but parse returns Invalid on any
    // non-empty result, so that number is never used. `key` is captured by reference and has to
    // outlive the static table. For example " 30 " is trimmed and accepted if 30 lies in
    // key.min..key.max, while "3x" fails toInt and gives the error.
    return [field, &key, option](CommandLine& c, const QString& v) {
        bool ok = false;
        const int n = v.trimmed().toInt(&ok);
        c.*field = n;
        return ok && n >= key.min && n <= key.max
                   ? QString()
                   : QCoreApplication::translate("CommandLine", "--%1 “%2”不是 %3 到 %4 之间的整数")
                         .arg(QLatin1String(option), v)
                         .arg(key.min)
                         .arg(key.max);
    };
}

// A number that must be one of `allowed`.
Store oneOf(std::optional<int> CommandLine::*field, std::vector<int> allowed, const char* option) {
    // For example --sample-rate 44100 is not among 8000, 16000 and 48000, so the text lists them:
    // "--sample-rate "44100" is not 8000 or 16000 or 48000".
    return [field, allowed, option](CommandLine& c, const QString& v) {
        bool ok = false;
        const int n = v.trimmed().toInt(&ok);
        c.*field = n;
        if (ok && std::find(allowed.begin(), allowed.end(), n) != allowed.end()) {
            return QString();
        }
        QStringList words;
        for (int a : allowed) {
            words << QString::number(a);
        }
        return QStringLiteral("--%1 \"%2\" is not %3")
            .arg(QLatin1String(option), v, words.join(QStringLiteral(" or ")));
    };
}

// Every option of the program. Adding an option is one row here (and its
// field in CommandLine).
const std::vector<Option>& options() {
    // Built once, on the first call. Its order matters: parse pairs declared[i] with options()[i],
    // the first mode option found wins the mode, and usage, modeNames and modeOptions list rows in
    // this order.
    static const std::vector<Option> table = {
        {{"input"},
         "FILE",
         kInputHelp,
         Mode::Input,
         0,
         [](CommandLine& c, const QString& v) {
             // Kept as given; whether the file exists is checked only when the input mode opens
             // it.
             c.inputFile = v;
             return QString();
         }},
        {{"headless"},
         {},
         QT_TRANSLATE_NOOP("CommandLine", "不用窗口从声卡录音，直到收到 SIGINT 或 SIGTERM"),
         Mode::Headless,
         0,
         none},
        {{"list-devices"},
         {},
         QT_TRANSLATE_NOOP("CommandLine", "录音设备：编号、制表符、名称"),
         Mode::ListDevices,
         0,
         none},
        {{"help", "h"}, {}, QT_TRANSLATE_NOOP("CommandLine", "本说明"), Mode::Help, 0, none},
        {{"version"}, {}, QT_TRANSLATE_NOOP("CommandLine", "程序的版本"), Mode::Version, 0, none},
        {{"records"},
         "DIR",
         kRecordsHelp,
         std::nullopt,
         kDesktop | kInput | kHeadless,
         [](CommandLine& c, const QString& v) {
             c.recordsDir = v;
             return QString();
         }},
        {{"start"},
         "\"YYYY-MM-DD HH:MM:SS\"",
         kStartHelp,
         std::nullopt,
         kInput,
         [](CommandLine& c, const QString& v) {
             // Only this exact layout parses; anything else, such as a 'T' between date and time,
             // gives an invalid QDateTime and the error.
             const QDateTime at =
                 QDateTime::fromString(v.trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
             c.start = at;
             return at.isValid()
                        ? QString()
                        : QCoreApplication::translate(
                              "CommandLine", "--start “%1”不是“YYYY-MM-DD HH:MM:SS”形式的时间")
                              .arg(v);
         }},
        {{"realtime"},
         {},
         QT_TRANSLATE_NOOP("CommandLine", "按声卡的速度送出文件，而不是一次送完"),
         std::nullopt,
         kInput,
         [](CommandLine& c, const QString&) {
             c.realtime = true;
             return QString();
         }},
        {{"device"},
         "N",
         QT_TRANSLATE_NOOP("CommandLine",
                           "--list-devices 列出的录音设备编号（默认：已保存的设备）"),
         std::nullopt,
         kHeadless,
         [](CommandLine& c, const QString& v) {
             // Only non-numbers and negative numbers are refused here; the upper bound depends on
             // the devices present and is checked when the live run starts.
             bool ok = false;
             const int n = v.toInt(&ok);
             c.device = n;
             return ok && n >= 0
                        ? QString()
                        : QCoreApplication::translate("CommandLine", "--device “%1”不是设备编号")
                              .arg(v);
         }},
        {{"web"},
         "[ADDRESS:]PORT",
         kWebHelp,
         std::nullopt,
         kHeadless,
         [](CommandLine& c, const QString& v) {
             // The host and port are parsed only to check the text; the raw value is what is kept.
             QString host;
             quint16 port = 0;
             c.web = v;
             return web::splitListen(v, &host, &port)
                        ? QString()
                        : QCoreApplication::translate("CommandLine",
                                                      "--web “%1”不是 [ADDRESS:]PORT")
                              .arg(v);
         }},
        {{"pre-roll"},
         "SECONDS",
         kPreRollHelp,
         std::nullopt,
         kInput | kHeadless,
         [](CommandLine& c, const QString& v) {
             bool ok = false;
             // The C locale makes '.' the decimal point whatever the user's locale: "2.5" becomes
             // 2500 ms, while "2,5" fails and stores 0. lround rounds to whole milliseconds, so
             // 0.0004 s gives 0 ms.
             const double seconds = QLocale::c().toDouble(v.trimmed(), &ok);
             c.preRollMs = static_cast<int>(std::lround(ok ? seconds * 1000 : 0));
             return ok && seconds >= 0 && seconds <= 10
                        ? QString()
                        : QCoreApplication::translate("CommandLine",
                                                      "--pre-roll “%1”不是 0 到 10 之间的秒数")
                              .arg(v);
         }},
        {{"on-recording"},
         "PROGRAM",
         kOnRecordingHelp,
         std::nullopt,
         kInput | kHeadless,
         [](CommandLine& c, const QString& v) {
             c.onRecording = v;
             return QString();
         }},
        {{"format"},
         "wav|flac|opus",
         kFormatHelp,
         std::nullopt,
         kInput | kHeadless,
         [](CommandLine& c, const QString& v) {
             c.format = v;
             // The parsed format is only tested for success; the text itself is what is kept.
             return RecordingFormat::parse(v)
                        ? QString()
                        : QCoreApplication::translate("CommandLine",
                                                      "--format “%1”不是 wav、flac 或 opus")
                              .arg(v);
         }},
        {{"opus-bitrate"},
         "KBIT/S",
         kOpusBitrateHelp,
         std::nullopt,
         kInput | kHeadless,
         [](CommandLine& c, const QString& v) {
             bool ok = false;
             const int kbps = v.trimmed().toInt(&ok);
             c.opusKbps = kbps;
             // The range is fixed here, not taken from a settings key: 5 and 257 are refused, 6
             // and 256 accepted.
             return ok && kbps >= 6 && kbps <= 256
                        ? QString()
                        : QCoreApplication::translate("CommandLine",
                                                      "--opus-bitrate “%1”不是 6 到 256 之间的整数")
                              .arg(v);
         }},
        {{"sample-rate"},
         "8000|16000|48000",
         kSampleRateHelp,
         std::nullopt,
         kInput | kHeadless,
         oneOf(&CommandLine::sampleRate, {8000, 16000, 48000}, "sample-rate")},
        {{"sample-bits"},
         "8|16",
         kSampleBitsHelp,
         std::nullopt,
         kInput | kHeadless,
         oneOf(&CommandLine::sampleBits, {8, 16}, "sample-bits")},
        {{"file-names"},
         "iso|locale",
         kFileNamesHelp,
         std::nullopt,
         kInput | kHeadless,
         [](CommandLine& c, const QString& v) {
             c.fileNames = v;
             // An exact, case-sensitive match without trimming, so "ISO" or " iso" is refused.
             return v == QStringLiteral("iso") || v == QStringLiteral("locale")
                        ? QString()
                        : QCoreApplication::translate("CommandLine",
                                                      "--file-names “%1”既不是 iso 也不是 locale")
                              .arg(v);
         }},
        {{"minimized"},
         {},
         kMinimizedHelp,
         std::nullopt,
         kDesktop,
         [](CommandLine& c, const QString&) {
             c.minimized = true;
             return QString();
         }},
        {{"keep-days"},
         "DAYS",
         kKeepDaysHelp,
         std::nullopt,
         kInput | kHeadless,
         wholeNumber(&CommandLine::keepDays, settings::kKeepDays, "keep-days")},
        {{"keep-gb"},
         "GB",
         kKeepGbHelp,
         std::nullopt,
         kInput | kHeadless,
         wholeNumber(&CommandLine::keepGB, settings::kKeepGB, "keep-gb")},
        {{"min-free-mb"},
         "MB",
         kMinFreeHelp,
         std::nullopt,
         kInput | kHeadless,
         wholeNumber(&CommandLine::minFreeMB, settings::kMinFreeMB, "min-free-mb")},
        {{"keep-commented"},
         "0|1",
         kKeepCommentedHelp,
         std::nullopt,
         kInput | kHeadless,
         wholeNumber(&CommandLine::keepCommented, settings::kKeepCommented, "keep-commented")},
        {{"language"},
         "zh_CN|en",
         kLanguageHelp,
         std::nullopt,
         kDesktop | kInput | kHeadless | kListDevices,
         [](CommandLine& c, const QString& v) {
             // Stored without any check, and allowed in every mode, --list-devices included.
             c.language = v;
             return QString();
         }},
    };
    return table;
}

// QApplication's own arguments, which the desktop program passes on to Qt.
struct QtArgument {
    // Lets parse accept Qt's own arguments in the desktop program instead of calling them unknown;
    // `takesValue` tells the parser whether the next word belongs to the argument.
    const char* name;
    bool takesValue;
};
// These have no Store: parse only checks that they appear with the desktop program, which passes
// them on to Qt.
constexpr QtArgument kQtArguments[] = {
    {"platform", true},        {"platformpluginpath", true},
    {"platformtheme", true},   {"plugin", true},
    {"display", true},         {"geometry", true},
    {"qwindowgeometry", true}, {"qwindowicon", true},
    {"qwindowtitle", true},    {"style", true},
    {"stylesheet", true},      {"session", true},
    {"reverse", false},        {"nograb", false},
    {"dograb", false},         {"sync", false},
    {"widgetcount", false},
};

QString dashed(const Option& o) {
    // The long name is always first in `names`, so {"help", "h"} gives "--help".
    return QStringLiteral("--") + o.names.first();
}

// "the desktop program, --input or --headless"
QString modeNames(unsigned modes) {
    // For kDesktop | kInput | kHeadless the names are the desktop program, --input and --headless;
    // the last is taken off, the rest are joined with the translated list separator and put into
    // "%1 or %2". One name is returned alone, and no names give an empty string.
    QStringList names;
    if (modes & kDesktop) {
        names << QCoreApplication::translate("CommandLine", "桌面程序");
    }
    for (const Option& o : options()) {
        if (o.selects && (modes & modeBit(*o.selects))) {
            names << dashed(o);
        }
    }
    if (names.size() < 2) {
        return names.join(QString());
    }
    const QString last = names.takeLast();
    return QCoreApplication::translate("CommandLine", "%1 或 %2")
        .arg(names.join(QCoreApplication::translate("CommandLine", "、")), last);
}

// "--input, --headless, ..., --version"
QString modeOptions() {
    // Lists every mode option, --help and --version included, in table order.
    QStringList names;
    for (const Option& o : options()) {
        if (o.selects) {
            names << dashed(o);
        }
    }
    return names.join(QStringLiteral(", "));
}

// Every other field keeps its default, so callers look only at `error`.
CommandLine invalid(const QString& why) {
    CommandLine c;
    c.mode = Mode::Invalid;
    c.error = why;
    return c;
}

}  // namespace

CommandLine CommandLine::parse(const QStringList& args) {
    QCommandLineParser parser;
    // "-platform offscreen" is one option, as Qt's own arguments are written.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Kept in table order so that declared[i] is the parser option of options()[i] in the passes
    // below; isSet and value need these same objects.
    std::vector<QCommandLineOption> declared;
    for (const Option& o : options()) {
        declared.emplace_back(o.names, QString(), o.valueName);
    }
    // "value" is only a value name: it tells the parser that the argument takes the next word.
    std::vector<QCommandLineOption> qtOwn;
    for (const QtArgument& a : kQtArguments) {
        qtOwn.emplace_back(QString::fromLatin1(a.name), QString(),
                           a.takesValue ? QStringLiteral("value") : QString());
    }
    for (const auto& o : declared) {
        parser.addOption(o);
    }
    for (const auto& o : qtOwn) {
        parser.addOption(o);
    }
    // QCommandLineParser expects the program name first, so one is put in front; unknown options
    // and options lacking their value fail here with the parser's own text.
    if (!parser.parse(QStringList{QStringLiteral("morrigalstane")} + args)) {
        return invalid(parser.errorText());
    }
    // Any positional word is refused, and only the first one is named.
    if (!parser.positionalArguments().isEmpty()) {
        return invalid(QCoreApplication::translate("CommandLine", "意外的参数“%1”")
                           .arg(parser.positionalArguments().first()));
    }

    CommandLine c;
    // First pass: the mode. Repeating the same mode option is allowed, but a second, different one
    // is an error; "--input a.wav --headless" sets Input, then Headless is neither Desktop nor
    // Input. Rows are visited in table order, not command-line order.
    for (std::size_t i = 0; i < options().size(); ++i) {
        const Option& o = options()[i];
        if (o.selects && parser.isSet(declared[i])) {
            if (c.mode != Mode::Desktop && c.mode != *o.selects) {
                return invalid(QCoreApplication::translate("CommandLine", "只能选择 %1 之一")
                                   .arg(modeOptions()));
            }
            c.mode = *o.selects;
        }
    }
    // Second pass, once the mode is known: Qt's own arguments are only for the desktop program, so
    // "-platform offscreen --headless" is refused.
    for (const auto& q : qtOwn) {
        if (parser.isSet(q) && c.mode != Mode::Desktop) {
            return invalid(QCoreApplication::translate("CommandLine", "-%1 只用于桌面程序")
                               .arg(q.names().first()));
        }
    }
    // Third pass: mode options also go through it, so --input stores its file here.
    for (std::size_t i = 0; i < options().size(); ++i) {
        const Option& o = options()[i];
        if (!parser.isSet(declared[i])) {
            continue;
        }
        // For example --realtime with --headless: its modes are kInput only, and kInput &
        // kHeadless is 0, so it is refused with the modes it does go with.
        if (!o.selects && !(o.modes & modeBit(c.mode))) {
            return invalid(QCoreApplication::translate("CommandLine", "%1 只用于 %2")
                               .arg(dashed(o), modeNames(o.modes)));
        }
        // Switches are given an empty string.
        const QString value = o.valueName.isEmpty() ? QString() : parser.value(declared[i]);
        // "--records=" reaches this check with an empty value; refusing it here means a Store
        // never sees an empty string unless its option is a switch.
        if (!o.valueName.isEmpty() && value.isEmpty()) {
            return invalid(
                QCoreApplication::translate("CommandLine", "%1 需要一个值").arg(dashed(o)));
        }
        // The first problem ends the parse; later options are not stored.
        const QString wrong = o.store(c, value);
        if (!wrong.isEmpty()) {
            return invalid(wrong);
        }
    }
    return c;
}

// argv[0] is left out, and each argument is decoded with the local 8-bit encoding.
CommandLine CommandLine::parse(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i) {
        args << QString::fromLocal8Bit(argv[i]);
    }
    return parse(args);
}

QString CommandLine::usage(const QString& program) {
    // Indents every line after the first of a help text by `width` spaces so it lines up under the
    // first: "a\nb" with 6 becomes "a\n      b".
    const auto indent = [](QString text, int width) {
        return text.replace(u'\n', u'\n' + QString(width, u' '));
    };
    QString text = QCoreApplication::translate("CommandLine", "用法：") +
                   QStringLiteral("\n  %1 [OPTIONS]\n      %2\n")
                       .arg(program, QCoreApplication::translate("CommandLine", "桌面程序"));
    // One entry per mode option; --help and --version are left out here and share the single line
    // written after the loop.
    for (const Option& o : options()) {
        if (!o.selects || *o.selects == Mode::Help || *o.selects == Mode::Version) {
            continue;
        }
        // Shows " [OPTIONS]" only when some non-mode option goes with this mode; --list-devices
        // gets it because --language lists kListDevices.
        const bool takesOptions = std::any_of(
            options().begin(), options().end(),
            [&](const Option& x) { return !x.selects && (x.modes & modeBit(*o.selects)); });
        text += QStringLiteral("  %1 %2%3%4\n      %5\n")
                    .arg(program, dashed(o), o.valueName.isEmpty() ? QString() : u' ' + o.valueName,
                         takesOptions ? QStringLiteral(" [OPTIONS]") : QString(),
                         indent(said(o.help), 6));
    }
    // The desktop program was described first; next comes the list of options that take no mode.
    text += QStringLiteral("  %1 --help | --version\n\n%2\n")
                .arg(program, QCoreApplication::translate("CommandLine", "选项："));
    for (const Option& o : options()) {
        if (o.selects) {
            continue;
        }
        // Each option is shown with its value name and the modes it goes with, from modeNames.
        text += QStringLiteral("  %1%2   %3\n      %4\n")
                    .arg(dashed(o), o.valueName.isEmpty() ? QString() : u' ' + o.valueName,
                         QCoreApplication::translate("CommandLine", "（用于 %1）")
                             .arg(modeNames(o.modes)),
                         indent(said(o.help), 6));
    }
    // The closing note comes last, after a blank line.
    text += u'\n' + said(kClosingNote) + u'\n';
    return text;
}
