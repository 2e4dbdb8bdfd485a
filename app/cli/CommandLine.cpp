#include "app/cli/CommandLine.h"

#include <QCommandLineParser>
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
    kDesktop = 1u << 0,
    kInput = 1u << 1,
    kHeadless = 1u << 2,
    kListDevices = 1u << 3,
};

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

struct Option {
    QStringList names;  // the first is the long name
    QString valueName;  // empty: a switch
    QString help;
    std::optional<Mode> selects;  // a mode option
    unsigned modes = 0;           // the modes it goes with (not for mode options)
    Store store;
};

QString none(CommandLine&, const QString&) {
    return {};
}

// A whole number from the range of its setting's key.
Store wholeNumber(std::optional<int> CommandLine::*field, const settings::Key& key,
                  const char* option) {
    return [field, &key, option](CommandLine& c, const QString& v) {
        bool ok = false;
        const int n = v.trimmed().toInt(&ok);
        c.*field = n;
        return ok && n >= key.min && n <= key.max
                   ? QString()
                   : QStringLiteral("--%1 \"%2\" is not a whole number from %3 to %4")
                         .arg(QLatin1String(option), v)
                         .arg(key.min)
                         .arg(key.max);
    };
}

// Every option of the program. Adding an option is one row here (and its
// field in CommandLine).
const std::vector<Option>& options() {
    static const std::vector<Option> table = {
        {{"input"},
         "FILE",
         "record from a sound file as if it came from the sound card: WAV,\n"
         "FLAC, Ogg, AIFF and what else libsndfile reads; one or two channels,\n"
         "any rate",
         Mode::Input,
         0,
         [](CommandLine& c, const QString& v) {
             c.inputFile = v;
             return QString();
         }},
        {{"headless"},
         {},
         "record from the sound card without a window until SIGINT or SIGTERM",
         Mode::Headless,
         0,
         none},
        {{"list-devices"},
         {},
         "the capture devices: number, tab, name",
         Mode::ListDevices,
         0,
         none},
        {{"help", "h"}, {}, "this text", Mode::Help, 0, none},
        {{"version"}, {}, "the program's version", Mode::Version, 0, none},
        {{"records"},
         "DIR",
         "recordings and database.dat go to DIR (default: the user's data\n"
         "folder, or a records folder with a library beside a program that is\n"
         "not installed)",
         std::nullopt,
         kDesktop | kInput | kHeadless,
         [](CommandLine& c, const QString& v) {
             c.recordsDir = v;
             return QString();
         }},
        {{"start"},
         "\"YYYY-MM-DD HH:MM:SS\"",
         "the time of the file's first sample (default: the file's\n"
         "modification time minus its length)",
         std::nullopt,
         kInput,
         [](CommandLine& c, const QString& v) {
             const QDateTime at =
                 QDateTime::fromString(v.trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
             c.start = at;
             return at.isValid() ? QString()
                                 : QStringLiteral(
                                       "--start \"%1\" is not a time of the form "
                                       "\"YYYY-MM-DD HH:MM:SS\"")
                                       .arg(v);
         }},
        {{"realtime"},
         {},
         "deliver the file at the sound card's pace instead of at once",
         std::nullopt,
         kInput,
         [](CommandLine& c, const QString&) {
             c.realtime = true;
             return QString();
         }},
        {{"device"},
         "N",
         "the capture device's number from --list-devices (default: the stored one)",
         std::nullopt,
         kHeadless,
         [](CommandLine& c, const QString& v) {
             bool ok = false;
             const int n = v.toInt(&ok);
             c.device = n;
             return ok && n >= 0 ? QString()
                                 : QStringLiteral("--device \"%1\" is not a device number").arg(v);
         }},
        {{"web"},
         "[ADDRESS:]PORT",
         "also serve the library as a web page (address 127.0.0.1 unless\n"
         "given; port 0 takes a free port) and print its address",
         std::nullopt,
         kHeadless,
         [](CommandLine& c, const QString& v) {
             QString host;
             quint16 port = 0;
             c.web = v;
             return web::splitListen(v, &host, &port)
                        ? QString()
                        : QStringLiteral("--web \"%1\" is not [ADDRESS:]PORT").arg(v);
         }},
        {{"pre-roll"},
         "SECONDS",
         "keep up to this much sound (0 to 10) from before each automatic start\n"
         "(default: the stored PreRollMs)",
         std::nullopt,
         kInput | kHeadless,
         [](CommandLine& c, const QString& v) {
             bool ok = false;
             const double seconds = QLocale::c().toDouble(v.trimmed(), &ok);
             c.preRollMs = static_cast<int>(std::lround(ok ? seconds * 1000 : 0));
             return ok && seconds >= 0 && seconds <= 10
                        ? QString()
                        : QStringLiteral(
                              "--pre-roll \"%1\" is not a number of seconds from 0 to 10")
                              .arg(v);
         }},
        {{"on-recording"},
         "PROGRAM",
         "run PROGRAM (with its own arguments, if any) after each kept recording,\n"
         "adding: the WAV file's path, left/right/mono, the start (ISO 8601),\n"
         "the length in seconds (default: the stored OnRecording)",
         std::nullopt,
         kInput | kHeadless,
         [](CommandLine& c, const QString& v) {
             c.onRecording = v;
             return QString();
         }},
        {{"format"},
         "wav|flac|opus",
         "the kind of file each kept recording becomes (default: the stored\n"
         "RecordingFormat, else wav)",
         std::nullopt,
         kInput | kHeadless,
         [](CommandLine& c, const QString& v) {
             c.format = v;
             return RecordingFormat::parse(v)
                        ? QString()
                        : QStringLiteral("--format \"%1\" is not wav, flac or opus").arg(v);
         }},
        {{"opus-bitrate"},
         "KBIT/S",
         "the bit rate of Opus recordings, 6 to 256 (default: the stored\n"
         "OpusBitrate, else 16)",
         std::nullopt,
         kInput | kHeadless,
         [](CommandLine& c, const QString& v) {
             bool ok = false;
             const int kbps = v.trimmed().toInt(&ok);
             c.opusKbps = kbps;
             return ok && kbps >= 6 && kbps <= 256
                        ? QString()
                        : QStringLiteral(
                              "--opus-bitrate \"%1\" is not a whole number from 6 to 256")
                              .arg(v);
         }},
        {{"file-names"},
         "iso|locale",
         "iso: name recordings YYYYMMDD-HHMMSS.wav in every locale; locale: from\n"
         "the digits of the locale's date and time (default: the stored\n"
         "FileNames, else locale)",
         std::nullopt,
         kInput | kHeadless,
         [](CommandLine& c, const QString& v) {
             c.fileNames = v;
             return v == QStringLiteral("iso") || v == QStringLiteral("locale")
                        ? QString()
                        : QStringLiteral("--file-names \"%1\" is neither iso nor locale").arg(v);
         }},
        {{"minimized"},
         {},
         "start hidden in the notification area, where the desktop has one\n"
         "(as the session's autostart does)",
         std::nullopt,
         kDesktop,
         [](CommandLine& c, const QString&) {
             c.minimized = true;
             return QString();
         }},
        {{"keep-days"},
         "DAYS",
         "remove recordings that started more than DAYS days ago, oldest first\n"
         "(0: never; default: the stored KeepDays)",
         std::nullopt,
         kInput | kHeadless,
         wholeNumber(&CommandLine::keepDays, settings::kKeepDays, "keep-days")},
        {{"keep-gb"},
         "GB",
         "remove the oldest recordings while all of them take more than GB\n"
         "gigabytes (0: never; default: the stored KeepGB)",
         std::nullopt,
         kInput | kHeadless,
         wholeNumber(&CommandLine::keepGB, settings::kKeepGB, "keep-gb")},
        {{"min-free-mb"},
         "MB",
         "remove the oldest recordings while the records folder's disk has less\n"
         "than MB megabytes free (0: never; default: the stored MinFreeMB)",
         std::nullopt,
         kInput | kHeadless,
         wholeNumber(&CommandLine::minFreeMB, settings::kMinFreeMB, "min-free-mb")},
        {{"keep-commented"},
         "0|1",
         "1: recordings with a comment are never removed (default: the stored\n"
         "KeepCommented, else 1)",
         std::nullopt,
         kInput | kHeadless,
         wholeNumber(&CommandLine::keepCommented, settings::kKeepCommented, "keep-commented")},
        {{"language"},
         "zh_CN|en",
         "the interface language (default: the Language setting, else the\n"
         "desktop's language: Chinese for any Chinese locale, otherwise English)",
         std::nullopt,
         kDesktop | kInput | kHeadless | kListDevices,
         [](CommandLine& c, const QString& v) {
             c.language = v;
             return QString();
         }},
    };
    return table;
}

// QApplication's own arguments, which the desktop program passes on to Qt.
struct QtArgument {
    const char* name;
    bool takesValue;
};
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
    return QStringLiteral("--") + o.names.first();
}

