#pragma once

// The plug-in as the host sees it: JUCE's processor holding the parameters and the state, and the
// adapter between the host's calls and the modulation engine. Once per block it reads the selected
// mode's parameters and the host's transport and hands them to the engine.

#include "plugin/dsp/Engine.h"
#include "plugin/params/LimitedParameter.h"
#include "plugin/params/Parameters.h"
#include "plugin/scope/ScopeCapture.h"
#include "plugin/scope/ScopeWindow.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

/** The raw values of one mode's parameters, resolved once in the constructor. */
struct ModeParams
{
    LimitedParameter sync, waveform, rate, division, width, depth;
};

/** The editor reads what the engine publishes (EngineDisplays) and the scope capture's rings and
    counts (ScopeFeed) from the processor itself. */
class UndulorProcessor : public juce::AudioProcessor,
                         public juce::Timer,
                         public undulor::EngineDisplays,
                         public undulor::ScopeFeed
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

    /** Reports the latency of the selected mode to the host when it changes. */
    void timerCallback() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
    {
        return undulor::createParameterLayout();
    }

    static juce::String paramId (int mode, const char* suffix)
    {
        return undulor::paramId (mode, suffix);
    }

    /** Longest, default and shortest scope window per mode, in milliseconds. */
    static constexpr std::array<float, undulor::numModes> maxScopeMs = undulor::maxScopeMs;
    static constexpr std::array<float, undulor::numModes> defaultScopeMs = undulor::defaultScopeMs;
    static constexpr float minScopeMs = undulor::minScopeMs;

    /** Name of the state property holding a mode's scope window ("volumeScopeMs", ...). */
    static juce::Identifier scopeMsPropertyId (int mode);

    /** Sets a mode's scope window as the user chose it: limited to the mode's range, kept in the
        state for the next save and published to the scope view. Message thread. */
    void setScopeWindow (int mode, float ms);

    /** The engine, for tests, benchmarks and tools that look inside it. */
    undulor::Engine& getEngine() noexcept
    {
        return engine;
    }
    const undulor::Engine& getEngine() const noexcept
    {
        return engine;
    }

    juce::AudioProcessorValueTreeState apvts;

    std::atomic<float> accentHue { 0.0f };

    // Scope window per mode in milliseconds. A state restore may arrive on any thread, so these
    // are atomics although the editor reads them on the message thread only.
    std::array<std::atomic<float>, undulor::numModes> scopeMs {};

private:
    void resolveParameterPointers();
    void cacheStateValues (const juce::ValueTree& tree);

    /** Reads every parameter once, so that a later value that is not finite reads as this one. */
    void readEveryParameter() noexcept;

    /** Audio thread, before a block: when a restore arrived after prepareToPlay and before this first
        block, the engine starts settled at the restored settings instead of ramping to them. */
    void settleIfRestoredBeforeFirstBlock() noexcept;

    /** Any thread, after a restore: notes the restore for the first block when none has run since
        prepareToPlay (the order LV2 hosts follow: instantiate and prepare, restore, run). */
    void noteRestoreBeforeFirstBlock();

    /** The selected mode's parameters as the engine takes them. Audio thread (and prepareToPlay). */
    undulor::Settings readSettings() noexcept;
    /** The host's tempo and song position. Audio thread. */
    undulor::Transport readTransport() const noexcept;
    /** The channels the engine works on: the output bus's, at most the buffer's. */
    juce::AudioBuffer<float> outputChannels (juce::AudioBuffer<float>& buffer) const noexcept;

    // JUCE's value-tree state guards its own writes to the state tree, but a scope window set in the
    // editor is written there on the message thread while the host may save or restore on another.
    // This lock keeps those apart. Never taken on the audio thread.
    juce::CriticalSection stateTreeLock;

    std::array<ModeParams, undulor::numModes> modeParams {};
    LimitedParameter outputParam, targetParam;

    undulor::Engine engine { *this, *this };

    // Where the processor is between prepareToPlay and its first block. Written by prepareToPlay, a
    // restore (any thread) and the audio thread; the audio thread only exchanges it, never waits.
    enum StartPhase : int
    {
        running,                 // a block has run since prepareToPlay (or none was prepared)
        prepared,                // prepared, no block yet
        restoredBeforeFirstBlock // prepared, then restored, no block yet
    };
    std::atomic<int> startPhase { running };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UndulorProcessor)
};
