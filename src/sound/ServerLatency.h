// How much sound the audio libraries queue at a PulseAudio (or PipeWire) server. The screensaver's
// renderer may keep every core busy; a deep queue lets the mixing threads be late without the
// server running dry. libpulse reads PULSE_LATENCY_MSEC when a stream opens.
#pragma once

// Main thread, around the call that opens an audio stream, while no other thread reads the
// environment. Sets the queue length unless the user chose one, and restores it on destruction.
class ScopedServerLatency {
  public:
    explicit ScopedServerLatency(int milliseconds);
    ~ScopedServerLatency();
    ScopedServerLatency(const ScopedServerLatency&) = delete;
    ScopedServerLatency& operator=(const ScopedServerLatency&) = delete;

  private:
    bool set_ = false;
};

// Carols: latency does not matter, a stutter does.
constexpr int kCarolLatencyMs = 1000;
// Effects: deep enough to ride out a busy renderer, short enough that the bells still move with
// the picture.
constexpr int kEffectsLatencyMs = 400;
