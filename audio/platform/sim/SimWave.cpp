/*
 * Simulates wave-in capture for tests. Sample sources supply the bytes: silence, a WAV file
 * converted to 8 bits, or a wrapper that reads another source ahead in whole blocks. SimWaveSystem
 * holds the devices, counts each call by kind in enter() and fails chosen ones, and keeps at most
 * one device open. SimWaveIn queues headers under mutex_ and fills the oldest through fillFront.
 * This happens at once on start and addBuffer (OnDemand), from a pacer thread timed by the byte
 * rate (Paced), or when the test calls deliverNext (Manual). When the source runs dry, the system
 * posts onExhausted to the event loop.
 */
#include "audio/platform/sim/SimWave.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstring>

namespace wave::sim {

// ---- sources ---------------------------------------------------------------

MMResult SilenceSource::begin(const WaveFormat& format) {
    // 8-bit PCM is unsigned, so its silence is the midpoint 128; 16-bit is signed, so its silence
    // is 0.
    value_ = format.bitsPerSample == 8 ? 128 : 0;
    return MMSYSERR_NOERROR;
}

size_t SilenceSource::read(uint8_t* dst, size_t bytes) {
    std::memset(dst, value_, bytes);
    return bytes;
}

std::unique_ptr<WavFileSource> WavFileSource::open(const QString& path, QString& error) {
    auto source = std::make_unique<WavFileSource>();
    if (!source->reader_.open(path)) {
        error = source->reader_.error();
        return nullptr;
    }
    // A file that opens can still fail with the text from checkRecorderInput.
    error = source->reader_.checkRecorderInput();
    if (!error.isEmpty()) {
        return nullptr;
    }
    return source;
}

MMResult WavFileSource::begin(const WaveFormat& format) {
    // The recorder runs 8 bits at the file's rate; mono and stereo convert.
    if (format.bitsPerSample != 8 || format.samplesPerSec != info().sampleRate ||
        (format.channels != 1 && format.channels != 2)) {
        return WAVERR_BADFORMAT;
    }
    outChannels_ = format.channels;
    return MMSYSERR_NOERROR;
}

size_t WavFileSource::read(uint8_t* dst, size_t bytes) {
    const size_t inChannels = info().channels;
    const size_t inWidth = info().bitsPerSample / 8;
    // Output is 8 bits, so one byte per output channel.
    const size_t frames = bytes / outChannels_;
    if (inWidth == 1 && inChannels == outChannels_) {
        // The file's bytes are already the capture bytes.
        const qint64 got = reader_.read(dst, static_cast<qint64>(frames * outChannels_));
        // Rounded down to whole frames: a stereo read that gets 5 bytes reports 4.
        return got > 0 ? static_cast<size_t>(got) / outChannels_ * outChannels_ : 0;
    }
    raw_.resize(frames * inChannels * inWidth);
    const qint64 got = reader_.read(raw_.data(), static_cast<qint64>(raw_.size()));
    // A trailing partial input frame is dropped.
    const size_t framesRead = static_cast<size_t>(got) / (inChannels * inWidth);
    std::array<int, 2> s{};
    for (size_t f = 0; f < framesRead; ++f) {
        for (size_t c = 0; c < inChannels; ++c) {
            const uint8_t* p = raw_.data() + (f * inChannels + c) * inWidth;
            if (inWidth == 1) {
                s[c] = p[0];
            } else {
                // Signed 16-bit to unsigned 8-bit: keep the high byte.
                const auto v = static_cast<int16_t>(p[0] | p[1] << 8);
                // Example: 0x1234 (4660) gives 18 + 128 = 146, and -32768 gives 0.
                s[c] = (v >> 8) + 128;
            }
        }
        if (inChannels == 1) {
            s[1] = s[0];
        }
        if (outChannels_ == 1) {
            // Stereo to mono averages the two channels: 100 and 200 give 150.
            dst[f] = static_cast<uint8_t>(inChannels == 1 ? s[0] : (s[0] + s[1]) / 2);
        } else {
            dst[2 * f] = static_cast<uint8_t>(s[0]);
            dst[2 * f + 1] = static_cast<uint8_t>(s[1]);
        }
    }
    return framesRead * outChannels_;
}

ReadAheadSource::ReadAheadSource(std::shared_ptr<SampleSource> inner, size_t blockBytes)
    : inner_(std::move(inner)), blockBytes_(std::max<size_t>(blockBytes, 1)) {}

MMResult ReadAheadSource::begin(const WaveFormat& format) {
    // A block is a whole number of frames, so every piece handed out is too.
    const size_t frame = std::max<size_t>(format.blockAlign, 1);
    // Example: blockBytes 1000 and blockAlign 4 give 1000 bytes; blockBytes 3 and blockAlign 4
    // give 4 bytes.
    block_.resize(std::max(blockBytes_ / frame, size_t{1}) * frame);
    return inner_->begin(format);
}

size_t ReadAheadSource::read(uint8_t* dst, size_t bytes) {
    size_t done = 0;
    // Refills the block with one inner read whenever it is used up, so a short result comes only
    // when the inner source returns 0; before begin() the block is empty and nothing is read.
    while (done < bytes) {
        if (pos_ == end_) {
            pos_ = 0;
            end_ = block_.empty() ? 0 : inner_->read(block_.data(), block_.size());
            if (end_ == 0) {
                break;
            }
        }
        const size_t n = std::min(bytes - done, end_ - pos_);
        std::memcpy(dst + done, block_.data() + pos_, n);
        pos_ += n;
        done += n;
    }
    return done;
}

// ---- device ----------------------------------------------------------------

SimWaveIn::SimWaveIn(SimWaveSystem& system, std::shared_ptr<SampleSource> source,
                     const WaveFormat& format, WaveInCallback callback, void* instance)
    : system_(system),
      source_(std::move(source)),
      format_(format),
      callback_(callback),
      instance_(instance) {}

SimWaveIn::~SimWaveIn() {
    // The pacer is joined before the system drops its pointer to this device, so no pace()
    // outlives it.
    stopPacer();
    system_.closed(this);
}

MMResult SimWaveIn::prepareHeader(WaveHeader* header) {
    if (MMResult r = system_.enter(SimWaveSystem::Call::Prepare)) {
        return r;
    }
    header->flags = WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMResult SimWaveIn::unprepareHeader(WaveHeader* header) {
    if (MMResult r = system_.enter(SimWaveSystem::Call::Unprepare)) {
        return r;
    }
    return markUnprepared(header);
}

MMResult SimWaveIn::addBuffer(WaveHeader* header) {
    if (MMResult r = system_.enter(SimWaveSystem::Call::AddBuffer)) {
        return r;
    }
    {
        std::lock_guard lock(mutex_);
        // A header that markQueued refuses is not queued, and its code is returned.
        if (MMResult r = markQueued(header)) {
            return r;
        }
        queue_.push_back(header);
    }
    if (started_ && system_.delivery() == SimWaveSystem::Delivery::OnDemand) {
        // In OnDemand mode, a buffer added after start is filled at once, rounded down to whole
        // frames.
        fillFront(UINT32_MAX);
    }
    return MMSYSERR_NOERROR;
}

MMResult SimWaveIn::start() {
    if (MMResult r = system_.enter(SimWaveSystem::Call::Start)) {
        return r;
    }
    if (started_) {
        return MMSYSERR_NOERROR;
    }
    started_ = true;
    switch (system_.delivery()) {
        case SimWaveSystem::Delivery::OnDemand:
            // Fills headers until the queue is empty or the source has ended.
            while (fillFront(UINT32_MAX)) {
            }
            break;
        case SimWaveSystem::Delivery::Paced:
            // An earlier stopPacer left stopping_ true; without clearing it, the new pacer would
            // exit at once.
            stopping_ = false;
            pacer_ = std::thread([this] { pace(); });
            break;
        case SimWaveSystem::Delivery::Manual:
            break;
    }
    return MMSYSERR_NOERROR;
}

MMResult SimWaveIn::reset() {
    if (MMResult r = system_.enter(SimWaveSystem::Call::Reset)) {
        return r;
    }
    // The pacer is stopped before headers are handed back, so it cannot fill one at the same time.
    stopPacer();
    started_ = false;
    std::deque<WaveHeader*> back;
    {
        std::lock_guard lock(mutex_);
        // Headers go back in queue order with 0 bytes, and callbacks run outside the lock.
        back.swap(queue_);
    }
    for (WaveHeader* h : back) {
        markDone(h, 0);
        callback_(this, WIM_DATA, instance_, h);
    }
    return MMSYSERR_NOERROR;
}

void SimWaveIn::noteOverrun(uint32_t lostMs) {
    OverrunNote note;
    note.whenMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
    note.lostMs = lostMs;
    std::lock_guard lock(noteMutex_);
    overrun_ = note;
}

OverrunNote SimWaveIn::lastOverrun() const {
    std::lock_guard lock(noteMutex_);
    return overrun_;
}

MMResult SimWaveIn::close() {
    if (MMResult r = system_.enter(SimWaveSystem::Call::Close)) {
        return r;
    }
    // Refuses while headers are still queued; reset() returns them first.
    if (queued() != 0) {
        return WAVERR_STILLPLAYING;
    }
    stopPacer();
    callback_(this, WIM_CLOSE, instance_, nullptr);
    return MMSYSERR_NOERROR;
}

std::string SimWaveIn::failureText() const {
    std::lock_guard lock(mutex_);
    return failure_;
}

bool SimWaveIn::deliverNext(uint32_t maxBytes) {
    // Used in Manual mode: false before start, or when the queue is empty, the source has ended or
    // the device has failed.
    return started_ && fillFront(maxBytes);
}

void SimWaveIn::fail(const std::string& why) {
    {
        std::lock_guard lock(mutex_);
        failure_ = why;
    }
    // failure_ is stored before failed_ is set, and WIM_ERROR is sent outside the lock; fillFront
    // stops filling after this.
    failed_ = true;
    callback_(this, WIM_ERROR, instance_, nullptr);
}

size_t SimWaveIn::queued() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

std::vector<WaveHeader*> SimWaveIn::queuedHeaders() const {
    std::lock_guard lock(mutex_);
    return {queue_.begin(), queue_.end()};
}

bool SimWaveIn::fillFront(uint32_t maxBytes) {
    if (exhausted_ || failed_) {
        return false;
    }
    WaveHeader* h = nullptr;
    bool ended = false;
    {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) {
            return false;
        }
        h = queue_.front();
        const uint32_t block = std::max<uint32_t>(format_.blockAlign, 1);
        // A test asking for a byte count gets exactly that, odd or not.
        uint32_t want = std::min(h->bufferLength, maxBytes);
        if (maxBytes == UINT32_MAX) {
            // Example: bufferLength 1001 and blockAlign 4 give 1000 bytes.
            want = want / block * block;
        }
        // An empty request (a test asking for 0 bytes) reports an empty buffer.
        const size_t got = want == 0 ? 0 : source_->read(h->data, want);
        // A nonempty request that reads nothing marks the source ended and leaves the header
        // queued.
        if (got == 0 && want != 0) {
            exhausted_ = true;
            ended = true;
        } else {
            queue_.pop_front();
            markDone(h, static_cast<uint32_t>(got));
            // frames_ counts whole frames delivered; a partial frame adds nothing.
            system_.frames_ += got / block;
        }
    }
    if (ended) {
        system_.reportExhausted();
        return false;
    }
    callback_(this, WIM_DATA, instance_, h);
    return true;
}

void SimWaveIn::pace() {
    using clock = std::chrono::steady_clock;
    const uint32_t rate = std::max<uint32_t>(format_.avgBytesPerSec, 1);
    auto next = clock::now();
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        const uint32_t bytes =
            queue_.empty() ? format_.avgBytesPerSec / 16 : queue_.front()->bufferLength;
        // next advances from the previous deadline, not from now, so late wake-ups do not add up
        // to drift.
        next += std::chrono::microseconds(uint64_t{bytes} * 1000000 / rate);
        wake_.wait_until(lock, next, [this] { return stopping_; });
        if (stopping_) {
            break;
        }
        if (queue_.empty()) {
            ++overruns_;  // sound lost: no slot to fill
            // Example: 22050 bytes/s gives 1378 bytes a tick and 62 ms lost.
            noteOverrun(bytes * 1000 / format_.avgBytesPerSec);
            lock.unlock();
            callback_(this, WIM_OVERRUN, instance_, nullptr);
            lock.lock();
            continue;
        }
        // fillFront takes mutex_ itself, and its callback may call addBuffer, so the lock is
        // released around it.
        lock.unlock();
        const bool more = fillFront(UINT32_MAX);
        lock.lock();
        // Stops for good only when the source ended or the device failed.
        if (!more && (exhausted_ || failed_)) {
            break;
        }
    }
}

