#include "plugin/PluginProcessor.h"
#include "plugin/gui/PluginEditor.h"
#include "plugin/state/State.h"

#include "velmor/InstanceHue.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double defaultBpm = 120.0;

// The highest tempo the oscillator follows; a host's absurd tempo is limited to it.
constexpr double maxBpm = 10000.0;
} // namespace

UndulorProcessor::UndulorProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "Undulor", createParameterLayout())
{
    for (size_t mode = 0; mode < scopeMs.size(); ++mode)
        scopeMs[mode].store (defaultScopeMs[mode]);

    if (! apvts.state.hasProperty (velmor::InstanceHue::propertyId))
        apvts.state.setProperty (velmor::InstanceHue::propertyId, (double) velmor::InstanceHue::randomHue(), nullptr);

    undulor::state::stampVersion (apvts.state);
    cacheStateValues (apvts.state);
    resolveParameterPointers();
    startTimerHz (20);
}

UndulorProcessor::~UndulorProcessor()
{
    stopTimer();
}

void UndulorProcessor::resolveParameterPointers()
{
    const auto attach = [this] (LimitedParameter& limited, const juce::String& id)
    {
        auto* parameter = apvts.getParameter (id);
        jassert (parameter != nullptr);
        limited.attach (apvts.getRawParameterValue (id), *parameter);
    };

    for (int mode = 0; mode < undulor::numModes; ++mode)
    {
        auto& params = modeParams[(size_t) mode];
        attach (params.sync, paramId (mode, "Sync"));
        attach (params.waveform, paramId (mode, "Waveform"));
        attach (params.rate, paramId (mode, "Rate"));
        attach (params.division, paramId (mode, "Division"));
        attach (params.width, paramId (mode, "Width"));
        attach (params.depth, paramId (mode, "Depth"));
    }

    attach (outputParam, "output");
    attach (targetParam, "target");
}

undulor::Settings UndulorProcessor::readSettings() noexcept
{
    // Every value is finite and within its range here, so a choice's value truncates to a valid index.
    undulor::Settings settings;
    settings.mode = undulor::limitMode (juce::roundToInt (targetParam.read()));

    auto& params = modeParams[(size_t) settings.mode];
    settings.waveform = undulor::playedWaveform (settings.mode, (int) params.waveform.read());
    settings.sync = params.sync.read() > 0.5f;
    settings.rateHz = params.rate.read();
    settings.division = (int) params.division.read();
    settings.widthPercent = params.width.read();
    settings.depthPercent = params.depth.read();
    settings.outputDb = outputParam.read();
    return settings;
}

undulor::Transport UndulorProcessor::readTransport() const noexcept
{
    undulor::Transport transport;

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

juce::AudioBuffer<float> UndulorProcessor::outputChannels (juce::AudioBuffer<float>& buffer) const noexcept
{
    // A view of the buffer's channels (up to 32 without allocating); further channels are left alone.
    const int numChannels = std::min (getTotalNumOutputChannels(), buffer.getNumChannels());
    return { buffer.getArrayOfWritePointers(), numChannels, buffer.getNumSamples() };
}

void UndulorProcessor::readEveryParameter() noexcept
{
    for (auto& params : modeParams)
        for (auto* limited :
             { &params.sync, &params.waveform, &params.rate, &params.division, &params.width, &params.depth })
            limited->read();
}

void UndulorProcessor::prepareToPlay (double sampleRate, int)
{
    // Every parameter's value now becomes the one a later value that is not finite reads as (while
    // playing, only the selected mode's parameters are read, and remembered, block by block).
    readEveryParameter();

    const auto settings = readSettings();
    engine.prepare (sampleRate, settings);

    // The Pitch centre delay is the latency while Pitch is selected; the timer follows later changes.
    setLatencySamples (engine.latencySamples (settings.mode));

    startPhase.store (prepared, std::memory_order_release);
}

void UndulorProcessor::settleIfRestoredBeforeFirstBlock() noexcept
{
    if (startPhase.load (std::memory_order_relaxed) == running)
        return;

    // A restore that comes later than this exchange is one made while playing: it ramps.
    if (startPhase.exchange (running, std::memory_order_acq_rel) == restoredBeforeFirstBlock)
    {
        readEveryParameter();
        engine.settle (readSettings());
    }
}

void UndulorProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    settleIfRestoredBeforeFirstBlock();
    auto audio = outputChannels (buffer);
    engine.process (audio, readSettings(), readTransport());
}

void UndulorProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    settleIfRestoredBeforeFirstBlock();
    auto audio = outputChannels (buffer);
    engine.processBypassed (audio, readSettings(), readTransport());
}

const juce::String UndulorProcessor::getName() const
{
    return UNDULOR_PRODUCT_NAME;
}

void UndulorProcessor::releaseResources() {}

double UndulorProcessor::getTailLengthSeconds() const
{
    return 0.0;
}

bool UndulorProcessor::acceptsMidi() const
{
    return false;
}

bool UndulorProcessor::producesMidi() const
{
    return false;
}

bool UndulorProcessor::isMidiEffect() const
{
    return false;
}

juce::AudioProcessorEditor* UndulorProcessor::createEditor()
{
    return new UndulorEditor (*this);
}

bool UndulorProcessor::hasEditor() const
{
    return true;
}

int UndulorProcessor::getNumPrograms()
{
    return 1;
}

int UndulorProcessor::getCurrentProgram()
{
    return 0;
}

void UndulorProcessor::setCurrentProgram (int) {}

const juce::String UndulorProcessor::getProgramName (int index)
{
    // JUCE's VST3 wrapper publishes a one-entry program list, and VST3 validators reject a program
    // without a name.
    return index == 0 ? "Default" : juce::String();
}

void UndulorProcessor::changeProgramName (int, const juce::String&) {}

bool UndulorProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    const auto input = layouts.getMainInputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return input == output;
}

void UndulorProcessor::timerCallback()
{
    const int wanted = engine.latencySamples (juce::roundToInt (targetParam.peek()));

    if (wanted != getLatencySamples())
        setLatencySamples (wanted);
}

void UndulorProcessor::setScopeWindow (int mode, float ms)
{
    const int index = undulor::limitMode (mode);
    const float value = undulor::limitScopeMs (ms, index);

    const juce::ScopedLock lock (stateTreeLock);
    apvts.state.setProperty (scopeMsPropertyId (index), (double) value, nullptr);
    scopeMs[(size_t) index].store (value);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new UndulorProcessor();
}
