// FLAC and Opus recordings: the recording runs into its journal as PCM and
// is encoded on the encoder's thread once it ends; decoded by the reference
// tools (flac, opusdec) the files give back the recorded samples. Also
// wideband (16-bit, 16 kHz) recordings in WAV and FLAC.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cmath>
#include <utility>
#include <vector>

#include "audio/SoundEncoder.h"
#include "audio/platform/MediaPlayer.h"
#include "library/Library.h"
#include "recording/RecordingEncoder.h"
#include "recording/RecordingJournal.h"
#include "tests/recording/RecordingRig.h"

namespace {

// What a reference decoder writes on its standard output; empty on failure.
QByteArray decoded(const QString& program, const QStringList& args) {
    // Waits up to a minute for the tool. A timeout, a crash or a nonzero exit each adds a
    // non-fatal failure showing the tool's stderr and returns an empty array, so the caller's
    // comparison also fails instead of the test aborting.
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString()
                      << " failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return p.readAllStandardOutput();
}

// The 8-bit unsigned samples of a FLAC file, decoded by the flac tool.
QByteArray flacSamples(const QString& path) {
    // -d decodes, -s silences progress and -c writes to stdout. The raw-format options make flac
    // emit headerless little-endian unsigned bytes, the layout the test compares against the WAV
    // data after its 44-byte header.
    return decoded("flac", {"-d", "-s", "-c", "--force-raw-format", "--endian=little",
                            "--sign=unsigned", path});
}

// The number of 8000 Hz samples opusdec decodes from an Opus file.
qsizetype opusSampleCount(const QString& path) {
    // opusdec writes two-byte samples to stdout at the rate asked for, so halving the byte count
    // gives the sample count: 48000 bytes give 24000 samples, three seconds at 8000 Hz.
    return decoded("opusdec", {"--quiet", "--rate", "8000", path, "-"}).size() / 2;
}

QStringList journalsIn(const QString& dir) {
    return journal::findJournals(dir);
}

// A recording of the left channel, kept with its quiet tail, as the rig runs it.
void recordOnce(RecordingRig& rig) {
    // LCancel of 1 and a right start threshold above anything fed keep the run on the left channel
    // alone. Loud buffers go every 100 ms up to 3000 ms, then the mid value 128 follows until the
    // left recording stops. The 20000 ms cap ends the loop if it never stops, so the assertion
    // fails instead of spinning. An ASSERT in this void helper returns only from the helper, so
    // callers go on after a failure.
    rig.c.thresholds.LCancel = 1;
    rig.c.thresholds.RStart = 40000;  // the right channel never starts
    rig.feedRange(0, 3000, 100, 255);
    uint32_t t = 3000;
    while (rig.c.LeftRecording() && t < 20000) {
        rig.feed(t += 100, 128);
    }
    ASSERT_FALSE(rig.c.LeftRecording());
}

struct EncodedRig : RecordingRig {
    // The lambda reads randomValue each time it is called, so a test can set rig.randomValue after
    // construction and before recording, as the two-names test does.
    RecordingEncoder encoder{[this](int) { return randomValue; }};
    explicit EncodedRig(RecordingFormat::Kind kind)
        : RecordingRig(kMaxWavSamples, 0, QLocale::c(), &encoder) {
        RecordingFormat f;
        f.kind = kind;
        c.setFormat(f);
    }
};

// The WAV run is the reference. Each encoded run must list the same length, date and time, pass
// the encoded path to OnKept, and leave neither a journal nor a WAV behind.
TEST(Formats, FlacAndOpusRecordingsAreListedOnceEncodedAndMatchTheWavRun) {
    RecordingRig wavRun;
    recordOnce(wavRun);
    ASSERT_EQ(wavRun.sink.entries.size(), 1u);
    const QString wavName = wavRun.sink.entries[0].fileName;
    const QByteArray wav = wavRun.fileBytes(wavName);
    ASSERT_GT(wav.size(), 44);
    // Everything after the 44-byte header is the 8-bit sample data the FLAC decode must equal.
    const QByteArray samples = wav.mid(44);

    const struct {
        RecordingFormat::Kind kind;
        const char* name;
    } cases[] = {{RecordingFormat::Kind::Flac, "20240517-140327.flac"},
                 {RecordingFormat::Kind::Opus, "20240517-140327.opus"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EncodedRig rig(c.kind);
        std::vector<KeptRecording> kept;
        rig.c.OnKept = [&](const KeptRecording& k) { kept.push_back(k); };
        recordOnce(rig);
        // The sink is only filled when drain delivers the encoder's results on this thread.
        // Without it the entry-count assertion below would see zero entries.
        rig.encoder.drain();
        ASSERT_EQ(rig.sink.entries.size(), 1u);
        const auto& e = rig.sink.entries[0];
        EXPECT_EQ(e.fileName, c.name);
        EXPECT_EQ(e.length, wavRun.sink.entries[0].length);
        EXPECT_EQ(e.date, wavRun.sink.entries[0].date);
        EXPECT_EQ(e.time, wavRun.sink.entries[0].time);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0].path, rig.dir.filePath(c.name)) << "the command gets the encoded file";
        EXPECT_TRUE(journalsIn(rig.dir.path()).isEmpty());
        EXPECT_TRUE(rig.wavFiles().isEmpty());
        EXPECT_TRUE(rig.view.errors.empty());
        const QString path = rig.dir.filePath(c.name);
        if (c.kind == RecordingFormat::Kind::Flac) {
            EXPECT_EQ(flacSamples(path), samples) << "lossless";
        } else {
            // 160 samples is 20 ms at 8000 Hz, so Opus may differ in length by at most one frame.
            EXPECT_NEAR(opusSampleCount(path), samples.size(), 160) << "within one 20 ms frame";
        }
    }
}