// "the desktop program, --input or --headless"
QString modeNames(unsigned modes) {
    QStringList names;
    if (modes & kDesktop) {
        names << QStringLiteral("the desktop program");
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
    return names.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

// "--input, --headless, ..., --version"
QString modeOptions() {
    QStringList names;
    for (const Option& o : options()) {
        if (o.selects) {
            names << dashed(o);
        }
    }
    return names.join(QStringLiteral(", "));
}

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
    std::vector<QCommandLineOption> declared;
    for (const Option& o : options()) {
        declared.emplace_back(o.names, o.help, o.valueName);
    }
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
    if (!parser.parse(QStringList{QStringLiteral("morrigalstane")} + args)) {
        return invalid(parser.errorText());
    }
    if (!parser.positionalArguments().isEmpty()) {
        return invalid(
            QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first()));
    }

    CommandLine c;
    for (std::size_t i = 0; i < options().size(); ++i) {
        const Option& o = options()[i];
        if (o.selects && parser.isSet(declared[i])) {
            if (c.mode != Mode::Desktop && c.mode != *o.selects) {
                return invalid(QStringLiteral("choose one of %1").arg(modeOptions()));
            }
            c.mode = *o.selects;
        }
    }
    for (const auto& q : qtOwn) {
        if (parser.isSet(q) && c.mode != Mode::Desktop) {
            return invalid(
                QStringLiteral("-%1 goes with the desktop program").arg(q.names().first()));
        }
    }
    for (std::size_t i = 0; i < options().size(); ++i) {
        const Option& o = options()[i];
        if (!parser.isSet(declared[i])) {
            continue;
        }
        if (!o.selects && !(o.modes & modeBit(c.mode))) {
            return invalid(QStringLiteral("%1 goes with %2").arg(dashed(o), modeNames(o.modes)));
        }
        const QString value = o.valueName.isEmpty() ? QString() : parser.value(declared[i]);
        if (!o.valueName.isEmpty() && value.isEmpty()) {
            return invalid(QStringLiteral("%1 needs a value").arg(dashed(o)));
        }
        const QString wrong = o.store(c, value);
        if (!wrong.isEmpty()) {
            return invalid(wrong);
        }
    }
    return c;
}

