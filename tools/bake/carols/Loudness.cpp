#include "Loudness.h"

#include <cmath>

namespace carols {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
    double operator()(double x) {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// The two stages of the K-weighting curve, derived for any sample rate from their analogue
// prototypes: a +4 dB shelf above about 1.7 kHz (the head) and a high-pass near 38 Hz.
void KWeighting(int rate, Biquad& shelf, Biquad& highPass) {
    double k = std::tan(kPi * 1681.974450955533 / rate);
    const double q1 = 0.7071752369554196;
    const double vh = std::pow(10.0, 3.999843853973347 / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    double a0 = 1.0 + k / q1 + k * k;
    shelf.b0 = (vh + vb * k / q1 + k * k) / a0;
    shelf.b1 = 2.0 * (k * k - vh) / a0;
    shelf.b2 = (vh - vb * k / q1 + k * k) / a0;
    shelf.a1 = 2.0 * (k * k - 1.0) / a0;
    shelf.a2 = (1.0 - k / q1 + k * k) / a0;

    k = std::tan(kPi * 38.13547087602444 / rate);
    const double q2 = 0.5003270373238773;
    a0 = 1.0 + k / q2 + k * k;
    highPass.b0 = 1.0;
    highPass.b1 = -2.0;
    highPass.b2 = 1.0;
    highPass.a1 = 2.0 * (k * k - 1.0) / a0;
    highPass.a2 = (1.0 - k / q2 + k * k) / a0;
}

double Lufs(double meanSquare) {
    return meanSquare > 0.0 ? -0.691 + 10.0 * std::log10(meanSquare) : -200.0;
}

} // namespace

double IntegratedLoudness(const std::vector<float>& stereo, int rate) {
    const size_t frames = stereo.size() / 2;
    // Squared K-weighted signal summed over both channels, then 100 ms sums.
    Biquad shelf[2], highPass[2];
    for (int c = 0; c < 2; ++c)
        KWeighting(rate, shelf[c], highPass[c]);
    const size_t step = static_cast<size_t>(rate) / 10;
    std::vector<double> steps;
    double acc = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        for (int c = 0; c < 2; ++c) {
            const double y = highPass[c](shelf[c](stereo[2 * i + c]));
            acc += y * y;
        }
        if ((i + 1) % step == 0) {
            steps.push_back(acc);
            acc = 0.0;
        }
    }
    // Blocks of 400 ms overlapping by three quarters.
    std::vector<double> blocks;
    for (size_t i = 3; i < steps.size(); ++i)
        blocks.push_back((steps[i - 3] + steps[i - 2] + steps[i - 1] + steps[i]) / (4.0 * step));
    auto gatedMean = [&](double gate) {
        double sum = 0.0;
        size_t n = 0;
        for (double z : blocks)
            if (Lufs(z) > gate) {
                sum += z;
                ++n;
            }
        return n > 0 ? sum / n : 0.0;
    };
    const double ungated = gatedMean(-70.0);
    if (ungated <= 0.0)
        return -70.0;
    return Lufs(gatedMean(Lufs(ungated) - 10.0));
}

} // namespace carols
