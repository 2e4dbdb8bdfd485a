/*
 * Keeps values between runs in a QSettings object, either the user's store or a given INI file.
 * Reads come back as optional text or numbers. value() goes further: it checks a number against
 * its key's range and falls back when the number is missing or refused. Each refused key is noted
 * once, until takeRefusals or takeRefusalLines empties the list. Every write first calls
 * keepPrivate, which limits the settings file to its owner.
 */
#include "app/settings/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <utility>

// Built once from kThresholds, so index i here names the same value that readThresholds stores at
// index i of ThresholdValues.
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

// MixerMode comes first, then the four flags in kFlags order.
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
    // The text is trimmed first, so " 42 " reads as 42, while "4.2" or "3000000000" count as
    // missing.
    const int value = v.toString().trimmed().toInt(&ok, 10);
    if (!ok) {
        return std::nullopt;
    }
    return value;
}

bool SettingsStore::flag(const QString& name) const {
    // Only the exact text "1" is true; "true" or "01" read as false.
    return text(name) == QStringLiteral("1");
}

void SettingsStore::setText(const QString& name, const QString& value) {
    keepPrivate();
    settings_->setValue(name, value);
}

void SettingsStore::setNumber(const QString& name, int32_t value) {
    keepPrivate();
    settings_->setValue(name, value);
}

void SettingsStore::keepPrivate() {
    // Runs once per store: private_ is set even when nothing is done, as for a registry path or a
    // file that could not be made.
    if (std::exchange(private_, true)) {
        return;
    }
    const QString path = settings_->fileName();
    // A file only (the registry on Windows has no such name).
    if (!path.endsWith(QStringLiteral(".conf")) && !path.endsWith(QStringLiteral(".ini"))) {
        return;
    }
    QFile file(path);
    if (!file.exists()) {
        // Made empty first, so it is never readable with its values in it;
        // QSettings' later writes keep the file's permissions.
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            return;
        }
        file.close();
    }
    // An existing file is restricted too, to read and write by its owner.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

bool SettingsStore::sync() {
    settings_->sync();
    return settings_->status() == QSettings::NoError;
}

// A missing value gives the fallback lowered to upper, with no refusal. For LStop (0..31000) with
// upper 5000, a stored 8000 is refused and 5000 used, while a stored "abc" is refused and the
// fallback, at most 5000, is used.
int32_t SettingsStore::value(const settings::Key& key, int32_t upper) const {
    const std::optional<QString> stored = text(key.qname());
    const int32_t top = std::min(key.max, upper);
    if (!stored) {
        return std::min(key.fallback, top);
    }
    const std::optional<int32_t> n = number(key.qname());
    if (n && *n >= key.min && *n <= top) {
        return *n;
    }
    const bool keyAllows = n && *n >= key.min && *n <= key.max;
    const int32_t used = keyAllows ? top : std::min(key.fallback, top);
    // Only a key's first refusal is listed until the list is taken, and the stored text is kept
    // exactly as read.
    const bool known = std::any_of(refusals_.begin(), refusals_.end(),
                                   [&](const Refusal& r) { return r.key == &key; });
    if (!known) {
        refusals_.push_back({&key, *stored, used});
    }
    return used;
}

void SettingsStore::readThresholds(ThresholdValues& t) const {
    for (int group = 0; group < 3; ++group) {
        const int start = group * 4;
        t.at(start) = value(*settings::kThresholds[start]);
        // Each Start is read before its Stop so that it can bound the Stop; group 1, for example,
        // reads RStart and then RStop up to RStart's value.
        t.at(start + 1) = value(*settings::kThresholds[start + 1], t.at(start));
        t.at(start + 2) = value(*settings::kThresholds[start + 2]);
        t.at(start + 3) = value(*settings::kThresholds[start + 3]);
    }
}

QString SettingsStore::textValue(const settings::Key& key) const {
    // Only a missing value takes the key's fallback; a stored empty text stays empty.
    return text(key.qname()).value_or(QString::fromUtf8(key.textFallback));
}

std::vector<SettingsStore::Refusal> SettingsStore::takeRefusals() const {
    // Hands the list over and leaves it empty; the method can be const because refusals_ is
    // mutable.
    return std::exchange(refusals_, {});
}

QStringList SettingsStore::takeRefusalLines() const {
    QStringList lines;
    for (const Refusal& r : takeRefusals()) {
        // This also empties the list; the key's name, the stored text and the number used fill %1,
        // %2 and %3.
        lines << QCoreApplication::translate("SettingsStore", kRefusedText)
                     .arg(r.key->qname(), r.stored, QString::number(r.used));
    }
    return lines;
}
