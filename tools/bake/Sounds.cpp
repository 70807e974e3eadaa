// The three sound effects, synthesised.  The loops (bells, wind) are generated on a circle:
// every event that runs past the end continues at the start, and filters run round the
// circle twice so their state at the start equals their state at the end; the loop is then
// turned to begin at a quiet sample, so the join is as smooth as any step inside the file.
#include "Content.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace bake {

namespace {

float Peak(const std::vector<float>& s) {
    float m = 0;
    for (float v : s)
        m = std::max(m, std::fabs(v));
    return m;
}

void Normalise(std::vector<float>& s, float peak) {
    const float m = Peak(s);
    if (m > 0)
        for (float& v : s)
            v *= peak / m;
}

// Rotates a looping sound so that it starts where the signal is quiet and the step from the
// last sample to the first is among the smallest in the file.
void StartAtQuietPoint(std::vector<float>& s) {
    const size_t n = s.size(), window = 512;
    std::vector<float> energy(n);
    float acc = 0;
    for (size_t i = 0; i < window; ++i)
        acc += s[i] * s[i];
    size_t best = 0;
    float bestScore = 1e30f;
    for (size_t i = 0; i < n; ++i) {
        float step = std::fabs(s[i] - s[(i + n - 1) % n]);
        float score = acc + step * 50;
        if (score < bestScore) {
            bestScore = score;
            best = i;
        }
        acc += s[(i + window) % n] * s[(i + window) % n] - s[i] * s[i];
    }
    std::rotate(s.begin(), s.begin() + long(best), s.end());
}

// A resonant band-pass (RBJ cookbook, constant peak gain).
struct BandPass {
    float b0 = 0, b2 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    void Set(float freq, float q, float rate) {
        float w = 2 * kPi * freq / rate, alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
        b0 = alpha / a0;
        b2 = -alpha / a0;
        a1 = -2 * std::cos(w) / a0;
        a2 = (1 - alpha) / a0;
    }
    float operator()(float x) {
        float y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    }
};

// A two-pole low-pass (RBJ cookbook): falls 12 dB an octave above freq.
struct LowPass {
    float b0 = 1, b1 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    void Set(float freq, float q, float rate) {
        float w = 2 * kPi * freq / rate, alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
        b0 = (1 - std::cos(w)) / 2 / a0;
        b1 = (1 - std::cos(w)) / a0;
        a1 = -2 * std::cos(w) / a0;
        a2 = (1 - alpha) / a0;
    }
    float operator()(float x) {
        float y = b0 * (x + x2) + b1 * x1 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    }
};

// ---- Sleigh bells ----

void Jingle(std::vector<float>& out, double start, float amp, float f0, float decay, Rng& rng,
            int rate) {
    static const float ratios[] = {1.0f, 1.59f, 2.14f, 2.83f, 3.62f};
    const size_t n = out.size();
    size_t first = size_t(start * rate);
    size_t length = size_t(decay * 6 * rate);
    // Each partial is a decaying phasor turned by a fixed complex factor per sample.
    float re[5], im[5], rotRe[5], rotIm[5], damp[5];
    for (int k = 0; k < 5; ++k) {
        float phase = rng.Range(0, 2 * kPi);
        float weight = amp * (k == 0 ? 1.0f : 0.6f / k) * rng.Range(0.6f, 1.0f);
        float tau = decay / (1 + 0.6f * k);
        float w = 2 * kPi * f0 * ratios[k] / rate;
        re[k] = weight * std::cos(phase);
        im[k] = weight * std::sin(phase);
        damp[k] = std::exp(-1.0f / (tau * rate));
        rotRe[k] = std::cos(w) * damp[k];
        rotIm[k] = std::sin(w) * damp[k];
    }
    for (size_t i = 0; i < length; ++i) {
        float v = 0;
        for (int k = 0; k < 5; ++k) {
            float r = re[k] * rotRe[k] - im[k] * rotIm[k];
            im[k] = re[k] * rotIm[k] + im[k] * rotRe[k];
            re[k] = r;
            v += im[k];
        }
        if (i < 40) // the click of the pellet
            v += amp * 0.5f * rng.Range(-1, 1) * (1 - i / 40.0f);
        out[(first + i) % n] += v;
    }
}

} // namespace