TEST(Formats, TheEntryWaitsForTheEncoderAndTheJournalStaysUntilTheFileIsWritten) {
    EncodedRig rig(RecordingFormat::Kind::Flac);
    recordOnce(rig);
    // Until the encoder's results are delivered on this thread, nothing is listed.
    EXPECT_TRUE(rig.sink.entries.empty());
    rig.encoder.drain();
    ASSERT_EQ(rig.sink.entries.size(), 1u);
    EXPECT_EQ(rig.encoder.pending(), 0);
    // QDir::Hidden is included so that a dot-named leftover would also show. The encoded file must
    // be the only one left.
    EXPECT_EQ(QDir(rig.dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{"20240517-140327.flac"});
}

TEST(Formats, TwoRecordingsOfTheSameSecondTakeTwoNames) {
    EncodedRig rig(RecordingFormat::Kind::Opus);
    rig.randomValue = 3;
    rig.c.thresholds.LCancel = 1;
    rig.c.thresholds.RCancel = 1;
    // The two feeds start both channels in the same second. The second entry must take the same
    // stem with a letter added and belong to channel 1.
    rig.feedRange(0, 2000, 100, 255, 255);  // both channels from the same buffer
    uint32_t t = 2000;
    // Quiet buffers continue until neither channel records, capped at 20000 ms.
    while ((rig.c.LeftRecording() || rig.c.RightRecording()) && t < 20000) {
        rig.feed(t += 100, 128, 128);
    }
    rig.encoder.drain();
    ASSERT_EQ(rig.sink.entries.size(), 2u);
    EXPECT_EQ(rig.sink.entries[0].fileName, "20240517-140327.opus");
    EXPECT_EQ(rig.sink.entries[1].fileName, "20240517-140327d.opus");
    EXPECT_EQ(rig.sink.entries[1].channel, 1);
}

TEST(Formats, OpusTakesItsBitRate) {
    // A minute of noise: the encoder spends what it is allowed.
    QByteArray noise(8000 * 60, '\0');
    QRandomGenerator random(7);
    for (char& b : noise) {
        b = static_cast<char>(random.bounded(256));
    }
    qsizetype previous = 0;
    for (int kbps : {16, 32, 64}) {
        SCOPED_TRACE(kbps);
        EncodeFormat f;
        f.codec = Codec::Opus;
        f.opusKbps = kbps;
        SoundEncoder encoder;
        QString error;
        ASSERT_TRUE(encoder.begin(f, &error)) << error.toStdString();
        ASSERT_TRUE(encoder.write(reinterpret_cast<const uint8_t*>(noise.constData()),
                                  static_cast<size_t>(noise.size())));
        const QByteArray file = encoder.finish(&error);
        // The expected size is the bit rate over the duration in bytes, e.g. 16 kbps gives 16000 *
        // 60 / 8 = 120000 bytes. Each file must fall within 20% of that and be larger than the
        // file at the previous rate; previous starts at 0, so the first rate only needs to be
        // nonzero.
        const double expected = kbps * 1000.0 * 60 / 8;
        EXPECT_GT(file.size(), expected * 0.8);
        EXPECT_LT(file.size(), expected * 1.2);
        EXPECT_GT(file.size(), previous);
        previous = file.size();
    }
}

// Writes that split a 16-bit sample, and writes longer than the encoder
// converts at a time: FLAC gives back every sample as it was.
TEST(Formats, SamplesStayWholeWhateverTheWritesTheyCameIn) {
    const struct {
        int bits;
        qsizetype samples;
        std::vector<qsizetype> writes;  // bytes of each write but the last, which takes the rest
    } cases[] = {{16, 4001, {3}}, {16, 20011, {3, 10001, 1, 1}}, {8, 20011, {1, 9000, 4096}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1-bit, %2 samples").arg(c.bits).arg(c.samples).toStdString());
        QByteArray pcm;
        for (qsizetype i = 0; i < c.samples; ++i) {
            // Steps of 977 modulo 65536 cover the whole signed range. For example, i = 1 gives 977
            // - 32768 = -31791.
            const auto v = static_cast<int16_t>((i * 977) % 65536 - 32768);
            if (c.bits == 8) {
                // The 8-bit sample is the high byte made unsigned: -31791 >> 8 is -125, plus 128
                // gives 3.
                pcm.append(static_cast<char>((v >> 8) + 128));
            } else {
                pcm.append(static_cast<char>(v & 0xff));
                pcm.append(static_cast<char>((v >> 8) & 0xff));
            }
        }
        EncodeFormat f;
        f.bits = c.bits;
        SoundEncoder encoder;
        QString error;
        ASSERT_TRUE(encoder.begin(f, &error)) << error.toStdString();
        const auto* p = reinterpret_cast<const uint8_t*>(pcm.constData());
        qsizetype at = 0;
        for (qsizetype bytes : c.writes) {
            ASSERT_TRUE(encoder.write(p + at, static_cast<size_t>(bytes)));
            at += bytes;
        }
        // The last write takes whatever the listed writes left, so every byte of pcm reaches the
        // encoder once.
        ASSERT_TRUE(encoder.write(p + at, static_cast<size_t>(pcm.size() - at)));
        QTemporaryDir dir;
        QFile out(dir.filePath("x.flac"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // The finished bytes are written to disk because the flac tool reads a file.
        out.write(encoder.finish(&error));
        out.close();
        EXPECT_EQ(
            decoded("flac", {"-d", "-s", "-c", "--force-raw-format", "--endian=little",
                             c.bits == 8 ? "--sign=unsigned" : "--sign=signed", out.fileName()}),
            pcm);
    }
}

// The library window's player reads FLAC and Opus recordings through
// libsndfile, at the recorder's own rate.
TEST(Formats, ThePlayerLoadsEncodedRecordings) {
    QTemporaryDir dir;
    QByteArray samples(8000 * 3, '\0');
    for (qsizetype i = 0; i < samples.size(); ++i) {
        // The signal is a square wave of ±60 around 128 that flips every 20 samples, plus i % 7 of
        // jitter. For example, i = 0 gives 68 and i = 20 gives 128 + 60 + 6 = 194.
        samples[i] = static_cast<char>(128 + 60 * ((i / 20) % 2 ? 1 : -1) + i % 7);
    }
    for (auto kind : {RecordingFormat::Kind::Flac, RecordingFormat::Kind::Opus}) {
        SCOPED_TRACE(static_cast<int>(kind));
        PcmRecording pcm;
        pcm.dir = dir.path();
        pcm.info.fileName = "20240517-140327" + RecordingFormat{kind}.suffix();
        pcm.info.date = "2024-05-17";
        pcm.info.time = "14:03:27";
        pcm.info.cancelSeconds = 1;
        pcm.info.format = RecordingFormat{kind};
        pcm.samples = samples;
        QString fileName;
        QString error;
        QString encodeError;
        // Both error outputs are checked. The write must succeed with no encoder error, and in an
        // empty directory it must keep the requested file name.
        ASSERT_TRUE(writeEncodedRecording(pcm, fileName, systemRandom(), &error, &encodeError))
            << error.toStdString();
        EXPECT_TRUE(encodeError.isEmpty()) << encodeError.toStdString();
        EXPECT_EQ(fileName, pcm.info.fileName);
        PcmSound sound;
        ASSERT_TRUE(LoadPcmSound(dir.filePath(fileName), sound, &error)) << error.toStdString();
        EXPECT_EQ(sound.sampleRate, 8000u);
        EXPECT_EQ(sound.channels, 1);
        if (kind == RecordingFormat::Kind::Flac) {
            // FLAC must load back byte for byte. Opus is only held to its length, within one 20 ms
            // frame.
            EXPECT_EQ(sound.data, samples);
        } else {
            EXPECT_NEAR(sound.frames(), samples.size(), 160);
        }
    }
}

// A run killed while its recording runs leaves a journal whose info names the
// format; the next start encodes it.
TEST(Formats, AJournalOfAnEncodedRecordingIsEncodedAtTheNextStart) {
    for (auto kind : {RecordingFormat::Kind::Flac, RecordingFormat::Kind::Opus}) {
        SCOPED_TRACE(static_cast<int>(kind));
        QByteArray samples;
        QTemporaryDir dir;
        {
            EncodedRig rig(kind);
            rig.c.thresholds.LCancel = 1;
            rig.c.thresholds.RStart = 40000;
            // Loud buffers every 50 ms up to 3200 ms leave the left recording still running, which
            // stands in for a kill before the recording ends.
            rig.feedRange(0, 3200, 50, 255);
            ASSERT_TRUE(rig.c.LeftRecording());
            // Every byte sent on the left is what recovery must hand back.
            samples = rig.joined(rig.sentL, 0, rig.sentL.size());
            // Killed: the controller never finishes; its journal moves on.
            const QStringList journals = journalsIn(rig.dir.path());
            ASSERT_EQ(journals.size(), 2);
            // Of the two journal files, the one ending in .info holds the format line. It must
            // contain "format=" followed by the format's name and a newline.
            QFile info(journals[0].endsWith(".info") ? journals[0] : journals[1]);
            ASSERT_TRUE(info.open(QIODevice::ReadOnly));
            const QByteArray text = info.readAll();
            EXPECT_TRUE(text.contains("format=" + RecordingFormat{kind}.name().toUtf8() + '\n'))
                << text.toStdString();
            // The journals are copied into a fresh directory while the controller is still
            // running, which is the state a kill would leave on disk.
            for (const QString& j : journals) {
                ASSERT_TRUE(QFile::copy(j, dir.filePath(QFileInfo(j).fileName())));
            }
        }
        Library library(dir.path());
        ASSERT_TRUE(library.LoadDatabase());
        // The random source returns 0. The test then requires no problems, one recording, no
        // journals left, and one library entry with the encoded name.
        const journal::Recovery r = journal::recover(library, [](int) { return 0; });
        EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join(' ').toStdString();
        EXPECT_EQ(r.recordings, 1);
        EXPECT_TRUE(journalsIn(dir.path()).isEmpty());
        const QString name = "20240517-140327" + RecordingFormat{kind}.suffix();
        ASSERT_EQ(library.entries().size(), 1u);
        EXPECT_EQ(library.entries()[0].text(LibraryEntry::FileName), name);
        EXPECT_EQ(library.entries()[0].text(LibraryEntry::Length),
                  ChannelController::elapsedText(static_cast<uint32_t>(samples.size() / 8000)));
        const QString path = dir.filePath(name);
        if (kind == RecordingFormat::Kind::Flac) {
            EXPECT_EQ(flacSamples(path), samples);
        } else {
            EXPECT_NEAR(opusSampleCount(path), samples.size(), 160);
        }
    }
}

// A sweep from 200 Hz to 3 kHz: no two stretches alike, so a decoded copy
// matches it at one offset only.
QByteArray sweep(const SampleFormat& sound, qsizetype count) {
    QByteArray pcm;
    double phase = 0;
    for (qsizetype i = 0; i < count; ++i) {
        // Phase advances by the instantaneous frequency over the rate, so the pitch rises linearly
        // from 200 Hz at i = 0 to just under 3000 Hz at the end, at half of full scale.
        phase += 2 * M_PI * (200.0 + 2800.0 * static_cast<double>(i) / count) / sound.rate;
        const double v = 0.5 * std::sin(phase);
        if (sound.bits == 8) {
            // 8-bit samples stay near 64..192 around 128. 16-bit samples are stored low byte
            // first.
            pcm.append(static_cast<char>(128 + std::lround(v * 127)));
        } else {
            const auto s = static_cast<int16_t>(std::lround(v * 32767));
            pcm.append(static_cast<char>(s & 0xff));
            pcm.append(static_cast<char>((s >> 8) & 0xff));
        }
    }
    return pcm;
}

std::vector<double> asSamples(const QByteArray& pcm, int bits) {
    std::vector<double> out;
    const auto* p = reinterpret_cast<const uint8_t*>(pcm.constData());
    for (qsizetype i = 0; i < pcm.size(); i += bits / 8) {
        // 8-bit samples are centred and multiplied by 256 to reach the 16-bit scale, e.g. byte 192
        // becomes 64 * 256 = 16384. A 16-bit sample combines its low and high byte and is read
        // through int16_t so its sign is kept.
        out.push_back(bits == 8 ? (p[i] - 128) * 256.0
                                : static_cast<int16_t>(p[i] | p[i + 1] << 8));
    }
    return out;
}

// The offset of `decoded` against `original` (within +-`range`) where they
// correlate best, and their correlation there (1: the same shape).
std::pair<int, double> bestOffset(const std::vector<double>& original,
                                  const std::vector<double>& decoded, int range) {
    // Correlation starts at -1, its lowest normalized value, so the first lag that scores higher
    // replaces it.
    std::pair<int, double> best{0, -1};
    for (int lag = -range; lag <= range; ++lag) {
        double both = 0;
        double a = 0;
        double b = 0;
        // The index runs from range to range before the end, so decoded[i + lag] stays inside the
        // vector for every lag, given decoded is as long as original. The caller asserts that
        // before calling.
        for (size_t i = static_cast<size_t>(range); i + range < original.size(); ++i) {
            const double d = decoded[i + lag];
            both += original[i] * d;
            a += original[i] * original[i];
            b += d * d;
        }
        // The floor of 1.0 keeps the division finite when either side is silent, giving a
        // correlation of 0.
        const double correlation = both / std::sqrt(std::max(a * b, 1.0));
        if (correlation > best.second) {
            best = {lag, correlation};
        }
    }
    return best;
}

// Every rate and size the recorder writes, and lengths that end inside a
// packet (of the program's length, and of the longest the encoder makes):
// the reference decoder gives back exactly the samples written, in place
// (the header's pre-skip is the encoder's delay), and the player reads as
// many at the recording's own rate.
TEST(Formats, OpusDecodesToExactlyTheSamplesWrittenInPlace) {
    const struct {
        SampleFormat sound;
        qsizetype count;
        int packetMs;
    } cases[] = {{{8000, 8}, 8000 * 2 + 37, OggOpusEncoder::kPacketMs},
                 {{8000, 16}, 8000 + 160, OggOpusEncoder::kPacketMs},
                 {{16000, 16}, 16000 * 2 + 1, OggOpusEncoder::kPacketMs},
                 {{48000, 16}, 48000 + 959, OggOpusEncoder::kPacketMs},
                 {{8000, 8}, 8000 * 2 + 37, 60},
                 {{48000, 16}, 48000 + 2881, 60}};
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 Hz %2-bit, %3 samples, %4 ms packets")
                         .arg(c.sound.rate)
                         .arg(c.sound.bits)
                         .arg(c.count)
                         .arg(c.packetMs)
                         .toStdString());
        const QByteArray pcm = sweep(c.sound, c.count);
        SoundEncoder encoder;
        QString error;
        EncodeFormat format = RecordingFormat{RecordingFormat::Kind::Opus}.encodeFormat(c.sound);
        format.opusPacketMs = c.packetMs;
        ASSERT_TRUE(encoder.begin(format, &error)) << error.toStdString();
        const auto* p = reinterpret_cast<const uint8_t*>(pcm.constData());
        // Half the bytes plus one splits inside a packet. For 16-bit samples it also splits a
        // sample: 8160 samples make 16320 bytes, and 8161 is odd.
        const size_t half = static_cast<size_t>(pcm.size() / 2 + 1);  // split inside a packet
        ASSERT_TRUE(encoder.write(p, half));
        ASSERT_TRUE(encoder.write(p + half, static_cast<size_t>(pcm.size()) - half));
        const QString path = dir.filePath(
            QStringLiteral("%1-%2-%3.opus").arg(c.sound.rate).arg(c.sound.bits).arg(c.packetMs));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_GT(out.write(encoder.finish(&error)), 0) << error.toStdString();
        out.close();

        // --no-dither keeps the decoded values deterministic, and decoding at the recording's own
        // rate means no resampling; opusdec's output is 16-bit.
        const std::vector<double> decodedBack = asSamples(
            decoded("opusdec",
                    {"--quiet", "--no-dither", "--rate", QString::number(c.sound.rate), path, "-"}),
            16);
        // The decoder must return exactly as many samples as were written, no padding and no loss.
        ASSERT_EQ(static_cast<qsizetype>(decodedBack.size()), c.count);
        // A header whose pre-skip missed the encoder's delay would shift
        // the sound by 2.5 ms or more.
        const auto [offset, correlation] =
            bestOffset(asSamples(pcm, c.sound.bits), decodedBack, c.sound.rate / 100);
        // rate / 4000 is 2 samples at 8000 Hz and 12 at 48000 Hz. A 2.5 ms shift would be 20
        // samples at 8000 Hz, far outside.
        EXPECT_LE(std::abs(offset), c.sound.rate / 4000) << "within a quarter of a millisecond";
        EXPECT_GT(correlation, 0.6) << "the sweep comes through";

        PcmSound sound;
        ASSERT_TRUE(LoadPcmSound(path, sound, &error)) << error.toStdString();
        EXPECT_EQ(sound.sampleRate, static_cast<uint32_t>(c.sound.rate));
        // The player may differ by up to 20 ms of frames, i.e. rate / 50.
        EXPECT_NEAR(sound.frames(), c.count, c.sound.rate / 50);

        QProcess info;
        info.start("opusinfo", {path});
        ASSERT_TRUE(info.waitForFinished(30000));
        const QString said = info.readAllStandardOutput() + info.readAllStandardError();
        EXPECT_EQ(info.exitCode(), 0) << said.toStdString();
        // opusinfo must exit 0, and its combined output must have no WARNING or ERROR lines.
        EXPECT_FALSE(said.contains("WARNING") || said.contains("ERROR")) << said.toStdString();
    }
}

TEST(Formats, OpusRefusesARateOrPacketLengthItCannotCode) {
    const struct {
        int rate;
        int packetMs;
    } cases[] = {{44100, OggOpusEncoder::kPacketMs}, {8000, 30}, {48000, 80}, {16000, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 Hz, %2 ms").arg(c.rate).arg(c.packetMs).toStdString());
        EncodeFormat f;
        f.codec = Codec::Opus;
        f.sampleRate = c.rate;
        f.opusPacketMs = c.packetMs;
        SoundEncoder encoder;
        QString error;
        EXPECT_FALSE(encoder.begin(f, &error));
        EXPECT_FALSE(error.isEmpty());
        const uint8_t byte = 128;
        EXPECT_FALSE(encoder.write(&byte, 1));
    }
}

// One 62.5 ms buffer of 16-bit samples at 16 kHz: small quiet values that
// differ from buffer to buffer, and one sample of `peak` when it is not 0.
QByteArray wideBuffer(int16_t peak, int sequence) {
    QByteArray b;
    for (int i = 0; i < 1000; ++i) {
        // The quiet values run from -100 to 99 and shift with each sequence number. For example,
        // sequence 2 at i = 0 gives -98. The peak's place, (sequence * 13) % 1000, also moves
        // between buffers.
        int16_t v = static_cast<int16_t>((i * 7 + sequence) % 200 - 100);
        if (peak != 0 && i == (sequence * 13) % 1000) {
            v = peak;
        }
        b.append(static_cast<char>(v & 0xFF));
        b.append(static_cast<char>((v >> 8) & 0xFF));
    }
    return b;
}

constexpr SampleFormat kWide{16000, 16};

// Quiet for a second, loud for two, then quiet until the recording ends;
// returns what the recording must hold: half a second of pre-roll, the
// loud start buffer, up to the finishing buffer excluded.
QByteArray recordWide(RecordingRig& rig) {
    // At 16000 samples per second, each buffer of 1000 samples (2000 bytes) lasts 62.5 ms.
    rig.c.setSound(kWide);
    rig.c.setPreRollMs(500);
    rig.c.thresholds.LStart = 20000;
    rig.c.thresholds.LStop = 2000;
    rig.c.thresholds.LBreak = 1;
    rig.c.thresholds.LCancel = 1;
    rig.c.thresholds.RStart = 40000;
    QByteArray sent;
    qsizetype start = -1;
    // The loop runs until the recording has both started and ended, capped at 80 buffers, or 5 s.
    // Buffers 16 to 47 are loud: 32 buffers, 2 s starting at 1000 ms.
    for (int i = 0; i < 80 && (start < 0 || rig.c.LeftRecording()); ++i) {
        const bool loud = i >= 16 && i < 48;
        // i * 625 / 10 is the buffer's start in milliseconds, e.g. i = 16 gives 1000.
        rig.clock.now = static_cast<uint32_t>(i * 625 / 10);
        const QByteArray b = wideBuffer(loud ? 25600 : 0, i);
        if (loud && start < 0) {
            start = sent.size();
        }
        const bool wasRecording = rig.c.LeftRecording();
        // The same buffer is passed for both channels; only the left one can start.
        rig.c.Audio1Record(reinterpret_cast<const uint8_t*>(b.constData()),
                           reinterpret_cast<const uint8_t*>(b.constData()),
                           static_cast<uint16_t>(b.size()));
        if (wasRecording && !rig.c.LeftRecording()) {
            // 500 ms of pre-roll at 16 samples per ms and 2 bytes each is 16000 bytes before the
            // first loud buffer. The finishing buffer is left out because this return comes before
            // the append.
            return sent.mid(start - 16000);
        }
        sent.append(b);
    }
    ADD_FAILURE() << "the recording did not end";
    return {};
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    // A file that cannot be opened reads as empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

uint32_t le32At(const QByteArray& b, int at) {
    uint32_t v = 0;
    // Bytes are combined from the highest down, reading a little-endian value; for example, 80 3E
    // 00 00 gives 0x3E80, which is 16000.
    for (int i = 3; i >= 0; --i) {
        v = (v << 8) | static_cast<uint8_t>(b[at + i]);
    }
    return v;
}

TEST(Wideband, SixteenBitRecordingsHoldTheirSamplesAndPreRollAsWavAndFlac) {
    RecordingRig wavRun;
    const QByteArray samples = recordWide(wavRun);
    ASSERT_EQ(samples.size() % 2, 0);
    ASSERT_EQ(wavRun.sink.entries.size(), 1u);
    const QByteArray wav = wavRun.fileBytes(wavRun.sink.entries[0].fileName);
    // The WAV file must be exactly the header for these bytes and format followed by the samples.
    EXPECT_EQ(wav, wavHeader(static_cast<uint32_t>(samples.size()), kWide) + samples);
    // Offset 24 holds the sample rate, 28 the byte rate (16000 * 2 bytes = 32000) and 34 the bits
    // per sample.
    EXPECT_EQ(le32At(wav, 24), 16000u);
    EXPECT_EQ(le32At(wav, 28), 32000u);
    EXPECT_EQ(wav[34], 16);
    // The time shown last (ticks, whatever the format): 3.47 s recorded,
    // last shown at 2.5 s.
    EXPECT_EQ(wavRun.sink.entries[0].length, "00:00:02");

    EncodedRig flacRun(RecordingFormat::Kind::Flac);
    // The FLAC run must record the same bytes as the WAV run before encoding changes anything.
    EXPECT_EQ(recordWide(flacRun), samples);
    flacRun.encoder.drain();
    ASSERT_EQ(flacRun.sink.entries.size(), 1u);
    const QString flac = flacRun.dir.filePath(flacRun.sink.entries[0].fileName);
    EXPECT_EQ(decoded("flac", {"-d", "-s", "-c", "--force-raw-format", "--endian=little",
                               "--sign=signed", flac}),
              samples)
        << "byte for byte";
    PcmSound sound;
    QString error;
    ASSERT_TRUE(LoadPcmSound(flac, sound, &error)) << error.toStdString();
    EXPECT_EQ(sound.sampleRate, 16000u) << "plays at its own rate";
    EXPECT_EQ(sound.bitsPerSample, 16);
    EXPECT_EQ(sound.data, samples);
}

TEST(Wideband, AKilledSixteenBitRecordingIsRecoveredWithItsRateAndWholeSamples) {
    QTemporaryDir dir;
    QByteArray samples;
    {
        RecordingRig rig;
        rig.c.setSound(kWide);
        rig.c.thresholds.LStart = 20000;
        rig.c.thresholds.LCancel = 1;
        rig.c.thresholds.RStart = 40000;
        // Forty buffers of 62.5 ms make 2.5 s, or 80000 bytes, all loud so all of it is recorded.
        for (int i = 0; i < 40; ++i) {  // 2.5 s, all of it recorded
            rig.clock.now = static_cast<uint32_t>(i * 625 / 10);
            const QByteArray b = wideBuffer(25600, i);
            samples.append(b);
            rig.c.Audio1Record(reinterpret_cast<const uint8_t*>(b.constData()),
                               reinterpret_cast<const uint8_t*>(b.constData()),
                               static_cast<uint16_t>(b.size()));
        }
        ASSERT_TRUE(rig.c.LeftRecording());
        const QStringList journals = journalsIn(rig.dir.path());
        ASSERT_EQ(journals.size(), 2);
        for (const QString& j : journals) {
            QByteArray bytes = readAll(j);
            if (!j.endsWith(".info")) {
                // One extra byte makes the sample journal's length odd. Recovery must drop that
                // half sample, so the file equals the header plus the whole samples that were
                // sent.
                bytes.append('\x7f');  // a kill in the middle of a sample
            }
            QFile out(dir.filePath(QFileInfo(j).fileName()));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(bytes);
        }
    }
    Library library(dir.path());
    ASSERT_TRUE(library.LoadDatabase());
    const journal::Recovery r = journal::recover(library, [](int) { return 0; });
    EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join(' ').toStdString();
    ASSERT_EQ(r.recordings, 1);
    ASSERT_EQ(library.entries().size(), 1u);
    // 2.5 s is shown in whole seconds, so 00:00:02.
    EXPECT_EQ(library.entries()[0].text(LibraryEntry::Length), "00:00:02");
    const QString name = library.entries()[0].text(LibraryEntry::FileName);
    EXPECT_EQ(readAll(dir.filePath(name)),
              wavHeader(static_cast<uint32_t>(samples.size()), kWide) + samples);
}

}  // namespace
