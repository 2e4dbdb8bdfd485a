#pragma once
// The program's command line: the desktop program without mode arguments,
// otherwise one of the headless modes.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

struct CommandLine {
    enum class Mode { Desktop, Input, Headless, ListDevices, Help, Version, Invalid };

    Mode mode = Mode::Desktop;
    QString inputFile;               // --input
    QString recordsDir;              // --records
    std::optional<QDateTime> start;  // --start
    bool realtime = false;           // --realtime
    std::optional<int> device;       // --device
    QString language;                // --language (any mode)
    QString error;                   // Mode::Invalid: what is wrong

    // `args` without the program name.
    static CommandLine parse(const QStringList& args);
    static QString usage(const QString& program);
};