Sound SynthBells() {
    Sound s;
    const double stride = 2.0 / 3.0; // the reindeer's gallop
    const int strides = 6;
    s.samples.assign(size_t(stride * strides * s.rate), 0.0f);
    Rng rng(25);
    // Four reindeer, each with a harness of jingle bells shaken at every stride.
    for (int deer = 0; deer < 4; ++deer) {
        double offset = deer * 0.11 + rng.Range(0, 0.03f);
        float pitch = rng.Range(0.85f, 1.15f);
        for (int k = 0; k < strides; ++k)
            for (int half = 0; half < 2; ++half) {
                double t0 = k * stride + offset + half * stride * 0.5;
                int hits = half ? rng.Int(4, 7) : rng.Int(9, 14);
                for (int h = 0; h < hits; ++h) {
                    double t = t0 + rng.Range(0, half ? 0.06f : 0.1f);
                    float amp = (half ? 0.45f : 1.0f) * rng.Range(0.3f, 1.0f);
                    Jingle(s.samples, t, amp, rng.Range(2400, 4200) * pitch,
                           rng.Range(0.05f, 0.11f), rng, s.rate);
                }
            }
    }
    // The larger bells of the collar ring out lower and longer, softly, once a stride: the
    // loop plays for hours, so nothing in it may nag.
    for (int k = 0; k < strides; ++k)
        Jingle(s.samples, k * stride + 0.02, rng.Range(0.25f, 0.4f), k % 2 ? 1568.0f : 1318.0f,
               0.25f, rng, s.rate);
    Normalise(s.samples, 0.75f);
    StartAtQuietPoint(s.samples);
    return s;
}

// ---- Ho ho ho ----
//
// Additive synthesis of a deep voice: the harmonics of a falling pitch, each weighted by the
// vocal tract's formants for the vowel "o", with a breathy "h" of filtered noise before each
// syllable and a little room around it.

namespace {

struct Formant {
    float freq, width, gain;
};

float TractGain(float f, const Formant* formants, int count) {
    float g = 0;
    for (int i = 0; i < count; ++i) {
        float d = (f - formants[i].freq) / (formants[i].width * 0.5f);
        g += formants[i].gain / (1 + d * d);
    }
    return g;
}

void Room(std::vector<float>& s, int rate, float mix) {
    const float combDelays[] = {0.0297f, 0.0371f, 0.0411f, 0.0437f};
    std::vector<float> wet(s.size(), 0);
    for (float d : combDelays) {
        size_t delay = size_t(d * rate);
        std::vector<float> buf(s.size(), 0);
        for (size_t i = 0; i < s.size(); ++i)
            buf[i] = s[i] + (i >= delay ? 0.72f * buf[i - delay] : 0);
        for (size_t i = 0; i < s.size(); ++i)
            wet[i] += buf[i] * 0.25f;
    }
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = s[i] * (1 - mix) + wet[i] * mix;
}

} // namespace

Sound SynthHoHoHo() {
    Sound s;
    const float length = 2.3f;
    s.samples.assign(size_t(length * s.rate), 0.0f);
    struct Syllable {
        float start, duration, f0a, f0b, loud;
    };
    const Syllable syllables[] = {{0.10f, 0.30f, 128, 112, 0.9f},
                                  {0.56f, 0.30f, 121, 105, 0.85f},
                                  {1.02f, 0.62f, 116, 82, 1.0f}};
    Rng rng(3);
    for (const Syllable& sy : syllables) {
        // "h": breath through the open vowel, rising into the voice. Only the vowel's own
        // resonances colour it, and a low-pass keeps it below the voice's brightest formant:
        // an "h" in front of a dark "o" has no hiss.
        float hStart = sy.start - 0.075f;
        BandPass bp[3];
        const float hf[3] = {520, 900, 2500};
        for (int k = 0; k < 3; ++k)
            bp[k].Set(hf[k], 4.0f, float(s.rate));
        LowPass hDark;
        hDark.Set(2200, 0.7f, float(s.rate));
        size_t h0 = size_t(hStart * s.rate), h1 = size_t((sy.start + 0.05f) * s.rate);
        for (size_t i = h0; i < h1; ++i) {
            float t = float(i - h0) / (h1 - h0);
            float env = std::sin(kPi * t) * 0.09f * sy.loud;
            float x = rng.Range(-1, 1);
            s.samples[i] += env * hDark(bp[0](x) + 0.7f * bp[1](x) + 0.1f * bp[2](x));
        }
        // The voiced "o". The source falls off steeply with harmonic number, as a relaxed chest
        // voice does; its breath is dark noise puffed once per glottal cycle, not a steady hiss.
        size_t v0 = size_t(sy.start * s.rate), v1 = size_t((sy.start + sy.duration) * s.rate);
        float phase[64] = {};
        LowPass breathDark;
        breathDark.Set(900, 0.7f, float(s.rate));
        for (size_t i = v0; i < v1 && i < s.samples.size(); ++i) {
            float t = float(i - v0) / (v1 - v0), secs = float(i - v0) / s.rate;
            float f0 = Mix(sy.f0a, sy.f0b, t * t * (3 - 2 * t) * 0.8f + t * 0.2f);
            f0 *= 1 + 0.012f * std::sin(2 * kPi * 5.2f * secs);
            // "aw" opening to "o": the first two formants fall a little.
            Formant tract[5] = {{Mix(560, 440, t), 90, 1.0f},
                                {Mix(900, 760, t), 100, 0.55f},
                                {2450, 160, 0.12f},
                                {3250, 220, 0.06f},
                                {180, 140, 0.35f}}; // chest resonance: the depth
            float env = SmoothStep(0, 0.05f, t) * (1 - 0.35f * t) * SmoothStep(1.0f, 0.72f, t);
            float v = 0;
            for (int k = 1; k <= 40; ++k) {
                float f = f0 * k;
                if (f > 4000)
                    break;
                phase[k] += 2 * kPi * f / s.rate;
                if (phase[k] > 2 * kPi)
                    phase[k] -= 2 * kPi;
                float source = 1.0f / std::pow(float(k), 1.1f);
                v += source * TractGain(f, tract, 5) * std::sin(phase[k]);
            }
            float puff = 0.5f + 0.5f * std::cos(phase[1]);
            float breath = breathDark(rng.Range(-1, 1)) * puff * puff * 0.05f;
            s.samples[i] += (v * 0.35f + breath) * env * sy.loud;
        }
    }
    Room(s.samples, s.rate, 0.18f);
    // Fade the room's tail to silence.
    size_t tail = size_t(0.15f * s.rate);
    for (size_t i = 0; i < tail; ++i)
        s.samples[s.samples.size() - 1 - i] *= float(i) / tail;
    Normalise(s.samples, 0.85f);
    return s;
}