void SimWaveIn::stopPacer() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock so that the pacer's wait predicate cannot miss it; calling this
        // without a running pacer only sets the flag.
        stopping_ = true;
    }
    wake_.notify_all();
    if (pacer_.joinable()) {
        pacer_.join();
    }
}

// ---- system ----------------------------------------------------------------

SimWaveSystem::SimWaveSystem() : SimWaveSystem({SimDevice{"模拟录音设备", nullptr}}) {}

SimWaveSystem::SimWaveSystem(std::vector<SimDevice> devices, Delivery delivery)
    : devices_(std::move(devices)), delivery_(delivery), context_(std::make_unique<QObject>()) {}

SimWaveSystem::~SimWaveSystem() = default;

void SimWaveSystem::failCall(Call call, MMResult code, int nth) {
    // nth counts from the calls of this kind made so far.
    failures_.push_back({call, calls(call) + nth, code});
}

void SimWaveSystem::clearFailures() {
    failures_.clear();
}

MMResult SimWaveSystem::enter(Call call) {
    // Every call is counted, even one that fails; a matching failure is used up once.
    const int n = ++calls_[static_cast<int>(call)];
    for (auto it = failures_.begin(); it != failures_.end(); ++it) {
        if (it->call == call && it->atCall == n) {
            const MMResult code = it->code;
            failures_.erase(it);
            return code;
        }
    }
    return MMSYSERR_NOERROR;
}

