#pragma once

#include "EngineKernels.h"
#include "Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

/** A parameter's raw value as the engine uses it: finite and within the parameter's range whatever the
    host wrote (JUCE keeps a normalised NaN as a raw NaN). A value that is not finite reads as the last
    finite value read: the value at the last prepareToPlay, or a later one read while its mode played.
    A stray automation point so holds the sound where it was instead of jumping to a default. */
class LimitedParameter
{
public:
    /** Message thread, once: the raw value of `parameter`, which belongs to the same processor. */
    void attach (std::atomic<float>* rawValue, const juce::RangedAudioParameter& parameter);

    /** Audio thread (and prepareToPlay): the value, remembered when finite. */
    float read() noexcept
    {
        const float value = raw->load (std::memory_order_acquire);
        if (! std::isfinite (value))
            return lastFinite.load (std::memory_order_relaxed);

        const float limited = std::clamp (value, start, end);
        lastFinite.store (limited, std::memory_order_relaxed);
        return limited;
    }

    /** Any thread: the value read() would give, without remembering it. */
    float peek() const noexcept
    {
        const float value = raw->load (std::memory_order_acquire);
        return std::isfinite (value) ? std::clamp (value, start, end) : lastFinite.load (std::memory_order_relaxed);
    }

private:
    std::atomic<float>* raw = nullptr;
    float start = 0.0f, end = 0.0f;
    std::atomic<float> lastFinite { 0.0f };
};

/** The raw values of one mode's parameters, resolved once in the constructor. */
struct ModeParams
{
    LimitedParameter sync, waveform, rate, division, width, depth;
};

class UndulorProcessor : public juce::AudioProcessor, public juce::Timer
{
public:
    UndulorProcessor();
    ~UndulorProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    /** The host's bypass: the input delayed by the latency the plug-in reports, faded in and out. */
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void timerCallback() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    static juce::String paramId (int mode, const char* suffix);

    /** Longest scope window per mode, in milliseconds. */
    static constexpr std::array<float, undulor::numModes> maxScopeMs { { 10000.0f, 2000.0f, 2000.0f, 10000.0f } };
    static constexpr std::array<float, undulor::numModes> defaultScopeMs { { 2000.0f, 20.0f, 20.0f, 2000.0f } };
    static constexpr float minScopeMs = 20.0f;

    /** Name of the state property holding a mode's scope window ("volumeScopeMs", ...). */
    static juce::Identifier scopeMsPropertyId (int mode);

    /** Sets a mode's scope window as the user chose it: limited to the mode's range, kept in the
        state for the next save and published to the scope view. Message thread. */
    void setScopeWindow (int mode, float ms);

    /** The capture rings the audio thread writes while a scope view exists. */
    struct ScopeBuffers
    {
        static constexpr int decimatedLength = 131072;
        static constexpr int decimatedMask = decimatedLength - 1;
        static constexpr int fullLength = 524288;
        static constexpr int fullMask = fullLength - 1;

        ScopeBuffers();

        std::unique_ptr<float[]> inputMin, inputMax, outputMin, outputMax;
        std::unique_ptr<float[]> leftMin, leftMax, rightMin, rightMax;
        std::unique_ptr<float[]> input, left, right;
    };

    /** Creates the capture rings if there are none yet and switches capture on. Message thread. */
    void startScopeCapture();
    /** Switches capture off; the rings stay for the processor's life. Message thread. */
    void stopScopeCapture();

    juce::AudioProcessorValueTreeState apvts;

    // Published for the editor. Counts are 64-bit so that they never wrap in practice.
    std::atomic<std::uint64_t> scopeDecimatedWritePos { 0 };
    std::atomic<double> scopeDecimatedRate { 6000.0 };
    std::atomic<std::uint64_t> scopeFullWritePos { 0 };
    std::atomic<std::uint64_t> scopeDecimatedRestartPos { 0 };
    std::atomic<std::uint64_t> scopeFullRestartPos { 0 };
    std::atomic<double> scopeSampleRate { 48000.0 };
    std::atomic<int> scopeLatencySamples { 0 };
    std::atomic<float> displayLfoHz { 1.0f };
    std::atomic<float> displayVolumeGain { 1.0f };
    std::atomic<float> displayPitchSemitones { 0.0f };
    std::atomic<float> displayPan { 0.0f };
    std::atomic<float> displayPhase { 0.0f };
    std::atomic<double> hostBpm { 120.0 };
    std::atomic<float> accentHue { 0.0f };

    // Scope window per mode in milliseconds. A state restore may arrive on any thread, so these
    // are atomics although the editor reads them on the message thread only.
    std::array<std::atomic<float>, undulor::numModes> scopeMs {};

    std::atomic<ScopeBuffers*> liveScopeBuffers { nullptr };
    std::atomic<bool> scopeActive { false };

private:
    friend struct UndulorProcessorInspector; // test access to the engine's state

    void cacheStateValues (const juce::ValueTree& tree);

