#pragma once
// The newest samples of one channel, up to a fixed count: the sound just
// before a recording starts.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

class SampleRing {
public:
    // Empties the ring and makes room for `samples`.
    void setCapacity(size_t samples) {
        data_.assign(samples, 0);
        clear();
    }
    size_t capacity() const { return data_.size(); }
    size_t size() const { return size_; }
    void clear() {
        head_ = 0;
        size_ = 0;
    }

    void push(const uint8_t* samples, size_t n) {
        const size_t cap = data_.size();
        if (cap == 0 || n == 0) {
            return;
        }
        if (n >= cap) {  // only the newest `cap` samples survive
            std::copy(samples + (n - cap), samples + n, data_.begin());
            head_ = 0;
            size_ = cap;
            return;
        }
        const size_t first = std::min(n, cap - head_);
        std::copy(samples, samples + first, data_.begin() + static_cast<ptrdiff_t>(head_));
        std::copy(samples + first, samples + n, data_.begin());
        head_ = (head_ + n) % cap;
        size_ = std::min(cap, size_ + n);
    }

    // Calls f(data, count) for the held samples, oldest first, in at most
    // two pieces.
    template <class F>
    void forEachPiece(F f) const {
        const size_t cap = data_.size();
        if (size_ == 0) {
            return;
        }
        const size_t begin = (head_ + cap - size_) % cap;
        const size_t first = std::min(size_, cap - begin);
        f(data_.data() + begin, first);
        if (first < size_) {
            f(data_.data(), size_ - first);
        }
    }

private:
    std::vector<uint8_t> data_;
    size_t head_ = 0;  // where the next sample goes
    size_t size_ = 0;
};
