// The low-frequency oscillator: rate and tempo sync, and re-anchoring to the song
// position. The phase itself advances sample by sample in the kernels' serial stage, the waveform
// shapes in their vector stage (EngineKernelsImpl.h).
#include "plugin/dsp/Engine.h"

#include <algorithm>
#include <cmath>

namespace undulor
{
namespace
{
// A song position the oscillator can take without its phase leaving the range where a cycle count
// is exact.
constexpr double maxAnchorCycles = 4503599627370496.0; // 2^52
} // namespace

void Engine::updateLfoRate (int mode, const Transport& transport) noexcept
{
    // The Pitch rate has a floor of 1 Hz; its synced rate walks to shorter divisions to keep it.
    if (mode == pitchMode && currentSync)
        currentDivision = pitchSyncedDivision (currentDivision, transport.bpm);

    if (currentSync)
    {
        const double beats = divisions[(size_t) juce::jlimit (0, numDivisions - 1, currentDivision)].beats;
        lfoIncrement = ((transport.bpm / 60.0) / beats) / sampleRate;

        // While the host plays, every block starts where the song position puts the oscillator.
        if (transport.locked)
            phase = std::clamp (transport.ppq / beats, -maxAnchorCycles, maxAnchorCycles);
    }
    else
    {
        lfoIncrement = (double) currentRateHz / sampleRate;
    }

    hz = (float) (sampleRate * lfoIncrement);
}

LfoState Engine::lfoState() const noexcept
{
    return { phase, lfoIncrement, lastCycle, random, rngState };
}

void Engine::keepLfoState (const LfoState& lfo) noexcept
{
    phase = lfo.phase;
    lastCycle = lfo.lastCycle;
    random = lfo.randomLevel;
    rngState = lfo.rngState;
}
} // namespace undulor
