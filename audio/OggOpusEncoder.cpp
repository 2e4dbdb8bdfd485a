/*
 * Encodes mono 16-bit samples into an Ogg Opus file held in memory. begin loads the library call
 * table, creates and configures the encoder, starts an Ogg stream and writes the OpusHead and
 * OpusTags packets. write cuts the input into frames of frameSize_ samples and carries any
 * remainder in partial_. finish pads with silence past the encoder's lookahead and marks the last
 * packet. Each encoded packet goes through packet() into the stream, and takePages() appends
 * finished pages to out_; the first failure is kept in error_, after which write and finish refuse
 * to go on.
 */
#include "audio/OggOpusEncoder.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <algorithm>
#include <cstring>
#include <utility>

#include "audio/platform/OpusCalls.h"

namespace {

constexpr int kMaxPacket = 4000;  // more than the largest packet libopus makes (60 ms: 3,832)

// Writes the low `bytes` bytes of v, least significant first, which is how the Ogg Opus headers
// store integers.
void appendLe(QByteArray& b, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        b.append(static_cast<char>((v >> (8 * i)) & 0xff));
    }
}

// The identification header: version 1, mono, no gain, no channel mapping.
QByteArray opusHead(int preSkip, int inputRate) {
    // Layout: magic, version, channel count, 16-bit pre-skip, 32-bit input rate, 16-bit output
    // gain, mapping family 0, which is 19 bytes in all.
    QByteArray b("OpusHead");
    b.append(char(1));
    b.append(char(1));
    appendLe(b, static_cast<uint32_t>(preSkip), 2);
    appendLe(b, static_cast<uint32_t>(inputRate), 4);
    appendLe(b, 0, 2);
    b.append(char(0));
    return b;
}

QByteArray opusTags(const char* vendor) {
    // The vendor string is length-prefixed with no terminator and is followed by a zero comment
    // count.
    QByteArray b("OpusTags");
    const auto length = static_cast<uint32_t>(std::strlen(vendor));
    appendLe(b, length, 4);
    b.append(vendor, length);
    appendLe(b, 0, 4);  // no comments
    return b;
}

}  // namespace

struct OggOpusEncoder::Stream {
    ogg_stream_state state{};
};

OggOpusEncoder::OggOpusEncoder() = default;

OggOpusEncoder::~OggOpusEncoder() {
    close();
}

// Each pointer is nulled after it is freed, so a second call (from finish and then the destructor)
// does nothing.
void OggOpusEncoder::close() {
    if (encoder_) {
        calls_->encoderDestroy(encoder_);
        encoder_ = nullptr;
    }
    if (stream_) {
        calls_->streamClear(&stream_->state);
        delete stream_;
        stream_ = nullptr;
    }
}

void OggOpusEncoder::fail(const QString& why) {
    // Only the first reason is kept, so later calls cannot overwrite it.
    if (error_.isEmpty()) {
        error_ = why;
    }
}

bool OggOpusEncoder::begin(const Settings& settings, QString* error) {
    close();
    settings_ = settings;
    // Counters and buffers are reset here so one object can encode several files in turn.
    written_ = encoded_ = packetNo_ = 0;
    partial_.clear();
    out_.clear();
    error_.clear();
    QString problem;
    calls_ = opus_ogg::calls(&problem);
    if (!calls_) {
        *error = problem;
        return false;
    }
    // Any other packet length is refused with libopus's bad-argument message before an encoder is
    // made.
    if (settings.packetMs != 10 && settings.packetMs != 20 && settings.packetMs != 40 &&
        settings.packetMs != 60) {
        *error = QString::fromUtf8(calls_->strerror(OPUS_BAD_ARG));
        return false;
    }
    int code = OPUS_OK;
    const int application =
        settings.celtOnly ? OPUS_APPLICATION_RESTRICTED_LOWDELAY : OPUS_APPLICATION_AUDIO;
    encoder_ = calls_->encoderCreate(settings.sampleRate, 1, application, &code);
    if (!encoder_) {
        *error = QString::fromUtf8(calls_->strerror(code));
        return false;
    }
    opus_int32 lookahead = 0;
    // Stops at the first failing call, whose code picks the message; close() then frees the
    // encoder.
    if ((code = calls_->encoderCtl(encoder_, OPUS_SET_BITRATE(settings.kbps * 1000))) != OPUS_OK ||
        (code = calls_->encoderCtl(encoder_, OPUS_SET_COMPLEXITY(settings.complexity))) !=
            OPUS_OK ||
        (code = calls_->encoderCtl(encoder_, OPUS_GET_LOOKAHEAD(&lookahead))) != OPUS_OK) {
        *error = QString::fromUtf8(calls_->strerror(code));
        close();
        return false;
    }
    // At 8000 Hz and 20 ms this is 8000 / 1000 * 20 = 160 samples, and scale_ is 48000 / 8000 = 6,
    // so each such packet advances the granule by 960.
    frameSize_ = settings.sampleRate / 1000 * settings.packetMs;
    scale_ = 48000 / settings.sampleRate;
    lookahead_ = lookahead;
    stream_ = new Stream;
    // Ogg streams identify themselves by this serial number, so a random one is used.
    calls_->streamInit(&stream_->state, static_cast<int>(QRandomGenerator::global()->generate()));
    // The headers need stream_, lookahead_ and scale_, all of which are set above.
    if (!writeHeaders()) {
        *error = error_;
        close();
        return false;
    }
    return true;
}

