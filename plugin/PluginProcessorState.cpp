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
    noteRestoreBeforeFirstBlock();
}

void UndulorProcessor::noteRestoreBeforeFirstBlock()
{
    // Only after every parameter holds its restored value: the first block settles at what it reads.
    auto phase = startPhase.load (std::memory_order_acquire);
    while (phase != running &&
           ! startPhase.compare_exchange_weak (phase, restoredBeforeFirstBlock, std::memory_order_acq_rel))
    {
    }

    if (phase == running)
        return;

    // In the LV2 wrapper the restored mode's latency is the one the first block reports: the wrapper
    // writes the latency port after every block, and hosts read it after the first (Ardour measures
    // it so right after restoring a session). Elsewhere the timer reports it from the message thread:
    // in the VST3 wrapper telling the host asks it to restart the component, which a host inside its
    // own state call may wait for (Ardour 7.3 holds its processing lock there).
    if (wrapperType == wrapperType_LV2)
        setLatencySamples (engine.latencySamples (juce::roundToInt (targetParam.peek())));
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
