// Restores one crafted component state into a VST3 bundle loaded through JUCE's hosting, in a process
// of its own so that a crash is seen as a crash by whoever started it:
//   undulor_crafted_state_runner <bundle> <case>     exit 0: the instance survived and kept working
//   undulor_crafted_state_runner <bundle> --all      every case, one after the other (stops at a crash)
//   undulor_crafted_state_runner --list              the names of the cases
// After the crafted state the instance must hold the plug-in state inside it (or, when there is none,
// the settings it had), play finite, audible audio, and restore a good state exactly.

#include "CraftedStates.h"
#include "HostStates.h"
#include "common/DemoSignal.h"
#include "host/HostedPlugin.h"
#include "host/ParameterSettings.h"

#include <cmath>
#include <iostream>

namespace
{
using namespace undulor;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

const char* const goodSettings[] = { "target=Pan", "panDepth=70", "panRate=0.2 Hz", "output=-3.5", "volumeSync=Free" };
const char* const otherSettings[] = { "target=Pitch", "pitchDepth=33", "pitchWaveform=Saw Up", "output=-7" };

// The plug-in's parameters (the host's bypass, which the wrapper adds, is checked on its own).
std::vector<float> parameterValues (juce::AudioPluginInstance& instance)
{
    std::vector<float> values;
    for (auto* parameter : instance.getParameters())
        if (parameter != instance.getBypassParameter())
            values.push_back (parameter->getValue());
    return values;
}

bool isBypassed (juce::AudioPluginInstance& instance)
{
    auto* bypass = instance.getBypassParameter();
    return bypass != nullptr && bypass->getValue() >= 0.5f;
}

struct Failure
{
    juce::String what;
};

void check (bool condition, const juce::String& what)
{
    if (! condition)
        throw Failure { what };
}

// Blocks of music through the instance: every sample finite, and sound comes out.
void checkPlaysOn (juce::AudioProcessor& instance)
{
    const int numChannels = juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    const auto input = demo::makeSignal (sampleRate, numChannels, 0.5);
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;
    double energy = 0.0;

    for (int start = 0; start + blockSize <= input.getNumSamples(); start += blockSize)
    {
        for (int channel = 0; channel < numChannels; ++channel)
            buffer.copyFrom (channel, 0, input, channel, start, blockSize);

        instance.processBlock (buffer, midi);

        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < blockSize; ++i)
            {
                const float sample = buffer.getSample (channel, i);
                check (std::isfinite (sample), "a non-finite output sample");
                energy += (double) sample * sample;
            }
    }

    check (energy > 1.0, "no sound came out (energy " + juce::String (energy) + ")");
}

void runCase (host::HostedPlugin& plugin, const crafted::Case& crafted, const juce::MemoryBlock& goodState,
              const std::vector<float>& goodValues, const std::vector<float>& otherValues)
{
    auto& instance = *plugin;
    const auto state = hoststate::withComponentData (crafted.data);
    instance.setStateInformation (state.getData(), (int) state.getSize());

    if (crafted.pluginStateInside)
        check (parameterValues (instance) == otherValues, "the plug-in's state inside the data was not applied");
    else
        check (parameterValues (instance) == goodValues, "the settings changed");
    check (isBypassed (instance) == crafted.bypassed,
           juce::String ("the host's bypass is ") + (crafted.bypassed ? "off" : "on"));

    checkPlaysOn (instance);

    instance.setStateInformation (goodState.getData(), (int) goodState.getSize());
    check (parameterValues (instance) == goodValues && ! isBypassed (instance),
           "a good state restored afterwards: other values");
    check (hoststate::save (instance) == goodState, "a good state restored afterwards: saved again, other bytes");
    checkPlaysOn (instance);
}

int run (const juce::File& bundle, const juce::String& caseName)
{
    auto plugin = host::loadBundle (bundle, sampleRate, blockSize);
    auto& instance = *plugin;
    instance.prepareToPlay (sampleRate, blockSize);

    for (const auto* setting : otherSettings)
        host::applySetting (instance, setting);
    const auto otherValues = parameterValues (instance);
    const auto pluginState = crafted::withoutSection (hoststate::componentData (hoststate::save (instance)));

    for (const auto* setting : goodSettings)
        host::applySetting (instance, setting);
    const auto goodState = hoststate::save (instance);
    const auto goodValues = parameterValues (instance);
    check (goodValues != otherValues, "the two sets of settings differ");

    int ran = 0;
    for (const auto& c : crafted::cases (pluginState))
    {
        if (caseName != "--all" && caseName != c.name)
            continue;

        std::cout << c.name << " (" << c.data.getSize() << " bytes): " << std::flush;
        runCase (plugin, c, goodState, goodValues, otherValues);
        std::cout << "survived, plays on, restores" << std::endl;
        ++ran;
    }

    check (ran > 0, "no case named " + caseName);
    instance.releaseResources();
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc == 2 && juce::String (argv[1]) == "--list")
    {
        for (const auto& c : crafted::cases ({}))
            std::cout << c.name << "\n";
        return 0;
    }

    if (argc != 3)
    {
        std::cerr << "usage: undulor_crafted_state_runner <bundle> <case>|--all, or --list" << std::endl;
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;

    try
    {
        return run (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]), argv[2]);
    }
    catch (const Failure& failure)
    {
        std::cout << "FAILED: " << failure.what << std::endl;
    }
    catch (const std::exception& error)
    {
        std::cout << "FAILED: " << error.what() << std::endl;
    }
    return 1;
}
