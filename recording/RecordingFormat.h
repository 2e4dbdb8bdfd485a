#pragma once
// The kind of file a kept recording becomes: WAV as captured, or FLAC or
// Opus (in Ogg) encoded from it once the recording has ended.
#include <QString>
#include <optional>

#include "audio/SoundEncoder.h"
#include "audio/platform/SampleFormat.h"

struct RecordingFormat {
    enum class Kind { Wav, Flac, Opus };
    static constexpr int kDefaultOpusKbps = 16;

    Kind kind = Kind::Wav;
    int opusKbps = kDefaultOpusKbps;

    bool encoded() const { return kind != Kind::Wav; }
    // ".wav", ".flac" or ".opus".
    QString suffix() const;
    // "wav", "flac" or "opus": the setting's and the option's word.
    QString name() const;
    // The kind a word names (any case); nullopt for any other word.
    static std::optional<Kind> parse(const QString& word);
    // The encoder's settings for samples of `sound`.
    EncodeFormat encodeFormat(const SampleFormat& sound = {}) const;
};
