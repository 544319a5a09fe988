#pragma once
// Small signal measurements for audio tests: loudness and the strongest frequency of a recording.

#include <cmath>
#include <numbers>
#include <vector>

namespace AudioTest {

inline double Rms(const std::vector<float>& samples) {
    double sum = 0.0;
    for (float s : samples) sum += static_cast<double>(s) * s;
    return samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

inline std::vector<double> HannWindowed(const std::vector<float>& samples) {
    std::vector<double> out(samples.size());
    const double n = static_cast<double>(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        out[i] = samples[i] * (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / (n - 1.0)));
    return out;
}

// Power of `frequency` in `windowed` samples (Goertzel).
inline double PowerAt(const std::vector<double>& windowed, double sampleRate, double frequency) {
    const double coefficient = 2.0 * std::cos(2.0 * std::numbers::pi * frequency / sampleRate);
    double s1 = 0.0, s2 = 0.0;
    for (const double sample : windowed) {
        const double s0 = sample + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
}

// The frequency of highest power between `low` and `high` Hz, searched on a grid of twentieths of a
// semitone.
inline double StrongestFrequency(const std::vector<float>& samples, double sampleRate, double low, double high) {
    const std::vector<double> windowed = HannWindowed(samples);
    double best = low, bestPower = -1.0;
    for (double f = low; f <= high; f *= std::pow(2.0, 1.0 / 240.0)) {
        const double power = PowerAt(windowed, sampleRate, f);
        if (power > bestPower) {
            bestPower = power;
            best = f;
        }
    }
    return best;
}

inline double KeyFrequency(int key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }

// Distance in semitones between two frequencies.
inline double Semitones(double a, double b) { return 12.0 * std::log2(a / b); }

}  // namespace AudioTest
