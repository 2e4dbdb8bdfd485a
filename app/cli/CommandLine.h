#pragma once
// The program's command line, for every mode: the desktop program without a
// mode option, otherwise one of the modes without a window. One parser reads
// it; each option is one row of the table in CommandLine.cpp.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

struct CommandLine {
    enum class Mode { Desktop, Input, Headless, ListDevices, Help, Version, Invalid };

    Mode mode = Mode::Desktop;
    QString inputFile;                   // --input
    QString recordsDir;                  // --records
    std::optional<QDateTime> start;      // --start
    bool realtime = false;               // --realtime
    std::optional<int> device;           // --device
    std::optional<int> preRollMs;        // --pre-roll, given in seconds
    std::optional<QString> onRecording;  // --on-recording
    std::optional<QString> format;       // --format wav|flac|opus
    std::optional<int> opusKbps;         // --opus-bitrate
    std::optional<int> keepDays;         // --keep-days
    std::optional<int> keepGB;           // --keep-gb
    std::optional<int> minFreeMB;        // --min-free-mb
    std::optional<int> keepCommented;    // --keep-commented (0 or 1)
    std::optional<QString> fileNames;    // --file-names: "iso" or "locale"
    QString web;                         // --web [ADDRESS:]PORT, with --headless
    QString language;                    // --language (any mode)
    bool minimized = false;              // --minimized (the desktop program)
    QString error;                       // Mode::Invalid: what is wrong

    // `args` without the program name.
    static CommandLine parse(const QStringList& args);
    // The program's arguments (argv[0] left out).
    static CommandLine parse(int argc, char** argv);
    static QString usage(const QString& program);
};
