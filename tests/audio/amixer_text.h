#pragma once
// Reads the simple-element list of a card from `amixer scontents` text (as
// alsa-info prints it) into the descriptions the ALSA mixer lays out. The
// capability words are read the way alsa-lib reports them: a common
// ("volume", "switch") control counts for playback and capture too.
#include <QFile>
#include <QString>
#include <QStringList>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "audio/platform/alsa/AlsaMixer.h"

namespace mixertest {

inline void applyCapabilities(const std::string& words, mixer::AlsaElementInfo& e) {
    std::istringstream in(words);
    for (std::string w; in >> w;) {
        if (w == "volume") {
            e.commonVolume = e.playbackVolume = e.captureVolume = true;
        } else if (w == "switch") {
            e.commonSwitch = e.playbackSwitch = e.captureSwitch = true;
        } else if (w == "pvolume") {
            e.playbackVolume = true;
        } else if (w == "cvolume") {
            e.captureVolume = true;
        } else if (w == "pswitch") {
            e.playbackSwitch = true;
        } else if (w == "cswitch") {
            e.captureSwitch = true;
        }
    }
}

inline std::vector<mixer::AlsaElementInfo> parseAmixer(const std::string& text) {
    static const std::regex header(R"(^Simple mixer control '(.*)',(\d+)\s*$)");
    static const std::regex caps(R"(^\s+Capabilities:(.*)$)");
    static const std::regex channels(R"(^\s+(Playback|Capture) channels: (.*?)\s*$)");
    std::vector<mixer::AlsaElementInfo> out;
    std::istringstream in(text);
    std::smatch m;
    for (std::string line; std::getline(in, line);) {
        if (std::regex_match(line, m, header)) {
            mixer::AlsaElementInfo e;
            e.name = m[1].str();
            if (m[2].str() != "0") {
                e.name += "," + m[2].str();
            }
            out.push_back(e);
        } else if (out.empty()) {
            continue;
        } else if (std::regex_match(line, m, caps)) {
            applyCapabilities(m[1].str(), out.back());
        } else if (std::regex_match(line, m, channels)) {
            (m[1].str() == "Playback" ? out.back().playbackMono : out.back().captureMono) =
                m[2].str() == "Mono";
        }
    }
    return out;
}

// A fixture under tests/audio/cards; its first line names where it came from.
inline std::string cardText(const QString& file) {
    QFile f(QStringLiteral(MG_CARDS_DIR "/") + file);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

}  // namespace mixertest
