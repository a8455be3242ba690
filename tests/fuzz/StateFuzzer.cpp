// Any bytes as a saved state. Afterwards the instance must still work: every parameter within its
// range, finite output, and its own saved state must restore the same settings in a fresh instance.
#include "FuzzSupport.h"

#include "plugin/PluginProcessor.h"
#include "velmor/InstanceHue.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>

namespace
{
using undulor::fuzz::check;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// The instance under test is prepared once and reused: each run first restores the default state,
// so a run depends on its input alone (apart from the engine's running phase). The instance that checks
// the round trip is reused too, put back into the state it was made with (defaults, and its own accent
// hue, which differs from the tested instance's) before each run: a restore into it then starts from what
// a fresh instance holds, without the cost of making one per input.
struct Harness
{
    Harness()
    {
        processor.prepareToPlay (sampleRate, blockSize);
        processor.getStateInformation (defaultState);

        // Hues are drawn at random; the round trip's hue check needs the two to differ.
        if (checker.accentHue.load() == processor.accentHue.load())
            checker.apvts.state.setProperty (velmor::InstanceHue::propertyId,
                                             std::fmod (checker.accentHue.load() + 0.5, 1.0), nullptr);
        checker.getStateInformation (checkerInitialState);
    }

    UndulorProcessor processor;
    juce::MemoryBlock defaultState;
    bool holdsDefaultState = true; // nothing the last input did needs undoing

    // The saved states whose round trip was checked. Most inputs are not a state the plug-in takes and
    // leave it with the state it had; the round trip of a state depends on that state alone (the
    // checker starts from the same state each time), so it is checked once.
    std::unordered_set<std::string> checkedStates;
    UndulorProcessor checker;
    juce::MemoryBlock checkerInitialState;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
    undulor::fuzz::TestTone tone { sampleRate };
};

Harness* harness = nullptr;

void checkSettingsInRange (UndulorProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        check (ranged != nullptr, "every parameter is ranged");

        const float normalised = ranged->getValue();
        check (std::isfinite (normalised) && normalised >= 0.0f && normalised <= 1.0f, "normalised value in [0, 1]");

        const float raw = processor.apvts.getRawParameterValue (ranged->getParameterID())->load();
        const auto& range = ranged->getNormalisableRange();
        check (std::isfinite (raw) && raw >= range.start && raw <= range.end, "raw value within the range");
    }

    const float hue = processor.accentHue.load();
    check (hue >= 0.0f && hue <= 1.0f, "hue in [0, 1]");

    for (size_t mode = 0; mode < processor.scopeMs.size(); ++mode)
    {
        const float ms = processor.scopeMs[mode].load();
        check (ms >= UndulorProcessor::minScopeMs && ms <= UndulorProcessor::maxScopeMs[mode], "scope window limited");
    }
}

void checkProcessing (Harness& h)
{
    for (int block = 0; block < 2; ++block)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const auto sample = h.tone.next();
            h.buffer.setSample (0, i, sample);
            h.buffer.setSample (1, i, -sample);
        }

        h.processor.processBlock (h.buffer, h.midi);

        for (int channel = 0; channel < h.buffer.getNumChannels(); ++channel)
            for (int i = 0; i < blockSize; ++i)
                check (std::isfinite (h.buffer.getSample (channel, i)), "finite output");
    }
}

// Each parameter's value as saved in a state, by ID (the first PARAM with that ID, as a restore reads it).
std::vector<double> savedValues (UndulorProcessor& processor, const juce::MemoryBlock& state)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    check (xml != nullptr, "a saved state parses");
    const auto tree = juce::ValueTree::fromXml (*xml);
    std::vector<double> values;

    for (auto* parameter : processor.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID();
        const auto child = tree.getChildWithProperty ("id", id);
        check (child.isValid(), "every parameter is saved");
        values.push_back ((double) child.getProperty ("value"));
    }

    return values;
}

void checkRoundTrip (Harness& h)
{
    auto& processor = h.processor;
    juce::MemoryBlock first;
    processor.getStateInformation (first);
    h.holdsDefaultState = first == h.defaultState;

    std::string key (static_cast<const char*> (first.getData()), first.getSize());
    if (h.checkedStates.count (key) != 0)
        return;

    auto& fresh = h.checker;
    fresh.setStateInformation (h.checkerInitialState.getData(), (int) h.checkerInitialState.getSize());
    fresh.setStateInformation (first.getData(), (int) first.getSize());

    for (auto* parameter : processor.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID();
        const float before = processor.apvts.getRawParameterValue (id)->load();
        const float after = fresh.apvts.getRawParameterValue (id)->load();
        if (before != after)
            std::fwrite (first.getData(), 1, first.getSize(), stderr); // the saved state, as it is

        check (before == after, "a fresh instance restores every parameter",
               id + ": " + juce::String (before, 9) + " restored as " + juce::String (after, 9));
    }

    check (processor.accentHue.load() == fresh.accentHue.load(), "a fresh instance restores the hue");

    for (size_t mode = 0; mode < processor.scopeMs.size(); ++mode)
        check (processor.scopeMs[mode].load() == fresh.scopeMs[mode].load(), "a fresh instance restores the scope");

    juce::MemoryBlock second;
    fresh.getStateInformation (second);
    const auto firstValues = savedValues (processor, first);
    const auto secondValues = savedValues (fresh, second);

    for (size_t i = 0; i < firstValues.size(); ++i)
        check (firstValues[i] == secondValues[i], "saving the restored state again",
               processor.getParameters()[(int) i]->getName (100) + ": " + juce::String (firstValues[i], 17) +
                   " saved as " + juce::String (secondValues[i], 17));

    // A bounded memory: a long run's many distinct states are checked again after a clear.
    if (h.checkedStates.size() >= 4096)
        h.checkedStates.clear();

    h.checkedStates.insert (std::move (key));
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    harness = undulor::fuzz::initialiseWith<Harness>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const undulor::fuzz::Run run;

    if (size > (size_t) std::numeric_limits<int>::max())
        return -1;

    auto& h = *harness;
    if (! h.holdsDefaultState)
        h.processor.setStateInformation (h.defaultState.getData(), (int) h.defaultState.getSize());
    h.processor.setStateInformation (data, (int) size);

    checkSettingsInRange (h.processor);
    checkProcessing (h);
    checkRoundTrip (h);
    return 0;
}
