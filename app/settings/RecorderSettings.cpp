/*
 * Reads the recorder's settings from the store, where each given command-line option takes the
 * place of its stored value, and writes them back. read collects everything into one
 * RecorderSettings. A stored format or sound it cannot use adds a translated message to `refused`
 * and falls back to a default. applyTo and makeCommand then push the values into a
 * ChannelController. Separate static readers and writers cover retention, the web page, format,
 * sound and the web token.
 */
#include "app/settings/RecorderSettings.h"

#include <QCoreApplication>

#include "app/settings/SettingsStore.h"
#include "recording/ChannelController.h"
#include "recording/RecorderCounters.h"

namespace {

// Index 0 is the left slot and index 1 the right, matching the order of the flag and recording
// arrays.
constexpr Slot kSlots[] = {Slot::Left, Slot::Right};

const char* const kBadStoredFormat =
    QT_TRANSLATE_NOOP("RecorderSettings", "已保存的 %1“%2”不是 wav、flac 或 opus；录制 WAV 文件");
const char* const kBadStoredSound = QT_TRANSLATE_NOOP(
    "RecorderSettings",
    "已保存的 %1 %2 和 %3 %4 不是 8000、16000 或 48000 和 8 或 16；以 8000 Hz 8 位录音");

QString shown(const char* text) {
    return QCoreApplication::translate("RecorderSettings", text);
}

// The kind of file kept recordings become: the option, else the setting.
RecordingFormat readFormat(const SettingsStore& store, const SettingOverrides& given,
                           QStringList& refused) {
    RecordingFormat f;
    // A word RecordingFormat cannot parse leaves f.kind at its default and adds a message naming
    // the setting and the word.
    const QString word = given.format.value_or(store.textValue(settings::kRecordingFormat));
    if (const auto kind = RecordingFormat::parse(word)) {
        f.kind = *kind;
    } else {
        refused
            << shown(kBadStoredFormat).arg(QLatin1String(settings::kRecordingFormat.name), word);
    }
    // The bitrate is read whatever the kind turns out to be.
    f.opusKbps = given.opusKbps.value_or(store.value(settings::kOpusBitrate));
    return f;
}

// The capture's rate and sample size: each option, else its setting; a
// pair the program does not record in falls back as a whole.
SampleFormat readSound(const SettingsStore& store, const SettingOverrides& given,
                       QStringList& refused) {
    // Rate and size may come from different places: one from an option, the other from the store.
    const SampleFormat sound{given.sampleRate.value_or(store.value(settings::kSampleRate)),
                             given.sampleBits.value_or(store.value(settings::kSampleBits))};
    // An unsupported pair adds one message naming both settings and values, and returns the
    // default SampleFormat, so a good rate is dropped along with a bad size.
    if (sound.supported()) {
        return sound;
    }
    refused << shown(kBadStoredSound)
                   .arg(QLatin1String(settings::kSampleRate.name))
                   .arg(sound.rate)
                   .arg(QLatin1String(settings::kSampleBits.name))
                   .arg(sound.bits);
    return {};
}

}  // namespace

RecorderSettings RecorderSettings::read(const SettingsStore& store, const SettingOverrides& given) {
    RecorderSettings r;
    // With no stored mode, stereo stays unset; "0" means mono, and any other text means stereo.
    if (const auto mode = store.text(settings::kMixerMode.qname())) {
        r.stereo = *mode != QStringLiteral("0");
    }
    r.deviceId = store.number(settings::kDeviceID.qname());
    store.readThresholds(r.thresholds);
    for (int i = 0; i < 2; ++i) {
        // The first two of kFlags are the disabled flags and the next two the manual flags, each
        // indexed by slot.
        r.disabled[i] = store.flag(*settings::kFlags[i]);
        r.manual[i] = store.flag(*settings::kFlags[2 + i]);
    }
    r.preRollMs = given.preRollMs ? *given.preRollMs : store.value(settings::kPreRollMs);
    r.onRecording = given.onRecording
                        ? *given.onRecording
                        : store.text(settings::kOnRecording.qname()).value_or(QString());
    const QString names =
        given.fileNames ? *given.fileNames : store.textValue(settings::kFileNames);
    // Only an exact match with the sortable-names word turns it on; any other text gives false.
    r.sortableNames = names == QLatin1String(settings::kIsoFileNames);
    r.retention = readRetention(store, given);
    // Sound is read before format, so its message comes first in `refused`.
    r.sound = readSound(store, given, r.refused);
    r.format = readFormat(store, given, r.refused);
    return r;
}