    // JUCE's value-tree state guards its own writes to the state tree, but a scope window set in the
    // editor is written there on the message thread while the host may save or restore on another.
    // This lock keeps those apart. Never taken on the audio thread.
    juce::CriticalSection stateTreeLock;
    void resolveParameterPointers();

    std::array<ModeParams, undulor::numModes> modeParams {};
    LimitedParameter outputParam, targetParam;

    // Modulation engine (audio thread). Engine.cpp drives a block; Lfo.cpp sets the oscillator's rate.
    struct Transport
    {
        double bpm = 120.0;
        double ppq = 0.0;
        bool locked = false; // the host plays and gave a song position: the LFO follows it
    };

    void runEngine (juce::AudioBuffer<float>& buffer, int mode) noexcept;
    int selectedMode() noexcept;
    void readModeSettings (int mode) noexcept;
    Transport readTransport() const noexcept;
    void updateLfoRate (int mode, const Transport& transport) noexcept;
    undulor::LfoState lfoState() const noexcept;
    void keepLfoState (const undulor::LfoState& lfo) noexcept;
    void setModeWeightTargets (int mode) noexcept;
    void fillRamps (int numSamples) noexcept;

    double lfoSampleRate = 48000.0;
    double lfoPhase = 0.0;
    double lfoIncrement = 0.0;
    std::int64_t lastCycle = 0;
    float randomLevel = 1.0f;
    float lfoHz = 1.0f;
    std::uint32_t rngState = 0x9E3779B9u;
    int currentWaveform = 0;
    bool currentSync = false;
    float currentRateHz = 1.0f;
    int currentDivision = 8;
    float currentWidth = 0.5f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> depthSmoothed { 0.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gainSmoothed { 0.0f };
    float volumeGain = 1.0f;
    float coeff1ms = 0.0f;

    // Modulation targets (audio thread; ModulationTargets.cpp).
    void prepareTargets (double rate);
    void beginTargetsBlock() noexcept;
    undulor::SmootherState smootherState() const noexcept;
    void keepSmootherState (const undulor::SmootherState& smoothers) noexcept;
    void renderTargets (float* left, float* right, int numSamples) noexcept;
    void publishTargetDisplays (int numSamples) noexcept;

    std::vector<float> delayLeft, delayRight;
    int delayMask = 0;
    int delayWriteIndex = 0;
    float phaseOffset = 0.0f;
    float coeff5ms = 0.0f;
    float maxPhaseSamples = 480.0f;
    float panPosition = 0.0f;
    std::array<juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>, undulor::numModes> modeWeights {};
    float pitchDelaySamples = 0.0f;
    double sampleRate = 48000.0;
    std::atomic<int> pitchLatencySamples { 0 };

    // The host's bypass (audio thread; Bypass.cpp). While bypassed, the input goes through the delay
    // lines and comes out delayed as Pitch mode delays it at rest, weighted by Pitch's mode weight, so
    // that it keeps the reported latency and the lines stay fed. Entering and leaving fade linearly
    // between that and the engine's output over the ramp time.
    void delayedDry (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    void crossfadeBypass (juce::AudioBuffer<float>& buffer, int numSamples, int direction) noexcept;
    void passDelayed (juce::AudioBuffer<float>& buffer, int start, int numSamples, int mode) noexcept;

    int bypassFadeLength = 960;           // samples of the fade
    int bypassFade = 0;                   // 0: processed ... bypassFadeLength: bypassed
    std::vector<float> dryLeft, dryRight; // the delayed dry signal of a fade, bypassFadeLength each

    // Scope capture (audio thread, except where noted; ScopeCapture.cpp).
    void prepareScopeCapture (double rate) noexcept;
    ScopeBuffers* armScopeCapture() noexcept;
    void captureChunk (ScopeBuffers& rings, int numSamples, bool stereo) noexcept;
    void finishScopeCapture (bool captured) noexcept;

    std::unique_ptr<ScopeBuffers> scopeBuffers; // message thread: created once, kept
    bool captureInterrupted = false;
    int scopeDecimation = 8;
    int decimationCounter = 0;
    std::array<float, 8> scopeAccumulators {};
    std::uint64_t captureFullCount = 0;      // write counts while a block is captured,
    std::uint64_t captureDecimatedCount = 0; // published at its end

    // Block processing in chunks (audio thread): vector stages chosen for this CPU at construction,
    // the per-sample working arrays, and what stays fixed for a block.
    const undulor::EngineKernels* engineKernels = &undulor::bestEngineKernels();
    undulor::EngineChunk chunk;
    int maxChunkSamples = undulor::engineChunkLength; // the delay lines' headroom may ask for fewer
    undulor::TargetSettings targetSettings;
    float pitchDelayAtBlockStart = 0.0f;
    std::array<undulor::LaneFill, 6> rampFills {}; // depth, the four mode weights, output gain

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UndulorProcessor)
};
