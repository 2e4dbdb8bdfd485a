#include "app/settings/SettingsStore.h"

#include <algorithm>
#include <utility>

const std::array<QString, 12>& SettingsStore::thresholdNames() {
    static const std::array<QString, 12> names = [] {
        std::array<QString, 12> n;
        for (size_t i = 0; i < n.size(); ++i) {
            n[i] = settings::kThresholds[i]->qname();
        }
        return n;
    }();
    return names;
}

const std::array<QString, 5>& SettingsStore::textNames() {
    static const std::array<QString, 5> names = {
        settings::kMixerMode.qname(), settings::kFlags[0]->qname(), settings::kFlags[1]->qname(),
        settings::kFlags[2]->qname(), settings::kFlags[3]->qname()};
    return names;
}

SettingsStore::SettingsStore()
    : settings_(std::make_unique<QSettings>(QSettings::UserScope, kOrganisation, kApplication)) {}

SettingsStore::SettingsStore(const QString& iniFile)
    : settings_(std::make_unique<QSettings>(iniFile, QSettings::IniFormat)) {}

bool SettingsStore::contains(const QString& name) const {
    return settings_->contains(name);
}

std::optional<QString> SettingsStore::text(const QString& name) const {
    const QVariant v = settings_->value(name);
    if (!v.isValid()) {
        return std::nullopt;
    }
    return v.toString();
}

std::optional<int32_t> SettingsStore::number(const QString& name) const {
    const QVariant v = settings_->value(name);
    if (!v.isValid()) {
        return std::nullopt;
    }
    // Stored numbers come back as text from the INI file; anything but a
    // whole number that fits in 32 bits counts as missing.
    bool ok = false;
    const int value = v.toString().trimmed().toInt(&ok, 10);
    if (!ok) {
        return std::nullopt;
    }
    return value;
}

bool SettingsStore::flag(const QString& name) const {
    return text(name) == QStringLiteral("1");
}

void SettingsStore::setText(const QString& name, const QString& value) {
    settings_->setValue(name, value);
}

void SettingsStore::setNumber(const QString& name, int32_t value) {
    settings_->setValue(name, value);
}

bool SettingsStore::sync() {
    settings_->sync();
    return settings_->status() == QSettings::NoError;
}

int32_t SettingsStore::value(const settings::Key& key) const {
    const std::optional<QString> stored = text(key.qname());
    if (!stored) {
        return key.fallback;
    }
    const std::optional<int32_t> n = number(key.qname());
    if (n && *n >= key.min && *n <= key.max) {
        return *n;
    }
    const bool known = std::any_of(refusals_.begin(), refusals_.end(),
                                   [&](const Refusal& r) { return r.key == &key; });
    if (!known) {
        refusals_.push_back({&key, *stored});
    }
    return key.fallback;
}

QString SettingsStore::textValue(const settings::Key& key) const {
    return text(key.qname()).value_or(QString::fromUtf8(key.textFallback));
}

std::vector<SettingsStore::Refusal> SettingsStore::takeRefusals() const {
    return std::exchange(refusals_, {});
}
