// The WAV reader and the simulated wave-in: file input, conversion to the
// recorder's 8 bits, end of input, and paced delivery.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <thread>

#include "audio/platform/WavReader.h"
#include "tests/audio/engine_rig.h"

using enginetest::pump;
using enginetest::Rig;

namespace {

// Builds WAV files byte by byte in little-endian order and checks how they are read and delivered.
// put16 and put32 write values, fmtChunk builds a 16-byte PCM format chunk, chunk adds an id, a
// size and a padding byte, and riff wraps the result as RIFF/WAVE; WavFiles writes each result to
// a temporary file. The tests cover WavReader parsing and refusal texts, WavFileSource conversion
// to 8 bits and to the channel count the device opens with, ReadAheadSource's pieces, and the
// simulated wave-in through Rig with on-demand, paced and overrunning delivery.
void put16(QByteArray& b, uint16_t v) {
    b.append(static_cast<char>(v & 0xFF));
    b.append(static_cast<char>(v >> 8));
}

void put32(QByteArray& b, uint32_t v) {
    // The low half goes first, so 0x00010002 becomes the bytes 02 00 01 00.
    put16(b, static_cast<uint16_t>(v & 0xFFFF));
    put16(b, static_cast<uint16_t>(v >> 16));
}

QByteArray fmtChunk(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
    QByteArray b("fmt ");
    put32(b, 16);
    put16(b, tag);
    put16(b, channels);
    put32(b, rate);
    // Block align is the bytes per frame and the byte rate is rate * align; 2 channels at 16 bits
    // and 8000 Hz give 4 and 32000.
    const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
    put32(b, rate * align);
    put16(b, align);
    put16(b, bits);
    return b;
}

// Leaving declared at UINT32_MAX writes the real body size. Any other value lets the header claim
// more than the body holds, as short_data does, and also suppresses the padding byte.
QByteArray chunk(const char* id, const QByteArray& body, uint32_t declared = UINT32_MAX) {
    QByteArray b(id, 4);
    put32(b, declared == UINT32_MAX ? static_cast<uint32_t>(body.size()) : declared);
    b += body;
    // RIFF chunks occupy an even number of bytes, so an odd body gets one zero pad byte.
    if (body.size() % 2 && declared == UINT32_MAX) {
        b.append('\0');
    }
    return b;
}

QByteArray riff(const QByteArray& chunks) {
    QByteArray b("RIFF");
    // The RIFF size counts the "WAVE" tag as well as the chunks, hence the + 4.
    put32(b, static_cast<uint32_t>(chunks.size() + 4));
    return b + "WAVE" + chunks;
}

class WavFiles : public ::testing::Test {
protected:
    QString write(const QByteArray& bytes) {
        // Each call writes a new numbered file, so the files in one test never overwrite each
        // other.
        const QString path = dir_.filePath(QStringLiteral("f%1.wav").arg(++n_));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QTemporaryDir dir_;
    int n_ = 0;
};

struct ParseCase {
    const char* name;
    QByteArray bytes;
    bool opens;
    const char* error;  // of open(), or of checkRecorderInput() when it opens
    uint64_t dataSize;
    // Whether the data chunk declares more bytes than the file holds.
    bool truncated;
};

QByteArray samples(int n, char fill = 'x') {
    return QByteArray(n, fill);
}

std::vector<ParseCase> parseCases() {
    // Each case is built from the helpers above. The odd LIST and junk chunks get pad bytes that
    // the reader must skip. cut_in_format keeps 30 of the 36 header bytes (12 for RIFF, 24 for
    // fmt). short_data declares 1000 bytes but holds 40.
    return {
        {"plain_8bit_stereo", riff(fmtChunk(1, 2, 8000, 8) + chunk("data", samples(100))), true, "",
         100, false},
        {"unknown_odd_chunk_skipped",
         riff(chunk("LIST", samples(5)) + fmtChunk(1, 1, 8000, 16) + chunk("junk", samples(3)) +
              chunk("data", samples(64))),
         true, "", 64, false},
        {"not_riff", QByteArray("ID3\x03junkjunkjunkjunk"), false, "不是 WAV 文件", 0, false},
        {"riff_but_not_wave", QByteArray("RIFF\x10\0\0\0AVI LIST\0\0\0\0", 20), false,
         "不是 WAV 文件", 0, false},
        {"empty_file", QByteArray(), false, "不是 WAV 文件", 0, false},
        {"cut_in_riff_header", QByteArray("RIFF\x10\0", 6), false, "文件头不完整", 0, false},
        {"cut_in_format", riff(fmtChunk(1, 1, 8000, 8)).left(30), false, "文件头不完整", 0, false},
        {"no_data", riff(fmtChunk(1, 1, 8000, 8)), false, "没有数据块", 0, false},
        {"compressed", riff(fmtChunk(85, 1, 8000, 0) + chunk("data", samples(10))), true,
         "压缩格式标记 85", 10, false},
        {"cd_rate", riff(fmtChunk(1, 2, 44100, 16) + chunk("data", samples(16))), true,
         "不支持的采样率 44100 Hz（需要 8000）", 16, false},
        {"24_bits", riff(fmtChunk(1, 1, 8000, 24) + chunk("data", samples(9))), true,
         "不支持的采样位数 24 位（需要 8 或 16）", 9, false},
        {"six_channels", riff(fmtChunk(1, 6, 8000, 8) + chunk("data", samples(12))), true,
         "不支持的声道数 6（需要 1 或 2）", 12, false},
        {"short_data", riff(fmtChunk(1, 1, 8000, 8) + chunk("data", samples(40), 1000)), true, "",
         40, true},
    };
}

TEST_F(WavFiles, ParsesOrRefusesWithAReason) {
    for (const ParseCase& c : parseCases()) {
        SCOPED_TRACE(c.name);
        WavReader r;
        const bool opened = r.open(write(c.bytes));
        ASSERT_EQ(opened, c.opens) << r.error().toStdString();
        if (!opened) {
            EXPECT_EQ(r.error(), QString::fromUtf8(c.error));
            continue;
        }
        // A file that opens can still be refused for the recorder; an empty text means it is
        // accepted.
        EXPECT_EQ(r.checkRecorderInput(), QString::fromUtf8(c.error));
        EXPECT_EQ(r.info().dataSize, c.dataSize);
        EXPECT_EQ(r.info().truncated, c.truncated);
        std::vector<uint8_t> buf(2000);
        // Reading returns only the bytes actually present, which is 40 for short_data even though
        // 1000 are declared.
        EXPECT_EQ(r.read(buf.data(), 2000), static_cast<qint64>(c.dataSize));
        EXPECT_EQ(buf[0], 'x');
        // A read at the end returns 0.
        EXPECT_EQ(r.read(buf.data(), 2000), 0);
    }
}

TEST_F(WavFiles, ExtensiblePcmIsPcm) {
    QByteArray fmt("fmt ");
    // Extensible format: a 40-byte fmt body with tag 0xFFFE, where the real format is given by the
    // sub-format further on.
    put32(fmt, 40);
    put16(fmt, 0xFFFE);
    put16(fmt, 1);
    put32(fmt, 8000);
    put32(fmt, 16000);
    put16(fmt, 2);
    put16(fmt, 16);
    put16(fmt, 22);
    put16(fmt, 16);
    put32(fmt, 4);
    put16(fmt, 1);  // sub-format: PCM
    fmt += QByteArray(14, '\0');
    WavReader r;
    ASSERT_TRUE(r.open(write(riff(fmt + chunk("data", samples(8))))));
    EXPECT_EQ(r.info().formatTag, 1);
    EXPECT_EQ(r.checkRecorderInput(), "");
    // The data offset is 12 for the RIFF header, plus 8 + 40 for the fmt chunk, plus 8 for the
    // data chunk header.
    EXPECT_EQ(r.info().dataOffset, 12u + 48u + 8u);
}

// The file source gives the recorder 8-bit samples in its channel count.
TEST_F(WavFiles, SixteenBitStereoReachesTheRecorderAsEightBits) {
    QByteArray data;
    for (int16_t v :
         {int16_t(-32768), int16_t(32767), int16_t(-1), int16_t(256), int16_t(0), int16_t(-257)}) {
        put16(data, static_cast<uint16_t>(v));
    }
    QString error;
    auto source = wave::sim::WavFileSource::open(
        write(riff(fmtChunk(1, 2, 8000, 16) + chunk("data", data))), error);
    ASSERT_TRUE(source) << error.toStdString();
    wave::WaveFormat f;
    f.channels = 2;
    f.blockAlign = 2;
    // The recorder's format is stereo 8-bit at two bytes per frame; a return of 0 means the source
    // accepts it.
    ASSERT_EQ(source->begin(f), 0u);
    std::vector<uint8_t> out(100, 0);
    // 12 bytes of 16-bit stereo become 6 bytes at 8 bits.
    ASSERT_EQ(source->read(out.data(), out.size()), 6u);
    out.resize(6);
    // The high byte is kept with its top bit flipped: -32768 gives 0, 32767 gives 255, -1 gives
    // 127, 256 gives 129, 0 gives 128 and -257 gives 126.
    EXPECT_EQ(out, (std::vector<uint8_t>{0, 255, 127, 129, 128, 126}));
    EXPECT_EQ(source->read(out.data(), out.size()), 0u);
}

struct ChannelCase {
    const char* name;
    uint16_t fileChannels;
    QByteArray data;
    uint16_t openChannels;
    std::vector<uint8_t> expected;
};

TEST_F(WavFiles, ChannelCountFollowsTheOpening) {
    // Mono is duplicated into both channels. Stereo to mono takes the mean of each pair: 0x10 and
    // 0x20 give 0x18, and 0xFF and 0x01 give 0x80.
    const std::vector<ChannelCase> cases{
        {"mono_to_stereo",
         1,
         QByteArray("\x10\x20\x30", 3),
         2,
         {0x10, 0x10, 0x20, 0x20, 0x30, 0x30}},
        {"stereo_to_mono", 2, QByteArray("\x10\x20\xFF\x01", 4), 1, {0x18, 0x80}},
        {"stereo_to_stereo", 2, QByteArray("\x10\x20\xFF\x01", 4), 2, {0x10, 0x20, 0xFF, 0x01}},
    };
    for (const ChannelCase& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        auto source = wave::sim::WavFileSource::open(
            write(riff(fmtChunk(1, c.fileChannels, 8000, 8) + chunk("data", c.data))), error);
        ASSERT_TRUE(source) << error.toStdString();
        wave::WaveFormat f;
        f.channels = c.openChannels;
        f.blockAlign = c.openChannels;
        ASSERT_EQ(source->begin(f), 0u);
        std::vector<uint8_t> out(64);
        out.resize(source->read(out.data(), out.size()));
        EXPECT_EQ(out, c.expected);
    }
}

TEST_F(WavFiles, RefusesWhatTheRecorderCannotTake) {
    QString error;
    EXPECT_FALSE(wave::sim::WavFileSource::open(
        write(riff(fmtChunk(1, 1, 11025, 8) + chunk("data", samples(4)))), error));
    EXPECT_EQ(error, "不支持的采样率 11025 Hz（需要 8000）");
    EXPECT_FALSE(wave::sim::WavFileSource::open(dir_.filePath("missing.wav"), error));
    // A missing file is refused at open, with the text starting with the open-failure prefix.
    EXPECT_TRUE(error.startsWith("无法打开")) << error.toStdString();

    auto source = wave::sim::WavFileSource::open(
        write(riff(fmtChunk(1, 1, 8000, 8) + chunk("data", samples(4)))), error);
    ASSERT_TRUE(source);
    wave::WaveFormat sixteen;
    sixteen.bitsPerSample = 16;
    sixteen.blockAlign = 2;
    // The source only gives 8-bit samples, so asking it to begin with a 16-bit format is refused.
    EXPECT_EQ(source->begin(sixteen), wave::WAVERR_BADFORMAT);
}

// A whole file through the recorder as fast as it goes: every byte arrives
// once, in order, the last buffer partial, then the end is reported once.
TEST_F(WavFiles, FileRunsThroughTheRecorderOnDemand) {
    QByteArray data;
    for (int i = 0; i < 1250; ++i) {
        // The values cycle modulo 253, so a slip by a multiple of 256 bytes would still show up.
        data.append(static_cast<char>(i % 253));
    }
    QString error;
    std::shared_ptr<wave::sim::SampleSource> source = wave::sim::WavFileSource::open(
        write(riff(fmtChunk(1, 1, 8000, 8) + chunk("data", data))), error);
    ASSERT_TRUE(source) << error.toStdString();
    Rig rig({{"file", source}});
    // No deliverNext calls follow: with on-demand delivery, buffers arrive while the loop below
    // pumps, for up to 100 rounds or until onExhausted fires.
    rig.waves.setDelivery(wave::sim::SimWaveSystem::Delivery::OnDemand);
    rig.rec().setChannels(TChannels::Mono);
    int ended = 0;
    size_t deliveredAtEnd = 0;
    rig.waves.onExhausted = [&] {
        ++ended;
        deliveredAtEnd = rig.got.size();
    };
    ASSERT_TRUE(rig.rec().Start());
    for (int i = 0; i < 100 && ended == 0; ++i) {
        pump();
    }
    pump();
    ASSERT_EQ(ended, 1);
    // 1250 mono bytes in 500-frame slots make 500, 500 and 250, and all three are delivered before
    // the end is reported.
    EXPECT_EQ(deliveredAtEnd, 3u);
    ASSERT_EQ(rig.got.size(), 3u);
    EXPECT_EQ(rig.got[0].size, 500);
    EXPECT_EQ(rig.got[1].size, 500);
    EXPECT_EQ(rig.got[2].size, 250);
    QByteArray seen;
    for (const auto& d : rig.got) {
        seen.append(reinterpret_cast<const char*>(d.left.data()), d.size);
    }
    EXPECT_EQ(seen, data);
    EXPECT_EQ(rig.waves.framesDelivered(), 1250u);
    EXPECT_TRUE(rig.rec().Stop());
}

// Reading ahead hands out the same bytes in the same pieces as the source
// would: each request filled whole while the input lasts, a short last
// piece, then the end; the source sees a few large reads.
TEST(EngineSim, ReadAheadGivesTheSourcesBytesInTheSizesAsked) {
    constexpr size_t kTotal = 10'007;  // frames of two bytes, and one stray byte
    struct Counting {
        size_t given = 0;
        int reads = 0;
    };
    auto seen = std::make_shared<Counting>();
    auto inner = std::make_shared<wave::sim::GeneratorSource>([seen](uint8_t* dst, size_t n) {
        ++seen->reads;
        EXPECT_EQ(n % 2, 0u) << "whole frames are asked for";
        // The source only ever gives whole frames, so the stray last byte is never produced and at
        // most 10006 bytes come out.
        n = std::min(n, (kTotal - seen->given) / 2 * 2);
        for (size_t i = 0; i < n; ++i) {
            dst[i] = static_cast<uint8_t>((seen->given + i) * 7 + 3);
        }
        seen->given += n;
        return n;
    });
    // The 10006 bytes are to be fetched in three inner reads plus one read that returns 0, within
    // the limit of six checked below.
    wave::sim::ReadAheadSource ahead(inner, 4000);
    wave::WaveFormat format;
    format.channels = 2;
    format.blockAlign = 2;
    ASSERT_EQ(ahead.begin(format), wave::MMSYSERR_NOERROR);
    std::vector<uint8_t> piece(1200);
    size_t k = 0;
    const size_t asks[] = {1000, 2, 400, 1200, 998};
    // The loop runs until k reaches kTotal - 1, the last byte the source gives.
    for (int i = 0; k < kTotal - 1; ++i) {
        const size_t want = asks[i % std::size(asks)];
        const size_t got = ahead.read(piece.data(), want);
        // Each request is filled whole until the last, which gets only the bytes that remain.
        ASSERT_EQ(got, std::min(want, kTotal - 1 - k)) << "request " << i;
        for (size_t j = 0; j < got; ++j, ++k) {
            ASSERT_EQ(piece[j], static_cast<uint8_t>(k * 7 + 3)) << k;
        }
    }
    EXPECT_EQ(ahead.read(piece.data(), 1000), 0u);
    // The end stays reported: every later read also gives 0.
    EXPECT_EQ(ahead.read(piece.data(), 1000), 0u);
    EXPECT_LE(seen->reads, 6) << "three blocks and the end, not one read per request";
}

// Paced delivery runs on its own thread; buffers still reach OnRecord on
// the main thread, in order, and Stop ends it.
TEST(EngineSim, PacedDeliveryKeepsOrderAndStops) {
    Rig rig({{"dev", enginetest::countingSource()}});
    rig.waves.setDelivery(wave::sim::SimWaveSystem::Delivery::Paced);
    // 100 frames at 8000 Hz; in stereo 8-bit that is 200 bytes per buffer.
    rig.rec().setNoSamples(100);  // 12.5 ms buffers keep the test short
    QEventLoop loop;
    auto inner = rig.audio->OnRecord;
    // Wraps the Rig's handler so that the loop ends once ten buffers have been recorded.
    rig.audio->OnRecord = [&](TAudio* s, uint8_t* lp, uint8_t* rp, uint16_t n) {
        inner(s, lp, rp, n);
        if (rig.got.size() == 10) {
            loop.quit();
        }
    };
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);  // safety net only
    ASSERT_TRUE(rig.rec().Start());
    loop.exec();
    // Stop comes straight after the loop, so more than ten buffers may already be in got.
    ASSERT_TRUE(rig.rec().Stop());
    const size_t count = rig.got.size();
    ASSERT_GE(count, 10u);
    pump();
    EXPECT_EQ(rig.got.size(), count);  // nothing after Stop
    uint64_t k = 0;
    for (size_t i = 0; i < count; ++i) {
        EXPECT_EQ(rig.slotOf(rig.got[i].lp), static_cast<int>(i % 4));
        ASSERT_EQ(rig.got[i].size, 200);
        for (uint8_t b : rig.got[i].left) {
            ASSERT_EQ(b, static_cast<uint8_t>(k++ * 7 + 3));
        }
    }
}

}  // namespace