// Each header on a page of its own, as Ogg Opus requires.
bool OggOpusEncoder::writeHeaders() {
    // Pre-skip counts 48 kHz samples: a lookahead of 100 at 8000 Hz gives 600.
    const QByteArray head = opusHead(lookahead_ * scale_, settings_.sampleRate);
    const QByteArray tags = opusTags(calls_->versionString());
    for (const QByteArray* h : {&head, &tags}) {
        // Headers carry granule 0, and only the first one sets beginning-of-stream.
        if (!packet(reinterpret_cast<const unsigned char*>(h->constData()), h->size(), 0,
                    h == &head, false)) {
            return false;
        }
        // Flushing puts each header on its own page rather than sharing one with audio.
        takePages(true);
    }
    return true;
}

bool OggOpusEncoder::packet(const unsigned char* data, long bytes, int64_t granule, bool first,
                            bool last) {
    ogg_packet p{};
    p.packet = const_cast<unsigned char*>(data);
    p.bytes = bytes;
    p.b_o_s = first ? 1 : 0;
    p.e_o_s = last ? 1 : 0;
    p.granulepos = granule;
    // Packet numbers rise by one for each packet, headers included.
    p.packetno = packetNo_++;
    if (calls_->packetIn(&stream_->state, &p) != 0) {
        fail(QCoreApplication::translate("OggOpusEncoder", "无法加入 Ogg 数据包"));
        return false;
    }
    return true;
}

void OggOpusEncoder::takePages(bool flush) {
    ogg_page page;
    // With flush, libogg's flush call also pages out a partly filled page; otherwise only complete
    // pages come out and the rest waits for later packets.
    while ((flush ? calls_->flush : calls_->pageOut)(&stream_->state, &page) != 0) {
        out_.append(reinterpret_cast<const char*>(page.header), page.header_len);
        out_.append(reinterpret_cast<const char*>(page.body), page.body_len);
    }
}

bool OggOpusEncoder::encodeFrame(const short* frame, int64_t granule, bool last) {
    unsigned char data[kMaxPacket];
    // A negative result is a libopus error code.
    const opus_int32 bytes = calls_->encode(encoder_, frame, frameSize_, data, kMaxPacket);
    if (bytes < 0) {
        fail(QString::fromUtf8(calls_->strerror(bytes)));
        return false;
    }
    // This is counted before the packet goes in, so encoded_ already includes this frame; callers
    // pass the granule of the frame's end.
    encoded_ += frameSize_;
    if (!packet(data, bytes, granule, false, last)) {
        return false;
    }
    // The last packet flushes, so the final page with its end-of-stream flag is emitted.
    takePages(last);
    return true;
}

bool OggOpusEncoder::write(const short* samples, size_t count) {
    // Refused before begin and after any failure.
    if (!encoder_ || !error_.isEmpty()) {
        return false;
    }
    written_ += static_cast<int64_t>(count);
    const auto frame = static_cast<size_t>(frameSize_);
    size_t i = 0;
    if (!partial_.empty()) {
        // The carried remainder is topped up first. Example with a frame of 160: 100 carried and
        // 300 given means 60 complete the frame, one more frame is coded from 60 to 220, and the
        // remaining 80 are carried.
        i = std::min(count, frame - partial_.size());
        partial_.insert(partial_.end(), samples, samples + i);
        if (partial_.size() < frame) {
            return true;
        }
        // The granule is this frame's end in 48 kHz units.
        if (!encodeFrame(partial_.data(), (encoded_ + frameSize_) * scale_, false)) {
            return false;
        }
        partial_.clear();
    }
    for (; i + frame <= count; i += frame) {
        if (!encodeFrame(samples + i, (encoded_ + frameSize_) * scale_, false)) {
            return false;
        }
    }
    partial_.assign(samples + i, samples + count);
    return true;
}

QByteArray OggOpusEncoder::finish(QString* error) {
    if (encoder_ && error_.isEmpty()) {
        // Silence after the last sample until the encoder's delay is out;
        // the last granule position then cuts the file at that sample.
        const int64_t needed = written_ + lookahead_;
        // The carried samples start the first padding frame, and zeros fill the rest.
        std::vector<short> frame(partial_);
        frame.resize(static_cast<size_t>(frameSize_), 0);
        bool last = false;
        do {
            // The first frame that reaches written_ + lookahead_ is the last. With lookahead_ 100,
            // written_ 1000 and encoded_ 960, the next frame ends at 1120 and is last. It gets
            // granule (100 + 1000) * 6 = 6600, so decoders drop the surplus 20 samples.
            last = encoded_ + frameSize_ >= needed;
            const int64_t end = last ? lookahead_ + written_ : encoded_ + frameSize_;
            if (!encodeFrame(frame.data(), end * scale_, last)) {
                break;
            }
            // Every frame after the first is pure silence.
            std::fill(frame.begin(), frame.end(), short(0));
        } while (!last);
    }
    // An encoder that was never begun also yields an empty result.
    if (!error_.isEmpty() || !encoder_) {
        if (error) {
            *error = error_.isEmpty() ? QStringLiteral("cannot encode") : error_;
        }
        close();
        return {};
    }
    close();
    // Moves the bytes out and leaves out_ empty.
    return std::exchange(out_, {});
}
