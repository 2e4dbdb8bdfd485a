#pragma once
// The program's settings between runs: eighteen top-level values kept by
// QSettings for organisation "Kestrowmalin", application "Morrigalstane".
// Texts: MixerMode, LeftChannelDisable, RightChannelDisable, LeftManual,
// RightManual. Numbers: the twelve thresholds and DeviceID.
#include <QSettings>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/settings/SettingKeys.h"
#include "recording/Thresholds.h"

class SettingsStore {
public:
    static constexpr const char* kOrganisation = "Kestrowmalin";
    static constexpr const char* kApplication = "Morrigalstane";

    // In the order L, R, M and Start, Stop, Break, Cancel.
    static const std::array<QString, 12>& thresholdNames();
    static const std::array<QString, 5>& textNames();
    static inline const QString kDeviceID = settings::kDeviceID.qname();
    static inline const QString kMixerMode = settings::kMixerMode.qname();
    // Optional values, absent unless a user sets them: whole milliseconds of
    // pre-roll (0..10000), and the command run after each kept recording.
    static inline const QString kPreRollMs = settings::kPreRollMs.qname();
    static inline const QString kOnRecording = settings::kOnRecording.qname();

    // The user's settings.
    SettingsStore();
    // Settings in a file of QSettings' INI format (tests, other locations).
    explicit SettingsStore(const QString& iniFile);

    bool contains(const QString& name) const;
    // A value read as text; nullopt when missing.
    std::optional<QString> text(const QString& name) const;
    // A value read as a number; nullopt when missing or not a whole 32-bit
    // number.
    std::optional<int32_t> number(const QString& name) const;
    // True when the value exists and is exactly "1".
    bool flag(const QString& name) const;

    // A value read through its key in the table: the key's fallback when
    // missing; a number that is not whole or lies outside the key's range is
    // refused (the fallback is used) and listed in refusals().
    int32_t value(const settings::Key& key) const { return value(key, settings::kAny); }
    // The same with the range's top lowered to `upper`: a number the key
    // allows but above `upper` is refused and `upper` used (as the
    // threshold dialog puts a Stop above its Start); anything else refused
    // takes the fallback, lowered to `upper` too.
    int32_t value(const settings::Key& key, int32_t upper) const;
    // The twelve thresholds: each within its range, and each Stop at or
    // below its channel's Start.
    void readThresholds(ThresholdValues& t) const;
    QString textValue(const settings::Key& key) const;
    bool flag(const settings::Key& key) const { return flag(key.qname()); }
    void setValue(const settings::Key& key, int32_t value) { setNumber(key.qname(), value); }

    struct Refusal {
        const settings::Key* key;
        QString stored;
        int32_t used = 0;  // the value taken instead
    };
    // The values refused so far, each once, for the caller to report.
    std::vector<Refusal> takeRefusals() const;
    // The same as lines for the user, in the interface language.
    QStringList takeRefusalLines() const;
    // Source text of those lines ("SettingsStore"): key, stored, used.
    static constexpr const char* kRefusedText =
        QT_TRANSLATE_NOOP("SettingsStore", "设置 %1 的值 %2 超出范围，改用 %3");

    void setText(const QString& name, const QString& value);
    void setNumber(const QString& name, int32_t value);
    void setFlag(const QString& name, bool on) { setText(name, on ? "1" : "0"); }

    // Writes pending changes; false when the store cannot be written.
    bool sync();
    QString location() const { return settings_->fileName(); }

private:
    // Before the first write: the file (which holds the web page's token)
    // is readable by its owner only.
    void keepPrivate();

    std::unique_ptr<QSettings> settings_;
    bool private_ = false;
    mutable std::vector<Refusal> refusals_;
};