// A main thread that does not give slots back in time: the device overruns,
// and each overrun reaches OnOverrun on the main thread with when and about
// how much was lost, while the count goes on.
TEST(EngineSim, OverrunsAreReportedWithTimeAndLoss) {
    Rig rig({{"dev", enginetest::countingSource()}});
    rig.waves.setDelivery(wave::sim::SimWaveSystem::Delivery::Paced);
    // 100 frames at 8000 Hz.
    rig.rec().setNoSamples(100);  // 12.5 ms slots
    std::vector<wave::OverrunNote> notes;
    std::vector<unsigned> totals;
    rig.audio->OnOverrun = [&](const wave::OverrunNote& n, unsigned total) {
        notes.push_back(n);
        totals.push_back(total);
    };
    const auto before = QDateTime::currentMSecsSinceEpoch();
    ASSERT_TRUE(rig.rec().Start());
    // Blocked: the four slots fill, then sound is lost.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    pump();
    const unsigned count = rig.rec().overruns();
    ASSERT_TRUE(rig.rec().Stop());
    ASSERT_GT(count, 0u);
    ASSERT_FALSE(notes.empty());
    // One note per overrun, and the running total ends at the number of notes.
    ASSERT_EQ(notes.size(), static_cast<size_t>(totals.back()));
    for (size_t i = 0; i < notes.size(); ++i) {
        EXPECT_EQ(totals[i], i + 1);
        // 1000 / 16 is 62 in integer division.
        EXPECT_EQ(notes[i].lostMs, 1000u / 16);  // one pacing step without a slot
        EXPECT_GE(notes[i].whenMs, before);
        EXPECT_LE(notes[i].whenMs, QDateTime::currentMSecsSinceEpoch());
    }
    // The text for the first note, with a total of 1, ends with the loss in milliseconds and the
    // running count.
    EXPECT_TRUE(overrunText(notes[0], 1).endsWith("约 62 毫秒的声音丢失（累计 1 次）"));
}
