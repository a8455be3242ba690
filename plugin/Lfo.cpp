// The low-frequency oscillator: host transport, rate and tempo sync, and re-anchoring to the song
// position. The phase itself advances sample by sample in the kernels' serial stage, the waveform
// shapes in their vector stage (EngineKernelsImpl.h).
#include "PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double defaultBpm = 120.0;

// Host values the oscillator can use without its phase leaving the range where a cycle count is exact.
constexpr double maxBpm = 10000.0;
constexpr double maxAnchorCycles = 4503599627370496.0; // 2^52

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

undulor::LfoState UndulorProcessor::lfoState() const noexcept
{
    return { lfoPhase, lfoIncrement, lastCycle, randomLevel, rngState };
}

void UndulorProcessor::keepLfoState (const undulor::LfoState& lfo) noexcept
{
    lfoPhase = lfo.phase;
    lastCycle = lfo.lastCycle;
    randomLevel = lfo.randomLevel;
    rngState = lfo.rngState;
}
