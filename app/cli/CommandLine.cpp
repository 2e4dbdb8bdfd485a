#include "app/cli/CommandLine.h"

#include <algorithm>

namespace {

const QStringList kModeOptions = {"--input", "--headless", "--list-devices",
                                  "--help",  "-h",         "--version"};

CommandLine invalid(const QString& why) {
    CommandLine c;
    c.mode = CommandLine::Mode::Invalid;
    c.error = why;
    return c;
}

// "--name=value" or "--name value".
bool takeValue(const QStringList& args, int& i, const QString& name, QString& value,
               QString& error) {
    const QString& arg = args[i];
    if (arg.startsWith(name + u'=')) {
        value = arg.mid(name.size() + 1);
        return true;
    }
    if (i + 1 >= args.size()) {
        error = QStringLiteral("%1 needs a value").arg(name);
        return false;
    }
    value = args[++i];
    return true;
}

bool isModeArgument(const QString& arg) {
    for (const QString& option : kModeOptions) {
        if (arg == option || arg.startsWith(option + u'=')) {
            return true;
        }
    }
    return false;
}

}  // namespace

CommandLine CommandLine::parse(const QStringList& args) {
    CommandLine c;
    if (std::none_of(args.begin(), args.end(), isModeArgument)) {
        return c;  // the desktop program (which may take Qt's own arguments)
    }
    QString error;
    auto setMode = [&](Mode m) {
        if (c.mode != Mode::Desktop && c.mode != m) {
            error = QStringLiteral(
                "choose one of --input, --headless, --list-devices, --help, "
                "--version");
            return false;
        }
        c.mode = m;
        return true;
    };
    bool hasStart = false;
    for (int i = 0; i < args.size() && error.isEmpty(); ++i) {
        const QString& arg = args[i];
        const QString name = arg.section(u'=', 0, 0);
        QString value;
        if (name == "--input") {
            if (setMode(Mode::Input) && takeValue(args, i, name, value, error)) {
                c.inputFile = value;
            }
        } else if (name == "--records") {
            if (takeValue(args, i, name, value, error)) {
                c.recordsDir = value;
            }
        } else if (name == "--start") {
            if (takeValue(args, i, name, value, error)) {
                hasStart = true;
                const QDateTime at =
                    QDateTime::fromString(value.trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                if (!at.isValid()) {
                    error = QStringLiteral(
                                "--start \"%1\" is not a time of the form "
                                "\"YYYY-MM-DD HH:MM:SS\"")
                                .arg(value);
                }
                c.start = at;
            }
        } else if (name == "--language") {
            if (takeValue(args, i, name, value, error)) {
                c.language = value;
            }
        } else if (arg == "--realtime") {
            c.realtime = true;
        } else if (name == "--device") {
            if (takeValue(args, i, name, value, error)) {
                bool ok = false;
                const int n = value.toInt(&ok);
                if (!ok || n < 0) {
                    error = QStringLiteral("--device \"%1\" is not a device number").arg(value);
                }
                c.device = n;
            }
        } else if (arg == "--headless") {
            setMode(Mode::Headless);
        } else if (arg == "--list-devices") {
            setMode(Mode::ListDevices);
        } else if (arg == "--help" || arg == "-h") {
            setMode(Mode::Help);
        } else if (arg == "--version") {
            setMode(Mode::Version);
        } else {
            error = QStringLiteral("unknown argument \"%1\"").arg(arg);
        }
    }
    if (error.isEmpty() && (hasStart || c.realtime) && c.mode != Mode::Input) {
        error = QStringLiteral("--start and --realtime go with --input");
    }
    if (error.isEmpty() && c.device && c.mode != Mode::Headless) {
        error = QStringLiteral("--device goes with --headless");
    }
    if (error.isEmpty() && !c.recordsDir.isEmpty() && c.mode != Mode::Input &&
        c.mode != Mode::Headless) {
        error = QStringLiteral("--records goes with --input or --headless");
    }
    return error.isEmpty() ? c : invalid(error);
}

QString CommandLine::usage(const QString& program) {
    return QStringLiteral(
               "Usage:\n"
               "  %1 [--records DIR]      the desktop program\n"
               "  %1 --input FILE.wav [--records DIR] [--start \"YYYY-MM-DD HH:MM:SS\"] "
               "[--realtime]\n"
               "      record from a WAV file (PCM, 8 or 16 bits, mono or stereo, 8000 Hz)\n"
               "      as if it came from the sound card; --start is the time of its first\n"
               "      sample (default: the file's modification time minus its length)\n"
               "  %1 --headless [--records DIR] [--device N]\n"
               "      record from the sound card without a window until SIGINT or SIGTERM\n"
               "  %1 --list-devices        the capture devices: number, tab, name\n"
               "  %1 --help | --version\n"
               "\n"
               "--language zh_CN|en chooses the interface language (any mode); without it\n"
               "the Language setting, then the desktop's language decides.\n"
               "Thresholds, disabled and manual channels come from the stored settings\n"
               "(defaults when none are stored). Recordings and database.dat go to DIR,\n"
               "or to the records folder beside the program (the user's data folder\n"
               "when the program is installed).\n")
        .arg(program);
}
