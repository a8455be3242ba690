#include "common/DemoSignal.h"

#include <array>
#include <cmath>

namespace undulor::demo
{
namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// A minor 7: A2, E3, G3, C4.
constexpr std::array<double, 4> chordHz { { 110.0, 164.8138, 195.9977, 261.6256 } };
// The plucked line, one note per beat: A4 C5 E5 G5 E5 C5 A4 E4.
constexpr std::array<double, 8> lineHz { { 440.0, 523.2511, 659.2551, 783.9909, 659.2551, 523.2511, 440.0, 329.6276 } };

// Sum of the first `harmonics` partials of `hz` with amplitudes falling as 1/k, below Nyquist only.
double harmonicTone (double hz, double t, int harmonics, double sampleRate)
{
    double sum = 0.0;

    for (int k = 1; k <= harmonics && hz * k < sampleRate * 0.45; ++k)
        sum += std::sin (twoPi * hz * k * t) / k;

    return sum;
}

// Rises over `attack` seconds, falls over `release` seconds before `length`, raised-cosine edges.
double padEnvelope (double t, double length, double attack, double release)
{
    const auto edge = [] (double x) { return 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * x); };

    if (t < attack)
        return edge (t / attack);

    if (t > length - release)
        return edge (juce::jmax (0.0, length - t) / release);

    return 1.0;
}
} // namespace

juce::AudioBuffer<float> makeSignal (double sampleRate, int numChannels, double seconds)
{
    const int channels = juce::jlimit (1, 2, numChannels);
    const int length = juce::jmax (0, juce::roundToInt (seconds * sampleRate));
    const double beat = 60.0 / tempoBpm;

    juce::AudioBuffer<float> stereo (2, length);
    juce::Random noise (0x5eed);
    double previousNoise = 0.0;

    for (int n = 0; n < length; ++n)
    {
        const double t = n / sampleRate;

        double pad = 0.0;
        for (auto hz : chordHz)
            pad += harmonicTone (hz, t, 4, sampleRate);
        pad *= 0.12 * padEnvelope (t, seconds, 0.4, 0.6);

        const auto beatIndex = (size_t) std::floor (t / beat);
        const double sinceBeat = t - (double) beatIndex * beat;
        const double pluckEnvelope = juce::jmin (1.0, sinceBeat / 0.003) * std::exp (-sinceBeat / 0.18);
        const double pluck = 0.25 * pluckEnvelope * harmonicTone (lineHz[beatIndex % lineHz.size()], t, 3, sampleRate);

        // A high-passed noise burst on every eighth note.
        const double sinceTick = std::fmod (t, beat * 0.5);
        const double white = noise.nextDouble() * 2.0 - 1.0;
        const double tick = 0.3 * std::exp (-sinceTick / 0.012) * (white - previousNoise) * 0.5;
        previousNoise = white;

        const double fadeOut = juce::jlimit (0.0, 1.0, (seconds - t) / 0.05);
        stereo.setSample (0, n, (float) ((pad + pluck + 0.6 * tick) * fadeOut));
        stereo.setSample (1, n, (float) ((pad + pluck + tick) * fadeOut));
    }

    const float peak = stereo.getMagnitude (0, length);
    if (peak > 0.0f)
        stereo.applyGain (0.5f / peak);

    if (channels == 2)
        return stereo;

    juce::AudioBuffer<float> mono (1, length);
    mono.copyFrom (0, 0, stereo, 0, 0, length);
    mono.addFrom (0, 0, stereo, 1, 0, length);
    mono.applyGain (0.5f);
    return mono;
}
} // namespace undulor::demo
