/*
 * Plays a PCM sound file on a winmm wave-out device, queuing the whole remaining sound as one
 * buffer. open loads the file and opens the device with a callback function. play queues from the
 * saved frame, while pause, resume and stop act on the running play. The position is the start
 * frame plus the device's sample counter. Completion arrives on winmm's thread in waveOutProc and
 * is posted to mainContext_, and a per-play generation number lets notices from an earlier play be
 * ignored.
 */
#include "audio/platform/winmm/WinmmPlayback.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>

#include "audio/platform/winmm/WinmmWave.h"

// Last: winmm's macros share the wave enums' names (and values).
#include <windows.h>
// After windows.h, which it needs.
#include <mmsystem.h>

namespace {

HWAVEOUT waveOut(void* handle) {
    return static_cast<HWAVEOUT>(handle);
}

// Uses the code's system text, or the bare number when that text is empty, as in "waveOutOpen:
// <text>".
QString winmmError(const char* what, MMRESULT r) {
    const std::string text = wave::winmm::systemErrorText(r, false);
    return QStringLiteral("%1: %2").arg(
        QString::fromUtf8(what), text.empty() ? QString::number(r) : QString::fromStdString(text));
}

// Only WOM_DONE is handled; the header's dwUser carries the generation number that play stored.
void CALLBACK waveOutProc(HWAVEOUT, UINT msg, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR) {
    if (msg == WOM_DONE) {
        const auto* hdr = reinterpret_cast<const WAVEHDR*>(param1);
        reinterpret_cast<WinmmPlayback*>(instance)->onDone(hdr->dwUser);
    }
}

}  // namespace

struct WinmmPlayback::Buffer {
    WAVEHDR hdr{};
};

// Lambdas posted to mainContext_ run on the thread that owns it, the thread that built this
// object.
WinmmPlayback::WinmmPlayback(int device)
    : device_(device), mainContext_(std::make_unique<QObject>()) {}

WinmmPlayback::~WinmmPlayback() {
    close();
}

bool WinmmPlayback::open(const QString& path) {
    // Closing first keeps one open device at a time. On a failed load or open, handle_ stays null
    // and error_ explains why.
    close();
    error_.clear();
    PcmSound sound;
    if (!LoadPcmSound(path, sound, &error_)) {
        return false;
    }
    WAVEFORMATEX wfx{};
    wfx.wFormatTag = WAVE_FORMAT_PCM;
    wfx.nChannels = sound.channels;
    wfx.nSamplesPerSec = sound.sampleRate;
    wfx.wBitsPerSample = sound.bitsPerSample;
    // Block align is the frame size, and the byte rate follows from it: 16-bit stereo at 8000 Hz
    // is 4 bytes a frame and 32000 bytes a second.
    wfx.nBlockAlign = static_cast<WORD>(sound.frameBytes());
    wfx.nAvgBytesPerSec = sound.sampleRate * wfx.nBlockAlign;
    // A negative device number selects WAVE_MAPPER.
    const UINT id = device_ < 0 ? WAVE_MAPPER : static_cast<UINT>(device_);
    HWAVEOUT h = nullptr;
    const MMRESULT r = waveOutOpen(&h, id, &wfx, reinterpret_cast<DWORD_PTR>(&waveOutProc),
                                   reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION);
    if (r != MMSYSERR_NOERROR) {
        error_ = winmmError("waveOutOpen", r);
        return false;
    }
    handle_ = h;
    sound_ = std::move(sound);
    playedFrames_ = 0;
    return true;
}

bool WinmmPlayback::play() {
    if (!handle_) {
        error_ = QCoreApplication::translate("SoundFile", "没有打开的文件");
        return false;
    }
    // play during a running play only resumes it if paused; it does not restart.
    if (running_) {
        return resume();
    }
    int64_t start = playedFrames_;
    if (start >= sound_.frames()) {
        start = 0;  // played to the end before: from the top
    }
    // A reset with nothing queued sets the device's position counter to 0.
    waveOutReset(waveOut(handle_));
    buffer_ = std::make_unique<Buffer>();
    const int64_t offset = start * sound_.frameBytes();
    // The header points into sound_.data without a copy, so sound_ must stay unchanged while it is
    // queued. close clears it only after stop.
    buffer_->hdr.lpData = const_cast<char*>(sound_.data.constData() + offset);
    buffer_->hdr.dwBufferLength = static_cast<DWORD>(sound_.data.size() - offset);
    // Each play gets a new number, so the end notice of an earlier buffer is dropped in onDone.
    buffer_->hdr.dwUser = ++generation_;
    MMRESULT r = waveOutPrepareHeader(waveOut(handle_), &buffer_->hdr, sizeof(WAVEHDR));
    if (r == MMSYSERR_NOERROR) {
        r = waveOutWrite(waveOut(handle_), &buffer_->hdr, sizeof(WAVEHDR));
    }
    if (r != MMSYSERR_NOERROR) {
        error_ = winmmError("waveOutWrite", r);
        // On a failed prepare or write the header is unprepared and dropped, and the play never
        // starts.
        waveOutUnprepareHeader(waveOut(handle_), &buffer_->hdr, sizeof(WAVEHDR));
        buffer_.reset();
        return false;
    }
    // The device counter starts from 0 after the reset, so startFrame_ is added back to it to get
    // the sound position.
    startFrame_ = start;
    playedFrames_ = start;
    running_ = true;
    paused_ = false;
    return true;
}

