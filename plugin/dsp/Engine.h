#pragma once

// The modulation engine: the LFO, the ramps and smoothers, the delay lines and the vector kernels
// that turn a block of input into the modulated output, free of JUCE's plug-in classes. The processor
// fills its Settings from the parameters and its Transport from the host once per block.

#include "plugin/dsp/EngineKernels.h"
#include "plugin/params/Parameters.h"
#include "plugin/scope/ScopeCapture.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace undulor
{
/** The selected mode's parameter values for one block, in the parameters' units. Every value is
    finite and within its parameter's range. */
struct Settings
{
    int mode = volumeMode;
    int waveform = sineWave; // as played: see playedWaveform
    bool sync = false;
    float rateHz = 1.0f;
    int division = 8;
    float widthPercent = 50.0f;
    float depthPercent = 50.0f;
    float outputDb = 0.0f;
};

/** The host's transport as the LFO follows it. */
struct Transport
{
    double bpm = 120.0;
    double ppq = 0.0;
    bool locked = false; // the host plays and gave a song position: the LFO follows it
};

/** Values the engine publishes once per block for the editor; the processor is one (the editor reads
    them from it). */
struct EngineDisplays
{
    std::atomic<float> displayVolumeGain { 1.0f };
    std::atomic<float> displayPitchSemitones { 0.0f };
    std::atomic<float> displayPan { 0.0f };
    std::atomic<float> displayPhase { 0.0f };
    std::atomic<double> hostBpm { 120.0 };
};

class Engine
{
public:
    /** The engine publishes into `displays` and captures into `feed`'s rings while a view wants them. */
    Engine (EngineDisplays& displays, ScopeFeed& feed) noexcept;

    /** Sizes the delay lines, smoothers and capture for a sample rate (any finite positive rate, limited
        to a sane range; anything else counts as 48 kHz) and settles every ramp at `settings`. Not on
        the audio thread: it allocates. Blocks of any length and channel count may follow. */
    void prepare (double sampleRate, const Settings& settings);

    /** Puts the engine where prepare leaves it for `settings`, without allocating: the LFO at its
        start, every ramp settled at `settings`, the smoothers at rest and the delay lines silent.
        For settings that arrive after prepare and before the first block (a host that restores a
        saved state then), so that the first block starts from them as it would had they come
        before prepare. Audio thread, between blocks; after prepare. */
    void settle (const Settings& settings) noexcept;

    /** One block in place: channel 0 is left, 1 right; a one-channel buffer runs the mono path. A
        block before the first prepare passes untouched. Leaving the host's bypass fades in. */
    void process (juce::AudioBuffer<float>& audio, const Settings& settings, const Transport& transport) noexcept;

    /** One block while the host bypasses: the input delayed by the latency the engine reports,
        faded in from the engine's output over the ramp time. */
    void processBypassed (juce::AudioBuffer<float>& audio, const Settings& settings,
                          const Transport& transport) noexcept;

    /** The Pitch centre delay in samples. Any thread. */
    int pitchLatencySamples() const noexcept
    {
        return pitchLatency.load (std::memory_order_acquire);
    }

    /** The latency the plug-in reports in `mode`: the Pitch centre delay in Pitch mode, else none.
        Any thread. */
    int latencySamples (int mode) const noexcept
    {
        return mode == pitchMode ? pitchLatencySamples() : 0;
    }

    /** Chooses the vector kernels (the fastest this CPU runs by default). Not while processing. */
    void useKernels (const EngineKernels& kernels) noexcept
    {
        engineKernels = &kernels;
    }
    const EngineKernels& kernels() const noexcept
    {
        return *engineKernels;
    }

    // The engine's state after the last block, for tests and tools. Audio thread, or after it.
    double lfoPhase() const noexcept
    {
        return phase;
    }
    float lfoHz() const noexcept
    {
        return hz;
    }
    float randomLevel() const noexcept
    {
        return random;
    }
    int playedDivision() const noexcept
    {
        return currentDivision;
    }
    float volumeGain() const noexcept
    {
        return smoothedVolumeGain;
    }
    float phaseOffset() const noexcept
    {
        return smoothedPhaseOffset;
    }
    float panPosition() const noexcept
    {
        return smoothedPanPosition;
    }
    float pitchDelaySamples() const noexcept
    {
        return smoothedPitchDelay;
    }
    float modeWeight (int mode) const noexcept
    {
        return modeWeights[(size_t) limitMode (mode)].getCurrentValue();
    }
    size_t delayLineLength() const noexcept
    {
        return delayLeft.size();
    }
    size_t rightDelayLineLength() const noexcept
    {
        return delayRight.size();
    }
    int delayLineMask() const noexcept
    {
        return delayMask;
    }
    const ScopeCapture& capture() const noexcept
    {
        return scope;
    }

private:
    using LinearRamp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    // Driver (Engine.cpp): a block's settings, ramps and the chunked run of kernels and capture.
    void run (juce::AudioBuffer<float>& audio, const Settings& settings, const Transport& transport) noexcept;
    void runChunks (float* left, float* right, int numSamples, ScopeBuffers* rings) noexcept;
    void takeSettings (const Settings& settings) noexcept;
    void setModeWeightTargets (int mode) noexcept;
    void fillRamps (int numSamples) noexcept;

    // The oscillator (Lfo.cpp): rate, tempo sync and re-anchoring to the song position.
    void updateLfoRate (int mode, const Transport& transport) noexcept;
    LfoState lfoState() const noexcept;
    void keepLfoState (const LfoState& lfo) noexcept;

    // The Phase, Pitch and Pan targets beside the Volume gain (ModulationTargets.cpp).
    void prepareTargets (double rate);
    void restTargets() noexcept;
    void beginTargetsBlock() noexcept;
    SmootherState smootherState() const noexcept;
    void keepSmootherState (const SmootherState& smoothers) noexcept;
    void renderTargets (float* left, float* right, int numSamples) noexcept;
    void publishTargetDisplays (int numSamples) noexcept;

    // The host's bypass (Bypass.cpp). While bypassed, the input goes through the delay lines and comes
    // out delayed as Pitch mode delays it at rest, weighted by Pitch's mode weight, so that it keeps the
    // reported latency and the lines stay fed. Entering and leaving fade linearly between that and the
    // engine's output over the ramp time.
    void delayedDry (juce::AudioBuffer<float>& audio, int numSamples) noexcept;
    void crossfadeBypass (juce::AudioBuffer<float>& audio, int numSamples, int direction) noexcept;
    void passDelayed (juce::AudioBuffer<float>& audio, int start, int numSamples, int mode) noexcept;

    EngineDisplays& displays;

    // The oscillator and the controls of the selected mode.
    double sampleRate = 48000.0;
    double phase = 0.0;
    double lfoIncrement = 0.0;
    std::int64_t lastCycle = 0;
    float random = 1.0f;
    float hz = 1.0f;
    std::uint32_t rngState = 0x9E3779B9u;
    int currentWaveform = 0;
    bool currentSync = false;
    float currentRateHz = 1.0f;
    int currentDivision = 8;
    float currentWidth = 0.5f;
    LinearRamp depthSmoothed { 0.0f };
    LinearRamp gainSmoothed { 0.0f };
    std::array<LinearRamp, numModes> modeWeights {};

    // The targets: one-pole smoothers and delay lines.
    float smoothedVolumeGain = 1.0f;
    float coeff1ms = 0.0f;
    std::vector<float> delayLeft, delayRight;
    int delayMask = 0;
    int delayWriteIndex = 0;
    float smoothedPhaseOffset = 0.0f;
    float coeff5ms = 0.0f;
    float maxPhaseSamples = 480.0f;
    float smoothedPanPosition = 0.0f;
    float smoothedPitchDelay = 0.0f;
    std::atomic<int> pitchLatency { 0 };

    // The host's bypass.
    int bypassFadeLength = 960;           // samples of the fade
    int bypassFade = 0;                   // 0: processed ... bypassFadeLength: bypassed
    std::vector<float> dryLeft, dryRight; // the delayed dry signal of a fade, bypassFadeLength each

    ScopeCapture scope;

    // Block processing in chunks: vector stages chosen for this CPU at construction, the per-sample
    // working arrays, and what stays fixed for a block.
    const EngineKernels* engineKernels = &bestEngineKernels();
    EngineChunk chunk;
    int maxChunkSamples = engineChunkLength; // the delay lines' headroom may ask for fewer
    TargetSettings targetSettings;
    float pitchDelayAtBlockStart = 0.0f;
    std::array<LaneFill, 6> rampFills {}; // depth, the four mode weights, output gain

    JUCE_DECLARE_NON_COPYABLE (Engine)
};
} // namespace undulor
