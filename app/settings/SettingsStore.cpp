#include "app/settings/SettingsStore.h"

const std::array<QString, 12>& SettingsStore::thresholdNames() {
    static const std::array<QString, 12> names = {"LStart", "LStop", "LBreak", "LCancel",
                                                  "RStart", "RStop", "RBreak", "RCancel",
                                                  "MStart", "MStop", "MBreak", "MCancel"};
    return names;
}

const std::array<QString, 5>& SettingsStore::textNames() {
    static const std::array<QString, 5> names = {
        "MixerMode", "LeftChannelDisable", "RightChannelDisable", "LeftManual", "RightManual"};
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
