// The queue between the synthesiser and the audio device's thread.
#include "host/SynthAhead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// A synth whose every frame carries its own number, left positive and right negative.
struct CountingSynth {
    std::atomic<long> next{1};
    SynthAhead::Render Render() {
        return [this](int frames, float* left, float* right) {
            for (int i = 0; i < frames; ++i) {
                const float v = static_cast<float>(next++);
                left[i] = v;
                right[i] = -v;
            }
        };
    }
};

void WaitForQueue(const SynthAhead& ahead, size_t atLeast) {
    for (int i = 0; i < 500 && ahead.Queued() < atLeast; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

TEST(SynthAhead, RendersAheadAndHandsOverInOrder) {
    CountingSynth synth;
    SynthAhead ahead(synth.Render(), 8000);
    const size_t full = static_cast<size_t>(8000 * SynthAhead::kAheadSeconds) / 512 * 512;
    WaitForQueue(ahead, full);
    EXPECT_EQ(ahead.Queued(), full) << "fills up to its lead and no further";
    // Pulls of awkward sizes across the ring's end keep every frame once, in order.
    std::vector<float> left(777), right(777);
    float expect = 1.0f;
    for (int round = 0; round < 40; ++round) {
        WaitForQueue(ahead, left.size());
        ahead.Pull(static_cast<int>(left.size()), left.data(), right.data());
        for (size_t i = 0; i < left.size(); ++i, ++expect) {
            ASSERT_EQ(left[i], expect) << "round " << round << " frame " << i;
            ASSERT_EQ(right[i], -expect);
        }
    }
}

TEST(SynthAhead, AStalledSynthGivesSilenceAndAFlushDropsTheQueue) {
    std::atomic<bool> stalled{true};
    SynthAhead ahead(
        [&](int frames, float* left, float* right) {
            while (stalled)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::fill(left, left + frames, 0.5f);
            std::fill(right, right + frames, 0.5f);
        },
        8000);
    std::vector<float> left(300, 9.0f), right(300, 9.0f);
    ahead.Pull(300, left.data(), right.data());
    EXPECT_EQ(left, std::vector<float>(300, 0.0f)) << "never waits for the synth";
    EXPECT_EQ(right, std::vector<float>(300, 0.0f));
    stalled = false;
    WaitForQueue(ahead, 8000 * SynthAhead::kPrimeSeconds);
    ahead.Pull(300, left.data(), right.data());
    EXPECT_EQ(left[0], 0.5f) << "sound once half a second is in hand";
    ahead.Flush();
    ahead.Pull(300, left.data(), right.data());
    EXPECT_EQ(left[0], 0.0f) << "a flushed queue starts again from nothing";
}

} // namespace
