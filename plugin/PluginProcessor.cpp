#include "PluginProcessor.h"
#include "PluginEditor.h"
#include "ScopeDurationText.h"

#include "velmor/LookAndFeel.h"

UndulorProcessor::UndulorProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "Undulor", createParameterLayout())
{
    for (size_t mode = 0; mode < scopeMs.size(); ++mode)
        scopeMs[mode].store (defaultScopeMs[mode]);

    if (! apvts.state.hasProperty (velmor::InstanceAccent::propertyId))
        apvts.state.setProperty (velmor::InstanceAccent::propertyId, (double) velmor::InstanceAccent::randomHue(),
                                 nullptr);

    apvts.state.setProperty ("stateVersion", 1, nullptr);
    cacheStateValues (apvts.state);
    resolveParameterPointers();
    startTimerHz (20);
}

UndulorProcessor::~UndulorProcessor()
{
    stopTimer();
    liveScopeBuffers.store (nullptr, std::memory_order_release);
    scopeBuffers.reset();
}

void LimitedParameter::attach (std::atomic<float>* rawValue, const juce::RangedAudioParameter& parameter)
{
    raw = rawValue;
    const auto& range = parameter.getNormalisableRange();
    start = range.start;
    end = range.end;
    lastFinite.store (parameter.convertFrom0to1 (parameter.getDefaultValue()));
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
    const int mode = juce::roundToInt (targetParam.peek());
    const int wanted = mode == undulor::pitchMode ? pitchLatencySamples.load (std::memory_order_acquire) : 0;

    if (wanted != getLatencySamples())
        setLatencySamples (wanted);
}

void UndulorProcessor::setScopeWindow (int mode, float ms)
{
    const int index = juce::jlimit (0, undulor::numModes - 1, mode);
    const float value = undulor::limitScopeMs (ms, index);

    const juce::ScopedLock lock (stateTreeLock);
    apvts.state.setProperty (scopeMsPropertyId (index), (double) value, nullptr);
    scopeMs[(size_t) index].store (value);
}

UndulorProcessor::ScopeBuffers::ScopeBuffers()
    : inputMin (new float[decimatedLength] {}), inputMax (new float[decimatedLength] {}),
      outputMin (new float[decimatedLength] {}), outputMax (new float[decimatedLength] {}),
      leftMin (new float[decimatedLength] {}), leftMax (new float[decimatedLength] {}),
      rightMin (new float[decimatedLength] {}), rightMax (new float[decimatedLength] {}),
      input (new float[fullLength] {}), left (new float[fullLength] {}), right (new float[fullLength] {})
{
}

void UndulorProcessor::startScopeCapture()
{
    if (scopeBuffers == nullptr)
    {
        scopeBuffers = std::make_unique<ScopeBuffers>();
        liveScopeBuffers.store (scopeBuffers.get(), std::memory_order_release);
    }

    scopeActive.store (true, std::memory_order_relaxed);
}

void UndulorProcessor::stopScopeCapture()
{
    scopeActive.store (false, std::memory_order_relaxed);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new UndulorProcessor();
}
