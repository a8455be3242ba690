// The processor's side of the saved state: the steps of plugin/state under the lock that keeps a save
// or restore apart from a scope window set in the editor, and the values the processor caches from
// the tree it restored.

#include "plugin/PluginProcessor.h"
#include "plugin/state/State.h"

#include "velmor/InstanceHue.h"

#include <cmath>

namespace
{
// Limits a stored number like any out-of-range value; NaN counts as `fallback`.
float limited (double value, float low, float high, float fallback)
{
    return std::isnan (value) ? fallback : juce::jlimit (low, high, (float) value);
}
} // namespace

juce::Identifier UndulorProcessor::scopeMsPropertyId (int mode)
{
    return juce::String (undulor::modePrefixes[(size_t) undulor::limitMode (mode)]) + "ScopeMs";
}

void UndulorProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock lock (stateTreeLock);
    undulor::state::write (apvts, destData);
}

void UndulorProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const juce::ScopedLock lock (stateTreeLock);
    auto tree = undulor::state::read (data, sizeInBytes, apvts.state.getType());

    if (! tree.isValid())
        return;

    undulor::state::limitToParameters (tree, apvts);
    cacheStateValues (tree);
    apvts.replaceState (tree);
    undulor::state::writeBackHeldValues (apvts);
}

void UndulorProcessor::cacheStateValues (const juce::ValueTree& tree)
{
    const double hue = tree.getProperty (velmor::InstanceHue::propertyId, 0.0);
    accentHue.store (limited (hue, 0.0f, 1.0f, 0.0f), std::memory_order_release);

    for (int mode = 0; mode < undulor::numModes; ++mode)
    {
        const auto index = (size_t) mode;
        const double ms = tree.getProperty (scopeMsPropertyId (mode), (double) defaultScopeMs[index]);
        scopeMs[index].store (undulor::limitScopeMs ((float) ms, mode));
    }
}
