#pragma once
// The recorder's settings as one plain value: read once through the table of
// keys (a command-line option, where given, instead of its setting), applied
// to the channel controller the same way by the desktop and the modes without
// a window, and written back by the desktop at its end.
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "audio/platform/SampleFormat.h"
#include "recording/RecordingCommand.h"
#include "recording/RecordingFormat.h"
#include "recording/Thresholds.h"

class ChannelController;
class SettingsStore;
struct RecorderCounters;

// Retention as stored and as the settings dialog shows it (0: off).
struct RetentionValues {
    int keepDays = 0;
    int keepGB = 0;
    int minFreeMB = 0;
    bool keepCommented = true;
    bool operator==(const RetentionValues&) const = default;
};

// The web page's stored values.
struct WebValues {
    int32_t port = 0;      // where the desktop serves the page; 0: it does not
    QString address;       // the desktop's listening address
    QString token;         // empty unless one of at least 32 characters is kept
    QString metricsToken;  // reaches /metrics and /api/health; empty unless
                           // at least 16 characters
};

// What the command line gives instead of a stored value.
struct SettingOverrides {
    std::optional<int> preRollMs;
    std::optional<QString> onRecording;
    std::optional<QString> fileNames;
    std::optional<int> keepDays;
    std::optional<int> keepGB;
    std::optional<int> minFreeMB;
    std::optional<int> keepCommented;
    std::optional<QString> format;  // checked by the option's parser
    std::optional<int> opusKbps;
    std::optional<int> sampleRate;
    std::optional<int> sampleBits;
};

struct RecorderSettings {
    std::optional<bool> stereo;       // MixerMode; nullopt: never chosen (first run)
    std::optional<int32_t> deviceId;  // DeviceID as stored; nullopt: missing or no number
    ThresholdValues thresholds;       // each in its range, each Stop at most its Start
    std::array<bool, 2> disabled{};   // left (or single), right
    std::array<bool, 2> manual{};
    int preRollMs = 0;
    QString onRecording;  // the command after each kept recording; empty: none
    bool sortableNames = false;
    RetentionValues retention;
    RecordingFormat format;  // an unknown word: WAV
    SampleFormat sound;      // a rate and size not recorded in: 8000 Hz 8-bit
    // The format and sound values not taken, each with what is used
    // instead, in the interface language (numbers out of range are the
    // store's refusals).
    QStringList refused;

    static RecorderSettings read(const SettingsStore& store, const SettingOverrides& given = {});
    static RetentionValues readRetention(const SettingsStore& store,
                                         const SettingOverrides& given = {});
    // Apart from read(): a WebPort out of its range is reported only where
    // a page may start.
    static WebValues readWeb(const SettingsStore& store);

    // Thresholds, the disable and manual flags (as if clicked, left first),
    // pre-roll and file names.
    void applyTo(ChannelController& c) const;
    // The command after each kept recording, run by the controller and
    // counted; nullptr's calls never happen when the setting is empty.
    std::unique_ptr<RecordingCommand> makeCommand(
        ChannelController& c, RecorderCounters& counters,
        std::function<void(RecordingCommand::Failure, const QString&)> failed) const;

    // The desktop's state at its end: channel mode, flags, thresholds,
    // pre-roll (only once used) and device.
    void write(SettingsStore& store) const;
    static void writeRetention(SettingsStore& store, const RetentionValues& values);
    // Written only once chosen, so a settings file without them stays as it was.
    static void writeFormat(SettingsStore& store, const RecordingFormat& format);
    static void writeSound(SettingsStore& store, const SampleFormat& sound);
    // Keeps a newly made page token at once; false when it cannot be written.
    static bool writeWebToken(SettingsStore& store, const QString& token);
};
