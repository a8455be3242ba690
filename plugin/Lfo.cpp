// The low-frequency oscillator: host transport, rate and tempo sync, the never-wrapped phase and the
// Random waveform's level. The waveform shapes themselves are vector kernels (EngineKernelsImpl.h).
#include "PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double defaultBpm = 120.0;

// Host values the oscillator can use without its phase leaving the range where a cycle count is exact.
constexpr double maxBpm = 10000.0;
constexpr double maxAnchorCycles = 4503599627370496.0; // 2^52

// floor() of a phase that is known to lie well inside the 64-bit range.
std::int64_t cycleOf (double phase) noexcept
{
    auto cycle = (std::int64_t) phase;
    if ((double) cycle > phase)
        --cycle;
    return cycle;
}
} // namespace

UndulorProcessor::Transport UndulorProcessor::readTransport() const noexcept
{
    Transport transport;

    if (auto* head = getPlayHead())
    {
        if (const auto position = head->getPosition())
        {
            // A tempo that is not a finite number counts as none; absurd ones are limited.
            const double bpm = position->getBpm().orFallback (defaultBpm);
            transport.bpm = std::isfinite (bpm) ? std::clamp (bpm, 0.0, maxBpm) : defaultBpm;

            const auto ppq = position->getPpqPosition();
            const bool usablePpq = ppq.hasValue() && std::isfinite (*ppq);
            transport.ppq = usablePpq ? *ppq : 0.0;
            transport.locked = position->getIsPlaying() && usablePpq;
        }
    }

    return transport;
}

void UndulorProcessor::updateLfoRate (int mode, const Transport& transport) noexcept
{
    // The Pitch rate has a floor of 1 Hz; its synced rate walks to shorter divisions to keep it.
    if (mode == undulor::pitchMode && currentSync)
        currentDivision = undulor::pitchSyncedDivision (currentDivision, transport.bpm);

    if (currentSync)
    {
        const double beats =
            undulor::divisions[(size_t) juce::jlimit (0, undulor::numDivisions - 1, currentDivision)].beats;
        lfoIncrement = ((transport.bpm / 60.0) / beats) / lfoSampleRate;

        // While the host plays, every block starts where the song position puts the oscillator.
        if (transport.locked)
            lfoPhase = std::clamp (transport.ppq / beats, -maxAnchorCycles, maxAnchorCycles);
    }
    else
    {
        lfoIncrement = (double) currentRateHz / lfoSampleRate;
    }

    lfoHz = (float) (lfoSampleRate * lfoIncrement);
}

float UndulorProcessor::drawRandomLevel() noexcept
{
    // 32-bit xorshift, one step per cycle; the low 24 bits give a level in 0.2..1.0.
    std::uint32_t x = rngState;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    rngState = x;
    return (float) (x & 0xFFFFFFu) * 0.8f / 16777215.0f + 0.2f;
}

void UndulorProcessor::runLfo (int numSamples) noexcept
{
    // The phase is a double that is never wrapped: its integer part counts cycles exactly for hours,
    // and every new cycle (including a jump to another one) draws the Random level.
    for (int i = 0; i < numSamples; ++i)
    {
        const auto cycle = cycleOf (lfoPhase);
        if (cycle != lastCycle)
        {
            lastCycle = cycle;
            randomLevel = drawRandomLevel();
        }

        chunk.phase[(size_t) i] = (float) (lfoPhase - (double) cycle);
        chunk.level[(size_t) i] = randomLevel;
        lfoPhase += lfoIncrement;
    }
}
