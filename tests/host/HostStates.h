#pragma once

// A state as JUCE's VST3 hosting stores it for an instance: XML in JUCE's binary wrapper, whose
// IComponent element holds, in base 64, the component state the plug-in's VST3 wrapper wrote. Shared
// by the host tests and the crafted-state runner.

#include <juce_audio_processors/juce_audio_processors.h>

namespace undulor::hoststate
{
/** What the host stores for the instance now. */
inline juce::MemoryBlock save (juce::AudioProcessor& instance)
{
    juce::MemoryBlock state;
    instance.getStateInformation (state);
    return state;
}

/** The plug-in's own part of a host's state: what the VST3 component wrote (empty when there is none). */
inline juce::MemoryBlock componentData (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock data;
    const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

    if (xml != nullptr)
        if (const auto* component = xml->getChildByName ("IComponent"))
            data.fromBase64Encoding (component->getAllSubText());

    return data;
}

/** A host's state whose component part is `data`. */
inline juce::MemoryBlock withComponentData (const juce::MemoryBlock& data)
{
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (data.toBase64Encoding());

    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (state, blob);
    return blob;
}
} // namespace undulor::hoststate