// ---- Wind ----
//
// A bed under the carols: long enough that its loop is not heard as one, with gusts that never
// fall into a pattern (slow random swells plus a few sines of unrelated periods) and a narrow
// range between lull and gust, so that a swell never stands out of the mix.

namespace {

// A smooth random curve round the circle of n samples: random values in [0, 1] at knots every
// `spacing` samples, joined by a periodic Catmull-Rom spline (which may overshoot a little).
std::vector<float> RandomSwells(size_t n, size_t spacing, Rng& rng) {
    const size_t knots = std::max<size_t>(4, n / spacing);
    std::vector<float> k(knots);
    for (float& v : k)
        v = rng.Range(0, 1);
    std::vector<float> out(n);
    for (size_t i = 0; i < n; ++i) {
        float pos = float(i) * knots / n;
        size_t j = size_t(pos);
        float t = pos - j;
        float p0 = k[(j + knots - 1) % knots], p1 = k[j % knots], p2 = k[(j + 1) % knots],
              p3 = k[(j + 2) % knots];
        out[i] = 0.5f * (2 * p1 + (p2 - p0) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t * t +
                         (3 * p1 - p0 - 3 * p2 + p3) * t * t * t);
    }
    return out;
}

float Rms(const std::vector<float>& s) {
    double sum = 0;
    for (float v : s)
        sum += double(v) * v;
    return s.empty() ? 0.0f : float(std::sqrt(sum / s.size()));
}

} // namespace

Sound SynthWind() {
    Sound s;
    s.rate = 22050;
    const float seconds = 80.0f;
    const size_t n = size_t(seconds * s.rate);
    std::vector<float> noise(n);
    Rng rng(99);
    for (float& v : noise)
        v = rng.Range(-1, 1);
    // Gusts: slow swells every few seconds and quicker flurries, both random, over sines with
    // whole numbers of cycles in the loop (prime counts, so no two line up).
    const std::vector<float> swells = RandomSwells(n, size_t(5.5f * s.rate), rng);
    const std::vector<float> flurries = RandomSwells(n, size_t(1.3f * s.rate), rng);
    auto gust = [&](size_t i) {
        float t = float(i) / n * 2 * kPi;
        float g = 0.16f + 0.42f * swells[i] + 0.16f * flurries[i] + 0.1f * std::sin(3 * t + 0.3f) +
                  0.06f * std::sin(7 * t + 1.9f) + 0.04f * std::sin(29 * t + 0.7f);
        return Clamp01(g);
    };
    s.samples.assign(n, 0);
    // State-variable filter (Chamberlin) swept by the gusts, plus a low rumble; run twice.
    float low = 0, band = 0, rumble = 0, whistleLow = 0, whistleBand = 0, soft = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < n; ++i) {
            float g = gust(i);
            float fc = 220 + 800 * std::pow(g, 1.5f);
            float f = 2 * std::sin(kPi * fc / s.rate), q = 0.9f;
            float x = noise[i];
            low += f * band;
            float high = x - low - q * band;
            band += f * high;
            rumble += (x - rumble) * 0.02f;
            float fw = 2 * std::sin(kPi * (700 + 500 * g) / s.rate);
            whistleLow += fw * whistleBand;
            float wh = x - whistleLow - 0.06f * whistleBand;
            whistleBand += fw * wh;
            // Lull to gust spans about 8 dB: the filter's sweep carries the rest of the motion.
            float amp = 0.4f + 0.6f * std::pow(g, 1.3f);
            float v =
                amp * (0.55f * band + 0.9f * rumble) + 0.015f * std::pow(g, 4.0f) * whistleBand;
            soft += (v - soft) * 0.35f; // takes the hiss off the top
            if (pass == 1)
                s.samples[i] = soft;
        }
    // Set by its average level (about -18.5 dBFS), not its peak, so gusts do not decide it.
    const float rms = Rms(s.samples);
    if (rms > 0)
        for (float& v : s.samples)
            v *= 0.119f / rms;
    if (Peak(s.samples) > 0.9f)
        Normalise(s.samples, 0.9f);
    StartAtQuietPoint(s.samples);
    return s;
}

} // namespace bake