MMResult SimWaveSystem::waveInCaps(unsigned id, std::string& name) {
    if (id >= devices_.size()) {
        return MMSYSERR_BADDEVICEID;
    }
    // Truncated to 31 bytes, not characters.
    name = devices_[id].name.substr(0, 31);
    return MMSYSERR_NOERROR;
}

MMResult SimWaveSystem::waveInOpen(std::unique_ptr<WaveIn>& out, int deviceId,
                                   const WaveFormat& format, WaveInCallback callback,
                                   void* instance) {
    // Recorded before any check, so tests see failed open attempts too.
    lastId_ = deviceId;
    lastFormat_ = format;
    if (MMResult r = enter(Call::Open)) {
        return r;
    }
    const int index = deviceId == WAVE_MAPPER ? 0 : deviceId;
    if (index < 0 || static_cast<size_t>(index) >= devices_.size()) {
        return MMSYSERR_BADDEVICEID;
    }
    // One device at a time; closed() frees the slot when the device is destroyed.
    if (open_) {
        return MMSYSERR_ALLOCATED;
    }
    if (format.formatTag != 1 || (format.bitsPerSample != 8 && format.bitsPerSample != 16) ||
        format.channels < 1 || format.channels > 2 || format.samplesPerSec == 0) {
        return WAVERR_BADFORMAT;
    }
    std::shared_ptr<SampleSource> source = devices_[index].source;
    if (!source) {
        source = std::make_shared<SilenceSource>();
    }
    // A source may reject the format; WavFileSource takes only 8 bits at the file's rate.
    if (MMResult r = source->begin(format)) {
        return r;
    }
    auto device = std::make_unique<SimWaveIn>(*this, source, format, callback, instance);
    open_ = device.get();
    out = std::move(device);
    // WIM_OPEN comes after out holds the device, so the callback can already use it.
    callback(open_, WIM_OPEN, instance, nullptr);
    return MMSYSERR_NOERROR;
}

std::string SimWaveSystem::waveInErrorText(MMResult code) {
    auto it = texts_.find(code);
    return it != texts_.end() ? it->second : standardErrorText(code);
}

void SimWaveSystem::reportExhausted() {
    // Queued, so onExhausted runs later from the event loop, never inside fillFront or on the
    // pacer thread.
    QMetaObject::invokeMethod(
        context_.get(),
        [this] {
            if (onExhausted) {
                onExhausted();
            }
        },
        Qt::QueuedConnection);
}

void SimWaveSystem::closed(SimWaveIn* device) {
    if (open_ == device) {
        open_ = nullptr;
    }
}

}  // namespace wave::sim