void WinmmPlayback::onDone(uint64_t generation) {
    // On winmm's thread: no winmm call here, only the post.
    QMetaObject::invokeMethod(
        mainContext_.get(),
        [this, generation] {
            if (generation != generation_) {
                return;  // an older play
            }
            // stop has already finished the play, so a notice after a stop only raises onNotify.
            if (running_) {
                finish(true);
            }
            if (onNotify) {
                onNotify();
            }
        },
        Qt::QueuedConnection);
}

void WinmmPlayback::stop() {
    if (running_) {
        // The position is read before finish resets the device and clears its counter, and it is
        // capped at the sound's length.
        playedFrames_ = std::min(startFrame_ + deviceFrames(), sound_.frames());
        finish(false);
    }
}

bool WinmmPlayback::pause() {
    if (!running_) {
        return false;
    }
    // Pauses only once, and saves the position so position() reports it while paused. The result
    // is the paused state, false if the pause call failed.
    if (!paused_ && waveOutPause(waveOut(handle_)) == MMSYSERR_NOERROR) {
        paused_ = true;
        playedFrames_ = std::min(startFrame_ + deviceFrames(), sound_.frames());
    }
    return paused_;
}

bool WinmmPlayback::resume() {
    if (!running_) {
        return false;
    }
    // Returns true when playing, including when the play was not paused.
    if (paused_ && waveOutRestart(waveOut(handle_)) == MMSYSERR_NOERROR) {
        paused_ = false;
    }
    return !paused_;
}

void WinmmPlayback::close() {
    // The device is stopped and closed before sound_, which its buffer points into, is cleared.
    stop();
    if (handle_) {
        waveOutClose(waveOut(handle_));
        handle_ = nullptr;
    }
    sound_ = PcmSound{};
    playedFrames_ = 0;
}

int64_t WinmmPlayback::position() const {
    if (running_ && !paused_) {
        // While the device runs, the position is read live; otherwise the saved frame is used.
        return sound_.framesToMs(std::min(startFrame_ + deviceFrames(), sound_.frames()));
    }
    return sound_.framesToMs(playedFrames_);
}

int64_t WinmmPlayback::length() const {
    return sound_.framesToMs(sound_.frames());
}

int64_t WinmmPlayback::deviceFrames() const {
    MMTIME t{};
    t.wType = TIME_SAMPLES;
    // Asks for samples, but a driver may answer in bytes; any other format, or a failed query,
    // counts as 0.
    if (!handle_ || waveOutGetPosition(waveOut(handle_), &t, sizeof(t)) != MMSYSERR_NOERROR) {
        return 0;
    }
    if (t.wType == TIME_BYTES) {
        // Bytes become frames by the frame size: 8000 bytes at 2 bytes a frame is 4000 frames.
        return sound_.frameBytes() ? t.u.cb / sound_.frameBytes() : 0;
    }
    return t.wType == TIME_SAMPLES ? static_cast<int64_t>(t.u.sample) : 0;
}

// Ends the current play: the device lets go of the buffer (its end message,
// posted with this play's number, still raises onNotify).
void WinmmPlayback::finish(bool reachedEnd) {
    running_ = false;
    paused_ = false;
    // At the end the device has already returned the buffer, so it is reset only when stopping
    // early.
    if (reachedEnd) {
        playedFrames_ = sound_.frames();
    } else {
        waveOutReset(waveOut(handle_));
    }
    if (buffer_) {
        // After a reset the header is done at once on Windows; wait for it briefly
        // where a driver is slower.
        for (int i = 0; i < 200 && !(buffer_->hdr.dwFlags & WHDR_DONE); ++i) {
            Sleep(5);
        }
        waveOutUnprepareHeader(waveOut(handle_), &buffer_->hdr, sizeof(WAVEHDR));
        buffer_.reset();
    }
}
