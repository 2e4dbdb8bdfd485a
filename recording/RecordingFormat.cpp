/*
 * Maps a recording kind to its lowercase word and dotted suffix, reads a word back into a kind,
 * and fills the encoder's settings. parse and suffix both build on name(), so the three always
 * agree.
 */
#include "recording/RecordingFormat.h"

QString RecordingFormat::suffix() const {
    return u'.' + name();
}

QString RecordingFormat::name() const {
    switch (kind) {
        case Kind::Flac:
            return QStringLiteral("flac");
        case Kind::Opus:
            return QStringLiteral("opus");
        case Kind::Wav:
            break;
    }
    return QStringLiteral("wav");
}

std::optional<RecordingFormat::Kind> RecordingFormat::parse(const QString& word) {
    // Each kind is tried through name(), so " FLAC " (trimmed, any case) parses as Kind::Flac and
    // an unknown word gives nullopt.
    for (Kind k : {Kind::Wav, Kind::Flac, Kind::Opus}) {
        if (word.trimmed().compare(RecordingFormat{k}.name(), Qt::CaseInsensitive) == 0) {
            return k;
        }
    }
    return std::nullopt;
}

EncodeFormat RecordingFormat::encodeFormat() const {
    EncodeFormat f;
    f.codec = kind == Kind::Opus ? Codec::Opus : Codec::Flac;
    f.opusKbps = opusKbps;
    return f;
}
