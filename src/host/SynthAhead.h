// Renders a synthesiser ahead of the audio device on a thread of its own, so the device's
// thread only copies: a synth that stalls (loading an instrument's samples, starved by a renderer
// that keeps every core busy) has up to kAheadSeconds of sound in hand before anyone hears it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class SynthAhead {
  public:
    // Fills frames of left and right (zeroed beforehand) with the next sound. Called on the
    // ahead thread only.
    using Render = std::function<void(int frames, float* left, float* right)>;

    static constexpr double kAheadSeconds = 1.5;
    static constexpr double kPrimeSeconds = 0.5;

    // Starts the ahead thread, which begins filling at once.
    SynthAhead(Render render, double sampleRate);
    ~SynthAhead(); // stops and joins the thread
    SynthAhead(const SynthAhead&) = delete;
    SynthAhead& operator=(const SynthAhead&) = delete;

    // The device's thread: writes frames of sound into left and right, silence for whatever is
    // not rendered yet. Never waits. At the start and after a flush it hands out silence until
    // kPrimeSeconds are queued, so that it starts with sound in hand.
    void Pull(int frames, float* left, float* right);
    // Any thread: drops what is queued, for a tune that was stopped.
    void Flush() { flush_.store(true, std::memory_order_release); }
    // Frames rendered and not yet pulled.
    size_t Queued() const;

  private:
    void Run();

    Render render_;
    const size_t capacity_;
    std::vector<float> left_, right_;
    std::atomic<size_t> written_{0}; // frames ever written; the ahead thread's
    std::atomic<size_t> read_{0};    // frames ever read; the device thread's
    const size_t prime_;
    bool primed_ = false; // the device thread's
    std::atomic<bool> flush_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_; // last: starts once the members above exist
};
