#include "host/SynthAhead.h"

#include <algorithm>
#include <chrono>

namespace {
constexpr int kBlock = 512;                           // frames rendered at a time
constexpr auto kIdle = std::chrono::milliseconds(20); // sleep while the queue is full
} // namespace

SynthAhead::SynthAhead(Render render, double sampleRate)
    : render_(std::move(render)),
      capacity_(static_cast<size_t>(sampleRate * kAheadSeconds) / kBlock * kBlock),
      left_(capacity_), right_(capacity_), prime_(static_cast<size_t>(sampleRate * kPrimeSeconds)),
      thread_([this] { Run(); }) {}

SynthAhead::~SynthAhead() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

size_t SynthAhead::Queued() const {
    return written_.load(std::memory_order_acquire) - read_.load(std::memory_order_acquire);
}

void SynthAhead::Pull(int frames, float* left, float* right) {
    size_t read = read_.load(std::memory_order_relaxed);
    const size_t written = written_.load(std::memory_order_acquire);
    if (flush_.exchange(false, std::memory_order_acq_rel)) {
        read = written;
        primed_ = false;
    }
    if (!primed_ && written - read >= prime_)
        primed_ = true;
    const size_t n =
        primed_ ? std::min(static_cast<size_t>(std::max(frames, 0)), written - read) : 0;
    for (size_t i = 0; i < n; ++i) {
        const size_t at = (read + i) % capacity_;
        left[i] = left_[at];
        right[i] = right_[at];
    }
    std::fill(left + n, left + std::max(frames, 0), 0.0f);
    std::fill(right + n, right + std::max(frames, 0), 0.0f);
    read_.store(read + n, std::memory_order_release);
}

void SynthAhead::Run() {
    std::vector<float> left(kBlock), right(kBlock);
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
        const size_t written = written_.load(std::memory_order_relaxed);
        if (capacity_ - (written - read_.load(std::memory_order_acquire)) < kBlock) {
            wake_.wait_for(lock, kIdle, [this] { return stop_; });
            continue;
        }
        lock.unlock();
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        render_(kBlock, left.data(), right.data());
        // capacity_ is a whole number of blocks, so a block never wraps.
        const size_t at = written % capacity_;
        std::copy(left.begin(), left.end(), left_.begin() + static_cast<std::ptrdiff_t>(at));
        std::copy(right.begin(), right.end(), right_.begin() + static_cast<std::ptrdiff_t>(at));
        written_.store(written + kBlock, std::memory_order_release);
        lock.lock();
    }
}
