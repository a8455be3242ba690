#pragma once

// Writing and reading the plug-in's saved state: the value-tree state's tree as XML in JUCE's binary
// wrapper. A restore is read into a tree of the right type (or nothing), limited against the
// parameters, handed to the value-tree state, and then the values the parameters took are written
// back. The steps work on the value-tree state alone and know nothing of UndulorProcessor: the
// processor runs them under its own state lock.

#include <juce_audio_processors/juce_audio_processors.h>

namespace undulor::state
{
/** The state as it is saved: the value-tree state's tree as XML, wrapped as JUCE wraps it. */
void write (juce::AudioProcessorValueTreeState& parameters, juce::MemoryBlock& destData);

/** The tree a saved state holds when its root has type `type` (in any letter case) and the data is
    safe to read; an invalid tree for anything else (not JUCE's wrapper, not well-formed UTF-8, XML
    that JUCE's parser could not read without harm, another type). */
juce::ValueTree read (const void* data, int sizeInBytes, const juce::Identifier& type);

/** Makes a tree that `read` returned fit to replace `parameters`' state: the instance's accent hue
    when it has none, the state version, and every parameter's value limited to its range (a value
    that is not a finite number keeps the parameter's current one). */
void limitToParameters (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters);

/** Marks `tree` with the version of the state this build writes. */
void stampVersion (juce::ValueTree& tree);

/** After replaceState: writes back into the tree the values the parameters actually hold, where the
    tree's own differ. */
void writeBackHeldValues (juce::AudioProcessorValueTreeState& parameters);
} // namespace undulor::state