RetentionValues RecorderSettings::readRetention(const SettingsStore& store,
                                                const SettingOverrides& given) {
    return {given.keepDays.value_or(store.value(settings::kKeepDays)),
            given.keepGB.value_or(store.value(settings::kKeepGB)),
            given.minFreeMB.value_or(store.value(settings::kMinFreeMB)),
            given.keepCommented.value_or(store.value(settings::kKeepCommented)) != 0};
}

WebValues RecorderSettings::readWeb(const SettingsStore& store) {
    WebValues w;
    w.port = store.value(settings::kWebPort);
    w.address = store.textValue(settings::kWebAddress);
    // A token that is too short (under 32 characters, or under 16 for metrics) is ignored, and the
    // field keeps its default.
    const QString token = store.text(settings::kWebToken.qname()).value_or(QString());
    if (token.size() >= 32) {
        w.token = token;
    }
    const QString metricsToken = store.textValue(settings::kMetricsToken);
    if (metricsToken.size() >= 16) {
        w.metricsToken = metricsToken;
    }
    return w;
}

// Only switches things on: a false disabled or manual flag leaves that slot of the controller as
// it already is.
void RecorderSettings::applyTo(ChannelController& c) const {
    c.thresholds = thresholds;
    for (int i = 0; i < 2; ++i) {
        if (disabled[i]) {
            c.setDisabled(kSlots[i], true);
        }
    }
    for (int i = 0; i < 2; ++i) {
        if (manual[i]) {
            c.setMode(kSlots[i], SlotMode::Manual);
        }
    }
    c.setPreRollMs(preRollMs);
    c.setSortableNames(sortableNames);
}

std::unique_ptr<RecordingCommand> RecorderSettings::makeCommand(
    ChannelController& c, RecorderCounters& counters,
    std::function<void(RecordingCommand::Failure, const QString&)> failed) const {
    auto command = std::make_unique<RecordingCommand>(onRecording);
    // With no command configured, OnKept is cleared so kept recordings run nothing, and the
    // command is still returned.
    if (!command->enabled()) {
        c.OnKept = nullptr;
        return command;
    }
    // `counters` is captured by reference, so it must outlive the command; each failure is counted
    // before `failed` is called.
    command->onFailure = [&counters, failed = std::move(failed)](RecordingCommand::Failure kind,
                                                                 const QString& text) {
        ++counters.commandsFailed;
        failed(kind, text);
    };
    // OnKept holds a raw pointer to the command, so the returned unique_ptr must live as long as
    // the controller may call OnKept. Each run is counted before it starts.
    c.OnKept = [cmd = command.get(), &counters](const KeptRecording& kept) {
        ++counters.commandsRun;
        cmd->run(kept);
    };
    return command;
}

void RecorderSettings::write(SettingsStore& store) const {
    // An unset mode is written as stereo, "1".
    store.setText(settings::kMixerMode.qname(),
                  stereo.value_or(true) ? QStringLiteral("1") : QStringLiteral("0"));
    for (int i = 0; i < 2; ++i) {
        store.setFlag(settings::kFlags[i]->qname(), disabled[i]);
    }
    for (int i = 0; i < 2; ++i) {
        store.setFlag(settings::kFlags[2 + i]->qname(), manual[i]);
    }
    for (size_t i = 0; i < settings::kThresholds.size(); ++i) {
        store.setNumber(settings::kThresholds[i]->qname(), thresholds.at(static_cast<int>(i)));
    }
    // Written only once used, so a settings file without it stays as it was.
    if (preRollMs != 0 || store.contains(settings::kPreRollMs.qname())) {
        store.setValue(settings::kPreRollMs, preRollMs);
    }
    // No device is written as -1.
    store.setNumber(settings::kDeviceID.qname(), deviceId.value_or(-1));
}

void RecorderSettings::writeRetention(SettingsStore& store, const RetentionValues& values) {
    store.setValue(settings::kKeepDays, values.keepDays);
    store.setValue(settings::kKeepGB, values.keepGB);
    store.setValue(settings::kMinFreeMB, values.minFreeMB);
    // Stored as 1 or 0, matching readRetention's test of != 0.
    store.setValue(settings::kKeepCommented, values.keepCommented ? 1 : 0);
}

void RecorderSettings::writeFormat(SettingsStore& store, const RecordingFormat& format) {
    store.setText(settings::kRecordingFormat.qname(), format.name());
    store.setValue(settings::kOpusBitrate, format.opusKbps);
}

void RecorderSettings::writeSound(SettingsStore& store, const SampleFormat& sound) {
    store.setValue(settings::kSampleRate, sound.rate);
    store.setValue(settings::kSampleBits, sound.bits);
}

// The only writer here that syncs at once, returning whether the sync succeeded.
bool RecorderSettings::writeWebToken(SettingsStore& store, const QString& token) {
    store.setText(settings::kWebToken.qname(), token);
    return store.sync();
}