CommandLine CommandLine::parse(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i) {
        args << QString::fromLocal8Bit(argv[i]);
    }
    return parse(args);
}

QString CommandLine::usage(const QString& program) {
    const auto indent = [](QString text, int width) {
        return text.replace(u'\n', u'\n' + QString(width, u' '));
    };
    QString text =
        QStringLiteral("Usage:\n  %1 [OPTIONS]\n      the desktop program\n").arg(program);
    for (const Option& o : options()) {
        if (!o.selects || *o.selects == Mode::Help || *o.selects == Mode::Version) {
            continue;
        }
        const bool takesOptions = std::any_of(
            options().begin(), options().end(),
            [&](const Option& x) { return !x.selects && (x.modes & modeBit(*o.selects)); });
        text +=
            QStringLiteral("  %1 %2%3%4\n      %5\n")
                .arg(program, dashed(o), o.valueName.isEmpty() ? QString() : u' ' + o.valueName,
                     takesOptions ? QStringLiteral(" [OPTIONS]") : QString(), indent(o.help, 6));
    }
    text += QStringLiteral("  %1 --help | --version\n\nOptions:\n").arg(program);
    for (const Option& o : options()) {
        if (o.selects) {
            continue;
        }
        text += QStringLiteral("  %1%2   (with %3)\n      %4\n")
                    .arg(dashed(o), o.valueName.isEmpty() ? QString() : u' ' + o.valueName,
                         modeNames(o.modes), indent(o.help, 6));
    }
    text += QStringLiteral(
        "\nThresholds, disabled and manual channels come from the stored settings\n"
        "(defaults when none are stored). An unknown option is an error (exit code 2).\n");
    return text;
}
