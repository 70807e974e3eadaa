// The three sound effects, synthesised.  The loops (bells, wind) are generated on a circle:
// every event that runs past the end continues at the start, and filters run round the
// circle twice so their state at the start equals their state at the end; the loop is then
// turned to begin at a quiet sample, so the join is as smooth as any step inside the file.
#include "Content.h"

#include <algorithm>

namespace bake {

namespace {

void Normalise(std::vector<float>& s, float peak) {
    float m = 0;
    for (float v : s)
        m = std::max(m, std::fabs(v));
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
        // "h": breath through the open vowel, rising into the voice.
        float hStart = sy.start - 0.075f;
        BandPass bp[3];
        const float hf[3] = {520, 900, 2500};
        for (int k = 0; k < 3; ++k)
            bp[k].Set(hf[k], 3.0f, float(s.rate));
        size_t h0 = size_t(hStart * s.rate), h1 = size_t((sy.start + 0.05f) * s.rate);
        for (size_t i = h0; i < h1; ++i) {
            float t = float(i - h0) / (h1 - h0);
            float env = std::sin(kPi * t) * 0.09f * sy.loud;
            float x = rng.Range(-1, 1);
            s.samples[i] += env * (bp[0](x) + 0.7f * bp[1](x) + 0.25f * bp[2](x));
        }
        // The voiced "o".
        size_t v0 = size_t(sy.start * s.rate), v1 = size_t((sy.start + sy.duration) * s.rate);
        float phase[64] = {};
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
                if (f > 5000)
                    break;
                phase[k] += 2 * kPi * f / s.rate;
                if (phase[k] > 2 * kPi)
                    phase[k] -= 2 * kPi;
                float source = 1.0f / std::pow(float(k), 0.85f);
                v += source * TractGain(f, tract, 5) * std::sin(phase[k]);
            }
            float breath = rng.Range(-1, 1) * 0.02f;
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

Sound SynthWind() {
    Sound s;
    s.rate = 22050;
    const float seconds = 12.0f;
    const size_t n = size_t(seconds * s.rate);
    std::vector<float> noise(n);
    Rng rng(99);
    for (float& v : noise)
        v = rng.Range(-1, 1);
    // Gusts: a sum of sines with whole numbers of cycles in the loop, so they repeat.
    auto gust = [&](size_t i) {
        float t = float(i) / n * 2 * kPi;
        float g = 0.5f + 0.28f * std::sin(t + 0.3f) + 0.14f * std::sin(2 * t + 1.9f) +
                  0.08f * std::sin(5 * t + 0.7f) + 0.04f * std::sin(11 * t + 2.2f);
        return Clamp01(g);
    };
    s.samples.assign(n, 0);
    // State-variable filter (Chamberlin) swept by the gusts, plus a low rumble; run twice.
    float low = 0, band = 0, rumble = 0, whistleLow = 0, whistleBand = 0, soft = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < n; ++i) {
            float g = gust(i);
            float fc = 220 + 900 * std::pow(g, 1.5f);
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
            float amp = 0.2f + 0.8f * std::pow(g, 1.7f);
            float v =
                amp * (0.55f * band + 0.9f * rumble) + 0.02f * std::pow(g, 4.0f) * whistleBand;
            soft += (v - soft) * 0.35f; // takes the hiss off the top
            if (pass == 1)
                s.samples[i] = soft;
        }
    Normalise(s.samples, 0.7f);
    StartAtQuietPoint(s.samples);
    return s;
}

} // namespace bake
